/*
 * Shows one task in a dialog of three tabs and writes the edits back to it and to the store. The
 * constructor builds the controls empty, OnInitDialog fills them from the task's data and keeps
 * its first trigger in m_original, and LoadTrigger spreads that trigger over the schedule page. On
 * OK, CurrentTrigger puts the trigger together again from m_original and the controls, and OnOK
 * checks it before it changes the task. The index of the kind list selects the page, the trigger
 * type and whether the months are enabled, so these orders must agree.
 */
#include "scheduling/TaskPropertiesDlg.h"

#include "platform/tasks/TaskScheduler.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The order is that of the dialog's choice constants, since the list index is passed to
// TypeOfChoice and ChoiceOfType returns one to set it.
const char* const kKinds[] = {"Once", "Daily", "Weekly", "Monthly, on a day", "Monthly, on a weekday", "At logon"};
const char* const kWeeks[] = {"First", "Second", "Third", "Fourth", "Last"};

TASK_TRIGGER_TYPE TypeOfChoice(int choice)
{
    switch (choice) {
    case CTaskPropertiesDlg::Daily:
        return TASK_TIME_TRIGGER_DAILY;
    case CTaskPropertiesDlg::Weekly:
        return TASK_TIME_TRIGGER_WEEKLY;
    case CTaskPropertiesDlg::MonthlyDate:
        return TASK_TIME_TRIGGER_MONTHLYDATE;
    case CTaskPropertiesDlg::MonthlyDow:
        return TASK_TIME_TRIGGER_MONTHLYDOW;
    case CTaskPropertiesDlg::AtLogon:
        return TASK_EVENT_TRIGGER_AT_LOGON;
    default:
        return TASK_TIME_TRIGGER_ONCE;
    }
}

int ChoiceOfType(TASK_TRIGGER_TYPE type)
{
    switch (type) {
    case TASK_TIME_TRIGGER_DAILY:
        return CTaskPropertiesDlg::Daily;
    case TASK_TIME_TRIGGER_WEEKLY:
        return CTaskPropertiesDlg::Weekly;
    case TASK_TIME_TRIGGER_MONTHLYDATE:
        return CTaskPropertiesDlg::MonthlyDate;
    case TASK_TIME_TRIGGER_MONTHLYDOW:
        return CTaskPropertiesDlg::MonthlyDow;
    case TASK_TIME_TRIGGER_ONCE:
        return CTaskPropertiesDlg::Once;
    default:
        return CTaskPropertiesDlg::AtLogon;
    }
}

// Box i stands for bit i, so the lists must be filled from the lowest bit up: Sunday first for
// weekdays, January first for months. Monday and Friday give 2 | 32 = 34.
WORD MaskOf(const QList<QCheckBox*>& boxes)
{
    WORD mask = 0;
    for (int i = 0; i < boxes.size(); ++i)
        if (boxes.at(i)->isChecked())
            mask |= static_cast<WORD>(1u << i);
    return mask;
}

// The reverse of MaskOf; it also clears boxes whose bit is 0, and bits beyond the last box have no
// effect.
void CheckMask(const QList<QCheckBox*>& boxes, DWORD mask)
{
    for (int i = 0; i < boxes.size(); ++i)
        boxes.at(i)->setChecked((mask >> i) & 1);
}

// The box has no parent yet; the layout it is added to gives it one.
QSpinBox* Spin(int from, int to)
{
    auto* spin = new QSpinBox;
    spin->setRange(from, to);
    return spin;
}

} // namespace

