/*
 * Last page of the report schedule wizard: it gathers recipients, subject and format, and on
 * Finish turns everything the sheet has collected into a scheduled task and its files.
 * OnWizardFinish runs CreateReportSchedule first and WriteScheduleIni only if that succeeded. The
 * pages share their values through the sheet, whose trigger fields feed the task and whose record
 * feeds the ini file. Both steps use the same schedule name, which ties the task, the ini file and
 * the filter file together.
 */
#include "scheduling/ScheduleReportWizard.h"

#include "data/Filter.h"
#include "platform/ui/ErrorBoxes.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"
#include "scheduling/CredentialsDlg.h"
#include "scheduling/DlgEmailAddress.h"
#include "scheduling/ScheduledTaskInfo.h"
#include "scheduling/TaskConventions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>

namespace {
constexpr HRESULT kAccountNotSet = static_cast<HRESULT>(0x80041310);
constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005);
} // namespace

CScheduleReportMail::CScheduleReportMail() : CWizardPage(QStringLiteral("Schedule Report"), 316, 186)
{
    // The widgets are created without a parent; the layouts hand them to the page or the group
    // box, which then deletes them.
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(
        QStringLiteral("Please Add the Email Address(es) who will receive this Report along with the Subject of Email."));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* group = new QGroupBox(QStringLiteral("Send to..."));
    auto* g = new QVBoxLayout(group);
    g->addWidget(new QLabel(QStringLiteral("Email address(es):")));
    auto* row = new QHBoxLayout;
    m_pRecipients = new QListWidget;
    row->addWidget(m_pRecipients);
    auto* buttons = new QVBoxLayout;
    m_pAdd = new QPushButton(QStringLiteral("Add"));
    m_pRemove = new QPushButton(QStringLiteral("Remove"));
    buttons->addWidget(m_pAdd);
    buttons->addWidget(m_pRemove);
    buttons->addStretch();
    row->addLayout(buttons);
    g->addLayout(row);
    auto* form = new QFormLayout;
    m_pSubject = new QLineEdit;
    form->addRow(QStringLiteral("Subject:"), m_pSubject);
    g->addLayout(form);
    layout->addWidget(group);
    auto* format = new QFormLayout;
    m_pFormat = new QComboBox;
    format->addRow(QStringLiteral("Set report format:"), m_pFormat);
    layout->addLayout(format);
    m_pResultsOnly = new QCheckBox(QStringLiteral("Send report only if there are results"));
    layout->addWidget(m_pResultsOnly);
    QObject::connect(m_pAdd, &QPushButton::clicked, this, [this]() { OnAddRecipient(); });
    QObject::connect(m_pRemove, &QPushButton::clicked, this, [this]() { OnRemoveRecipient(); });
}

CScheduleReportSheet* CScheduleReportMail::Sheet() const
{
    // The cast is unchecked, so this page may only be put into a CScheduleReportSheet.
    return static_cast<CScheduleReportSheet*>(GetParentSheet());
}

BOOL CScheduleReportMail::OnInitDialog()
{
    // These entries last only until the page is first shown, when FillFormatList replaces them
    // with the formats of the chosen report.
    m_pFormat->addItems({QStringLiteral("Word"), QStringLiteral("Html"), QStringLiteral("Csv"), QStringLiteral("Pdf")});
    m_pFormat->setCurrentIndex(0);
    m_pResultsOnly->setChecked(true);
    m_pRecipients->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pSubject->setMaxLength(254);
    return TRUE;
}

BOOL CScheduleReportMail::OnSetActive()
{
    Sheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    // Refilled at each activation because the user can go back and choose another report. The
    // format selection returns to the first entry each time.
    FillFormatList();
    return TRUE;
}

void CScheduleReportMail::FillFormatList()
{
    m_pFormat->clear();
    m_pFormat->addItems(ReportFormats(Sheet()->ReportId()));
    if (m_pFormat->count() > 0)
        m_pFormat->setCurrentIndex(0);
}

void CScheduleReportMail::OnAddRecipient()
{
    CDlgEmailAddress dialog(this);
    dialog.m_nSubjectShow = SW_HIDE;
    if (dialog.DoModal() != IDOK)
        return;
    // An address that differs from a listed one only in case counts as a duplicate and is dropped
    // without a message.
    for (int i = 0; i < m_pRecipients->count(); ++i)
        if (m_pRecipients->item(i)->text().compare(dialog.m_strEmailAddress, Qt::CaseInsensitive) == 0)
            return;
    m_pRecipients->addItem(dialog.m_strEmailAddress);
}

