/*
 * Lets the user choose all records or a range of days and stores the choice in the parent sheet.
 * OnInitDialog loads the sheet's selection into the radio buttons and calendars, and the button
 * handlers then switch the calendars on or off. OnApply checks the range, and OnOK turns the two
 * days into texts and hands them to the sheet. The 30 day limit is tested in OnApply alone, so
 * OnOK relies on OnApply having run first.
 */
#include "filters/PageDateFilter.h"

#include "filters/FilterPropertySheet.h"
#include "platform/ui/MessageBox.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>

namespace {
const QString kRangeMessage =
    QStringLiteral("Please select valid date range. End date can not be lesser then the Start date.");
}

CPageDateFilter::CPageDateFilter() : CPropertyPage(QStringLiteral("Set Date Filter"), 350, 186)
{
}

// Decides both the limit in OnApply and the label in OnInitDialog, so a report added here gets the
// two together.
bool CPageDateFilter::IsGrowthReport(int reportId)
{
    return reportId == 24 || reportId == 27 || reportId == 35 || reportId == 36 || reportId == 37;
}

CFilterPropertySheet* CPageDateFilter::Sheet() const
{
    return dynamic_cast<CFilterPropertySheet*>(GetParentSheet());
}

void CPageDateFilter::CreateControls()
{
    m_pAllRecords = new QRadioButton(QStringLiteral("Show all records"), this);
    m_pBetween = new QRadioButton(QStringLiteral("Show records in between dates "), this);
    m_pStart = new QCalendarWidget(this);
    m_pEnd = new QCalendarWidget(this);
    for (QCalendarWidget* calendar : {m_pStart, m_pEnd}) {
        calendar->setGridVisible(true);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->installEventFilter(this);
    }
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_pAllRecords, 0, 0, 1, 2);
    grid->addWidget(m_pBetween, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Start Date:"), this), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("End Date:"), this), 2, 1);
    grid->addWidget(m_pStart, 3, 0);
    grid->addWidget(m_pEnd, 3, 1);
    // setChecked does not emit clicked, so these handlers do not run while the page is loaded;
    // OnInitDialog has to set the state of the calendars itself.
    QObject::connect(m_pAllRecords, &QRadioButton::clicked, m_pAllRecords, [this]() { OnAllRecords(); });
    QObject::connect(m_pBetween, &QRadioButton::clicked, m_pBetween, [this]() { OnBetweenDates(); });
}

bool CPageDateFilter::eventFilter(QObject* watched, QEvent* event)
{
    // A calendar's year field takes Enter (the year is set, the field closes) and then passes
    // the key on, up to the sheet, where it would press OK. It stops at the calendar.
    if (event->type() == QEvent::KeyPress && (watched == m_pStart || watched == m_pEnd)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return CPropertyPage::eventFilter(watched, event);
}

void CPageDateFilter::EnableCalendars(bool enable)
{
    m_pStart->setEnabled(enable);
    m_pEnd->setEnabled(enable);
}

BOOL CPageDateFilter::OnInitDialog()
{
    CFilterPropertySheet* sheet = Sheet();
    // Without a filter sheet as parent the page starts on all records, and OnOK then stores
    // nothing.
    if (sheet == nullptr || sheet->m_bAllDates) {
        m_pAllRecords->setChecked(true);
        EnableCalendars(false);
    } else {
        m_pBetween->setChecked(true);
        // A text that does not read as a date leaves its calendar on today.
        const QDate start = ParseFilterDate(sheet->GetStartDate());
        const QDate end = ParseFilterDate(sheet->GetEndDate());
        // The two ends are set independently, so one unreadable text does not keep the other day
        // from being shown.
        if (start.isValid())
            m_pStart->setSelectedDate(start);
        if (end.isValid())
            m_pEnd->setSelectedDate(end);
        EnableCalendars(true);
    }
    if (sheet != nullptr && IsGrowthReport(sheet->m_nReportId))
        m_pAllRecords->setText(QStringLiteral("Show all records (Last 30 days)"));
    return TRUE;
}

void CPageDateFilter::OnAllRecords()
{
    EnableCalendars(!m_pAllRecords->isChecked());
}

void CPageDateFilter::OnBetweenDates()
{
    EnableCalendars(m_pBetween->isChecked());
}

void CPageDateFilter::ReadDays(QDate& start, QDate& end) const
{
    start = m_pStart->selectedDate();
    end = m_pEnd->selectedDate();
}

BOOL CPageDateFilter::OnApply()
{
    // The range rules apply only while the range is chosen; dates left in the disabled calendars
    // cannot block all records.
    if (!m_pAllRecords->isChecked() && m_pBetween->isChecked()) {
        QDate start;
        QDate end;
        ReadDays(start, end);
        if (start.isValid() && end.isValid()) {
            // Equal days pass, which gives a range of a single day.
            if (start > end) {
                ShowProductMessage(kRangeMessage, MB_ICONERROR);
                return FALSE;
            }
            const CFilterPropertySheet* sheet = Sheet();
            // daysTo counts the steps between the days, one less than the days covered: 1 to 30
            // March gives 29 and passes, 1 to 31 March gives 30 and is refused.
            if (sheet != nullptr && IsGrowthReport(sheet->m_nReportId) && start.daysTo(end) > 29) {
                ShowProductMessage(QStringLiteral("Time period should not be more then 30 days."), MB_ICONINFORMATION);
                return FALSE;
            }
        }
    }
    return CPropertyPage::OnApply();
}

void CPageDateFilter::OnOK()
{
    CFilterPropertySheet* sheet = Sheet();
    if (sheet == nullptr)
        return;
    if (m_pAllRecords->isChecked()) {
        // The texts are passed empty so that a range chosen earlier is not handed on along with
        // all records.
        sheet->SetDateSelection(true, QString(), QString());
        return;
    }
    if (!m_pBetween->isChecked())
        return;
    QDate start;
    QDate end;
    ReadDays(start, end);
    // Tested again so that a reversed range does not reach the sheet even when OnOK is called
    // without OnApply.
    if (start.isValid() && end.isValid() && start > end) {
        ShowProductMessage(kRangeMessage, MB_ICONERROR);
        return;
    }
    QString startText;
    QString endText;
    // Both days are converted from their first moment in local time, the end day included.
    FormatFilterDate(ToSystemTime(start.startOfDay()), startText);
    FormatFilterDate(ToSystemTime(end.startOfDay()), endText);
    sheet->SetDateSelection(false, startText, endText);
}
