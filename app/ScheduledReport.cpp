// The scheduled report run: the program started with "\s" and "\<name>" reads
// RepScheduleDir/<name>.ini and the filter stored with it, narrows the filter to the
// schedule's period, makes the schedule's server current, connects, has the General Reports
// view build the report, which the frame saves into the private temporary folder, and mails
// the file to the schedule's recipients with the settings of Settings/MailSettings.ini.

#include "app/TessarinApp.h"

#include "app/CurrentServer.h"
#include "app/MainFrame.h"
#include "app/ReportPeriod.h"
#include "data/Filter.h"
#include "data/MailSettings.h"
#include "export/ChartCatalogue.h"
#include "platform/mail/SendEmail.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"

#include <QFile>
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

QString WithoutTrailingSpace(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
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
    QString formatWord, recipients, subject;
    int reportId = 0;
    {
        CIniFile ini(path, 1);
        if (!ini.IsOpen())
            return missingSchedule();
        if (const CIniSection* section = ini.GetSection(name)) {
            WriteScheduleLog(QStringLiteral("Reading filters."), 1);
            const auto value = [section](const char* key) { return section->GetKeyValue(QLatin1String(key)); };
            g_strExchangeServer = value("Server Name");
            reportName = value("Report Name");
            reportId = value("Report Id").toInt();
            formatWord = value("Report Format");
            recipients = value("Email Address");
            subject = value("Subject");
            const QString duration = value("Duration");
            QString why;
            if (ReadFilterFile(value("Report Filter FilePath"), frame->m_filter, &why) == FilterFileResult::Damaged) {
                WriteScheduleLog(why, 1);
                EndScheduledRun(1);
                return FALSE;
            }
            WriteScheduleLog(QStringLiteral("Loaded filters."), 1);
            // The period replaces the stored dates, except for the mailbox-content reports,
            // which have none, and where the schedule keeps its own ("Custom Period", or a
            // report that offers no period and stores an empty one).
            const bool ownDates = duration == QLatin1String("Custom Period") || duration.isEmpty()
                                  || reportId == 11 || reportId == 12 || reportId == 13;
            QString start, end;
            if (!ownDates) {
                if (GetPeriodDates(duration, ScheduleToday(), start, end))
                    frame->m_filter.SetDateRange(false, start, end);
                else
                    WriteScheduleLog(QStringLiteral("Unknown duration \"%1\": the filter's own dates are kept.").arg(duration), 1);
            }
        }
    }

    if (ReadServerSettings(frame->m_serverSettings)) {
        StoreServerConnection(*frame, frame->m_serverSettings);
        frame->EnsureConnection();
        WriteScheduleLog(QStringLiteral("Fetching database information and establishing connection."), 1);
    }

    // The files to mail, as the frame names the saved report: a report name that is no plain
    // file name gives way to the schedule's.
    const QString fileName = IsPlainFileName(reportName) ? reportName : name;
    const int format = ScheduledReportFormat(formatWord);
    const QString reportFile = ScheduledReportFile(fileName, format);
    QStringList attachments;
    if (format == 2)
        for (const QString& picture : ChartHtmlPictureFiles(reportId))
            attachments << GetPrivateTempFolder() + picture;
    attachments << reportFile;

    WriteScheduleLog(QStringLiteral("Getting ready to generate report on ") + reportName, 1);
    RunScheduledReportView(frame, m_argv.value(2), reportId);

    WriteScheduleLog(QStringLiteral("Fetching mail server settings."), 1);
    MailSettings settings;
    ReadMailSettingsFile(MailSettingsPath(), settings);
    CMorvikSendEmail mail;
    mail.m_strRecipients = recipients;
    mail.m_strSmtpHost = settings.host;
    mail.m_strSmtpUserName = settings.user;
    mail.m_strSmtpPassword = settings.password;
    mail.m_strSenderAddress = settings.email;
    mail.m_nPort = settings.Port();
    mail.m_nSsl = settings.EnableSsl();
    mail.m_nAuthentication = settings.Authentication();
    mail.m_strCaCertFile = settings.caFile;
    mail.m_strSubject = subject;
    mail.m_strBody = QStringLiteral("Schedule Mail From Tolvane Tessarin!");
    mail.m_arrAttachments = attachments;
    settings.WipePassword();

    WriteScheduleLog(QStringLiteral("Sending mail in process."), 1);
    const bool sent = mail.SendMail(GetPrivateTempFolder() + fileName) != 0;
    if (!mail.GetNoticeText().isEmpty())
        WriteScheduleLog(mail.GetNoticeText(), 1);
    if (sent) {
        WriteScheduleLog(QStringLiteral("Schedule report sent successfully."), 1);
        QFile::remove(reportFile);
    } else {
        WriteScheduleLog(WithoutTrailingSpace(mail.GetErrorText()), 1);
    }
    EndScheduledRun(sent ? 0 : 1);
    return TRUE;
}
