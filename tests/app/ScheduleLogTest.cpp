/*
 * Checks where theApp.WriteScheduleLog puts its lines for a scan run, a report run and an
 * interactive run. The command line picks the folder and the file name. The second argument
 * decides between starting the log afresh (0) and adding to it (1).
 */
#include "app/MainFrame.h"
#include "app/TessarinApp.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
// The application as a scheduled run with the given arguments and a frame.
class ScheduledApp
{
public:
    // The frame is a member, so it is already built when this body sets the arguments.
    explicit ScheduledApp(const QStringList& args)
    {
        theApp.SetCommandLine(args);
        theApp.m_pMainWnd = &m_frame;
    }
    // Runs before m_frame is destroyed, so the global pointer and the registry are cleared first.
    // The plain command line then replaces the scheduled one for later tests.
    ~ScheduledApp()
    {
        theApp.m_pMainWnd = nullptr;
        theApp.ClearViewRegistry();
        theApp.SetCommandLine({QStringLiteral("tessarin")});
    }

private:
    CMainFrame m_frame;
};
} // namespace

TEST(ScheduleLog, ScanRunsLogUnderTheCaretlessName)
{
    TestHome home;
    ScheduledApp app({QStringLiteral("tessarin"), QStringLiteral("^nightly^")});
    theApp.WriteScheduleLog(QStringLiteral("Schedular started successfully."), 0);
    theApp.WriteScheduleLog(QStringLiteral("Server EXCH-Ü"), 1);
    // Both carets are gone from the file name, and Ü is stored as the two UTF-8 bytes C3 9C.
    EXPECT_EQ(home.ReadFile(QStringLiteral("ScheduleScanLogs/nightly.log")),
              QByteArray("Schedular started successfully.\r\nServer EXCH-\xC3\x9C\r\n"));
    // The next run starts afresh.
    theApp.WriteScheduleLog(QStringLiteral("second run"), 0);
    EXPECT_EQ(home.ReadFile(QStringLiteral("ScheduleScanLogs/nightly.log")), QByteArray("second run\r\n"));
}

TEST(ScheduleLog, ReportRunsCreateTheirFolderAndAppendOnlyToAnExistingLog)
{
    TestHome home;
    ScheduledApp app({QStringLiteral("tessarin"), QStringLiteral("\\s"), QStringLiteral("\\Weekly")});
    // Adding with 1 before any log exists drops the line and creates no file.
    theApp.WriteScheduleLog(QStringLiteral("lost"), 1);
    EXPECT_FALSE(QFileInfo::exists(home.Path() + QStringLiteral("ScheduleLogs/Weekly.log")));
    theApp.WriteScheduleLog(QStringLiteral("first"), 0);
    EXPECT_EQ(home.ReadFile(QStringLiteral("ScheduleLogs/Weekly.log")), QByteArray("first\r\n"));
}

TEST(ScheduleLog, InteractiveRunsWriteNothing)
{
    TestHome home;
    ScheduledApp app({QStringLiteral("tessarin")});
    theApp.WriteScheduleLog(QStringLiteral("x"), 0);
    // Even a call with 0 makes no log folder without schedule arguments.
    EXPECT_TRUE(QDir(home.Path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}
