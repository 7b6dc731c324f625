// The last two pages: the account the task runs as, and the summary whose Finish creates the
// task and then writes the schedule file.

#include "platform/tasks/TaskScheduler.h"
#include "platform/win/ErrorText.h"
#include "scheduling/ScanSchedulePageKit.h"
#include "scheduling/ScanScheduleWizard.h"
#include "scheduling/Task.h"
#include "scheduling/TaskConventions.h"

#include <QLineEdit>

using namespace scanwiz;

// Takes the account the task will run as, shows the choices made so far and, on Finish, turns them
// into a scheduled task followed by a schedule file. The two pages share the wizard sheet reached
// through Sheet(): the credentials page stores the account there, and the summary page reads it
// back with the name, scan and trigger values that earlier pages left. The order in Finish
// matters: the file is written only if CreateScanTask reports that the task exists.
// CreationOutcome turns the scheduler's result into both the message and that yes or no.
CPageCredentials::CPageCredentials() : CScanSchedulePage(QStringLiteral("Credentials"), 253, 185)
{
    Label(this,
          QStringLiteral("Please provide the account information which will be used to execute the schedule."), 55, 66,
          155, 20);
    Label(this, QStringLiteral("Enter User Name :"), 54, 111, 60, 8);
    m_editUser = new QLineEdit(this);
    PlaceControl(m_editUser, 70, 121, 170, 14);
    Label(this, QStringLiteral("<DOMAIN>\\<Username>"), 72, 136, 93, 8);
    Label(this, QStringLiteral("Enter Password :"), 54, 149, 56, 8);
    m_editPassword = new QLineEdit(this);
    m_editPassword->setEchoMode(QLineEdit::Password);
    PlaceControl(m_editPassword, 70, 160, 170, 14);
}

BOOL CPageCredentials::OnInitDialog()
{
    m_editUser->setMaxLength(50);
    m_editPassword->setMaxLength(15);
    return TRUE;
}

BOOL CPageCredentials::OnSetActive()
{
    Sheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return TRUE;
}

// Returns 0 to let the wizard advance and -1 to stay. The sheet is written only after all checks
// have passed, so a refused entry leaves an account stored earlier untouched.
LRESULT CPageCredentials::OnWizardNext()
{
    CTaskSchedulingWiz& s = *Sheet();
    const QString typed = m_editUser->text();
    const QString password = m_editPassword->text();
    // The raw text is tested before the trimmed one, so an empty box and a box holding only spaces
    // get different messages.
    if (typed.isEmpty())
        return Refuse(QStringLiteral("Please enter user name"));
    const QString account = typed.trimmed();
    if (account.isEmpty())
        return Refuse(QStringLiteral("User name can not be blank space"));
    // The password is used exactly as typed, since spaces may belong to it.
    if (password.isEmpty())
        return Refuse(QStringLiteral("Please enter password"));
    // Without a checkLogon callback the result is a fixed nonzero code, so the page refuses
    // instead of accepting an unchecked account.
    const DWORD error = s.checkLogon ? s.checkLogon(account, password) : 1311;
    if (error != 0) {
        QString text;
        ShowProductMessage(FormatSystemError(text, error), MB_ICONERROR);
        return -1;
    }
    s.m_strRunAsUser = account;
    s.m_strRunAsPassword = password;
    return 0;
}

CPage5::CPage5() : CScanSchedulePage(QStringLiteral("Scheduling Information"), 300, 180)
{
    // A row holds the address of a member pointer, so the loop can create the edit and also store
    // it in the page for OnSetActive.
    struct Row
    {
        const char* label;
        QLineEdit** edit;
    };
    const Row rows[] = {{"Schedule Name :", &m_editName},           {"Scan Type :", &m_editScanType},
                        {"SQL Server Name :", &m_editSqlServer},    {"Database Name :", &m_editDatabase},
                        {"Schedule Type  :", &m_editScheduleType}};
    // Rows are 26 units apart, which puts the edits at y = 24, 50, 76, 102 and 128.
    int y = 24;
    for (const Row& r : rows) {
        Label(this, QString::fromLatin1(r.label), 24, y + 2, 80, 8);
        *r.edit = new QLineEdit(this);
        (*r.edit)->setReadOnly(true);
        PlaceControl(*r.edit, 110, y, 160, 14);
        y += 26;
    }
}

BOOL CPage5::OnSetActive()
{
    const CTaskSchedulingWiz& s = *Sheet();
    Sheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    m_editName->setText(s.m_strScheduleName);
    // The name page stores 1 for a full and 2 for an incremental scan; another value leaves the
    // box as it was.
    if (s.m_nScanType == 1 || s.m_nScanType == 2)
        m_editScanType->setText(s.m_nScanType == 1 ? QStringLiteral("Full Scan") : QStringLiteral("Incremental Scan"));
    m_editSqlServer->setText(s.m_strSqlServer);
    m_editDatabase->setText(s.m_strDatabase);
    // Indexed by the combo index that the trigger page stores, so the order must match the items
    // there: 2 gives "Monthly".
    static const char* const types[] = {"Daily", "Weekly", "Monthly", "Once", "When I Logon"};
    if (s.m_nScheduleType >= 0 && s.m_nScheduleType <= 4)
        m_editScheduleType->setText(QString::fromLatin1(types[s.m_nScheduleType]));
    return TRUE;
}