CTaskPropertiesDlg::CTaskPropertiesDlg(ITask& task, const QString& caption, QWidget* parent)
    : CDialog(parent), m_task(task)
{
    setWindowTitle(caption);
    auto* tabs = new QTabWidget(this);
    tabs->addTab(BuildTaskPage(), QStringLiteral("Task"));
    tabs->addTab(BuildSchedulePage(), QStringLiteral("Schedule"));
    tabs->addTab(BuildSettingsPage(), QStringLiteral("Settings"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The buttons lead to OnOK and not straight to accept(), so a refused schedule can keep the
    // dialog open.
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

QWidget* CTaskPropertiesDlg::BuildTaskPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Run:"), m_pApplication = new QLineEdit);
    form->addRow(QStringLiteral("Arguments:"), m_pParameters = new QLineEdit);
    form->addRow(QStringLiteral("Start in:"), m_pFolder = new QLineEdit);
    form->addRow(QStringLiteral("Comments:"), m_pComment = new QLineEdit);
    form->addRow(QStringLiteral("Run as:"), m_pAccount = new QLineEdit);
    m_pAccount->setToolTip(QStringLiteral("The task runs as the user who owns it; the name is kept for reference."));
    form->addRow(m_pEnabled = new QCheckBox(QStringLiteral("Enabled (scheduled task runs at specified time)")));
    return page;
}

QWidget* CTaskPropertiesDlg::BuildSchedulePage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_pKind = new QComboBox;
    for (const char* kind : kKinds)
        m_pKind->addItem(QString::fromLatin1(kind));
    form->addRow(QStringLiteral("Schedule Task:"), m_pKind);
    form->addRow(QStringLiteral("Start time:"), m_pStartTime = new QTimeEdit);
    m_pStartTime->setDisplayFormat(QStringLiteral("hh:mm AP"));
    form->addRow(QStringLiteral("Start date:"), m_pBeginDate = new QDateEdit);
    m_pBeginDate->setCalendarPopup(true);
    m_pHasEnd = new QCheckBox(QStringLiteral("End date:"));
    form->addRow(m_pHasEnd, m_pEndDate = new QDateEdit);
    m_pEndDate->setCalendarPopup(true);
    QObject::connect(m_pHasEnd, &QCheckBox::toggled, m_pEndDate, &QWidget::setEnabled);

    m_pKindPages = new QStackedWidget;
    auto* once = new QWidget;
    auto* daily = new QWidget;
    auto* dailyForm = new QFormLayout(daily);
    dailyForm->addRow(QStringLiteral("Every (days):"), m_pDays = Spin(1, 365));
    auto* weekly = new QWidget;
    auto* weeklyGrid = new QGridLayout(weekly);
    weeklyGrid->addWidget(new QLabel(QStringLiteral("Every (weeks):")), 0, 0);
    weeklyGrid->addWidget(m_pWeeks = Spin(1, 52), 0, 1, 1, 3);
    // The C locale gives English names whatever the user's language is, in line with the other
    // labels.
    const QLocale c = QLocale::c();
    for (int i = 0; i < 7; ++i) {
        // Sunday first, as the weekday bits go; QLocale counts from Monday = 1.
        auto* box = new QCheckBox(c.dayName(i == 0 ? 7 : i, QLocale::ShortFormat));
        m_weekdays.append(box);
        weeklyGrid->addWidget(box, 1 + i / 4, i % 4);
    }
    auto* monthlyDate = new QWidget;
    auto* dateForm = new QFormLayout(monthlyDate);
    dateForm->addRow(QStringLiteral("Day:"), m_pDayOfMonth = Spin(1, 31));
    auto* monthlyDow = new QWidget;
    auto* dowForm = new QFormLayout(monthlyDow);
    m_pWhichWeek = new QComboBox;
    for (const char* week : kWeeks)
        m_pWhichWeek->addItem(QString::fromLatin1(week));
    m_pWeekday = new QComboBox;
    for (int i = 0; i < 7; ++i)
        m_pWeekday->addItem(c.dayName(i == 0 ? 7 : i));
    dowForm->addRow(QStringLiteral("The:"), m_pWhichWeek);
    dowForm->addRow(QString(), m_pWeekday);
    // Pages are added in the order of kKinds, because ShowKindPage uses the list index for both.
    // The last, nameless widget is the empty page for At logon.
    for (QWidget* w : {once, daily, weekly, monthlyDate, monthlyDow, new QWidget})
        m_pKindPages->addWidget(w);
    form->addRow(m_pKindPages);

    auto* months = new QWidget;
    auto* monthGrid = new QGridLayout(months);
    for (int i = 0; i < 12; ++i) {
        auto* box = new QCheckBox(c.monthName(i + 1, QLocale::ShortFormat));
        m_months.append(box);
        monthGrid->addWidget(box, i / 6, i % 6);
    }
    form->addRow(QStringLiteral("Months:"), months);
    m_pMonths = months;
    // Connected last: adding the first item to an empty list already changes its index, and
    // ShowKindPage needs m_pKindPages and m_pMonths, which are set only after that.
    QObject::connect(m_pKind, &QComboBox::currentIndexChanged, this, [this] { ShowKindPage(); });
    return page;
}

QWidget* CTaskPropertiesDlg::BuildSettingsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_pNoBatteryStart = new QCheckBox(QStringLiteral("Don't start the task if the computer is running on batteries")));
    layout->addWidget(m_pBatteryStop = new QCheckBox(QStringLiteral("Stop the task if battery mode begins")));
    layout->addStretch();
    return page;
}

