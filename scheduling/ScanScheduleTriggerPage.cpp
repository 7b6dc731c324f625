// The trigger page and its detail dialogs: when the scheduled scan runs.

#include "platform/win/CRuntime.h"
#include "scheduling/ScanSchedulePageKit.h"
#include "scheduling/ScanScheduleWizard.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace scanwiz;

namespace {

// Shows the detail pane for the schedule type picked in the combo box and, on Next, checks it and
// copies its values to the wizard sheet. The combo index ties everything together: 0 daily, 1
// weekly, 2 monthly, 3 once and 4 at logon, which has no pane. It selects the visible pane and the
// branch of ValidateTrigger, and is stored for the summary page and the task. The panes build
// their controls and enable them by radio choice, while the page reads those controls directly.
const char* const kWeekdays[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
// Index 0 is January here, in the check boxes and in the sheet's m_bMonths; the day checks in
// ValidateTrigger depend on that order.
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Only hours and minutes are displayed, but the value also carries the date and seconds of its
// creation. Weekly and monthly schedules use that hidden date, and the seconds are cleared when
// the task is built.
QDateTimeEdit* TimePicker(QWidget* parent, int x, int y)
{
    auto* t = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    t->setDisplayFormat(QStringLiteral("hh:mm AP"));
    PlaceControl(t, x, y, 70, 14);
    return t;
}

QDateEdit* DatePicker(QWidget* parent, int x, int y)
{
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setCalendarPopup(true);
    PlaceControl(d, x, y, 90, 14);
    return d;
}

QRadioButton* Radio(QWidget* parent, const char* text, int x, int y, int cx)
{
    auto* r = new QRadioButton(QString::fromLatin1(text), parent);
    PlaceControl(r, x, y, cx, 10);
    return r;
}

// A number box's value: decimal from the start, 0 without digits; false for an empty box.
bool ReadNumber(const CUpDownEdit* box, int& value)
{
    const QString text = box->Edit()->text();
    if (text.isEmpty())
        return false;
    // There is no range test here. Callers compare the value with their own limits, and text
    // without digits reaches them as 0.
    value = static_cast<int>(WcsToLong(text));
    return true;
}

} // namespace

// A number box with two arrow buttons. The limits low and high bind only the arrows; typed text is
// held back just by maxLength and, with digitsOnly, by the validator. A box for 1 to 365 therefore
// accepts a typed 999, and whoever reads it must test the range.
CUpDownEdit::CUpDownEdit(QWidget* parent, int low, int high, int maxLength, bool digitsOnly)
    : QWidget(parent), m_low(low), m_high(high)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_edit = new QLineEdit(QStringLiteral("1"), this);
    m_edit->setMaxLength(maxLength);
    // The pattern also matches an empty text, so the box can be emptied; ReadNumber reports that
    // case.
    if (digitsOnly)
        m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    row->addWidget(m_edit);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        b->setFixedSize(14, 10);
        arrows->addWidget(b);
    }
    row->addLayout(arrows);
    connect(up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
}

// Works from the text as it stands and then clamps. With limits 1 and 365, a step up from 365
// stays at 365, a step down from a typed 999 gives 365, and a step up from an empty box gives 1
// because the text reads as 0.
void CUpDownEdit::Step(int delta)
{
    const int value = std::clamp(static_cast<int>(WcsToLong(m_edit->text())) + delta, m_low, m_high);
    m_edit->setText(QString::number(value));
}

// The three radio buttons share this pane as parent, which is enough for Qt to make them exclude
// each other. "Every Day" is checked at first, so the day count starts disabled.
CDaily::CDaily(QWidget* parent) : QWidget(parent)
{
    Label(this, QStringLiteral("Select the time when the task will be executed:"), 4, 2, 200, 8);
    Label(this, QStringLiteral("Start Time :"), 10, 16, 50, 8);
    m_timeStart = TimePicker(this, 64, 14);
    Label(this, QStringLiteral("Select the date when onwards the task will start executing:"), 4, 34, 220, 8);
    Label(this, QStringLiteral("Start Date :"), 10, 48, 50, 8);
    m_dateStart = DatePicker(this, 64, 46);
    Group(this, QStringLiteral("Execute the Task"), 4, 64, 200, 56);
    m_radioEveryDay = Radio(this, "Every Day", 12, 76, 80);
    m_radioWeekdays = Radio(this, "Weekdays", 12, 90, 80);
    m_radioEvery = Radio(this, "Every", 12, 104, 40);
    m_days = new CUpDownEdit(this, 1, 365, 3, true);
    PlaceControl(m_days, 56, 102, 36, 14);
    Label(this, QStringLiteral("Day(s)"), 96, 104, 30, 8);
    m_radioEveryDay->setChecked(true);
    m_days->setEnabled(false);
    for (QRadioButton* r : {m_radioEveryDay, m_radioWeekdays, m_radioEvery})
        connect(r, &QRadioButton::clicked, this, [this] { OnExecuteKindClicked(); });
}

