#pragma once
// The application object: decides at start whether the process runs interactively, as a
// scheduled scan or as a scheduled report, keeps one interactive instance per user, creates
// the main frame and keeps the view registry.

#include "platform/win/WindowMessages.h"

#include "data/ServerSettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class CMainFrame;
class CMorvikTessarinView;
class CNamedMutex;
class CView;
class QThread;

// Names of the two registered messages; they also name the two single-instance mutexes.
QString AreYouMeMessageName();   // "UWM_ARE_YOU_ME-{...}"
QString IsScheduleMessageName(); // "UWM_IS_SCHDULE-{...}"
extern const UINT UWM_ARE_YOU_ME;
extern const UINT UWM_IS_SCHDULE;

// The program-wide current server, the one before it and the current server's domain.
extern QString g_strExchangeServer;
extern QString g_strPreviousServer;
extern QString g_strDomainName;

// How a start was asked to run, from its arguments (argument 0 is the program).
enum class RunMode { Interactive, ScheduledScan, ScheduledReport };
RunMode DecideRunMode(const QStringList& args);
// A schedule name names files in the program's schedule folders: it must not be empty, hold a
// path separator or a control character, or be "." or "..".
bool IsSafeScheduleName(const QString& name);

// The values of a scan schedule (SchScan/<name>.ini), names and passwords in clear.
struct ScanScheduleSettings
{
    QString strScanType = QStringLiteral("FULL");
    QString strSqlServer;
    bool bSqlLogin = false;
    QString strSqlLogin;
    QString strSqlPassword;
    QString strDatabase;
    bool bCurrentDomainAccount = true;
    QString strDomainUser;
    QString strDomainPassword;
    QString strDomainName;
    QString strExchangeServer;
    bool bCurrentExchangeAccount = true;
    QString strExchangeUser;
    QString strExchangePassword;
    QString strTrackingLogFolder;
    QString strIisLogFolder;
    QStringList arrEdbFiles;
    QStringList arrStmFiles;
    QString strExchangeUserDn;
    QString strScanFromLast;
    QString strScanFromDate;
    QString strPdcName;
    QString strDcName;
};

// The free-space rule: less than 50 whole MiB stops the start.
bool IsEnoughFreeSpace(std::uint64_t freeBytes);

class CMorvikTessarinApp
{
public:
    CMorvikTessarinApp();
    ~CMorvikTessarinApp();

    // The process's own arguments, argument 0 the program path.
    void SetCommandLine(const QStringList& args) { m_argv = args; }
    const QStringList& Arguments() const { return m_argv; }

    // Start-up; FALSE ends the process (exit code from ExitCode()).
    BOOL InitInstance();
    int ExitInstance();
    // InitInstance, the message loop when it returned TRUE, ExitInstance; the exit code.
    int Run();

    bool IsScheduledRun() const;
    bool IsScheduledScanRun() const;
    BOOL HasEnoughDiskSpace();
    // The compatibility-layer value has no meaning on Linux: it succeeds and writes nothing.
    BOOL SetCompatibilityLayer() { return TRUE; }

    void OnAppAbout();

    // Adds a line to the schedule log of a scheduled run (append 0 starts the log afresh).
    // Nothing happens in an interactive run or before the run has begun (its main frame made,
    // or a scheduled scan, which makes none, started).
    void WriteScheduleLog(const QString& message, int append);
    // The log file of this run, empty when there is none: ScheduleScanLogs/<name>.log for a
    // scan schedule, ScheduleLogs/<name>.log for a report schedule.
    QString ScheduleLogPath() const;
    // The schedule's name from the arguments (every '^' removed, or the leading backslash).
    QString ScheduleName() const;

    // The scheduled scan run: reads the schedule, scans without anyone watching, ends the
    // process (exit code 0 after a successful scan, 1 otherwise).
    BOOL RunScheduledScan();
    // The scheduled report run: builds the schedule's report, saves it and mails it to the
    // schedule's recipients (exit code 0 when the mail went out, 1 otherwise).
    BOOL RunScheduledReport();
    // Reads a scan-schedule file into the settings (what the file lacks keeps its value);
    // false only when the file cannot be opened.
    static bool ReadScheduleScanSettings(const QString& path, ScanScheduleSettings& settings);

    // The view registry: views by tag, first registration wins, entries are never removed.
    void RegisterView(CView* view, int tag);
    CView* FindView(int tag) const;
    void ClearViewRegistry(); // when the main frame goes

    // Ends a scheduled run: the exit code is 0 when it did its job, 1 otherwise.
    void EndScheduledRun(int exitCode);
    // The person closed the main window of an interactive run: a new start no longer counts
    // this process as the running instance.
    void OnMainWindowClosed();
    int ExitCode() const { return m_nExitCode; }

    // The current server's settings record: the main frame's, or in a scheduled scan (which
    // makes no frame) the schedule's; null while there is neither.
    ServerSettings* CurrentServerRecord();

    CMainFrame* m_pMainWnd = nullptr;
    CMorvikTessarinView* m_pMainView = nullptr;
    int m_nAppLook = 214;
    QThread* m_pReportThread = nullptr;

private:
    BOOL InitInteractive();
    BOOL RunSingleInstanceRule();
    BOOL CreateMainFrame();
    // Whether the run has begun: its frame exists, or its scheduled scan was started.
    bool RunHasBegun() const { return m_pMainWnd != nullptr || m_pScanRecord != nullptr; }
    void RouteMessagesToScheduleLog();
    // WriteScheduleLog without its rule that the frame must exist: the line of a start that
    // fails before it does.
    void WriteScheduleLogLine(const QString& message, int append);
    void SayLogNotWritable(const QString& path, const QString& reason);
    // Ends a scheduled run when one of the files it reads is there and is not to be read (a
    // device, a pipe, far larger than such a file, unreadable): before the run writes
    // anything, its log's last line names the file and says why. True when it ended the run.
    bool EndIfNotReadable(const QStringList& files);

    QStringList m_argv;
    QList<CView*> m_views;
    QList<int> m_tags;
    std::unique_ptr<CNamedMutex> m_instanceMutex;
    int m_nExitCode = 0;
    bool m_bEnded = false;
    // A line was written before the frame existed (the run's log has begun).
    bool m_bEarlyLogLine = false;
    // The run's log could not be written, and the run has said so.
    bool m_bLogNotWritableSaid = false;
    // The settings of a scheduled scan, which runs without the main frame.
    std::unique_ptr<ServerSettings> m_pScanRecord;
};

extern CMorvikTessarinApp theApp;

// The main frame, or null while there is none.
CMainFrame* GetMainFrame();
