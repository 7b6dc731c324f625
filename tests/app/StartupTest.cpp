/*
 * Checks how the program starts and ends, at two levels. The first tests call the start-up
 * decisions and theApp inside the test process. The later ones launch the built program as a child
 * process through ProgramRun and judge it from outside, by exit code, log file, error output and
 * the frame sockets in its runtime folder. The closing test adds a private X server, so that a
 * real window can be shown and closed. Tests that need a small mount, a read-only folder or Xvfb
 * skip themselves where they cannot have it.
 */
#include "app/MainFrame.h"
#include "app/TessarinApp.h"
#include "platform/sqlserver/EmbeddedTestDatabase.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Registry.h"
#include "platform/win/Utf16Text.h"
#include "support/FakeDirectory.h"
#include "support/FolderFaults.h"
#include "support/PrivateXServer.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

// The rows fix the edges of the match. A caret is enough for a scan, with or without a name behind
// it. The \s switch counts in either case but must be the whole argument, so \sx is interactive,
// and so is /s with the wrong slash.
TEST(Startup, ModeFollowsTheFirstArgument)
{
    struct Case { QStringList args; RunMode mode; };
    const Case cases[] = {
        {{"tessarin"}, RunMode::Interactive},
        {{"tessarin", "^nightly scan"}, RunMode::ScheduledScan},
        {{"tessarin", "^"}, RunMode::ScheduledScan},
        {{"tessarin", "\\s", "\\Weekly"}, RunMode::ScheduledReport},
        {{"tessarin", "\\S", "\\Weekly"}, RunMode::ScheduledReport},
        {{"tessarin", "/s"}, RunMode::Interactive},
        {{"tessarin", "\\sx"}, RunMode::Interactive},
        {{"tessarin", "report.doc"}, RunMode::Interactive},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideRunMode(c.args), c.mode) << c.args.join(' ').toStdString();
}

TEST(Startup, FiftyWholeMebibytesAreEnough)
{
    const std::uint64_t mib = 1048576;
    // This is 52427776 bytes, 1 KiB short of the 52428800 in the next check. A size rounded up or
    // to the nearest mebibyte would pass here; the part above 49 has to be dropped. Exactly 50 is
    // enough.
    EXPECT_FALSE(IsEnoughFreeSpace(49 * mib + 1023 * 1024));
    EXPECT_TRUE(IsEnoughFreeSpace(50 * mib));
    EXPECT_FALSE(IsEnoughFreeSpace(0));
}

TEST(Startup, AScheduledStartShowsNoWindowAndEndsByItself)
{
    TestHome home;
    theApp.SetCommandLine({QStringLiteral("tessarin"), QStringLiteral("^nightly")});
    // As in MFC, false means that no message loop is to follow, so the test goes straight on to
    // ExitInstance for the exit code.
    EXPECT_FALSE(theApp.InitInstance());
    // A scheduled scan makes no window at all, not even a hidden main frame.
    EXPECT_EQ(GetMainFrame(), nullptr);
    for (const QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    EXPECT_EQ(theApp.ExitInstance(), 1);
    EXPECT_EQ(GetMainFrame(), nullptr);
    // theApp is one object for the whole test process; a scheduled command line left in it would
    // reach the tests that follow.
    theApp.SetCommandLine({QStringLiteral("tessarin")});
}

namespace {
// A run of the real program, with its own program folder and runtime folder.
struct ProgramRun
{
    QTemporaryDir home;
    QTemporaryDir runtime;
    // Initialised from home, so it has to stay declared after it. A test may point it at another
    // folder, but before it calls Env(), which copies the value.
    QString folder = home.path(); // the program folder
    QProcessEnvironment Env() const
    {
        // Starts from the environment of the test itself and replaces just three variables. The
        // offscreen platform lets the program open its frame without a display; a test that needs
        // a real window overrides it in the returned copy.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSARIN_HOME"), folder);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    void Start(QProcess& p, const QStringList& args, const QProcessEnvironment& env) const
    {
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TESSARIN_BIN), args);
    }
    void Start(QProcess& p, const QStringList& args) const { Start(p, args, Env()); }
    // Polls the runtime folder every 50 ms until at least count frame sockets exist. QDir::System
    // is needed because Qt lists sockets as system entries, not as plain files. The sockets of
    // every run that shares this runtime folder are counted together.
    bool WaitForFrames(qsizetype count, int ms) const
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (QDir(runtime.path() + QStringLiteral("/tolvane-tessarin")).entryList({QStringLiteral("frame-*.sock")}, QDir::System).size() >= count)
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    bool WaitForFrame(int ms) const { return WaitForFrames(1, ms); }
};
} // namespace