// Serves all three buttons. Only "Every" uses the count, so only that choice enables the box and
// moves the focus into it.
void CDaily::OnExecuteKindClicked()
{
    const bool every = m_radioEvery->isChecked();
    m_days->setEnabled(every);
    if (every)
        m_days->Edit()->setFocus();
}

// Has no date picker, so the task's start date comes from the time picker's hidden date. No
// weekday is ticked at first, and Next refuses until one is.
CWeekly::CWeekly(QWidget* parent) : QWidget(parent)
{
    Label(this, QStringLiteral("Select the time when the task will be executed:"), 4, 2, 200, 8);
    Label(this, QStringLiteral("Start Time :"), 10, 16, 50, 8);
    m_timeStart = TimePicker(this, 64, 14);
    Group(this, QStringLiteral("Execute the Task"), 4, 34, 220, 86);
    Label(this, QStringLiteral("Every "), 12, 48, 24, 8);
    m_weeks = new CUpDownEdit(this, 1, 52, 2, true);
    PlaceControl(m_weeks, 40, 46, 32, 14);
    Label(this, QStringLiteral("weeks"), 76, 48, 30, 8);
    Label(this, QStringLiteral("Select day(s) when the task will execute: "), 12, 64, 200, 8);
    // Four boxes go in a row: i = 5, Saturday, is column 1 of row 1, at x = 12 + 52 = 64 and y =
    // 78 + 14 = 92. The same index is used for the sheet's m_bWeekdays, where 0 is Monday.
    for (int i = 0; i < 7; ++i) {
        m_checkDays[i] = new QCheckBox(QString::fromLatin1(kWeekdays[i]), this);
        PlaceControl(m_checkDays[i], 12 + (i % 4) * 52, 78 + (i / 4) * 14, 50, 10);
    }
}

// Offers a numbered day or a weekday such as "First Monday", starting with the numbered day, so
// both combo boxes begin disabled. The month boxes apply to either choice and start unticked.
CMonthly::CMonthly(QWidget* parent) : QWidget(parent)
{
    Label(this, QStringLiteral("Select the time when the task will be executed:"), 4, 2, 200, 8);
    Label(this, QStringLiteral("Start Time :"), 10, 16, 50, 8);
    m_timeStart = TimePicker(this, 64, 14);
    Group(this, QStringLiteral("Execute the Task"), 4, 32, 240, 44);
    m_radioDay = Radio(this, "Day", 12, 44, 30);
    // Unlike the day and week counts, this box accepts characters other than digits. Letters read
    // as 0 and are then refused as too small.
    m_day = new CUpDownEdit(this, 1, 31, 2, false);
    PlaceControl(m_day, 46, 42, 32, 14);
    m_radioThe = Radio(this, "The", 12, 60, 30);
    m_cboWhichWeek = new QComboBox(this);
    // The chosen text itself, not its index, goes to the sheet and on to the task, so rewording an
    // item changes the data passed on.
    m_cboWhichWeek->addItems({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third"),
                              QStringLiteral("Fourth"), QStringLiteral("Last")});
    PlaceControl(m_cboWhichWeek, 46, 58, 60, 14);
    m_cboWeekday = new QComboBox(this);
    for (const char* d : kWeekdays)
        m_cboWeekday->addItem(QString::fromLatin1(d));
    PlaceControl(m_cboWeekday, 112, 58, 70, 14);
    Label(this, QStringLiteral("Select month(s) when the task will execute: "), 4, 82, 200, 8);
    // Six boxes go in a row: i = 7, August, is column 1 of row 1, at x = 8 + 38 = 46 and y = 94 +
    // 14 = 108.
    for (int i = 0; i < 12; ++i) {
        m_checkMonths[i] = new QCheckBox(QString::fromLatin1(kMonths[i]), this);
        PlaceControl(m_checkMonths[i], 8 + (i % 6) * 38, 94 + (i / 6) * 14, 36, 10);
    }
    m_radioDay->setChecked(true);
    m_cboWhichWeek->setEnabled(false);
    m_cboWeekday->setEnabled(false);
    for (QRadioButton* r : {m_radioDay, m_radioThe})
        connect(r, &QRadioButton::clicked, this, [this] { OnMonthlyKindClicked(); });
}

