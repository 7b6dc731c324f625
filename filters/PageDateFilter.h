#pragma once
// The sheet page on which the user chooses all records or a range of days. A range whose end lies
// before its start is refused; for the growth reports the range may cover at most 30 days.

#include "platform/ui/PropertySheet.h"

#include <QDate>

class CFilterPropertySheet;
class QCalendarWidget;
class QRadioButton;

class CPageDateFilter : public CPropertyPage
{
public:
    CPageDateFilter();

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    void OnOK() override;
    void OnAllRecords();
    void OnBetweenDates();

    // The reports whose range is limited to 30 days.
    static bool IsGrowthReport(int reportId);

    QRadioButton* m_pAllRecords = nullptr; // 1097
    QRadioButton* m_pBetween = nullptr;    // 1098
    QCalendarWidget* m_pStart = nullptr;   // 1099
    QCalendarWidget* m_pEnd = nullptr;     // 1100

protected:
    void CreateControls() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CFilterPropertySheet* Sheet() const;
    // The two selected days; an invalid date where a calendar has none.
    void ReadDays(QDate& start, QDate& end) const;
    void EnableCalendars(bool enable);
};