void CTaskPropertiesDlg::ShowKindPage()
{
    const int index = m_pKind->currentIndex();
    m_pKindPages->setCurrentIndex(index);
    // Both monthly kinds share the one set of month boxes; disabling them keeps their ticks for a
    // switch back.
    m_pMonths->setEnabled(index == MonthlyDate || index == MonthlyDow);
}

void CTaskPropertiesDlg::LoadTrigger(const TASK_TRIGGER& t)
{
    m_pKind->setCurrentIndex(ChoiceOfType(t.TriggerType));
    // Called directly because no signal comes when the index is already the wanted one, as with a
    // Once trigger on a new dialog.
    ShowKindPage();
    m_pStartTime->setTime(QTime(t.wStartHour, t.wStartMinute));
    m_pBeginDate->setDate(QDate(t.wBeginYear, t.wBeginMonth, t.wBeginDay));
    m_pHasEnd->setChecked(t.rgFlags & TASK_TRIGGER_FLAG_HAS_END_DATE);
    // toggled is not sent when the box already has this state, so without this line the date field
    // would stay enabled for a trigger that has no end.
    m_pEndDate->setEnabled(m_pHasEnd->isChecked());
    m_pEndDate->setDate(m_pHasEnd->isChecked() ? QDate(t.wEndYear, t.wEndMonth, t.wEndDay) : m_pBeginDate->date());
    // From here all kind pages are filled, not just the visible one; an interval of 0 becomes 1,
    // the least the control takes.
    m_pDays->setValue(qMax<int>(1, t.Type.Daily.DaysInterval));
    m_pWeeks->setValue(qMax<int>(1, t.Type.Weekly.WeeksInterval));
    CheckMask(m_weekdays, t.Type.Weekly.rgfDaysOfTheWeek);
    // Finds the lowest set bit, as the page has room for one day: rgfDays 0x4000 stops at day 15.
    // With no bit set the loop runs on to 31, hence the test for 0 below.
    int day = 1;
    while (day < 31 && !((t.Type.MonthlyDate.rgfDays >> (day - 1)) & 1))
        ++day;
    m_pDayOfMonth->setValue(t.Type.MonthlyDate.rgfDays == 0 ? 1 : day);
    // Week 1 to 5 becomes index 0 to 4; an unset week 0 gives -1 and is raised to "First".
    m_pWhichWeek->setCurrentIndex(qBound(0, t.Type.MonthlyDOW.wWhichWeek - 1, 4));
    // The lowest weekday bit again: 8 stops at index 3, Wednesday, and an empty mask ends at
    // Saturday.
    int weekday = 0;
    while (weekday < 6 && !((t.Type.MonthlyDOW.rgfDaysOfTheWeek >> weekday) & 1))
        ++weekday;
    m_pWeekday->setCurrentIndex(weekday);
    // The two monthly kinds keep their months in different fields, so the type decides which is
    // read.
    CheckMask(m_months, t.TriggerType == TASK_TIME_TRIGGER_MONTHLYDOW ? t.Type.MonthlyDOW.rgfMonths
                                                                     : t.Type.MonthlyDate.rgfMonths);
}

BOOL CTaskPropertiesDlg::OnInitDialog()
{
    const WorkItemData& item = m_task.Data();
    m_pApplication->setText(item.strApplication);
    m_pParameters->setText(item.strParameters);
    m_pFolder->setText(item.strWorkingDirectory);
    m_pComment->setText(item.strComment);
    m_pAccount->setText(item.strAccountName);
    m_pEnabled->setChecked(!(item.dwFlags & TASK_FLAG_DISABLED));
    m_pNoBatteryStart->setChecked(item.dwFlags & TASK_FLAG_DONT_START_IF_ON_BATTERIES);
    m_pBatteryStop->setChecked(item.dwFlags & TASK_FLAG_KILL_IF_GOING_ON_BATTERIES);
    if (!item.triggers.isEmpty()) {
        // Only the first trigger is shown, and OnOK writes back to that one alone.
        m_original = item.triggers.first();
    } else {
        SetTriggerStart(m_original, QDateTime::currentDateTime());
    }
    LoadTrigger(m_original);
    return TRUE;
}

