#pragma once
// The sheet page with the six bucket bounds of the three histogram reports (6 delivery time,
// 12 item age, 13 item size): each row "Less than : " a number of 1 to 999 and a unit.

#include "platform/ui/PropertySheet.h"

#include <QStringList>

class CFilterPropertySheet;
class QComboBox;
class QLineEdit;

class CPageBarGraphOption : public CPropertyPage
{
public:
    CPageBarGraphOption();

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    void OnOK() override;

    // The unit words a report's boxes offer, in list order; empty for other reports.
    static QStringList UnitWords(int reportId);

    static constexpr int kRows = 6;
    QComboBox* m_pUnits[kRows] = {};  // 1033 to 1038
    QLineEdit* m_pValues[kRows] = {}; // 1049, 1050, 1055, 1052, 1053, 1054
    QStringList m_arrBucketValues;
    QStringList m_arrBucketUnits;

protected:
    void CreateControls() override;

private:
    CFilterPropertySheet* Sheet() const;
    // Fills the rows of report 6, 12 or 13 from the given lists, or the report's defaults.
    void LoadRows(int reportId, const QStringList& values, const QStringList& units);
    // The value of a row: its leading digits as a number, 0 when there are none.
    int RowValue(int row) const;
    // The first row whose value is below 1, or -1.
    int FirstRefusedRow() const;
};
