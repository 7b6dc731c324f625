/*
 * Runs the wizard page that sets when a report is sent and which period it covers. Picking a
 * frequency shows the controls that belong to it and refills the period list, while OnSetActive
 * works out what the report chosen on the previous page permits and keeps the answer in two flags.
 * The frequency handlers apply those flags last, because their earlier steps show controls without
 * regard to the report. Next writes the choices to the sheet twice, as texts in its record and as
 * typed values and bit masks, and then fills gaps in the shared filter with defaults.
 */
#include "scheduling/ScheduleReportWizard.h"

#include "data/Filter.h"
#include "filters/FilterSheets.h"
#include "platform/ui/CheckComboBox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

const char* const kWeekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
// Runs parallel to kWeekdays, so both must keep the same order. Sunday is last in the list but
// owns the lowest bit: Monday is 2, Saturday 64, Sunday 1.
const WORD kWeekdayBits[] = {2, 4, 8, 16, 32, 64, 1};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeeks[] = {"First", "Second", "Third", "Fourth", "Last"};

// The match is exact and case-sensitive, which works because the controls are filled from the same
// table. An unknown name gives 0, which adds nothing to a mask.
WORD WeekdayBit(const QString& name)
{
    for (int i = 0; i < 7; ++i)
        if (name == QLatin1String(kWeekdays[i]))
            return kWeekdayBits[i];
    return 0;
}

// Stored texts are written in one fixed form whatever the machine's locale: "5/15/2013" and
// "5/15/2013 2:07:00 PM" (the time left out at midnight).
QString DateText(const QDate& d)
{
    // Plain %1 markers format numbers without the locale's digit grouping, and no zeros are padded
    // in front: 5 March 2013 becomes "3/5/2013".
    return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
}
QString DateTimeText(const QDateTime& t)
{
    if (t.time() == QTime(0, 0))
        return DateText(t.date());
    // The C locale keeps AM and PM in English on every machine. The hour runs on the 12-hour
    // clock, so 14:07 is written as "2:07:00 PM" and 00:30 as "12:30:00 AM".
    return DateText(t.date()) + QLatin1Char(' ') + QLocale::c().toString(t.time(), QStringLiteral("h:mm:ss AP"));
}

} // namespace

