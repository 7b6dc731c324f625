// The scheduled scan run: the program started with "^<name>" reads SchScan/<name>.ini, fills
// the current server's settings from it, runs the scan with its schedule log as the scan's
// sink and ends by itself. It makes no window.

#include "app/TessarinApp.h"

#include "app/DirectoryUtilities.h"
#include "data/CancelFlag.h"
#include "data/Encryption.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/RegistryFile.h"
#include "platform/win/WindowMessages.h"
#include "reports/usage/DashboardData.h"
#include "scan/ScanFlags.h"
#include "scan/ScanJob.h"
#include "scan/ServerSettingsReader.h"
#include "scheduling/TaskConventions.h"

#include <QFileInfo>
#include <QThread>
#include <exception>
#include <memory>

bool CMorvikTessarinApp::ReadScheduleScanSettings(const QString& path, ScanScheduleSettings& out)
{
    CIniFile ini(path, 1);
    if (!ini.IsOpen())
        return false;
    if (const CIniSection* info = ini.GetSection(QStringLiteral("ScheduleInfo"))) {
        const auto value = [info](const char* key) { return info->GetKeyValue(QLatin1String(key)); };
        const auto clear = [info](const char* key) { return UnscrambleFromStorage(info->GetKeyValue(QLatin1String(key))); };
        out.strPdcName = value("PDCName");
        out.strDcName = value("DCName");
        out.strScanType = value("ScanType");
        if (out.strScanType == QLatin1String("INCREMENTAL")) {
            out.strScanFromLast = value("ScanFromLast");
            out.strScanFromDate = value("ScanFromDate");
        }
        out.strSqlServer = value("SQLServerName");
        out.bSqlLogin = value("SQLAuthMode") != QLatin1String("FALSE");
        out.strSqlLogin = clear("SQLLoginName");
        out.strSqlPassword = clear("SQLLoginPasword");
        out.strDatabase = value("SQLDatabaseName");
        out.bCurrentDomainAccount = value("CurrentDomainCredential") == QLatin1String("TRUE");
        out.strDomainUser = clear("DomainUserName");
        out.strDomainPassword = clear("DomainUserPassword");
        out.strDomainName = value("DomainName");
        out.strExchangeServer = value("ExchangeServerName");
        out.bCurrentExchangeAccount = value("CurrentExchangeCredential") == QLatin1String("TRUE");
        out.strExchangeUser = clear("ExchangeUserName");
        out.strExchangePassword = clear("ExchangeUserPassword");
    }
    if (const CIniSection* logs = ini.GetSection(QStringLiteral("LogPath"))) {
        out.strTrackingLogFolder = logs->GetKeyValue(QStringLiteral("MessageTrackingFileLocation"));
        out.strIisLogFolder = logs->GetKeyValue(QStringLiteral("IISFileLocation"));
        out.strExchangeUserDn = logs->GetKeyValue(QStringLiteral("ExchangeUserDN"));
    }
    const auto readPaths = [&ini](const QString& section, QStringList& list) {
        if (const CIniSection* s = ini.GetSection(section)) {
            QList<CIniKey*> keys;
            s->GetKeyList(keys);
            for (const CIniKey* k : keys)
                list.append(k->GetValue());
        }
    };
    readPaths(QStringLiteral("InformationStoreEDBPath"), out.arrEdbFiles);
    readPaths(QStringLiteral("InformationStoreSTMPath"), out.arrStmFiles);
    return true;
}

namespace {

// What the scan reports, as a scheduled run keeps it: its run-log lines in the schedule log.
// Nobody watches the log box, the status or the progress, and nobody is there to be told.
class CScheduleLogSink : public IScanSink
{
public:
    void AppendLog(const QString&, bool) override {}
    void SetStatusText(const QString&) override {}
    void SetProgress(int) override {}
    void WriteRunLog(const QString& line) override { theApp.WriteScheduleLog(line, 1); }
    void Inform(const QString&) override {}
    void ScanEnded(const ScanResult&) override {}
};

// The scan on a worker thread of its own, as the scan dialog runs it: what it asks of this
// thread (a message sent to it) is served while it runs.
ScanResult RunOnWorker(CScanJob& job, int scanType, ServerSettings* settings)
{
    g_bCancelRequested = false;
    g_bStopScan = false;
    ScanResult result = ScanResult::Failed();
    std::unique_ptr<QThread> worker(QThread::create([&] { result = job.Run(scanType, settings); }));
    worker->start(QThread::NormalPriority);
    while (!worker->wait(10))
        PumpWaitingMessages();
    g_bStopCredentialPrompt = 1;
    return result;
}

// The first value that the scan cannot go without and that neither the frame's record (the
// schedule's values) nor the current server's settings file holds, named with its schedule
// key; empty when there is none.
QString MissingScanValue()
{
    if (CurrentExchangeMachine().isEmpty())
        return QStringLiteral("Exchange server (\"ExchangeServerName\")");
    if (CurrentDirectoryAccount().server.isEmpty())
        return QStringLiteral("domain controller (\"DCName\")");
    return QString();
}

// A scan makes the dashboard's figures old. One that did its work leaves new ones in the
// dashboard's cache, so that the window's next start shows them at once instead of building
// them first; only those of the database the registered server's settings name (another one's
// would stand for that server's), and only a whole set. Without them the window finds the
// cache behind the scan and builds it itself.
void LeaveDashboardFigures(const ServerSettings& scanned, const ServerSettings& registered, const QString& server)
{
    if (scanned.GetSqlServerName().compare(registered.GetSqlServerName(), Qt::CaseInsensitive) != 0 ||
        scanned.GetDatabaseName().compare(registered.GetDatabaseName(), Qt::CaseInsensitive) != 0 ||
        scanned.GetDatabaseName().isEmpty())
        return;
    DashboardRebuildRequest request = DashboardRebuildRequestFor(scanned, server);
    request.always = true;
    request.wholeOnly = true;
    RebuildDashboardCacheApart(request);
}

} // namespace

