// Scan speed and memory as the user meets them, each figure beside its reference, measured in
// the same run one after the other:
//  - the scheduled scan as its task starts it, a whole process (start-up, directory, logs, store
//    sizes, index build, checkpoint), of a generated web-mail (W3C) log against web-log
//    analysers on the same file, and of a generated message-tracking log against the sqlite3
//    shell importing the rows it stored into the same tables with the scan's settings;
//  - the scanner alone (the call that reads the log folder) against the same references;
//  - the peak memory of the scheduled scan at several log sizes;
//  - the next night's scan of new lines into a database that holds many rows already, against
//    the first scan of as many lines into an empty one, and against SQLite itself putting the
//    rows the night stored into the database as it was.
// Ratios above 1 mean the scan is slower than its reference; each is given of wall time and of
// processor time, with the machine's load (figures taken on a loaded machine are indicative).
//
//   bench_scan [scale] [--only w3c|tracking] [--part speed|memory|nightly]... [--repeat n] [--base lines]
//       scale 1 (the default) scans 300,000 and 1,000,000 lines, measures memory up to 3,000,000
//       and the nightly 300,000 into 10,000,000 rows (--base: into that many); 0.1 is a tenth of each. --part measures
//       only the parts named (all three by default). Each speed is measured n times (2 by
//       default), the scan and its references taking turns, the nightly's from its first scan
//       on; the fastest run of each counts.
//   bench_scan --scan w3c|tracking <program folder>   (the scanner alone; used by the above)
//   bench_scan --log w3c|tracking <file> <lines> [first line]   (a generated log, to profile)
//   bench_scan --folder w3c|tracking <folder> <lines>   (a program folder with a generated log and
//       the full scan schedule "bench", to profile: TESSARIN_HOME=<folder> tessarin ^bench)
//   bench_scan --alone w3c|tracking <database after> <database before>   (SQLite alone; used by the above)

#include "../../tests/scan/GeneratedLogs.h"

#include "BenchProgramFolder.h"
#include "BenchReferences.h"

#include "data/ConnectionStrings.h"
#include "platform/sqlserver/EmbeddedFunctions.h"
#include "platform/win/ModuleFolder.h"
#include "scan/IisLogScanner.h"
#include "scan/ScanDatabase.h"
#include "scan/ScanFlags.h"
#include "scan/ScanServices.h"
#include "scan/TrackingLogScanner.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

struct Kind
{
    const char* name;    // as the child modes take it
    const char* caption; // as the report says it
    void (*write)(const QString&, long, long);
    QStringList tables;   // the tables the scan fills, for the import reference
    QStringList deferred; // those whose indexes a scan into empty tables builds after the rows
    QStringList night;    // the tables that take the rows of a night, for SQLite alone
};

const Kind kWeb{"w3c", "web-mail (W3C) log", WriteGeneratedW3cLog,
                {"TOLVANE_TBL_EXCHANGE", "TOLVANE_TBL_SENDER_ADDRESS", "TOLVANE_TBL_HOST", "TOLVANE_TBL_PATH",
                 "TOLVANE_TBL_IIS_LOG_FILE_INFO"},
                {"TOLVANE_TBL_PATH", "TOLVANE_TBL_IIS_LOG_FILE_INFO"},
                {"TOLVANE_TBL_PATH", "TOLVANE_TBL_IIS_LOG_FILE_INFO"}};
// Random message ids, as servers write them.
const Kind kTracking{"tracking", "message-tracking log", WriteGeneratedMailLog,
                     {"TOLVANE_TBL_EXCHANGE", "TOLVANE_TBL_SENDER_ADDRESS", "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO"},
                     {"TOLVANE_TBL_MESSAGE_LOG_FILE_INFO"},
                     {"TOLVANE_TBL_MESSAGE_LOG_FILE_INFO"}};

bool IsWeb(const Kind& kind)
{
    return &kind == &kWeb;
}

QString RowsTable(const Kind& kind)
{
    // Counted without the indexes, some of which use the engine's collations, which the shell lacks.
    return IsWeb(kind) ? QStringLiteral("TOLVANE_TBL_IIS_LOG_FILE_INFO NOT INDEXED")
                       : QStringLiteral("TOLVANE_TBL_MESSAGE_LOG_FILE_INFO NOT INDEXED");
}