CScheduleReportTime::CScheduleReportTime() : CWizardPage(QStringLiteral("Schedule Report"), 316, 186)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please define the schedule for emailing this report.")));
    auto* group = new QGroupBox(QStringLiteral("Schedule this report"));
    auto* grid = new QGridLayout(group);
    m_pDaily = new QRadioButton(QStringLiteral("Daily"));
    m_pWeekly = new QRadioButton(QStringLiteral("Weekly"));
    m_pMonthly = new QRadioButton(QStringLiteral("Monthly"));
    m_pOneTime = new QRadioButton(QStringLiteral("One time only"));
    grid->addWidget(m_pDaily, 0, 0);
    grid->addWidget(m_pWeekly, 1, 0);
    grid->addWidget(m_pMonthly, 2, 0);
    grid->addWidget(m_pOneTime, 3, 0);
    m_pTime = new QTimeEdit(QTime::currentTime());
    m_pStartDateLabel = new QLabel(QStringLiteral("Start Date:"));
    m_pStartDate = new QDateEdit(QDate::currentDate());
    m_pStartDate->setCalendarPopup(true);
    m_pWeekdayLabel = new QLabel(QStringLiteral("On what day:"));
    m_pWeekdays = new CCheckComboBox;
    m_pMonthLabel = new QLabel(QStringLiteral("On what month:"));
    m_pMonths = new CCheckComboBox;
    m_pDay = new QRadioButton(QStringLiteral("Day"));
    m_pThe = new QRadioButton(QStringLiteral("The"));
    m_pDayNumber = new QSpinBox;
    m_pWhichWeek = new QComboBox;
    m_pWeekday = new QComboBox;
    m_pDurationLabel = new QLabel(QStringLiteral("Duration:"));
    m_pDuration = new QComboBox;
    m_pSetFilter = new QPushButton(QStringLiteral("Set Filter"));
    grid->addWidget(new QLabel(QStringLiteral("At what time:")), 0, 1);
    grid->addWidget(m_pTime, 0, 2, 1, 2);
    grid->addWidget(m_pStartDateLabel, 1, 1);
    grid->addWidget(m_pStartDate, 1, 2, 1, 2);
    grid->addWidget(m_pWeekdayLabel, 2, 1);
    grid->addWidget(m_pWeekdays, 2, 2, 1, 2);
    grid->addWidget(m_pDay, 3, 1);
    grid->addWidget(m_pDayNumber, 3, 2);
    grid->addWidget(m_pThe, 4, 1);
    grid->addWidget(m_pWhichWeek, 4, 2);
    grid->addWidget(m_pWeekday, 4, 3);
    grid->addWidget(m_pMonthLabel, 5, 1);
    grid->addWidget(m_pMonths, 5, 2, 1, 2);
    grid->addWidget(m_pDurationLabel, 6, 1);
    grid->addWidget(m_pDuration, 6, 2);
    grid->addWidget(m_pSetFilter, 6, 3);
    layout->addWidget(group);
    layout->addStretch();
    // The frequency and the monthly mode are two separate choices in one group box.
    auto* frequency = new QButtonGroup(this);
    for (QRadioButton* b : {m_pDaily, m_pWeekly, m_pMonthly, m_pOneTime})
        frequency->addButton(b);
    // Radio buttons with a common parent exclude each other by default, so without the two groups
    // a click on "Day" would clear "Monthly".
    auto* monthlyMode = new QButtonGroup(this);
    monthlyMode->addButton(m_pDay);
    monthlyMode->addButton(m_pThe);
    // Taken once, so the date part of the start time stays the same even when the wizard is left
    // open past midnight.
    m_pageDay = QDate::currentDate();
    // The clicked signal comes from the user and not from setChecked, so handlers can set each
    // other's buttons without calling one another in a loop. The price is that code which checks a
    // button must also arrange the controls itself.
    QObject::connect(m_pDaily, &QRadioButton::clicked, this, [this]() { OnDaily(); });
    QObject::connect(m_pWeekly, &QRadioButton::clicked, this, [this]() { OnWeekly(); });
    QObject::connect(m_pMonthly, &QRadioButton::clicked, this, [this]() { OnMonthly(); });
    QObject::connect(m_pOneTime, &QRadioButton::clicked, this, [this]() { OnOneTime(); });
    QObject::connect(m_pDay, &QRadioButton::clicked, this, [this]() { OnMonthDay(); });
    QObject::connect(m_pThe, &QRadioButton::clicked, this, [this]() { OnMonthWeekday(); });
    QObject::connect(m_pSetFilter, &QPushButton::clicked, this, [this]() { OnSetFilter(); });
    // Refilling the list does not raise activated, so OnCloseupDuration runs for a user's pick
    // alone.
    QObject::connect(m_pDuration, &QComboBox::activated, this, [this]() { OnCloseupDuration(); });
}

CScheduleReportSheet* CScheduleReportTime::Sheet() const
{
    // As on the report page, the cast relies on the page having been added to a
    // CScheduleReportSheet.
    return static_cast<CScheduleReportSheet*>(GetParentSheet());
}

BOOL CScheduleReportTime::OnInitDialog()
{
    for (const char* m : kMonths)
        m_pMonths->AddString(QString::fromLatin1(m));
    // Starts with January checked, so that a monthly schedule has a month even if the user never
    // opens the list.
    m_pMonths->SetCheck(0, true);
    // The day number comes only from 1 to 31: no typed value can name a day the month lacks.
    m_pDayNumber->setRange(1, 31);
    m_pDayNumber->setValue(1);
    m_pDaily->setChecked(true);
    for (const char* d : kWeekdays) {
        m_pWeekdays->AddString(QString::fromLatin1(d));
        m_pWeekday->addItem(QString::fromLatin1(d));
    }
    m_pWeekdays->SetCheck(0, true);
    m_pDay->setChecked(true);
    for (const char* w : kWeeks)
        m_pWhichWeek->addItem(QString::fromLatin1(w));
    m_pWhichWeek->setCurrentIndex(0);
    m_pWeekday->setCurrentIndex(0);
    FillDurations(ScheduleFrequency::Daily);
    // From here on the controls are put in the state that OnDaily would give them, since checking
    // "Daily" above did not call it.
    OnMonthDay();
    ShowWeekdayControls(false);
    ShowMonthlyControls(false);
    ShowStartDate(false);
    // Must follow ShowMonthlyControls(false), which hides the period list along with the monthly
    // controls. OnSetActive decides afterwards whether the chosen report keeps it.
    m_pDuration->setVisible(true);
    m_pDurationLabel->setVisible(true);
    return TRUE;
}