TASK_TRIGGER CTaskPropertiesDlg::CurrentTrigger() const
{
    // What the page does not show (repetition, reserved fields) stays as it was.
    TASK_TRIGGER t = m_original;
    t.TriggerType = TypeOfChoice(m_pKind->currentIndex());
    SetTriggerStart(t, m_pBeginDate->date(), m_pStartTime->time());
    // The old end is cleared first, so unticking the box removes it from a trigger that had one.
    t.rgFlags &= ~TASK_TRIGGER_FLAG_HAS_END_DATE;
    t.wEndYear = t.wEndMonth = t.wEndDay = 0;
    if (m_pHasEnd->isChecked()) {
        const QDate end = m_pEndDate->date();
        t.rgFlags |= TASK_TRIGGER_FLAG_HAS_END_DATE;
        t.wEndYear = static_cast<WORD>(end.year());
        t.wEndMonth = static_cast<WORD>(end.month());
        t.wEndDay = static_cast<WORD>(end.day());
    }
    // Emptied so that no field of the former kind stays when the user picks another; Once and At
    // logon get nothing beyond this.
    t.Type = TRIGGER_TYPE_UNION{};
    switch (t.TriggerType) {
    case TASK_TIME_TRIGGER_DAILY:
        t.Type.Daily.DaysInterval = static_cast<WORD>(m_pDays->value());
        break;
    case TASK_TIME_TRIGGER_WEEKLY:
        t.Type.Weekly.WeeksInterval = static_cast<WORD>(m_pWeeks->value());
        t.Type.Weekly.rgfDaysOfTheWeek = MaskOf(m_weekdays);
        break;
    case TASK_TIME_TRIGGER_MONTHLYDATE:
        // The control's range of 1 to 31 keeps the shift within 0 to 30.
        t.Type.MonthlyDate.rgfDays = DWORD(1) << (m_pDayOfMonth->value() - 1);
        t.Type.MonthlyDate.rgfMonths = MaskOf(m_months);
        break;
    case TASK_TIME_TRIGGER_MONTHLYDOW:
        t.Type.MonthlyDOW.wWhichWeek = static_cast<WORD>(m_pWhichWeek->currentIndex() + 1);
        t.Type.MonthlyDOW.rgfDaysOfTheWeek = static_cast<WORD>(1u << m_pWeekday->currentIndex());
        t.Type.MonthlyDOW.rgfMonths = MaskOf(m_months);
        break;
    default:
        break;
    }
    return t;
}

void CTaskPropertiesDlg::OnOK()
{
    // Checked before the first setter, so a refused schedule leaves the task as it was.
    const TASK_TRIGGER trigger = CurrentTrigger();
    if (!IsValidTrigger(trigger)) {
        ShowProductMessage(QStringLiteral("The schedule is not valid. Choose at least one day and one month, and an end date after the start date."),
                           MB_ICONINFORMATION);
        return;
    }
    m_task.SetApplicationName(m_pApplication->text());
    m_task.SetParameters(m_pParameters->text());
    m_task.SetWorkingDirectory(m_pFolder->text());
    m_task.SetComment(m_pComment->text());
    const QString account = m_pAccount->text();
    // account must stay a named variable, because utf16() points into its text. No password is
    // passed along.
    m_task.SetAccountInformation(reinterpret_cast<const char16_t*>(account.utf16()), nullptr);
    DWORD flags = 0;
    // The present flags are read first, so those without a box here keep their value.
    m_task.GetFlags(&flags);
    const auto set = [&flags](DWORD bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); };
    set(TASK_FLAG_DISABLED, !m_pEnabled->isChecked());
    set(TASK_FLAG_DONT_START_IF_ON_BATTERIES, m_pNoBatteryStart->isChecked());
    set(TASK_FLAG_KILL_IF_GOING_ON_BATTERIES, m_pBatteryStop->isChecked());
    m_task.SetFlags(flags);
    WORD count = 0;
    m_task.GetTriggerCount(&count);
    std::unique_ptr<ITaskTrigger> slot;
    WORD index = 0;
    // A task without a trigger gets one; otherwise the trigger that was loaded, number 0, is
    // overwritten.
    if (count == 0)
        m_task.CreateTrigger(&index, &slot);
    else
        m_task.GetTrigger(0, &slot);
    slot->SetTrigger(&trigger);
    const HRESULT hr = m_task.Save();
    // A failed save keeps the dialog open with the user's entries; the setters above have already
    // run on the task by then.
    if (FAILED(hr)) {
        ShowProductMessage(QStringLiteral("The task could not be saved."), MB_ICONERROR);
        return;
    }
    CDialog::OnOK();
}