TEST(Startup, ASecondInteractiveStartHandsOverAndEnds)
{
    ProgramRun run;
    QProcess first;
    run.Start(first, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The second start must wait for this socket: before the frame is open there is no running
    // window to hand over to, and the outcome would depend on timing.
    ASSERT_TRUE(run.WaitForFrame(15000)) << "the first instance never opened its frame";

    QProcess second;
    run.Start(second, {});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // Exit code 0 alone could also mean that the second took the place of the first; the first
    // must still be running.
    EXPECT_EQ(first.state(), QProcess::Running);

    // A scheduled start holds the other mutex: it runs beside the interactive one, ends by
    // itself and says why it failed.
    QProcess scheduled;
    run.Start(scheduled, {QStringLiteral("^nightly")});
    ASSERT_TRUE(scheduled.waitForFinished(15000));
    EXPECT_EQ(scheduled.exitCode(), 1);
    EXPECT_EQ(first.state(), QProcess::Running);

    // An interactive run does not end by itself. Waiting after the kill makes sure that the
    // process is gone before ProgramRun removes its folders.
    first.kill();
    first.waitForFinished(5000);
}

TEST(Startup, OnlyAnInstanceOfTheSameFolderOnTheSameDisplayTakesTheStartOver)
{
    ProgramRun run;
    QProcessEnvironment env = run.Env();
    // The display is just a name here: the platform stays offscreen, so no X server has to run on
    // :7 or :8.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":7"));
    QProcess first;
    run.Start(first, {}, env);
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(run.WaitForFrame(15000));

    QTemporaryDir otherHome;
    QProcessEnvironment otherFolder = env;
    otherFolder.insert(QStringLiteral("TESSARIN_HOME"), otherHome.path());
    QProcessEnvironment otherDisplay = env;
    otherDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":8"));
    QProcess others[2];
    run.Start(others[0], {}, otherFolder);
    run.Start(others[1], {}, otherDisplay);
    // Three sockets are the first run and the two others. If either had handed over to the first,
    // the count would stay at two.
    EXPECT_TRUE(run.WaitForFrames(3, 15000)) << "a start of another folder or display did not open its own window";
    for (QProcess& p : others) {
        p.waitForStarted(5000);
        EXPECT_EQ(p.state(), QProcess::Running);
    }

    // The same folder on the same screen (another screen of one display is the same display).
    QProcessEnvironment sameDisplay = env;
    sameDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":7.1"));
    QProcess same;
    run.Start(same, {}, sameDisplay);
    ASSERT_TRUE(same.waitForFinished(15000));
    EXPECT_EQ(same.exitCode(), 0);

    for (QProcess* p : {&first, &others[0], &others[1]}) {
        p->kill();
        p->waitForFinished(5000);
    }
}

TEST(Startup, AScheduledStartOnANearlyFullDiskSaysSoInItsLog)
{
    ProgramRun run;
    NearlyFullFolder full(run.home.path(), 16);
    if (!full.IsMade())
        GTEST_SKIP() << "no small file system can be mounted here (that needs the right to mount)";
    struct Case
    {
        QStringList args;
        const char* log;
    };
    const Case cases[] = {{{"^nightly"}, "ScheduleScanLogs/nightly.log"}, {{"\\s", "\\Weekly"}, "ScheduleLogs/Weekly.log"}};
    // Both kinds of scheduled run must fail alike, each in its own log folder. The log takes its
    // name from the argument without the leading sign: ^nightly gives nightly.log and \Weekly
    // gives Weekly.log.
    for (const Case& c : cases) {
        QProcess p;
        run.Start(p, c.args);
        ASSERT_TRUE(p.waitForFinished(30000)) << c.log;
        EXPECT_EQ(p.exitCode(), 1) << c.log;
        QFile log(run.home.filePath(QLatin1String(c.log)));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << c.log;
        // The whole file is compared, so the message must be its only line and end in CR LF.
        EXPECT_EQ(log.readAll(), "There is not enough free disk space. Delete one or more files to free disk space and then "
                                 "try again.\r\n");
    }
}

