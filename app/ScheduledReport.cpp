// The scheduled report run, as far as the report's file: the program started with "\s" and
// "\<name>" reads RepScheduleDir/<name>.ini and the filter stored with it, makes the schedule's
// server current, connects, and has the General Reports view build the report, which the
// frame saves into the private temporary folder. Mailing the file comes with the mail
// delivery; until then the run says so in its log and ends with exit code 1.

#include "app/TessarinApp.h"

#include "app/CurrentServer.h"
#include "app/MainFrame.h"
#include "data/Filter.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"

#include <QFileInfo>

namespace {

// Has the General Reports view build and save the report, with the schedule's name known to
// the frame meanwhile.
void RunScheduledReportView(CMainFrame* frame, const QString& schedule, int reportId)
{
    frame->m_strRunningSchedule = schedule;
    if (CView* view = frame->FindView(TAG_GENERAL_REPORTS))
        SendMessage(view, UWM_RUN_SCHEDULED_REPORT, TAG_GENERAL_REPORTS, reportId);
    frame->m_strRunningSchedule.clear();
}

} // namespace

BOOL CMorvikTessarinApp::RunScheduledReport()
{
    CMainFrame* frame = GetMainFrame();
    frame->m_bScheduledRun = 1;
    frame->hide();
    const QString name = ScheduleName();
    WriteScheduleLog(QStringLiteral("Schedular started successfully."), 0);

    const QString path = GetModuleFolder() + QStringLiteral("RepScheduleDir/") + name + QStringLiteral(".ini");
    const auto missingSchedule = [this] {
        WriteScheduleLog(QStringLiteral("Cannot find the file with report name in RepSchedularDir."), 1);
        EndScheduledRun(1);
        return FALSE;
    };
    // The name comes from the command line: one that would leave the folder names no schedule.
    if (!IsPlainFileName(name) || !QFileInfo::exists(path))
        return missingSchedule();
    QString reportName = name;
    int reportId = 0;
    {
        CIniFile ini(path, 1);
        if (!ini.IsOpen())
            return missingSchedule();
        if (const CIniSection* section = ini.GetSection(name)) {
            WriteScheduleLog(QStringLiteral("Reading filters."), 1);
            g_strExchangeServer = section->GetKeyValue(QStringLiteral("Server Name"));
            reportName = section->GetKeyValue(QStringLiteral("Report Name"));
            reportId = section->GetKeyValue(QStringLiteral("Report Id")).toInt();
            const QString filterFile = section->GetKeyValue(QStringLiteral("Report Filter FilePath"));
            QString why;
            if (ReadFilterFile(filterFile, frame->m_filter, &why) == FilterFileResult::Damaged) {
                WriteScheduleLog(why, 1);
                EndScheduledRun(1);
                return FALSE;
            }
            WriteScheduleLog(QStringLiteral("Loaded filters."), 1);
        }
    }

    if (ReadServerSettings(frame->m_serverSettings)) {
        const ServerSettings& s = frame->m_serverSettings;
        frame->StoreConnectionSettings(s.GetSqlServerName(), s.m_bSqlAuthentication ? 1 : 0, s.GetSqlLogin(),
                                       s.GetSqlPassword(), s.GetDatabaseName(), s.m_nLoginTimeout, s.m_nQueryTimeout);
        frame->EnsureConnection();
        WriteScheduleLog(QStringLiteral("Fetching database information and establishing connection."), 1);
    }
    WriteScheduleLog(QStringLiteral("Getting ready to generate report on ") + reportName, 1);
    RunScheduledReportView(frame, m_argv.value(2), reportId);

    WriteScheduleLog(QStringLiteral("Mailing the report is not available in this version."), 1);
    EndScheduledRun(1);
    return FALSE;
}