// Exactly one way of naming the day is enabled at a time: the number, or the two combo boxes
// together.
void CMonthly::OnMonthlyKindClicked()
{
    const bool day = m_radioDay->isChecked();
    m_day->setEnabled(day);
    m_cboWhichWeek->setEnabled(!day);
    m_cboWeekday->setEnabled(!day);
}

// Time and date come from separate pickers. Both values are complete date-times, and
// CreateScanTask joins the date of one with the hour and minute of the other.
COnce::COnce(QWidget* parent) : QWidget(parent)
{
    Label(this, QStringLiteral("Select the time when the task will be executed:"), 4, 2, 200, 8);
    Label(this, QStringLiteral("Start Time : "), 10, 16, 50, 8);
    m_timeStart = TimePicker(this, 64, 14);
    Label(this, QStringLiteral("Select the date when the task will be executed:"), 4, 34, 200, 8);
    Label(this, QStringLiteral("Start Date :"), 10, 48, 50, 8);
    m_dateStart = DatePicker(this, 64, 46);
}

CPage4::CPage4() : CScanSchedulePage(QStringLiteral("Settings"), 300, 200)
{
    Label(this, QStringLiteral("Schedule Type:"), 20, 14, 60, 8);
    m_cboScheduleType = new QComboBox(this);
    PlaceControl(m_cboScheduleType, 84, 12, 100, 14);
    m_daily = new CDaily(this);
    m_weekly = new CWeekly(this);
    m_monthly = new CMonthly(this);
    m_once = new COnce(this);
    // All four panes occupy the same rectangle, so they start hidden and at most one may be shown
    // at a time.
    for (QWidget* w : {static_cast<QWidget*>(m_daily), static_cast<QWidget*>(m_weekly), static_cast<QWidget*>(m_monthly),
                       static_cast<QWidget*>(m_once)}) {
        PlaceControl(w, 20, 34, 260, 130);
        w->hide();
    }
    // The activated signal is not sent when code sets the index, which is why OnInitDialog has to
    // show the daily pane itself.
    connect(m_cboScheduleType, qOverload<int>(&QComboBox::activated), this, [this](int) { OnSelChangeScheduleType(); });
}

BOOL CPage4::OnInitDialog()
{
    // The order of these items defines m_nScheduleType. Moving one means changing the pane switch,
    // ValidateTrigger, the summary page's names and CreateScanTask as well.
    m_cboScheduleType->addItems({QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Monthly"),
                                 QStringLiteral("Once"), QStringLiteral("When I logon")});
    m_cboScheduleType->setCurrentIndex(0);
    m_daily->show();
    return TRUE;
}

BOOL CPage4::OnSetActive()
{
    Sheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return TRUE;
}

// Type 4, logon, matches none of the tests, so all panes are hidden.
void CPage4::OnSelChangeScheduleType()
{
    const int type = m_cboScheduleType->currentIndex();
    m_daily->setVisible(type == 0);
    m_weekly->setVisible(type == 1);
    m_monthly->setVisible(type == 2);
    m_once->setVisible(type == 3);
    update();
}

LRESULT CPage4::OnWizardNext()
{
    const int type = m_cboScheduleType->currentIndex();
    if (!ValidateTrigger(type))
        return -1;
    Sheet()->m_nScheduleType = type;
    return 0;
}

// With default settings the name page jumped straight here, so Back returns to the first page
// instead of to pages the user has not seen on this path. The -1 cancels the normal step back
// after that jump.
LRESULT CPage4::OnWizardBack()
{
    if (Sheet()->m_bDefaultSettings == 1) {
        Sheet()->SetActivePage(0);
        return -1;
    }
    return 0;
}