// The file name the server gives the log of the day that line first falls on.
QString LogName(const Kind& kind, long first)
{
    const QDate day = QDate(2009, 5, 1).addDays(first / 86400);
    return IsWeb(kind) ? QStringLiteral("u_ex") + day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".log")
                       : QStringLiteral("MSGTRK") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-1.LOG");
}

QString LogFolder(const Kind& kind, const BenchProgramFolder& folder)
{
    return IsWeb(kind) ? folder.WebFolder() : folder.TrackingFolder();
}

QString Number(long long n)
{
    return QLocale(QLocale::English).toString(n);
}

double Ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

void Print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Program against reference, of wall and of processor time.
QString Ratios(const ProcessRun& program, const ProcessRun& reference)
{
    return QStringLiteral("ratio %1 (processor %2)")
        .arg(program.seconds / std::max(reference.seconds, 1e-9), 0, 'f', 2)
        .arg(program.cpuSeconds / std::max(reference.cpuSeconds, 1e-9), 0, 'f', 2);
}

// The median of the ratios of the turns, each of the two runs taken one after the other.
double Median(QList<double> ratios)
{
    if (ratios.isEmpty())
        return 0;
    std::sort(ratios.begin(), ratios.end());
    const qsizetype n = ratios.size();
    return n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
}

QString Seconds(const ProcessRun& run)
{
    return QStringLiteral("%1 s (processor %2 s, peak %3 MB)")
        .arg(run.seconds, 0, 'f', 2)
        .arg(run.cpuSeconds, 0, 'f', 2)
        .arg(run.peakKb / 1024.0, 0, 'f', 1);
}

// ---- the child: the scanner alone -------------------------------------------------------------

long PeakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int ScanOnce(const QString& kind, const QString& programFolder)
{
    SetModuleFolderOverride(programFolder);
    GetScanServices().currentServer = [] { return QStringLiteral("EXCH1"); };
    GetScanServices().getExchangeGeneration = [](int&) { return 1; };
    std::unique_ptr<IScanDatabase> db = CreateScanDatabase();
    if (!db->Open(BuildDatabaseConnectionString(QStringLiteral("(embedded)"), false, {}, {}, QStringLiteral("Bench"))).Succeeded())
        return 1;
    QElapsedTimer t;
    t.start();
    long long rows = 0;
    const QString logs = programFolder + QStringLiteral("/Shares/EXCH1/D$/logs/");
    if (kind == QLatin1String("tracking")) {
        CMessageTrackingLogScanner scanner;
        scanner.m_strLogFolder = logs + QStringLiteral("tracking");
        scanner.m_strServerName = QStringLiteral("EXCH1");
        scanner.ScanFolder(db.get(), 1, 1, QString(), 1);
        rows = scanner.m_nRowsStored;
    } else {
        CIisLogScanner scanner;
        scanner.m_strLogFolder = logs + QStringLiteral("w3svc1");
        scanner.ScanFolder(db.get(), 1, 1, QString());
        rows = scanner.m_nRowsStored;
    }
    db.reset(); // closing commits the last rows and builds the indexes
    std::printf("%.3f %lld %ld\n", t.elapsed() / 1000.0, rows, PeakRssKb());
    return 0;
}

struct ScannerRun
{
    double seconds = 0; // the scanner's call
    long long rows = 0;
    ProcessRun process;
};

ScannerRun RunScanner(const Kind& kind, const BenchProgramFolder& folder)
{
    ScannerRun r;
    r.process = RunProcess({QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--scan"), QLatin1String(kind.name), folder.Path()},
                            {},
                            {},
                            true});
    const QStringList f = QString::fromUtf8(r.process.output).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (f.size() < 3) {
        std::fprintf(stderr, "the scanner failed: %s\n", r.process.errors.constData());
        return r;
    }
    r.seconds = f[0].toDouble();
    r.rows = f[1].toLongLong();
    return r;
}

// ---- the parent ---------------------------------------------------------------------------------