bool CScheduleReportTime::UpdateFilterButton()
{
    const bool available = ReportHasFilterPages(Sheet()->ReportId());
    m_pSetFilter->setEnabled(available);
    return available;
}

bool CScheduleReportTime::UpdateDurationControls()
{
    const bool offered = ReportOffersPeriod(Sheet()->ReportId());
    m_pDuration->setVisible(offered);
    m_pDurationLabel->setVisible(offered);
    return offered;
}

void CScheduleReportTime::ShowWeekdayControls(bool show)
{
    m_pWeekdayLabel->setVisible(show);
    m_pWeekdays->setVisible(show);
}

void CScheduleReportTime::ShowStartDate(bool show)
{
    m_pStartDateLabel->setVisible(show);
    m_pStartDate->setVisible(show);
}

void CScheduleReportTime::ShowMonthlyControls(bool show)
{
    // The period list and its label are in this set although every frequency uses them. Handlers
    // that pass false must therefore show them again afterwards, as OnDaily and OnWeekly do.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pDay, m_pThe, m_pDayNumber, m_pWhichWeek, m_pWeekday, m_pMonths,
                                                      m_pMonthLabel, m_pDuration, m_pDurationLabel})
        w->setVisible(show);
    // Each call puts the monthly mode back to "Day", so a choice of "The" is lost when the user
    // clicks a frequency, even "Monthly" again.
    OnMonthDay();
}

void CScheduleReportTime::FillDurations(ScheduleFrequency frequency)
{
    m_pDuration->clear();
    m_pDuration->addItems(DurationsOf(frequency));
    // The previous pick is dropped and the first entry selected, for example "Last Week" after a
    // change to weekly.
    m_pDuration->setCurrentIndex(0);
}

BOOL CScheduleReportTime::OnSetActive()
{
    Sheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    // The user may have gone back and chosen another report, so both flags are worked out anew on
    // every visit to the page.
    m_bFilterAvailable = UpdateFilterButton();
    if (m_pOneTime->isChecked()) {
        ShowStartDate(true);
        // Refilling puts the period back to "Today", so a "Custom Period" picked on an earlier
        // visit has to be chosen again. It also fits the button state just set, which ignores the
        // custom period.
        FillDurations(ScheduleFrequency::OneTime);
    }
    m_bPeriodOffered = UpdateDurationControls();
    return TRUE;
}

// The two flag rules that follow every change of frequency but "One time only".
void CScheduleReportTime::ApplyFlags()
{
    // Only takes away, never grants: the button is disabled or the period hidden when the report
    // lacks them. This also undoes the enabling that OnCloseupDuration did for a custom period
    // before the user left "One time only".
    if (!m_bFilterAvailable)
        m_pSetFilter->setEnabled(false);
    if (!m_bPeriodOffered) {
        m_pDuration->setVisible(false);
        m_pDurationLabel->setVisible(false);
    }
}

void CScheduleReportTime::OnDaily()
{
    ShowWeekdayControls(false);
    ShowMonthlyControls(false);
    ShowStartDate(false);
    // The order matters: ShowMonthlyControls(false) has just hidden the period list, and
    // ApplyFlags at the end may hide it once more for reports without a period.
    m_pDuration->setVisible(true);
    m_pDurationLabel->setVisible(true);
    FillDurations(ScheduleFrequency::Daily);
    ApplyFlags();
}

void CScheduleReportTime::OnWeekly()
{
    ShowMonthlyControls(false);
    ShowStartDate(false);
    ShowWeekdayControls(true);
    m_pDuration->setVisible(true);
    m_pDurationLabel->setVisible(true);
    FillDurations(ScheduleFrequency::Weekly);
    ApplyFlags();
}

