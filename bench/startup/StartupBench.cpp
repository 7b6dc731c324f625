// The interactive start over a large database (the traffic database of bench/common, 3,000,000
// tracking rows by default, scanned): the time from the start of the program object to the
// main window's first show, the first time after a scan that left no dashboard figures (the
// cache behind it: the tiles are built on a thread of their own) and again with the cache up to date, against
// the start of a plain Qt main window in the same process. Then when the tiles were filled.
// Every figure is the shortest of three starts.
// Usage: tsn_bench_startup [rows]

#include "BenchWindow.h"
#include "TrafficData.h"

#include "app/MainFrame.h"
#include "app/TessarinApp.h"
#include "platform/sqlserver/EmbeddedEngine.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/Registry.h"
#include "reports/usage/DashboardData.h"
#include "views/analysis/DashView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

extern QString g_strExchangeServer;

namespace {

using namespace BenchTraffic;

const QString kDatabase = QStringLiteral("Bench");

double Seconds(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

struct Start
{
    double shown = 0;  // the main window shown
    double filled = 0; // the dashboard's check or build ended, its tiles drawn
};

Start Interactive()
{
    Start start;
    g_strExchangeServer.clear();
    theApp.SetCommandLine({QStringLiteral("tessarin")});
    QElapsedTimer clock;
    clock.start();
    if (!theApp.InitInstance() || GetMainFrame() == nullptr || !GetMainFrame()->isVisible()) {
        std::fprintf(stderr, "The program did not start.\n");
        std::exit(1);
    }
    start.shown = Seconds(clock);
    auto* dash = dynamic_cast<CExchDashView*>(theApp.FindView(57));
    while (dash != nullptr && dash->IsBuilding())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    start.filled = Seconds(clock);
    theApp.ExitInstance();
    return start;
}

} // namespace

int main(int argc, char** argv)
{
    const auto runtime = PrepareWindowEnvironment();
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1000, atoi(argv[1])) : 3000000;
    QTemporaryDir home;
    // TSN_BENCH_FOLDER keeps the database between runs (filled when it is new).
    const QString kept = qEnvironmentVariable("TSN_BENCH_FOLDER");
    const QString folder = kept.isEmpty() ? home.path() : kept;
    QDir().mkpath(folder);
    qputenv("TESSARIN_HOME", folder.toLocal8Bit());
    SetModuleFolderOverride(folder);
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("SqlBrowserAddress"), QStringLiteral("127.0.0.1"));
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });

    std::printf("Start-up benchmark (SQLite %s), %d tracking rows of %d users, shortest of 3 starts\n\n",
                sqlite3_libversion(), rows, kUsers);
    std::fflush(stdout);
    if (kept.isEmpty() || FindEmbeddedDatabaseFile(kDatabase).isEmpty()) {
        CreateDatabase(kDatabase);
        Fill(kDatabase, 0, rows);
    }
    if (!RegisterServer(folder, kDatabase, QStringLiteral(TSN_LDIF_FIXTURE))) {
        std::fprintf(stderr, "The program folder could not be written.\n");
        return 1;
    }

    std::vector<double> plain, behind, behindFilled, current;
    for (int run = 0; run < 3; ++run) {
        plain.push_back(PlainMainWindowSeconds());
        QFile::remove(DashboardCacheFile(QStringLiteral("EXCH01"))); // as after a scan that left none
        const Start first = Interactive();
        behind.push_back(first.shown);
        behindFilled.push_back(first.filled);
        current.push_back(Interactive().shown);
    }
    const double window = Best(behind), cached = Best(current), qt = Best(plain);
    std::printf("  a plain Qt main window shown:                            %8.3f s\n", qt);
    std::printf("  the main window shown, the dashboard's cache up to date: %8.3f s\n", cached);
    std::printf("  the main window shown, the cache behind the last scan:   %8.3f s\n", window);
    std::printf("    its tiles filled from their own thread:                %8.3f s\n", Best(behindFilled));
    std::printf("  shown after a scan / shown with the cache:               %8.2f\n", window / cached);
    std::printf("  shown after a scan / a plain Qt window:                  %8.2f\n", window / qt);
    SetMessageSink({});
    SetModuleFolderOverride(QString());
    return 0;
}