class Bench
{
public:
    Bench(double scale, int repeat, long base, const QString& dir) : m_scale(scale), m_repeat(repeat), m_base(base), m_dir(dir) {}

    long Lines(long atScaleOne) const { return std::max(1L, long(atScaleOne * m_scale)); }

    // A program folder of its own with a generated log of lines from line first in place.
    std::unique_ptr<BenchProgramFolder> Folder(const Kind& kind, long lines, long first = 0)
    {
        auto folder = std::make_unique<BenchProgramFolder>(m_dir + QStringLiteral("/%1-%2").arg(++m_folders).arg(kind.name));
        if (!folder->IsReady()) {
            std::fprintf(stderr, "the program folder could not be made\n");
            Fail();
        }
        if (lines > 0)
            kind.write(LogFolder(kind, *folder) + QLatin1Char('/') + LogName(kind, first), lines, first);
        return folder;
    }

    static void KeepFaster(ProcessRun& best, const ProcessRun& run)
    {
        if (best.seconds <= 0 || run.seconds < best.seconds)
            best = run;
    }

    // The scheduled scan of a folder; exits the bench when it failed.
    ProcessRun Scheduled(const BenchProgramFolder& folder, const QString& schedule, const QString& fromDay = {})
    {
        folder.WriteSchedule(schedule, fromDay);
        const ProcessRun run = folder.RunSchedule(schedule);
        if (!run.started || run.exitCode != 0) {
            std::fprintf(stderr, "the scheduled scan failed (%d):\n%s\n%s\n", run.exitCode,
                         qPrintable(folder.ScheduleLog(schedule)), run.errors.constData());
            Fail();
        }
        return run;
    }

    // Ends the bench; its scratch folder, which holds logs and databases of gigabytes, goes
    // with it (exit skips the destructor that would remove it).
    [[noreturn]] void Fail() const
    {
        QDir(m_dir).removeRecursively();
        std::exit(1);
    }

    void Remove(std::unique_ptr<BenchProgramFolder>& folder)
    {
        QDir(folder->Path()).removeRecursively();
        folder.reset();
    }

    // A folder whose log is the file log (a hard link to it: every run reads the same file, and
    // the scan takes it for a regular file as it is).
    std::unique_ptr<BenchProgramFolder> FolderOf(const Kind& kind, const QString& log)
    {
        auto folder = Folder(kind, 0);
        const QString target = LogFolder(kind, *folder) + QLatin1Char('/') + LogName(kind, 0);
        if (::link(QFile::encodeName(log).constData(), QFile::encodeName(target).constData()) != 0) {
            std::fprintf(stderr, "the log could not be linked\n");
            Fail();
        }
        return folder;
    }

