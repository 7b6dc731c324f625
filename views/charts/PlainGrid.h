#pragma once
// The flat grid below the size charts: columns from titles and widths, rows of variant cells
// (text, 32-bit integers, single-precision reals), Tahoma in a blue-grey scheme. The chart
// exporters read it as a table.

#include "export/ExportTypes.h"

#include <QList>
#include <QTableWidget>
#include <QVariant>

class CMorvikNonExpPlainGrid : public QTableWidget, public IReportTable
{
public:
    explicit CMorvikNonExpPlainGrid(QWidget* parent = nullptr);

    // Both empty the width list, as the callers fill it anew for every table.
    bool InitColumns(const QStringList& titles, QList<int>& widths);
    bool ResetColumns(const QStringList& titles, QList<int>& widths);
    bool AddRowValues(const QList<QVariant>& values);
    void RemoveAllRows() { setRowCount(0); m_rows.clear(); }

    int GetColumnCount() const override { return columnCount(); }
    QString GetColumnName(int column) const override;
    int GetRowCount() const override { return static_cast<int>(m_rows.size()); }
    int GetItemCount(int row) const override { return static_cast<int>(m_rows.value(row).size()); }
    bool GetItem(int row, int column, QVariant* value) const override;

private:
    QList<QList<QVariant>> m_rows;
};

// The text of a cell value: empty for no value.
QString VariantToString(const QVariant& value);
