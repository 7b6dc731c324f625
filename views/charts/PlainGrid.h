#pragma once
// The flat grid below the size charts: columns from titles and widths, rows of variant cells
// (text, 32-bit integers, single-precision reals), Tahoma in a blue-grey scheme. A click on a
// column's header sorts the rows by it (again: the other way round); the header's context
// menu hides and shows columns. The chart exporters read it as a table, in the order shown.

#include "export/ExportTypes.h"

#include <QList>
#include <QMenu>
#include <QTableWidget>
#include <QVariant>

class CMorvikNonExpPlainGrid : public QTableWidget, public IReportTable
{
public:
    explicit CMorvikNonExpPlainGrid(QWidget* parent = nullptr);

    // Both empty the width list, as the callers fill it anew for every table.
    bool InitColumns(const QStringList& titles, QList<int>& widths);
    bool ResetColumns(const QStringList& titles, QList<int>& widths);
    // A row holds one cell more than the values given; the last stays empty.
    bool AddRowValues(const QList<QVariant>& values);
    void RemoveAllRows() { setRowCount(0); m_rows.clear(); }

    // The rows ordered by a column, stably: rows that compare equal keep their order.
    void SortByColumn(int column, Qt::SortOrder order);
    // <0, 0 or >0 as row a's cell sorts before, with or after row b's in the column.
    static int CompareItems(const QVariant& a, const QVariant& b, int column);

    int GetColumnCount() const override { return columnCount(); }
    QString GetColumnName(int column) const override;
    int GetRowCount() const override { return static_cast<int>(m_rows.size()); }
    int GetItemCount(int row) const override { return static_cast<int>(m_rows.value(row).size()); }
    bool GetItem(int row, int column, QVariant* value) const override;

    // The header's context menu: one entry per column, ticked while it shows.
    QMenu* CreateHeaderMenu();

private:
    void ShowRow(int row);

    QList<QList<QVariant>> m_rows;
    int m_nSortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// The text of a cell value: empty for no value.
QString VariantToString(const QVariant& value);