TEST(Startup, AProgramFolderThatCannotBeWrittenIsNamed)
{
    ProgramRun run;
    ReadOnlyFolder readOnly(run.home.path());
    if (!readOnly.IsMade())
        GTEST_SKIP() << "no folder could be made read-only here";
    QProcess p;
    run.Start(p, {QStringLiteral("^nightly")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    // Nothing can be logged in that folder: what the run says goes to its error output, once.
    const QString said = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(said.count(QStringLiteral("The folder ") + QDir::cleanPath(run.home.path()) + QStringLiteral(" cannot be written: ")),
              1)
        << said.toStdString();
    // The unwritable folder must be the reason given, not a missing settings file inside it.
    EXPECT_FALSE(said.contains(QStringLiteral("Missing configuration setting file"))) << said.toStdString();
}

namespace {

// Sleeps between calls without running Qt events. The condition is asked once more after the loop,
// so one that comes true during the last sleep still counts. It is called at least twice and must
// bear repeating.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms)
        QThread::msleep(20);
    return done();
}

// The window of a program shown on the private X server, closed as a person closes it: the
// caption's close button, then "Yes" to the question. The window is hidden on return.
void CloseAsAPersonDoes(const PrivateXServer& x, Window frame)
{
    x.RequestClose(frame);
    // The question carries the same title as the frame, so the frame is passed as already known;
    // otherwise it could be taken for the new window.
    const Window question = x.WaitForNewWindow(ProductName(), {frame}, 10000);
    // An ASSERT leaves just this helper, not the test, which is why the caller wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(question, 0u) << "no question before closing";
    x.PressKey(question, 'y');
    ASSERT_TRUE(WaitFor([&] { return !x.ShownWindows(ProductName()).contains(frame); }, 10000))
        << "the window did not close";
}

} // namespace

TEST(Startup, ClosingTheWindowEndsTheProgramWhileTheDirectoryDoesNotAnswer)
{
    PrivateXServer x;
    if (x.display() == nullptr)
        GTEST_SKIP() << "Xvfb (package xvfb) is not installed";
    // The current server's domain controller accepts and never answers; its time-outs lie far
    // beyond the test.
    FakeDirectory directory;
    EmbeddedTestDatabase db;
    for (const char* name : {"DirectoryConnectTimeout", "DirectoryTimeout"})
        WriteRegistryInt(SettingsRegistryKey(), QLatin1String(name), 300);
    // Names EXA as the default server; EXA.bin below then gives the fake directory as its domain
    // controller, on the first line and on the second line nothing.
    db.Home().WriteFile(QStringLiteral("add.bin"), EncodeUtf16Le(QStringLiteral("[EXA]\n[Default]\nName=EXA\n")));
    const QStringList settings = {directory.Address(), "", "true", "", "", "CORP", "EXA", "false", "admin", "secret", "1",
                                  "(embedded)", "false", "", "", db.Name(), "30", "30", "", "", ""};
    db.Home().WriteFile(QStringLiteral("EXA.bin"), EncodeUtf16Le(settings.join(QLatin1Char('\n')) + QLatin1Char('\n')));
    ProgramRun run;
    // The program must read the two files just written, so its folder becomes the database's home.
    // This has to come before Env().
    run.folder = db.Home().Path();
    QProcessEnvironment env = run.Env();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.Name());

    QProcess first;
    run.Start(first, {}, env);
    const Window frame = x.WaitForNewWindow(ProductName(), {}, 30000);
    ASSERT_NE(frame, 0u) << "the window never opened: " << first.readAllStandardError().toStdString();
    // The window may be closed once the connection is open: the program is then waiting for an
    // answer that does not come. Closed earlier, it might end without ever having been held up.
    ASSERT_TRUE(WaitFor([&] { return directory.OpenConnections() == 1; }, 10000)) << "the program never asked its directory";

    ASSERT_NO_FATAL_FAILURE(CloseAsAPersonDoes(x, frame));
    // A start in the moment the window has gone opens a window of its own: it does not hand
    // over to the instance that is ending.
    QProcess second;
    run.Start(second, {}, env);
    // The directory is still silent at this point, so ending within five seconds shows that the
    // program does not wait for it.
    EXPECT_TRUE(first.waitForFinished(5000)) << "the program stayed on without its window";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << first.readAllStandardError().toStdString();
    EXPECT_EQ(first.exitCode(), 0);
    // (The windows of the first are hidden by now, and X may give their ids to the second.)
    EXPECT_NE(x.WaitForNewWindow(ProductName(), {}, 30000), 0u) << "the second start opened no window";
    // The second start is interactive and would run on. Killing the first matters when it failed
    // to end above.
    for (QProcess* p : {&second, &first}) {
        p->kill();
        p->waitForFinished(5000);
    }
}
