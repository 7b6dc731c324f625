/*
 * Shows rows of variant cells in a table and hands the same rows to the exporters. The values live
 * in m_rows; the table's items are only texts made from them. Sorting therefore reorders m_rows
 * and then rewrites the items, and an export reads the rows in the order on screen. Row n of the
 * table has to stay row n of m_rows, so rows must be added and removed through this class's own
 * methods.
 */
#include "views/charts/PlainGrid.h"

#include "export/ExportTitles.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>

#include <algorithm>
#include <memory>

namespace {

// The grid's cells hold texts, 32-bit integers and single-precision reals.
bool IsNumber(const QVariant& v)
{
    const ValueKind kind = KindOfValue(v);
    return kind == ValueKind::Integer || kind == ValueKind::Real;
}

} // namespace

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
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // A second click on the sorted column turns the order round; another column starts ascending.
    // Qt's own sorting stays off, as it would move the items without moving m_rows.
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        const Qt::SortOrder order =
            column == m_nSortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        SortByColumn(column, order);
    });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu is a child of the grid and would otherwise live as long as the grid, one more
        // for each right click.
        std::unique_ptr<QMenu> menu(CreateHeaderMenu());
        menu->exec(horizontalHeader()->mapToGlobal(at));
    });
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

// Replaces the columns but not the rows in m_rows; a new table needs RemoveAllRows as well.
bool CMorvikNonExpPlainGrid::ResetColumns(const QStringList& titles, QList<int>& widths)
{
    setColumnCount(0);
    setColumnCount(static_cast<int>(titles.size()));
    setHorizontalHeaderLabels(titles);
    // A title without a width gets 100: three titles with the widths 80 and 120 give 80, 120 and
    // 100.
    for (int i = 0; i < titles.size(); ++i)
        setColumnWidth(i, widths.value(i, 100));
    widths.clear();
    horizontalHeader()->setSectionsMovable(false);
    // With the sort column forgotten, the first click on any header sorts ascending again.
    m_nSortColumn = -1;
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    return true;
}

bool CMorvikNonExpPlainGrid::AddRowValues(const QList<QVariant>& values)
{
    // The new row goes to the end even when the grid is sorted; only the next SortByColumn puts it
    // in place.
    const int row = rowCount();
    setRowCount(row + 1);
    m_rows.append(values);
    // Three values make four cells: GetItemCount tells 4, and GetItem returns false for the last.
    m_rows.last().append(QVariant());
    ShowRow(row);
    return true;
}

void CMorvikNonExpPlainGrid::ShowRow(int row)
{
    const QList<QVariant>& values = m_rows[row];
    for (int i = 0; i < values.size() && i < columnCount(); ++i) {
        auto* item = new QTableWidgetItem(VariantToString(values[i]));
        if (IsNumber(values[i]))
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table owns its items and deletes the one replaced, so showing a row again after a
        // sort leaks nothing.
        setItem(row, i, item);
    }
}

int CMorvikNonExpPlainGrid::CompareItems(const QVariant& a, const QVariant& b, int column)
{
    // The store and mailbox columns after the first hold sizes: equal as whole numbers, the
    // rows are equal, whatever their types or texts.
    if (column == 1 || column == 2) {
        // Only equality is settled here: the text "12" and the integer 12 give 0. Unequal or
        // non-numeric cells go on to the rules below.
        bool okA = false, okB = false;
        const qlonglong x = a.toLongLong(&okA), y = b.toLongLong(&okB);
        if (okA && okB && x == y)
            return 0;
    }
    // An empty cell sorts before a filled one (0 - 1 = -1), and two empty ones are equal.
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    // Numbers compare by value, so 9 comes before 10; as texts "10" would come first.
    if (IsNumber(a) && IsNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return VariantToString(a).compare(VariantToString(b), Qt::CaseInsensitive);
}

void CMorvikNonExpPlainGrid::SortByColumn(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    m_nSortColumn = column;
    m_sortOrder = order;
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const QList<QVariant>& a, const QList<QVariant>& b) {
        const int c = CompareItems(a.value(column), b.value(column), column);
        // Descending tests c > 0 instead of negating the ascending test. Equal rows then give
        // false both ways, which std::stable_sort requires and which keeps their order.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    for (int row = 0; row < m_rows.size(); ++row)
        ShowRow(row);
    horizontalHeader()->setSortIndicator(column, order);
}

QMenu* CMorvikNonExpPlainGrid::CreateHeaderMenu()
{
    auto* menu = new QMenu(this);
    for (int c = 0; c < columnCount(); ++c) {
        QAction* action = menu->addAction(GetColumnName(c));
        action->setCheckable(true);
        action->setChecked(!isColumnHidden(c));
        connect(action, &QAction::toggled, this, [this, c](bool shown) {
            // One column always stays.
            int visible = 0;
            // Counted at the moment of the click, before anything is hidden: with one column left,
            // visible is 1 and unticking it changes nothing in the grid. The next menu takes its
            // ticks from the columns again.
            for (int k = 0; k < columnCount(); ++k)
                visible += isColumnHidden(k) ? 0 : 1;
            if (shown || visible > 1)
                setColumnHidden(c, !shown);
        });
    }
    return menu;
}

QString CMorvikNonExpPlainGrid::GetColumnName(int column) const
{
    const QTableWidgetItem* item = horizontalHeaderItem(column);
    return item ? item->text() : QString();
}

// A row outside the grid yields an empty list and so false, like a bad column or an empty cell;
// *value is written only on success.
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
    // QString::number keeps six significant digits, so the single-precision value 1234.5678 shows
    // as "1234.57".
    if (value.typeId() == QMetaType::Float)
        return QString::number(value.toFloat());
    return value.toString();
}