namespace {

// The messages of a creation's result; TRUE when the task exists.
BOOL CreationOutcome(HRESULT hr)
{
    if (hr == S_OK) {
        ShowProductMessage(QStringLiteral("Schedule is successfully created"), MB_ICONINFORMATION);
        return TRUE;
    }
    // These two failures still count as created. The caller gets TRUE and goes on to write the
    // schedule file.
    if (hr == SCHED_E_ACCOUNT_INFORMATION_NOT_SET || hr == E_ACCESSDENIED) {
        ShowProductMessage(
            QStringLiteral("The new task has been created, but may not run because account information could not be set"),
            MB_ICONINFORMATION);
        return TRUE;
    }
    ShowProductMessage(QStringLiteral("Schedule creation failed"), MB_ICONERROR);
    return FALSE;
}

} // namespace

// Fills a CTask from the sheet (command and account, start time, trigger) and creates it. FALSE
// means that creation failed or that the user declined to go on with a name already in use.
BOOL CPage5::CreateScanTask(const QString& name)
{
    const CTaskSchedulingWiz& s = *Sheet();
    CTask task;
    task.m_strApplication = ScanTaskApplication();
    task.m_strParameters = ScanTaskParameters(name);
    task.m_strAccountName = s.m_strRunAsUser;
    task.m_strAccountPassword = s.m_strRunAsPassword;

    SYSTEMTIME start;
    // Types 0 and 3 have a date picker, so the date comes from there and only hour and minute from
    // the time picker. Types 1 and 2 have none and keep the date held by the time picker, which
    // was set to the current day when the page was built.
    switch (s.m_nScheduleType) {
    case 0:
    case 3:
        start = s.m_stStartDate;
        start.wHour = s.m_stStartTime.wHour;
        start.wMinute = s.m_stStartTime.wMinute;
        break;
    case 1:
    case 2:
        start = s.m_stStartTime;
        break;
    default:
        start = GetLocalTime();
        break;
    }
    // The pickers show hours and minutes but still hold the seconds of their creation, so these
    // are cleared to start on a whole minute.
    start.wSecond = 0;
    start.wMilliseconds = 0;
    task.m_stStart = start;

    // The page's numbering differs from the one CTask gets: types 0, 1, 2 and 3 become 2, 3, 4 and
    // 1, and logon becomes 5.
    switch (s.m_nScheduleType) {
    case 0:
        task.m_nTriggerKind = 2;
        task.m_nDailyKind = s.m_nDailyKind;
        // Only daily kind 2 uses the typed interval; the others get 1, so a number left from an
        // earlier choice has no effect.
        task.m_nDaysInterval = s.m_nDailyKind == 2 ? s.m_nDailyInterval : 1;
        break;
    case 1:
        task.m_nTriggerKind = 3;
        task.m_nWeeksInterval = s.m_nWeeksInterval;
        task.m_pWeekdayFlags = s.m_bWeekdays;
        break;
    case 2:
        task.m_nTriggerKind = 4;
        task.m_pMonthFlags = s.m_bMonths;
        task.m_nMonthlyKind = s.m_nMonthlyKind;
        task.m_nDayOfMonth = s.m_nMonthDay;
        task.m_strWhichWeek = s.m_strWhichWeek;
        task.m_strWeekdayName = s.m_strWeekdayName;
        break;
    case 3:
        task.m_nTriggerKind = 1;
        break;
    default:
        task.m_nTriggerKind = 5;
        break;
    }

    // With TRUE an existing name comes back as an error, which is treated as a question. Only a
    // Yes repeats the call with FALSE; other results are final.
    const HRESULT first = task.CreateTask(name, TRUE);
    if (first != HResultFromWin32(ERROR_FILE_EXISTS))
        return CreationOutcome(first);
    if (ShowProductMessage(QStringLiteral("A schedule is already exists with this name. Do you want to continue anyway ?"),
                           MB_ICONQUESTION | MB_YESNO) != IDYES)
        return FALSE;
    return CreationOutcome(task.CreateTask(name, FALSE));
}

BOOL CPage5::OnWizardFinish()
{
    CTaskSchedulingWiz& s = *Sheet();
    ScanScheduleFolder(); // made private when it is new
    const QString path = ScanScheduleFile(s.m_strScheduleName);
    if (!CreateScanTask(s.m_strScheduleName)) {
        // Both a failed creation and a declined duplicate lead back to the first page, where the
        // name can be changed.
        s.SetActivePage(0);
        return FALSE;
    }
    // Must come before the write below, because the writer takes its values from the sheet.
    s.m_strExchangeUserDN = s.LookupExchangeUserDN(s.m_strExchangeUser, s.m_strExchangePassword, s.m_strExchangeServer);
    QString error;
    // The task exists by now, so a failed write is only reported and Finish still returns TRUE.
    if (!WriteScanScheduleFile(ClaimScheduleFile(path), s, &error) && !error.isEmpty())
        ShowProductMessage(QStringLiteral("The schedule file ") + path + QStringLiteral(" could not be written: ") + error,
                           MB_ICONERROR);
    return TRUE;
}