// Checks the pane of the given type and stores its values; FALSE means that a message has been
// shown. Some fields are stored before a later test can refuse, but OnWizardNext sets
// m_nScheduleType only after TRUE. Fields of the other types keep older values, which
// CreateScanTask does not read for the chosen type.
BOOL CPage4::ValidateTrigger(int type)
{
    CTaskSchedulingWiz& s = *Sheet();
    const auto refuse = [](const char* text) {
        ShowProductMessage(QString::fromLatin1(text), MB_ICONINFORMATION | MB_OK);
        return FALSE;
    };
    int value = 0;
    switch (type) {
    case 0:
        if (m_daily->m_radioEveryDay->isChecked()) {
            s.m_nDailyKind = 0;
        } else if (m_daily->m_radioWeekdays->isChecked()) {
            s.m_nDailyKind = 1;
        } else if (m_daily->m_radioEvery->isChecked()) {
            s.m_nDailyKind = 2;
            if (!ReadNumber(m_daily->m_days, value))
                return refuse("Please enter day");
            // Typed numbers bypass the limits of the arrows, so the range is tested here: 0 and
            // 366 are refused, 1 and 365 pass.
            if (value < 1)
                return refuse("Day count should be greater than 0");
            if (value > 365)
                return refuse("Day count should be less than 366");
            s.m_nDailyInterval = value;
        }
        s.m_stStartTime = ToSystemTime(m_daily->m_timeStart->dateTime());
        s.m_stStartDate = ToSystemTime(m_daily->m_dateStart->dateTime());
        return TRUE;
    case 1: {
        if (!ReadNumber(m_weekly->m_weeks, value))
            return refuse("Please enter weeks");
        if (value < 1)
            return refuse("Week count should be greater than 0");
        if (value > 52)
            return refuse("Week count should be less than 53");
        s.m_nWeeksInterval = value;
        s.m_stStartTime = ToSystemTime(m_weekly->m_timeStart->dateTime());
        // Tested before the flags are copied, so a refusal leaves the weekdays stored earlier
        // unchanged.
        bool any = false;
        for (QCheckBox* c : m_weekly->m_checkDays)
            any = any || c->isChecked();
        if (!any)
            return refuse("Select at least one day for task execution");
        // All seven flags are written, FALSE included, so a day unticked since the last visit is
        // cleared too.
        for (int i = 0; i < 7; ++i)
            s.m_bWeekdays[i] = m_weekly->m_checkDays[i]->isChecked() ? TRUE : FALSE;
        return TRUE;
    }
    case 2: {
        s.m_stStartTime = ToSystemTime(m_monthly->m_timeStart->dateTime());
        if (m_monthly->m_radioDay->isChecked()) {
            if (!ReadNumber(m_monthly->m_day, value))
                return refuse("Please enter days");
            if (value < 1)
                return refuse("Day count should be greater than 0");
            if (value > 31)
                return refuse("Day count should be less than 32");
            s.m_nMonthDay = value;
            // Stored only once the day has passed its range test; the month checks below use the
            // pair together.
            s.m_nMonthlyKind = 1;
        } else if (m_monthly->m_radioThe->isChecked()) {
            s.m_nMonthlyKind = 2;
            if (!m_monthly->m_cboWhichWeek->currentText().isEmpty())
                s.m_strWhichWeek = m_monthly->m_cboWhichWeek->currentText();
            if (!m_monthly->m_cboWeekday->currentText().isEmpty())
                s.m_strWeekdayName = m_monthly->m_cboWeekday->currentText();
        }
        // The ticks are gathered locally, so the sheet's month flags change only when all the
        // checks below have passed.
        bool months[12];
        bool any = false;
        for (int i = 0; i < 12; ++i) {
            months[i] = m_monthly->m_checkMonths[i]->isChecked();
            any = any || months[i];
        }
        if (!any)
            return refuse("Select at least one month for task execution");
        // Days up to 28 exist in all months, so only 29 to 31 need a closer look. The kind is
        // tested too, because m_nMonthDay may still hold a number from an earlier choice.
        if (s.m_nMonthlyKind == 1 && s.m_nMonthDay > 28) {
            // Indices 0, 2, 4, 6, 7, 9 and 11 are the months with 31 days: January, March, May,
            // July, August, October and December.
            const bool longMonth = months[0] || months[2] || months[4] || months[6] || months[7] || months[9] || months[11];
            // Starts with February's tick and turns false as soon as another month is ticked:
            // February alone stays true, while February with April turns false at i = 3.
            bool onlyFebruary = months[1];
            for (int i = 0; i < 12; ++i)
                onlyFebruary = onlyFebruary && (i == 1 || !months[i]);
            // One suitable month is enough. Day 31 with April and June is refused, but with April
            // and May it passes, since May has that day.
            if (s.m_nMonthDay == 31 && !longMonth)
                return refuse("The day of the month to run is set to 31. This day is not valid for the month(s) "
                              "selected, so the task will not run.");
            // Of the months, only February lacks a day 30, so only February alone is refused. Day
            // 29 passes even then, because leap years have it.
            if (s.m_nMonthDay == 30 && onlyFebruary)
                return refuse("The day of the month to run is set to 30, but the only selected month is February. The "
                              "task will not run.");
        }
        for (int i = 0; i < 12; ++i)
            s.m_bMonths[i] = months[i] ? TRUE : FALSE;
        return TRUE;
    }
    case 3:
        s.m_stStartTime = ToSystemTime(m_once->m_timeStart->dateTime());
        s.m_stStartDate = ToSystemTime(m_once->m_dateStart->dateTime());
        return TRUE;
    // A logon schedule has no pane and so nothing to check or store.
    default:
        return TRUE;
    }
}