void CScheduleReportTime::OnMonthly()
{
    ShowWeekdayControls(false);
    ShowStartDate(false);
    // Shows the period list as well, which is why this handler, unlike the daily and weekly ones,
    // has no separate call for it.
    ShowMonthlyControls(true);
    FillDurations(ScheduleFrequency::Monthly);
    ApplyFlags();
}

void CScheduleReportTime::OnOneTime()
{
    ShowWeekdayControls(false);
    ShowMonthlyControls(false);
    ShowStartDate(true);
    FillDurations(ScheduleFrequency::OneTime);
    // Reports without any filter sheet have no period to choose either.
    const bool shown = ReportHasAnyFilterSheet(Sheet()->ReportId());
    // Has to come after ShowMonthlyControls(false), which would hide the list again. ApplyFlags is
    // not called here, so the period flag is tested directly.
    m_pDuration->setVisible(shown && m_bPeriodOffered);
    m_pDurationLabel->setVisible(shown && m_bPeriodOffered);
}

void CScheduleReportTime::OnMonthDay()
{
    m_pDay->setChecked(true);
    m_pThe->setChecked(false);
    m_pDayNumber->setEnabled(true);
    // The two modes enable opposite controls: a day number here, a week and a weekday in
    // OnMonthWeekday. The disabled ones keep their values.
    m_pWhichWeek->setEnabled(false);
    m_pWeekday->setEnabled(false);
}

void CScheduleReportTime::OnMonthWeekday()
{
    m_pThe->setChecked(true);
    m_pDay->setChecked(false);
    m_pMonthly->setChecked(true);
    m_pDayNumber->setEnabled(false);
    m_pWhichWeek->setEnabled(true);
    m_pWeekday->setEnabled(true);
}

void CScheduleReportTime::OnCloseupDuration()
{
    // Of the frequencies, only "One time only" offers "Custom Period", so for the others there is
    // nothing to decide.
    if (!m_pOneTime->isChecked())
        return;
    const bool custom = m_pDuration->currentText().compare(QLatin1String("Custom Period"), Qt::CaseInsensitive) == 0;
    // A custom period needs the filter sheet for its dates, even for a report without filter
    // pages. Report 19 is such a case: the button is enabled for "Custom Period" and disabled
    // again for "Today".
    m_pSetFilter->setEnabled(custom || m_bFilterAvailable);
}

void CScheduleReportTime::OnSetFilter()
{
    CScheduleReportSheet* sheet = Sheet();
    // Without a host there is nothing to build the filter sheet with, so the click does nothing.
    if (sheet->m_context.filterHost == nullptr)
        return;
    const bool withDates = m_pOneTime->isChecked()
                           && m_pDuration->currentText().compare(QLatin1String("Custom Period"), Qt::CaseInsensitive) == 0;
    // The last argument is 0 when the user is to enter dates and 1 otherwise. The period text must
    // match the one in DurationsOf, apart from case.
    BuildScheduleFilterSheet(*sheet->m_context.filterHost, this, sheet->ReportId(), withDates ? 0 : 1);
}

