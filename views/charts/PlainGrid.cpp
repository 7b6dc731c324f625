#include "views/charts/PlainGrid.h"

#include <QHeaderView>

CMorvikNonExpPlainGrid::CMorvikNonExpPlainGrid(QWidget* parent) : QTableWidget(parent)
{
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(13);
    tahoma.setWeight(QFont::Medium);
    setFont(tahoma);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(false);
    setStyleSheet(QStringLiteral(
        "QTableWidget { color: rgb(50,50,50); gridline-color: rgb(215,218,227); }"
        "QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(249,250,252), "
        "stop:1 rgb(183,200,220)); color: rgb(52,77,108); border: 1px solid rgb(175,194,217); padding: 2px; }"));
}

bool CMorvikNonExpPlainGrid::InitColumns(const QStringList& titles, QList<int>& widths)
{
    horizontalHeader()->setSectionsMovable(true);
    return ResetColumns(titles, widths);
}

bool CMorvikNonExpPlainGrid::ResetColumns(const QStringList& titles, QList<int>& widths)
{
    setColumnCount(0);
    setColumnCount(static_cast<int>(titles.size()));
    setHorizontalHeaderLabels(titles);
    for (int i = 0; i < titles.size(); ++i)
        setColumnWidth(i, widths.value(i, 100));
    widths.clear();
    horizontalHeader()->setSectionsMovable(false);
    return true;
}

bool CMorvikNonExpPlainGrid::AddRowValues(const QList<QVariant>& values)
{
    const int row = rowCount();
    setRowCount(row + 1);
    for (int i = 0; i < values.size() && i < columnCount(); ++i) {
        auto* item = new QTableWidgetItem(VariantToString(values[i]));
        if (values[i].typeId() != QMetaType::QString)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setItem(row, i, item);
    }
    m_rows.append(values);
    return true;
}

QString CMorvikNonExpPlainGrid::GetColumnName(int column) const
{
    const QTableWidgetItem* item = horizontalHeaderItem(column);
    return item ? item->text() : QString();
}

bool CMorvikNonExpPlainGrid::GetItem(int row, int column, QVariant* value) const
{
    const QList<QVariant> cells = m_rows.value(row);
    if (column < 0 || column >= cells.size() || !cells[column].isValid())
        return false;
    *value = cells[column];
    return true;
}

QString VariantToString(const QVariant& value)
{
    if (!value.isValid())
        return {};
    if (value.typeId() == QMetaType::Float)
        return QString::number(value.toFloat());
    return value.toString();
}