    // One size of a log: the scheduled scan, the references and the scanner alone, one after
    // the other, as many times as asked; the fastest run of each counts.
    void Speed(const Kind& kind, long lines)
    {
        const QString log = m_dir + QStringLiteral("/%1-%2.log").arg(QLatin1String(kind.name)).arg(lines);
        kind.write(log, lines, 0);
        ProcessRun scan, import;
        QList<AnalyserRun> analysers;
        QStringList missing;
        ScannerRun scanner;
        long long rows = 0;
        QList<double> wallTurns, cpuTurns; // scan / import of each turn
        for (int r = 0; r < m_repeat; ++r) {
            auto folder = FolderOf(kind, log);
            const ProcessRun turn = Scheduled(*folder, QStringLiteral("bench"));
            KeepFaster(scan, turn);
            rows = folder->Value(QStringLiteral("SELECT COUNT(*) FROM ") + RowsTable(kind)).toLongLong();
            if (IsWeb(kind)) {
                missing.clear();
                const QList<AnalyserRun> runs = RunWebAnalysers(log, m_dir, missing);
                for (qsizetype a = 0; a < runs.size(); ++a) {
                    if (a >= analysers.size())
                        analysers.append(runs[a]);
                    else
                        KeepFaster(analysers[a].run, runs[a].run);
                }
            }
            const ProcessRun imported = ImportReference(folder->DatabaseFile(), kind.tables, kind.deferred, m_dir).Run();
            KeepFaster(import, imported);
            wallTurns << Ratio(turn.seconds, imported.seconds);
            cpuTurns << Ratio(turn.cpuSeconds, imported.cpuSeconds);
            Remove(folder);
            auto alone = FolderOf(kind, log);
            const ScannerRun run = RunScanner(kind, *alone);
            if (scanner.seconds <= 0 || run.seconds < scanner.seconds)
                scanner = run;
            Remove(alone);
        }
        QFile::remove(log);
        if (lines == Lines(300000))
            m_first300k[IsWeb(kind)] = scan.seconds;

        Print(QStringLiteral("%1, %2 lines (%3 rows stored), the fastest of %4 runs (%5):")
                  .arg(QLatin1String(kind.caption), Number(lines), Number(rows))
                  .arg(m_repeat)
                  .arg(Load()));
        Print(QStringLiteral("  scheduled scan, whole process    %1").arg(Seconds(scan)));
        for (const AnalyserRun& a : std::as_const(analysers)) {
            Print(QStringLiteral("  %1 %2   the scan's %3")
                      .arg(a.name + QStringLiteral(", whole process"), -32)
                      .arg(Seconds(a.run), Ratios(scan, a.run)));
        }
        for (const QString& name : std::as_const(missing))
            Print(QStringLiteral("  %1 is not installed: left out (scripts/install-deps.sh installs it)").arg(name));
        Print(QStringLiteral("  sqlite3 .import of those rows    %1   the scan's %2; of the turns, median %3 (processor %4)")
                  .arg(Seconds(import), Ratios(scan, import))
                  .arg(Median(wallTurns), 0, 'f', 2)
                  .arg(Median(cpuTurns), 0, 'f', 2));
        QString against = QStringLiteral("ratio to .import %1").arg(Ratio(scanner.seconds, import.seconds), 0, 'f', 2);
        if (!analysers.isEmpty())
            against += QStringLiteral(", to %1 %2")
                           .arg(analysers.first().name)
                           .arg(Ratio(scanner.seconds, analysers.first().run.seconds), 0, 'f', 2);
        Print(QStringLiteral("  the scanner alone (its call)     %1 s (%2 rows, peak %3 MB)   %4")
                  .arg(scanner.seconds, 0, 'f', 2)
                  .arg(Number(scanner.rows))
                  .arg(scanner.process.peakKb / 1024.0, 0, 'f', 1)
                  .arg(against));
        m_peakKb[IsWeb(kind)].append({lines, scan.peakKb});
    }

    // The scheduled scan's peak memory at sizes not measured above.
    void Memory(const Kind& kind)
    {
        QList<QPair<long, long>>& peaks = m_peakKb[IsWeb(kind)];
        for (const long n : {Lines(100000), Lines(3000000)}) {
            auto folder = Folder(kind, n);
            peaks.append({n, Scheduled(*folder, QStringLiteral("bench")).peakKb});
            Remove(folder);
        }
        std::sort(peaks.begin(), peaks.end());
        QStringList parts;
        for (const auto& p : std::as_const(peaks))
            parts << QStringLiteral("%1 MB at %2").arg(p.second / 1024.0, 0, 'f', 1).arg(Number(p.first));
        Print(QStringLiteral("  peak memory of the scheduled scan: %1 lines (growth %2 MB; %3)")
                  .arg(parts.join(QStringLiteral(", ")))
                  .arg((peaks.last().second - peaks.first().second) / 1024.0, 0, 'f', 1)
                  .arg(Load()));
    }

    // The child that puts the night's rows into the database before it; its own figure (the
    // seconds of SQLite's work, not its copy of the rows) in seconds.
    ProcessRun SqliteAlone(const Kind& kind, const QString& after, const QString& before)
    {
        QStringList args{QStringLiteral("--alone"), QLatin1String(kind.name), after, before};
        ProcessRun run = RunProcess({QCoreApplication::applicationFilePath(), args, {}, {}, true});
        const QStringList f = QString::fromUtf8(run.output).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = f.size() == 2;
        run.seconds = ok ? f[0].toDouble(&ok) : 0;
        run.cpuSeconds = ok ? f[1].toDouble(&ok) : 0;
        if (!run.started || run.exitCode != 0 || !ok) {
            std::fprintf(stderr, "SQLite alone failed: %s\n", run.errors.constData());
            Fail();
        }
        return run;
    }