LRESULT CScheduleReportTime::OnWizardNext()
{
    CScheduleReportSheet* sheet = Sheet();
    CFilter& filter = *sheet->m_context.filter;
    ScheduleReportRecord& r = sheet->m_record;
    const int reportId = sheet->ReportId();
    // Category 0 with report 3 is "Users' Details", id 5. The defaults go in only when no column
    // titles are chosen, so a selection made by the user is kept.
    if (sheet->m_nCategory == 0 && sheet->m_nReport == 3 && filter.m_arrPropertyTitles.isEmpty())
        SetDefaultUserDetailColumns(filter);

    // Both values carry the chosen time of day; they differ in the date, which is the day the page
    // was made for one and the start date field for the other.
    const QDateTime startTime(m_pageDay, m_pTime->time());
    const QDateTime startDate(m_pStartDate->date(), m_pTime->time());
    // These start empty and are copied to the record whatever the frequency, so texts from an
    // earlier pass through this page, such as old weekdays, do not survive a change of frequency.
    QString startDateText, weekdays, months, monthDay, monthWeek, monthWeekday;
    if (m_pDaily->isChecked()) {
        r.scheduleType = QStringLiteral("Daily");
        startDateText = DateText(m_pStartDate->date());
    } else if (m_pWeekly->isChecked()) {
        r.scheduleType = QStringLiteral("Weekly");
        weekdays = m_pWeekdays->GetWindowText();
    } else if (m_pMonthly->isChecked()) {
        r.scheduleType = QStringLiteral("Monthly");
        if (m_pDay->isChecked()) {
            r.monthType = QStringLiteral("Month Set Day");
            monthDay = m_pDayNumber->text();
        } else {
            r.monthType = QStringLiteral("Month Day Count");
            monthWeek = m_pWhichWeek->currentText();
            monthWeekday = m_pWeekday->currentText();
        }
        months = m_pMonths->GetWindowText();
    } else {
        startDateText = DateText(m_pStartDate->date());
        r.scheduleType = QStringLiteral("One Time");
    }
    r.startTime = DateTimeText(startTime);
    r.repeatInterval.clear();
    r.startDate = startDateText;
    r.weekdays = weekdays;
    r.monthDay = monthDay;
    r.monthWeekday = monthWeekday;
    r.months = months;
    r.monthWeek = monthWeek;
    // Asks whether the list was hidden within the page, not whether it is on screen at this
    // moment. A report without a period stores an empty duration rather than the entry selected in
    // the hidden list.
    r.duration = m_pDuration->isVisibleTo(this) ? m_pDuration->currentText() : QString();

    // The same choices again as typed values. Only members that belong to the chosen frequency are
    // set, so m_frequency must be read before the others mean anything.
    if (m_pOneTime->isChecked() || m_pDaily->isChecked()) {
        sheet->m_frequency = m_pOneTime->isChecked() ? ScheduleFrequency::OneTime : ScheduleFrequency::Daily;
        sheet->m_startDate = startDate;
        sheet->m_startTime = startTime;
    } else if (m_pWeekly->isChecked()) {
        sheet->m_frequency = ScheduleFrequency::Weekly;
        sheet->m_startTime = startTime;
        WORD mask = 0;
        for (int i = 0; i < m_pWeekdays->count(); ++i)
            if (m_pWeekdays->GetCheck(i))
                mask |= WeekdayBit(m_pWeekdays->itemText(i));
        sheet->m_wWeekdays = mask;
    } else {
        sheet->m_frequency = ScheduleFrequency::Monthly;
        sheet->m_startTime = startTime;
        sheet->m_nMonthDay = m_pDayNumber->value();
        WORD mask = 0;
        for (int i = 0; i < 12; ++i)
            if (m_pMonths->GetCheck(i))
                mask |= static_cast<WORD>(1u << i);
        sheet->m_wMonths = mask;
        // Tells which of the two monthly forms counts. The day number is stored in both cases, the
        // week and weekday only for the second form.
        sheet->m_bMonthlyByDay = m_pDay->isChecked() ? 1 : 0;
        if (!m_pDay->isChecked()) {
            // Weeks count from 1 here while the combo box counts from 0: "First" becomes 1 and
            // "Last" becomes 5.
            sheet->m_wWhichWeek = static_cast<WORD>(m_pWhichWeek->currentIndex() + 1);
            sheet->m_wMonthWeekday = WeekdayBit(m_pWeekday->currentText());
        }
    }

    // Chart reports without buckets of their own get the default ones.
    QStringList* values = nullptr;
    QStringList* units = nullptr;
    // The order of the tests matters: values is null until BucketLists succeeds, and only then may
    // it be read. Lists that already hold values are left as they are.
    if ((reportId == 6 || reportId == 12 || reportId == 13) && filter.BucketLists(reportId, &values, &units) && values->isEmpty()) {
        const QStringList defaults = DefaultBucketValues(reportId);
        // Repeats the report's single default unit once per value, so that the two lists passed on
        // have equal length.
        const QStringList defaultUnits(defaults.size(), DefaultBucketUnit(reportId));
        if (reportId == 6)
            filter.SetDeliveryTimeLevels(defaults, defaultUnits);
        else if (reportId == 12)
            filter.SetItemAgeLevels(defaults, defaultUnits);
        else
            filter.SetItemSizeLevels(defaults, defaultUnits);
    }
    return 0;
}
