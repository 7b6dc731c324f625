// The scheduled report run: the program started with "\s" and "\<name>" reads
// RepScheduleDir/<name>.ini and the filter stored with it, narrows the filter to the
// schedule's period, makes the schedule's server current, connects, has the General Reports
// view build the report, which the frame saves into the private temporary folder, and mails
// the file to the schedule's recipients with the settings of Settings/MailSettings.ini.
// Only a report built by this run is mailed: what an older run left goes first, and a run
// that built nothing says why in its log and ends with exit code 1.

#include "app/TessarinApp.h"

#include "app/CurrentServer.h"
#include "app/MainFrame.h"
#include "app/ReportPeriod.h"
#include "data/BuiltinReportCatalogue.h"
#include "data/Filter.h"
#include "data/MailSettings.h"
#include "data/RegisteredServers.h"
#include "export/ChartCatalogue.h"
#include "platform/mail/SendEmail.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/RegistryFile.h"
#include "scan/ServerSettingsReader.h"
#include "ui/DlgTopServer.h"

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

bool IsRegisteredServer(const QString& server)
{
    QStringList servers;
    QString defaultServer;
    ReadRegisteredServers(servers, defaultServer);
    for (const QString& registered : servers)
        if (SameServerName(registered, server))
            return true;
    return false;
}

bool NeedsDatabase(const BuiltinReport& report)
{
    return report.source == ReportSource::Database || report.source == ReportSource::MailboxesAndDatabase;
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
    // A run that builds nothing ends here: the log's last line says why.
    const auto stop = [this](const QString& why) {
        WriteScheduleLog(why, 1);
        EndScheduledRun(1);
        return FALSE;
    };

    const QString path = GetModuleFolder() + QStringLiteral("RepScheduleDir/") + name + QStringLiteral(".ini");
    const QString missingSchedule = QStringLiteral("Cannot find the file with report name in RepSchedularDir.");
    // The name comes from the command line: one that would leave the folder names no schedule.
    if (!IsPlainFileName(name) || !QFileInfo::exists(path))
        return stop(missingSchedule);
    if (EndIfNotReadable({RegistryFilePath(), RegisteredServersFile(), MailSettingsPath(), path}))
        return FALSE;
    QString reportName, formatWord, recipients, subject, duration, filterPath;
    int reportId = 0;
    {
        CIniFile ini(path, 1);
        if (!ini.IsOpen())
            return stop(missingSchedule);
        const CIniSection* section = ini.GetSection(name);
        if (section == nullptr)
            return stop(QStringLiteral("The schedule file %1 is damaged: it has no section [%2].").arg(path, name));
        WriteScheduleLog(QStringLiteral("Reading filters."), 1);
        const auto value = [section](const char* key) { return section->GetKeyValue(QLatin1String(key)); };
        g_strExchangeServer = value("Server Name");
        reportName = value("Report Name");
        reportId = value("Report Id").toInt();
        formatWord = value("Report Format");
        recipients = value("Email Address");
        subject = value("Subject");
        duration = value("Duration");
        filterPath = value("Report Filter FilePath");
    }

    // The files to mail, as the frame names the saved report: a report name that is no plain
    // file name gives way to the schedule's. What an older run left under these names goes
    // now, so that only what this run builds can be mailed.
    const QString fileName = IsPlainFileName(reportName) ? reportName : name;
    const int format = ScheduledReportFormat(formatWord);
    const QString reportFile = ScheduledReportFile(fileName, format);
    // An HTML page goes with the pictures this run saves for it, in the run's own folder.
    QStringList attachments;
    if (format == 2)
        for (const QString& picture : ChartHtmlPictureFiles(reportId))
            attachments << GetRunTempFolder() + picture;
    attachments << reportFile;
    for (const QString& file : attachments)
        QFile::remove(file);

    const BuiltinReport* report = FindBuiltinReport(reportId);
    if (report == nullptr)
        return stop(QStringLiteral("Report id %1 of the schedule names no report: no report was built.").arg(reportId));
    if (format == 0)
        return stop(QStringLiteral("The report format \"%1\" of the schedule is not Word, Html, Csv or Pdf: no report was built.")
                        .arg(formatWord));

    QString why;
    if (ReadFilterFile(filterPath, frame->m_filter, &why) == FilterFileResult::Damaged)
        return stop(why);
    WriteScheduleLog(QStringLiteral("Loaded filters."), 1);
    // The period replaces the stored dates, except for the mailbox-content reports, which
    // have none, and where the schedule keeps its own ("Custom Period", or a report that
    // offers no period and stores an empty one).
    const bool ownDates = duration == QLatin1String("Custom Period") || duration.isEmpty() || reportId == 11 ||
                          reportId == 12 || reportId == 13;
    QString start, end;
    if (!ownDates) {
        if (GetPeriodDates(duration, ScheduleToday(), start, end))
            frame->m_filter.SetDateRange(false, start, end);
        else
            WriteScheduleLog(QStringLiteral("Unknown duration \"%1\": the filter's own dates are kept.").arg(duration), 1);
    }

    if (!IsRegisteredServer(g_strExchangeServer))
        return stop(QStringLiteral("The server \"%1\" of the schedule is not registered: no report was built.")
                        .arg(g_strExchangeServer));
    if (!ReadServerSettings(frame->m_serverSettings))
        return stop(QStringLiteral("The settings file %1 of server \"%2\" cannot be read: no report was built.")
                        .arg(ServerSettingsPath(g_strExchangeServer), g_strExchangeServer));
    StoreServerConnection(*frame, frame->m_serverSettings);
    const bool connected = frame->EnsureConnection() != FALSE;
    WriteScheduleLog(QStringLiteral("Fetching database information and establishing connection."), 1);
    if (NeedsDatabase(*report)) {
        // A report of the database needs one it can read; the driver's own words come first.
        const QString database = frame->m_serverSettings.GetDatabaseName();
        QString lastScan, error;
        const int read = connected ? frame->QueryLastScanDate(lastScan, &error) : 0;
        if (read <= 0)
            return stop(QStringLiteral("The database \"%1\" %2: no report was built.")
                            .arg(database, read == 0 ? QStringLiteral("cannot be opened")
                                                     : QStringLiteral("cannot be read (") + error.trimmed() + QLatin1Char(')')));
    }

    WriteScheduleLog(QStringLiteral("Getting ready to generate report on ") + reportName, 1);
    RunScheduledReportView(frame, m_argv.value(2), reportId);
    if (QFileInfo(reportFile).size() <= 0)
        return stop(QStringLiteral("The report \"%1\" was not built: nothing was mailed.").arg(reportName));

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