    // A database of many rows, then the next night's log of new lines, scanned twice: its speed
    // a line against the first scan's, and no row stored twice. Measured n times from a new
    // folder each, the fastest first scan and the fastest nights counting.
    void Nightly(const Kind& kind)
    {
        const long base = m_base > 0 ? m_base : Lines(10000000), nightly = Lines(300000);
        if (m_first300k[IsWeb(kind)] <= 0) {
            auto first = Folder(kind, nightly);
            m_first300k[IsWeb(kind)] = Scheduled(*first, QStringLiteral("bench")).seconds;
            Remove(first);
        }
        ProcessRun load, night, again, alone;
        long long before = 0, after = 0, twice = 0;
        bool everyLine = true, noneTwice = true;
        for (int r = 0; r < m_repeat; ++r) {
            auto folder = Folder(kind, base);
            KeepFaster(load, Scheduled(*folder, QStringLiteral("load")));
            QFile::remove(LogFolder(kind, *folder) + QLatin1Char('/') + LogName(kind, 0));
            const QString count = QStringLiteral("SELECT COUNT(*) FROM ") + RowsTable(kind);
            before = folder->Value(count).toLongLong();
            const QString asItWas = folder->Path() + QStringLiteral("/before.db");
            if (!QFile::copy(folder->DatabaseFile(), asItWas)) {
                std::fprintf(stderr, "the database could not be copied\n");
                Fail();
            }
            kind.write(LogFolder(kind, *folder) + QLatin1Char('/') + LogName(kind, base), nightly, base);
            const QString day = QDate(2009, 5, 1).addDays(base / 86400).toString(QStringLiteral("yyyy-MM-dd"));
            KeepFaster(night, Scheduled(*folder, QStringLiteral("nightly"), day));
            after = folder->Value(count).toLongLong();
            KeepFaster(alone, SqliteAlone(kind, folder->DatabaseFile(), asItWas));
            QFile::remove(asItWas);
            KeepFaster(again, Scheduled(*folder, QStringLiteral("nightly"), day));
            twice = folder->Value(count).toLongLong();
            everyLine = everyLine && after - before == nightly;
            noneTwice = noneTwice && twice == after;
            Remove(folder);
        }
        const double first = m_first300k[IsWeb(kind)];
        const double perLine = night.seconds / nightly;
        Print(QStringLiteral("%1, the night of %2 new lines into %3 rows (%4):")
                  .arg(QLatin1String(kind.caption), Number(nightly), Number(base), Load()));
        Print(QStringLiteral("  the first scan, %1 lines into the empty database: %2 (%3 lines/s)")
                  .arg(Number(base), Seconds(load))
                  .arg(Number(long(base / std::max(load.seconds, 1e-9)))));
        Print(QStringLiteral("  the next night's %1 new lines into its %2 rows: %3 (%4 lines/s); a line takes %5 times "
                             "as long as in the first scan (processor %8), %6 times as long as in a first scan of %1 "
                             "lines (%7 s)")
                  .arg(Number(nightly), Number(before), Seconds(night))
                  .arg(Number(long(nightly / std::max(night.seconds, 1e-9))))
                  .arg(Ratio(perLine, load.seconds / base), 0, 'f', 2)
                  .arg(Ratio(night.seconds, first), 0, 'f', 2)
                  .arg(first, 0, 'f', 2)
                  .arg(Ratio(night.cpuSeconds / nightly, load.cpuSeconds / base), 0, 'f', 2));
        Print(QStringLiteral("  SQLite alone, the rows the night stored put by INSERT ... SELECT into the database as it "
                             "was, from its opening to its close: %1 s (processor %2 s); the night takes %3 times as long "
                             "(processor %4), a line of it %5 times as long as a line of the first scan")
                  .arg(alone.seconds, 0, 'f', 2)
                  .arg(alone.cpuSeconds, 0, 'f', 2)
                  .arg(Ratio(night.seconds, alone.seconds), 0, 'f', 2)
                  .arg(Ratio(night.cpuSeconds, alone.cpuSeconds), 0, 'f', 2)
                  .arg(Ratio(alone.seconds / nightly, load.seconds / base), 0, 'f', 2));
        Print(QStringLiteral("  the same night scanned again: %1; rows before %2, after %3 (%4), and after the second "
                             "scan %5")
                  .arg(Seconds(again), Number(before), Number(after))
                  .arg(everyLine ? QStringLiteral("every new line") : QStringLiteral("NOT every new line"))
                  .arg(noneTwice ? QStringLiteral("the same: no row twice") : QStringLiteral("DIFFERENT: ") + Number(twice)));
    }

private:
    double m_scale;
    int m_repeat;
    long m_base; // the rows a night goes into; 0: by the scale
    QString m_dir;
    int m_folders = 0;
    double m_first300k[2] = {0, 0};
    QList<QPair<long, long>> m_peakKb[2];
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--scan"))
        return ScanOnce(args[2], args[3]);
    if ((args.size() == 5 || args.size() == 6) && args[1] == QLatin1String("--log")) {
        (args[2] == QLatin1String("tracking") ? kTracking : kWeb).write(args[3], args[4].toLong(), args.size() == 6 ? args[5].toLong() : 0);
        return 0;
    }
    if (args.size() == 5 && args[1] == QLatin1String("--alone"))
        return SqliteAloneChild(args[3], args[4], (args[2] == QLatin1String("tracking") ? kTracking : kWeb).night);
    if (args.size() == 5 && args[1] == QLatin1String("--folder")) {
        const Kind& kind = args[2] == QLatin1String("tracking") ? kTracking : kWeb;
        BenchProgramFolder folder(args[3]);
        if (!folder.IsReady())
            return 1;
        kind.write(LogFolder(kind, folder) + QLatin1Char('/') + LogName(kind, 0), args[4].toLong(), 0);
        folder.WriteSchedule(QStringLiteral("bench"));
        return 0;
    }
    double scale = 1;
    QString only;
    QStringList parts;
    int repeat = 2;
    long base = 0;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--only") && i + 1 < args.size())
            only = args[++i];
        else if (args[i] == QLatin1String("--part") && i + 1 < args.size())
            parts << args[++i];
        else if (args[i] == QLatin1String("--repeat") && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--base") && i + 1 < args.size())
            base = std::max(1L, args[++i].toLong());
        else
            scale = args[i].toDouble();
    }
    if (parts.isEmpty())
        parts = QStringList{QStringLiteral("speed"), QStringLiteral("memory"), QStringLiteral("nightly")};
    if (scale <= 0) {
        std::fprintf(stderr, "usage: bench_scan [scale] [--only w3c|tracking] [--part speed|memory|nightly]... [--repeat n] "
                             "[--base lines]\n");
        return 2;
    }
    QTemporaryDir tmp;
    Bench bench(scale, repeat, base, tmp.path());
    Print(QStringLiteral("Scan benchmark at scale %1 (%2 at the start); the scheduled scan is the program started as its "
                         "task starts it, offscreen; the tracking log has random message ids. The sqlite3 reference has "
                         "the scan's %3 KiB pages, %4 KiB page cache, WAL and synchronous=%5, and builds the indexes the "
                         "scan builds after its rows after them too. Ratios of wall time, processor time beside them.")
              .arg(scale)
              .arg(Load())
              .arg(kEmbeddedPageSize / 1024)
              .arg(kEmbeddedScanCacheKiB)
              .arg(QLatin1String(kEmbeddedSynchronous)));
    for (const Kind* kind : {&kWeb, &kTracking}) {
        if (!only.isEmpty() && only != QLatin1String(kind->name))
            continue;
        if (parts.contains(QLatin1String("speed"))) {
            for (const long n : {bench.Lines(300000), bench.Lines(1000000)})
                bench.Speed(*kind, n);
        }
        if (parts.contains(QLatin1String("memory")))
            bench.Memory(*kind);
        if (parts.contains(QLatin1String("nightly")))
            bench.Nightly(*kind);
    }
    return 0;
}