BOOL CMorvikTessarinApp::RunScheduledScan()
{
    const QString path = GetModuleFolder() + QStringLiteral("SchScan/") + ScheduleName() + QStringLiteral(".ini");
    if (!QFileInfo::exists(path)) {
        WriteScheduleLog(QStringLiteral("The scan schedule file ") + path + QStringLiteral(" was not found."), 0);
        EndScheduledRun(1);
        return FALSE;
    }
    WriteScheduleLog(QStringLiteral("Schedular started successfully."), 0);
    if (EndIfNotReadable({RegistryFilePath(), path}))
        return FALSE;

    ScanScheduleSettings schedule;
    if (!ReadScheduleScanSettings(path, schedule)) {
        WriteScheduleLog(QStringLiteral("The scan schedule file ") + path + QStringLiteral(" cannot be read."), 1);
        EndScheduledRun(1);
        return FALSE;
    }
    WriteScheduleLog(QStringLiteral("Parsed data from file."), 1);
    const QString serverSettings = ServerSettingsPath(schedule.strExchangeServer);
    if (EndIfNotReadable({serverSettings}))
        return FALSE;

    ServerSettings& record = *CurrentServerRecord();
    SetScanParameters(record, schedule.bCurrentDomainAccount, schedule.strDomainUser,
                      schedule.strDomainPassword, schedule.strDomainName, schedule.strExchangeServer,
                      schedule.bCurrentExchangeAccount, schedule.strExchangeUser, schedule.strExchangePassword, 0,
                      schedule.strSqlServer, schedule.bSqlLogin, schedule.strSqlLogin, schedule.strSqlPassword,
                      schedule.strDatabase, schedule.strTrackingLogFolder, schedule.strIisLogFolder, schedule.arrEdbFiles,
                      schedule.arrStmFiles, schedule.strExchangeUserDn, schedule.strPdcName, schedule.strDcName);
    // A store given by its EDB path alone (schedule files of the older form) takes its name,
    // storage group and kind from the server's settings file.
    ServerSettings known;
    const bool registered = ReadServerSettingsFile(known, serverSettings);
    if (registered) {
        CompleteStoreRecords(record, known);
        // The wizard writes no domain for the current account; the registered server's
        // settings name it, where a directory may not (an export of the domain's own entries).
        if (schedule.strDomainName.isEmpty()) {
            schedule.strDomainName = known.m_strDomainName;
            record.m_strDomainName = known.m_strDomainName;
        }
    }
    WriteScheduleLog(QStringLiteral("Loaded data from file."), 1);
    g_strExchangeServer = schedule.strExchangeServer;
    if (!schedule.strDomainName.isEmpty())
        g_strDomainName = schedule.strDomainName;
    // The scan asks the directory and the Exchange server's registry with the schedule's
    // values, else with the server's settings file; without either it would fail later and
    // less plainly.
    if (const QString missing = MissingScanValue(); !missing.isEmpty()) {
        WriteScheduleLog(QStringLiteral("The scan schedule file ") + path + QStringLiteral(" gives no ") + missing +
                             QStringLiteral(", and no settings file of the server gives one."),
                         1);
        EndScheduledRun(1);
        return FALSE;
    }

    int exitCode = 1;
    try {
        CScheduleLogSink sink;
        CScanJob job(sink);
        WriteScheduleLog(QStringLiteral("Initializing scanning info."), 1);
        int scanType = 1;
        if (schedule.strScanType != QLatin1String("FULL")) {
            scanType = 2;
            job.m_bFromLastScan = schedule.strScanFromLast == QLatin1String("TRUE") ? 1 : 0;
            job.m_strFromDate = schedule.strScanFromDate;
        }
        if (RunOnWorker(job, scanType, &record)) {
            if (registered)
                LeaveDashboardFigures(record, known, schedule.strExchangeServer);
            WriteScheduleLog(QStringLiteral("Scanning completed successfully."), 1);
            exitCode = 0;
        } else {
            WriteScheduleLog(ScanFailedLogLine(), 1);
        }
    } catch (const std::exception&) {
        WriteScheduleLog(QStringLiteral("Probably network error occurred while scanning"), 1);
    }
    // Nobody waits for a scheduled run: it ends after success and failure alike.
    EndScheduledRun(exitCode);
    return FALSE;
}