void CScheduleReportMail::OnRemoveRecipient()
{
    const int row = m_pRecipients->currentRow();
    // The current row is -1 when nothing is selected. takeItem gives up the list's ownership, so
    // the item has to be deleted here.
    if (row >= 0)
        delete m_pRecipients->takeItem(row);
}

BOOL CScheduleReportMail::OnWizardFinish()
{
    if (m_pRecipients->count() == 0) {
        ShowProductMessage(QStringLiteral("Please add Email address of receiver(s) using Add button"), MB_ICONINFORMATION);
        return FALSE;
    }
    // The task comes before the ini file, so a cancelled or failed creation writes no new
    // settings. If the ini step fails instead, the task stays registered.
    if (!CreateReportSchedule(Sheet()->m_strScheduleName))
        return FALSE;
    if (!WriteScheduleIni())
        return FALSE;
    return TRUE;
}

BOOL CScheduleReportMail::CreateReportSchedule(const QString& name)
{
    CScheduleReportSheet* sheet = Sheet();
    ScheduledTaskInfo info;
    // Asked once and kept, because the answer decides both the question here and the deletion
    // further down, after the account has been entered.
    const bool taken = !ScheduledTaskInfo::IsScheduleNameFree(name);
    if (taken && ShowProductMessage(QStringLiteral("Schedule with this name already exists. Do you want to continue anyway ?"),
                                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return FALSE;
    info.m_strTaskName = name;
    info.m_strParameters = ReportTaskParameters(name);
    info.m_strApplication = ReportTaskApplication();
    info.m_strWorkingDirectory = ReportTaskWorkingDirectory();

    // The account comes first: cancelling it leaves an existing schedule as it was.
    CCredentialsDlg credentials(sheet->m_context.directoryServer, this);
    if (credentials.DoModal() != IDOK)
        return FALSE;
    // From here on the old task is gone, even if creating the new one fails.
    if (taken)
        ScheduledTaskInfo::StopAndDeleteTask(name);
    info.m_strAccountName = credentials.m_strUserName;
    info.m_strAccountPassword = credentials.m_strPassword;
    // One-time and daily triggers take a start date; weekly and monthly ones get only the time and
    // their masks. A monthly trigger is either a day number, such as 15 for the 15th, or a week
    // and weekday pair, such as the second Tuesday.
    switch (sheet->m_frequency) {
    case ScheduleFrequency::OneTime:
        info.SetOnceTrigger(sheet->m_startDate, sheet->m_startTime);
        break;
    case ScheduleFrequency::Daily:
        info.SetDailyTrigger(sheet->m_startDate, sheet->m_startTime);
        break;
    case ScheduleFrequency::Weekly:
        info.SetWeeklyTrigger(sheet->m_startTime, sheet->m_wWeekdays);
        break;
    case ScheduleFrequency::Monthly:
        if (sheet->m_bMonthlyByDay)
            info.SetMonthlyDateTrigger(sheet->m_startTime, sheet->m_wMonths, sheet->m_nMonthDay);
        else
            info.SetMonthlyDowTrigger(sheet->m_startTime, sheet->m_wMonths, sheet->m_wMonthWeekday, sheet->m_wWhichWeek);
        break;
    }
    const HRESULT hr = info.CreateScheduledTask();
    // Tested against S_OK itself, so another success code would not count as created here.
    if (hr == S_OK) {
        ShowProductMessage(QStringLiteral("Schedule is successfully created"), MB_ICONINFORMATION);
        return TRUE;
    }
    // These two results still count as success: the task exists, so TRUE lets OnWizardFinish go on
    // to write its ini file.
    if (hr == kAccessDenied || hr == kAccountNotSet) {
        ShowProductMessage(QStringLiteral("The new task has been created, but may not run because account information could not be set"),
                           MB_ICONINFORMATION);
        return TRUE;
    }
    ShowProductMessage(QStringLiteral("Schedule creation failed"), MB_ICONINFORMATION);
    // A failed creation may leave a partial task behind. It is removed together with the report
    // files of that name, including those of a schedule that was being replaced.
    if (!ScheduledTaskInfo::IsScheduleNameFree(name))
        ScheduledTaskInfo::StopAndDeleteTask(name);
    RemoveScheduleFiles(ScheduleKind::Report, name);
    return FALSE;
}

BOOL CScheduleReportMail::WriteScheduleIni()
{
    CScheduleReportSheet* sheet = Sheet();
    // A reference, so the values of this page end up in the sheet's record beside those already
    // collected there.
    ScheduleReportRecord& r = sheet->m_record;
    QStringList recipients;
    for (int i = 0; i < m_pRecipients->count(); ++i)
        recipients << m_pRecipients->item(i)->text();
    // All recipients share one key, joined with commas and no spaces: two entries a and b give
    // "a,b".
    r.recipients = recipients.join(QLatin1Char(','));
    r.subject = m_pSubject->text();
    r.format = m_pFormat->currentText();
    r.resultsOnly = m_pResultsOnly->isChecked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    QString category, title;
    int reportId = 0;
    // Turns the category and report positions chosen in the sheet into the two names and the id
    // that the ini file stores.
    GetScheduledReportNames(sheet->m_nCategory, sheet->m_nReport, category, title, reportId);

    const QString name = sheet->m_strScheduleName;
    const QString path = ReportScheduleFile(name);
    // The folder must exist first, since opening a file does not create missing directories.
    QDir().mkpath(QFileInfo(path).absolutePath());
    ClaimScheduleFile(path);
    // Cleared so that an error left over from earlier calls is not reported as the reason. If
    // opening fails without setting errno, EACCES stands in.
    errno = 0;
    CIniFile ini(path, 0);
    if (!ini.IsOpen()) {
        ShowSystemError(Win32ErrorFromErrno(errno ? errno : EACCES), QStringLiteral("Failed to save schedule information."));
        return FALSE;
    }
    // The section is named after the schedule because ScheduleServer looks up "Server Name" under
    // that name when it builds the schedule list.
    CIniFile::CIniSection* section = ini.AddSection(name);
    if (section == nullptr) {
        ShowSystemError(Win32ErrorFromErrno(EINVAL), QStringLiteral("Failed to save schedule information."));
        return FALSE;
    }
    // The claimed path is kept in a variable so that the ini entry and the later write refer to
    // the same file.
    const QString filterPath = ClaimScheduleFile(ReportFilterFile(name));
    // The key spellings, "Schedular" and "Schdualr" included, are part of the file format, and
    // changing one would hide its value from code that looks it up by the old text. "Account" and
    // "Password" are written empty; the entered credentials go into the task instead.
    const std::pair<const char*, QString> keys[] = {
        {"Server Name", sheet->m_context.exchangeServer},
        {"Report Category", category},
        {"Report Name", title},
        {"Report Id", QString::number(reportId)},
        {"Report Filter FilePath", filterPath},
        {"Schedular Exist", QString()},
        {"Schedular description", r.description},
        {"Email Address", r.recipients},
        {"Subject", r.subject},
        {"Report Format", r.format},
        {"Is Data", r.resultsOnly},
        {"Account", QString()},
        {"Password", QString()},
        {"Start Time", r.startTime},
        {"Schedular Type", r.scheduleType},
        {"Every Time", r.repeatInterval},
        {"Start Date", r.startDate},
        {"Weekdays", r.weekdays},
        {"Schdualr Month Type", r.monthType},
        {"Month Set Day", r.monthDay},
        {"Month Day Count", r.monthWeek},
        {"Month Weekday Name", r.monthWeekday},
        {"Months", r.months},
        {"Duration", r.duration},
    };
    for (const auto& [key, value] : keys)
        section->AddKey(QLatin1String(key))->SetValue(value);
    if (!ini.WriteIni()) {
        ShowSystemError(Win32ErrorFromErrno(errno ? errno : EACCES), QStringLiteral("Failed to save schedule information."));
        return FALSE;
    }
    ini.Close();
    // The filter lives in its own file and is written last, so a failed ini save returns before
    // reaching it. The report id is the one stored under "Report Id".
    WriteFilterFile(filterPath, *sheet->m_context.filter, reportId);
    return TRUE;
}
