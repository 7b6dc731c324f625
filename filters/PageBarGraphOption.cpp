/*
 * Edits six bucket bounds, a number and a unit per row, for the histogram reports. OnInitDialog
 * picks the stored lists by the sheet's report id, and LoadRows fills the rows, taking defaults
 * where a list is too short. OnApply refuses a value below 1; OnOK repeats that test, then copies
 * the distinct rows into the page's own lists and from there into the sheet. Values and units
 * travel as parallel lists: entries at the same index form one bound.
 */
#include "filters/PageBarGraphOption.h"

#include "filters/FilterPropertySheet.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/CRuntime.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {
const QString kValueMessage = QStringLiteral("Unacceptable value. Kindly provide a value greater than 0.");
}

CPageBarGraphOption::CPageBarGraphOption() : CPropertyPage(QStringLiteral("Define Intervals"), 196, 153)
{
}

CFilterPropertySheet* CPageBarGraphOption::Sheet() const
{
    return dynamic_cast<CFilterPropertySheet*>(GetParentSheet());
}

// The order of the words matters to LoadRows, which takes the first one that begins with the
// stored text: for report 6 or 12 a stored "M" selects Minute, not Month.
QStringList CPageBarGraphOption::UnitWords(int reportId)
{
    if (reportId == 6 || reportId == 12)
        return {QStringLiteral("Second"), QStringLiteral("Minute"), QStringLiteral("Hour"),
                QStringLiteral("Day"),    QStringLiteral("Week"),   QStringLiteral("Month")};
    if (reportId == 13)
        return {QStringLiteral("Byte(s)"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")};
    return {};
}

void CPageBarGraphOption::CreateControls()
{
    auto* grid = new QGridLayout(this);
    // The pattern admits digits or an empty text, so no sign or letter can be typed. An empty or
    // zero row is still possible here and is caught by FirstRefusedRow.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (int row = 0; row < kRows; ++row) {
        m_pValues[row] = new QLineEdit(this);
        m_pValues[row]->setValidator(digits);
        m_pValues[row]->setMaximumWidth(m_pValues[row]->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
        m_pUnits[row] = new QComboBox(this);
        m_pUnits[row]->setMinimumContentsLength(8);
        grid->addWidget(new QLabel(QStringLiteral("Less than : "), this), row, 0);
        grid->addWidget(m_pValues[row], row, 1);
        grid->addWidget(m_pUnits[row], row, 2);
    }
    grid->setRowStretch(kRows, 1);
    grid->setColumnStretch(3, 1);
}

BOOL CPageBarGraphOption::OnInitDialog()
{
    if (CFilterPropertySheet* sheet = Sheet()) {
        const int id = sheet->m_nReportId;
        // Report 6 reads its stored buckets through two pointers that may be null; a null one
        // counts as an empty list, which makes LoadRows use the defaults. Reports 12 and 13 use
        // the sheet's own lists.
        if (id == 6) {
            static const QStringList none;
            LoadRows(id, sheet->m_pFilterDeliveryValues ? *sheet->m_pFilterDeliveryValues : none,
                     sheet->m_pFilterDeliveryUnits ? *sheet->m_pFilterDeliveryUnits : none);
        } else if (id == 12 || id == 13) {
            LoadRows(id, sheet->m_arrBucketValues, sheet->m_arrBucketUnits);
        }
    }
    for (QLineEdit* value : m_pValues)
        value->setMaxLength(3);
    return TRUE;
}

void CPageBarGraphOption::LoadRows(int reportId, const QStringList& values, const QStringList& units)
{
    const QStringList words = UnitWords(reportId);
    const QString defaultUnit = DefaultBucketUnit(reportId);
    const QStringList defaults = DefaultBucketValues(reportId);
    for (int row = 0; row < kRows; ++row) {
        QComboBox* box = m_pUnits[row];
        box->addItems(words);
        // A stored list shorter than six rows: the rows beyond it get the report's defaults.
        if (units.isEmpty() || row >= units.size()) {
            box->setCurrentIndex(int(words.indexOf(defaultUnit)));
        } else {
            // The first item that begins with the stored word, case ignored; none otherwise.
            int match = -1;
            for (int i = 0; i < words.size() && match < 0; ++i)
                if (words[i].startsWith(units[row], Qt::CaseInsensitive))
                    match = i;
            box->setCurrentIndex(match);
        }
        // OnOK drops repeated rows, so a stored list may hold fewer than six entries: with four
        // stored, rows 4 and 5 show the defaults of those positions.
        m_pValues[row]->setText(row < values.size() ? values[row] : defaults.value(row));
    }
}

int CPageBarGraphOption::RowValue(int row) const
{
    return WcsToLong(m_pValues[row]->text());
}

int CPageBarGraphOption::FirstRefusedRow() const
{
    for (int row = 0; row < kRows; ++row)
        if (RowValue(row) < 1)
            return row;
    return -1;
}

BOOL CPageBarGraphOption::OnApply()
{
    if (FirstRefusedRow() >= 0) {
        ShowProductMessage(kValueMessage, MB_ICONINFORMATION);
        return FALSE;
    }
    return CPropertyPage::OnApply();
}

void CPageBarGraphOption::OnOK()
{
    // Emptied before the test, so after a refusal the page's lists are empty while the sheet keeps
    // what it had.
    m_arrBucketValues.clear();
    m_arrBucketUnits.clear();
    if (FirstRefusedRow() >= 0) {
        ShowProductMessage(kValueMessage, MB_ICONINFORMATION);
        return;
    }
    // One pair per distinct row, in row order.
    for (int row = 0; row < kRows; ++row) {
        // Going through the number evens out the text, so 07 and 7 count as the same value. Rows
        // are compared as text pairs and not as amounts: 1 Hour, 01 Hour and 60 Minute leave 1
        // Hour and 60 Minute.
        const QString value = QString::number(RowValue(row));
        const QString unit = m_pUnits[row]->currentIndex() >= 0 ? m_pUnits[row]->currentText() : QString();
        bool seen = false;
        for (qsizetype i = 0; i < m_arrBucketValues.size() && !seen; ++i)
            seen = m_arrBucketValues[i] == value && m_arrBucketUnits[i] == unit;
        if (!seen) {
            m_arrBucketValues << value;
            m_arrBucketUnits << unit;
        }
    }
    if (CFilterPropertySheet* sheet = Sheet()) {
        sheet->m_arrBucketValues = m_arrBucketValues;
        sheet->m_arrBucketUnits = m_arrBucketUnits;
    }
}
