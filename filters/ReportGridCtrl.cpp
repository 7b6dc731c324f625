/*
 * Shows report rows in a tree view with sorting, grouping by one column, fitted column widths and
 * printing. Changes to columns and rows become operations in a locked queue; the grid's own thread
 * applies them, so worker threads may add rows. ApplyPending stages cells in the model, shows them
 * in one go and then measures and fits the columns. A row's position changes with sorting, so a
 * clicked row is remembered by its id and looked up again when asked for. Printing reads the same
 * model and needs OnBeginPrinting before OnPrint and OnEndPrinting after it.
 */
#include "filters/ReportGridCtrl.h"

#include "data/FrameServices.h"
#include "platform/ui/UserMessages.h"
#include "platform/ui/View.h"
#include "platform/win/Registry.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QThread>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMinimumColumnWidth = 20;
// Rows a worker added are shown in portions of this many, so the window stays responsive.
constexpr std::size_t kRowsPerTurn = 20000;
// The columns open as wide as the texts of their first rows; so many are measured.
constexpr int kMeasuredRows = 1000;
constexpr int kImageNoAttachment = 4;
constexpr int kImageAttachment = 5;
constexpr UINT kShowMessageCommand = 32808;

// One hook for all grids of the process. When set, OnRightClick takes its return value as the
// chosen command instead of opening the menu.
std::function<UINT()> g_menuHook;

// The order of values of different kinds in one column: nothing first, then numbers, dates
// and texts.
int KindRank(const QVariant& v)
{
    // An empty text ranks as nothing, together with invalid and null values, so blank cells stand
    // in one block whatever the column's kind. A type not listed here ranks as text.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return 1;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return 2;
    case QMetaType::QString:
        return v.toString().isEmpty() ? 0 : 3;
    default:
        return v.isValid() && !v.isNull() ? 3 : 0;
    }
}

// Compares the ranks first and the values only within one rank, so that a mixed column still has a
// consistent order: an empty text comes before 5 (0 < 1), and 5 before "abc" (1 < 3). Texts are
// compared without regard to case.
int CompareValues(const QVariant& a, const QVariant& b)
{
    const int ra = KindRank(a);
    const int rb = KindRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 1: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case 2: {
        // A plain date converts to the start of its day, so it sorts before the later times of the
        // same day.
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case 3:
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    default:
        return 0;
    }
}

// The one place that turns a value into shown text. Screen, group captions, width measuring for
// print and the printed cells all go through it, so a change of format here reaches them together.
QString ValueText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return QLocale().toString(v.toDateTime(), QLocale::ShortFormat);
    case QMetaType::QDate:
        return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    default:
        return v.toString();
    }
}

bool IsNumber(const QVariant& v)
{
    return KindRank(v) == 1;
}

} // namespace

// ---- the rows --------------------------------------------------------------------------------

class ReportGridModel : public QAbstractItemModel
{
public:
    // A row's cells lie in the model's one cell store, from first on: no list per row.
    struct Row
    {
        // Ids start at 1 and are not reused when rows are removed, so an id kept by the grid
        // cannot match a row added later, and 0 is free to mean no row.
        std::uint64_t id = 0;
        // An index and not a pointer, because the cell store may move in memory as it grows.
        std::size_t first = 0;
        int count = 0;
        bool attachment = false;
    };
    struct Group
    {
        QString caption;
        // Indexes into the model's rows. They are stale as soon as the rows are reordered, so Sort
        // builds the groups anew.
        std::vector<int> rows;
    };

    // Keeps a reference only: the image list must outlive the model, and images added to it
    // afterwards are found when data asks for an icon.
    explicit ReportGridModel(const CImageList& images) : m_images(images) {}

    // -- the grid's operations --
    void SetColumns(const QStringList& titles)
    {
        // New columns invalidate everything that refers to a column number, so rows, grouping and
        // sort column go together inside a single reset.
        beginResetModel();
        m_titles = titles;
        ClearRows();
        m_groupColumn = -1;
        m_groups.clear();
        m_sortColumn = -1;
        endResetModel();
    }
    // Rows for the next AppendStaged: cells row after row, perRow to a row. Their cells go to
    // the end of the store, so the rows shown keep theirs.
    void Stage(QVariantList& cells, int perRow, int rows, bool attachment)
    {
        // Read before the cells are added, since it is the offset of the first new row. With 12
        // cells stored and two rows of 4, the rows start at 12 and 16. The caller's cells are
        // moved from and should not be read afterwards.
        const std::size_t first = m_cells.size();
        for (int r = 0; r < rows; ++r)
            m_staged.push_back({m_nextId++, first + std::size_t(r) * std::size_t(perRow), perRow, attachment});
        m_cells.insert(m_cells.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
    }
    // Shows the rows staged.
    void AppendStaged()
    {
        if (m_staged.empty())
            return;
        // While grouped, new rows may belong to any group or open new ones, so the whole model is
        // reset. Ungrouped, they form one block at the end, and a plain insertion lets the view
        // keep its selection and scroll position.
        if (m_groupColumn >= 0) {
            beginResetModel();
            m_rows.insert(m_rows.end(), m_staged.begin(), m_staged.end());
            RebuildGroups();
            endResetModel();
        } else {
            const int first = static_cast<int>(m_rows.size());
            beginInsertRows(QModelIndex(), first, first + static_cast<int>(m_staged.size()) - 1);
            m_rows.insert(m_rows.end(), m_staged.begin(), m_staged.end());
            endInsertRows();
        }
        m_staged.clear();
    }
    void RemoveAllRows()
    {
        beginResetModel();
        ClearRows();
        m_groups.clear();
        endResetModel();
    }
    // A cell of a row as it was added; nothing beyond the row's cells.
    const QVariant& Value(const Row& row, int column) const
    {
        // Static because a reference to it is returned; a local value would be gone by the time
        // the caller reads it.
        static const QVariant none;
        return column >= 0 && column < row.count ? m_cells[row.first + std::size_t(column)] : none;
    }
    void Sort(int column, bool ascending)
    {
        // A header without a sort indicator has section -1; a sort by that number leaves the rows
        // in their present order.
        if (column < 0 || column >= m_titles.size())
            return;
        layoutAboutToBeChanged();
        m_sortColumn = column;
        m_ascending = ascending;
        // The sort is stable, and descending order tests c > 0 instead of reversing the result, so
        // equal rows keep their previous order in both directions. Sorting by date and then by
        // subject leaves equal subjects in date order.
        std::stable_sort(m_rows.begin(), m_rows.end(), [this, column, ascending](const Row& a, const Row& b) {
            const int c = CompareValues(Value(a, column), Value(b, column));
            return ascending ? c < 0 : c > 0;
        });
        // The groups hold row indexes, which the sort has just changed. As groups follow their
        // first row, the order of the groups can change too.
        if (m_groupColumn >= 0)
            RebuildGroups();
        layoutChanged();
    }
    void GroupBy(int column)
    {
        beginResetModel();
        // An unknown column counts as no grouping; RebuildGroups then only empties the groups.
        m_groupColumn = column >= 0 && column < m_titles.size() ? column : -1;
        RebuildGroups();
        endResetModel();
    }

    const QStringList& Titles() const { return m_titles; }
    const std::vector<Row>& Rows() const { return m_rows; }
    int GroupColumn() const { return m_groupColumn; }
    const std::vector<Group>& Groups() const { return m_groups; }
    int SortColumn() const { return m_sortColumn; }
    // Searches from the front, so the cost grows with the number of rows. It gives -1 when the row
    // has been removed.
    int IndexOfId(std::uint64_t id) const
    {
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].id == id)
                return static_cast<int>(i);
        return -1;
    }
    // The grid row of a model index; -1 for a group row.
    int RowOf(const QModelIndex& index) const
    {
        if (!index.isValid())
            return -1;
        // Ungrouped, the view's row and the model's row are the same. Grouped, the internal id
        // tells the two levels apart: 0 is a group row, and g + 1 is a row inside group g.
        if (m_groupColumn < 0)
            return index.row();
        if (index.internalId() == 0)
            return -1;
        return m_groups[index.internalId() - 1].rows[static_cast<std::size_t>(index.row())];
    }

    // -- the view's side --
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        if (row < 0 || column < 0 || column >= m_titles.size())
            return {};
        if (m_groupColumn < 0)
            return parent.isValid() ? QModelIndex() : createIndex(row, column, quintptr(0));
        if (!parent.isValid())
            return row < static_cast<int>(m_groups.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
        if (parent.internalId() != 0)
            return {};
        // The group's number plus 1 goes into the internal id, which is how parent and RowOf find
        // the group again. The third row of group 2 is row 2 with id 3; parent takes 3 - 1 = 2 as
        // the group's row. The 1 is added because 0 marks a group row.
        return createIndex(row, column, quintptr(parent.row() + 1));
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid() || m_groupColumn < 0 || child.internalId() == 0)
            return {};
        return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
    }
    int rowCount(const QModelIndex& parent) const override
    {
        if (m_groupColumn < 0)
            return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
        if (!parent.isValid())
            return static_cast<int>(m_groups.size());
        // Rows inside a group have no children, and by Qt's convention only column 0 of a group
        // row has them.
        if (parent.internalId() != 0 || parent.column() != 0)
            return 0;
        return static_cast<int>(m_groups[static_cast<std::size_t>(parent.row())].rows.size());
    }
    int columnCount(const QModelIndex&) const override { return static_cast<int>(m_titles.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int row = RowOf(index);
        // A group row has no cells: it gives its caption in the first column and a bold font, and
        // leaves the other roles to the view's defaults.
        if (row < 0) {
            if (role == Qt::DisplayRole && index.column() == 0)
                return m_groups[static_cast<std::size_t>(index.row())].caption;
            if (role == Qt::FontRole) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        }
        const Row& r = m_rows[static_cast<std::size_t>(row)];
        const QVariant& value = Value(r, index.column());
        switch (role) {
        case Qt::DisplayRole:
            return ValueText(value);
        case Qt::DecorationRole:
            if (index.column() == 0)
                return m_images.GetIcon(r.attachment ? kImageAttachment : kImageNoAttachment);
            return {};
        case Qt::TextAlignmentRole:
            // Numbers are set to the right so that their digits line up; OnPrint makes the same
            // choice for paper.
            return IsNumber(value) ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_titles.value(section);
        return {};
    }
    void sort(int column, Qt::SortOrder order) override { Sort(column, order == Qt::AscendingOrder); }

private:
    // Groups in the order of their first row; the kit's caption "column: value".
    void RebuildGroups()
    {
        // Makes one pass over the rows, with a hash from key to group number. Group numbers follow
        // first appearance, so sorting by the grouped column also puts the groups in that order.
        m_groups.clear();
        if (m_groupColumn < 0)
            return;
        QHash<QString, std::size_t> byKey;
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            const QVariant& v = Value(m_rows[i], m_groupColumn);
            // Texts are grouped without regard to case, other values by the text they show.
            // "Smith" and "smith" share a group captioned with the spelling met first, and two
            // times that look the same in the short format fall together.
            const QString key = KindRank(v) == 3 ? v.toString().toCaseFolded() : ValueText(v);
            auto it = byKey.constFind(key);
            if (it == byKey.constEnd()) {
                it = byKey.insert(key, m_groups.size());
                m_groups.push_back({m_titles.value(m_groupColumn) + QStringLiteral(": ") + ValueText(v), {}});
            }
            m_groups[it.value()].rows.push_back(static_cast<int>(i));
        }
    }

    void ClearRows()
    {
        m_rows.clear();
        // Swapping with an empty vector gives the memory back, which clear alone would not do.
        // Both lists must be emptied together, since the rows hold offsets into the cells.
        std::vector<QVariant>().swap(m_cells);
    }

    const CImageList& m_images;
    QStringList m_titles;
    std::vector<Row> m_rows;
    std::vector<QVariant> m_cells;
    // Rows whose cells are already in the store but which the view does not know yet; AppendStaged
    // moves them over and empties this list.
    std::vector<Row> m_staged;
    std::uint64_t m_nextId = 1;
    int m_groupColumn = -1;
    std::vector<Group> m_groups;
    int m_sortColumn = -1;
    bool m_ascending = true;
};

// ---- worker calls ----------------------------------------------------------------------------

struct CReportGridCtrl::Op
{
    // One queued change. The kind decides which fields count: titles and widths for Columns, the
    // cells and the fields after them for Rows, none for RemoveRows.
    enum Kind { Columns, Rows, RemoveRows } kind;
    explicit Op(Kind k) : kind(k) {}
    QStringList titles;
    QList<int> widths;
    // Rows: rowCount rows of perRow cells each.
    QVariantList cells;
    int perRow = 0;
    int rowCount = 0;
    bool attachment = false;
};

// Narrows only the widest columns, to one common width, so that the sum fits the room. Widths that
// fit already come back unchanged, and a hidden column's 0 stays 0.
QList<int> ShareColumnWidths(const QList<int>& wanted, int room)
{
    long long total = 0;
    for (const int w : wanted)
        total += w;
    if (total <= room || wanted.isEmpty())
        return wanted;
    QList<int> sorted = wanted;
    std::sort(sorted.begin(), sorted.end());
    long long narrower = 0; // the columns that keep their width
    int cap = 0;
    // Goes from the narrowest column up, sharing what is left among the remaining ones. For widths
    // 50, 200, 300 and room 400: 400 / 3 = 133 exceeds 50, so 50 is kept; (400 - 50) / 2 = 175 is
    // below 200, so the loop stops. The result is 50, 175, 175.
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const long long rest = static_cast<long long>(sorted.size() - i);
        cap = static_cast<int>((room - narrower) / rest);
        if (cap <= sorted[i])
            break;
        narrower += sorted[i];
    }
    QList<int> out;
    // With no room at all the cap can be negative; it is raised to 0 so that no width falls below
    // that.
    for (const int w : wanted)
        out << std::min(w, std::max(cap, 0));
    return out;
}

// The measures of one print run in the painter's device units, made by OnBeginPrinting and dropped
// by OnEndPrinting. The widths are in the order seen on screen, with 0 for a hidden column, not by
// the model's column number.
struct CReportGridCtrl::PrintLayout
{
    QRect body;
    int headerHeight = 0;
    int rowHeight = 0;
    int rowsPerPage = 1;
    QList<int> widths;
    QFont font;
};

CReportGridCtrl::CReportGridCtrl(QWidget* parent)
    : CWndT<QWidget>(parent), m_model(std::make_unique<ReportGridModel>(m_images))
{
    m_images.Create(16, 16);
    m_images.Add(LoadBitmapResource(373), QColor(255, 0, 255));

    m_pGroupBox = new QWidget(this);
    m_pGroupBox->setObjectName(QStringLiteral("GroupByBox"));
    m_pGroupBox->setAutoFillBackground(true);
    m_pGroupLabel = new QLabel(m_pGroupBox);
    m_pUngroup = new QToolButton(m_pGroupBox);
    m_pUngroup->setText(QStringLiteral("x"));
    m_pUngroup->setAutoRaise(true);
    auto* boxLayout = new QHBoxLayout(m_pGroupBox);
    boxLayout->setContentsMargins(6, 3, 6, 3);
    boxLayout->addWidget(m_pGroupLabel);
    boxLayout->addWidget(m_pUngroup);
    boxLayout->addStretch();
    QObject::connect(m_pUngroup, &QToolButton::clicked, this, [this]() { GroupByColumn(-1); });

    m_pView = new QTreeView(this);
    m_pView->setModel(m_model.get());
    m_pView->setRootIsDecorated(false);
    // All rows have the same height, so the view need not measure each one, which matters with
    // many thousands of rows.
    m_pView->setUniformRowHeights(true);
    m_pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pView->setAllColumnsShowFocus(true);
    m_pView->setSortingEnabled(true);
    m_pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The context menu is opened from the right button press in eventFilter, so the view is kept
    // from handling a context menu event of its own.
    m_pView->setContextMenuPolicy(Qt::PreventContextMenu);
    m_pView->header()->setSortIndicatorShown(true);
    // The columns are fitted to the width here; a stretched last column would undo that.
    m_pView->header()->setStretchLastSection(false);
    m_pView->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // A group row's caption ("column: value") runs across the grid, not within its first
    // column; the view forgets the spans whenever the groups are made anew.
    const auto spanGroupRows = [this]() {
        for (int g = 0; g < static_cast<int>(m_model->Groups().size()); ++g)
            m_pView->setFirstColumnSpanned(g, QModelIndex(), true);
    };
    // Connected after setModel, so the view has dealt with the signal first. The other way round,
    // its own reset would wipe the spans just set.
    QObject::connect(m_model.get(), &QAbstractItemModel::modelReset, this, spanGroupRows);
    QObject::connect(m_model.get(), &QAbstractItemModel::layoutChanged, this, spanGroupRows);
    m_pView->viewport()->installEventFilter(this);
    m_pView->header()->viewport()->installEventFilter(this);
    m_pView->installEventFilter(this);
    // Kept for eventFilter, which needs to know on release which header was being dragged.
    QObject::connect(m_pView->header(), &QHeaderView::sectionPressed, this,
                     [this](int section) { m_nPressedSection = section; });
    QObject::connect(m_pView->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // A column the user sized keeps the proportions on screen at the next fitting.
        if (m_bFitting || section >= m_baseWidths.size())
            return;
        m_bUserSized = true;
        // All shown columns take their present size as base width, not just the one changed, so
        // that later fitting scales the layout the user sees. A base width of 0 marks a hidden
        // column and is left alone.
        for (int i = 0; i < m_baseWidths.size(); ++i) {
            if (m_baseWidths[i] > 0)
                m_baseWidths[i] = i == section ? size : m_pView->header()->sectionSize(i);
        }
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pGroupBox);
    layout->addWidget(m_pView);

    SetHeaderFeatures(true, true, true);
    ShowGroupByBox(true);
    GroupByColumn(-1);
    LoadState();
}

CReportGridCtrl::~CReportGridCtrl()
{
    // The state is read from the header and the titles, so it must be saved before the model is
    // taken from the view. The model is a member and is destroyed before the child widgets, so the
    // view must let go of it first.
    SaveState();
    m_pView->setModel(nullptr);
}

// ---- columns and rows ------------------------------------------------------------------------

void CReportGridCtrl::SetColumns(const QStringList& titles, QList<int>& widths)
{
    // The widths are copied before the caller's list is emptied. A caller that uses the same list
    // for the next call has to fill it again.
    Op op{Op::Columns};
    op.titles = titles;
    op.widths = widths;
    widths.clear();
    Queue(std::move(op));
}

BOOL CReportGridCtrl::AddRow(const QVariantList& values, BOOL hasAttachments)
{
    Op op{Op::Rows};
    op.cells = values;
    op.perRow = int(values.size());
    op.rowCount = 1;
    op.attachment = hasAttachments != FALSE;
    Queue(std::move(op));
    return TRUE;
}

BOOL CReportGridCtrl::AddRows(ReportGridRows rows)
{
    Op op{Op::Rows};
    // The count is taken before the cells are moved out of rows.
    op.rowCount = rows.RowCount();
    op.perRow = rows.columns;
    op.cells = std::move(rows.cells);
    // Makes the store exactly rowCount times perRow cells long, because Stage computes the offsets
    // from that product. Surplus cells are cut, and missing ones are added as invalid values that
    // show as blank.
    op.cells.resize(qsizetype(op.rowCount) * op.perRow);
    if (op.rowCount > 0)
        Queue(std::move(op));
    return TRUE;
}

void CReportGridCtrl::RemoveAllRows()
{
    Queue(Op{Op::RemoveRows});
}

void CReportGridCtrl::DeleteAllColumns()
{
    // SetColumns empties the list it is given and so needs a variable. With no titles the model
    // also drops its rows and grouping.
    QList<int> none;
    SetColumns({}, none);
}

// Adds the change to the queue. On a worker thread it posts one flush for however many changes
// follow; on the grid's thread it applies everything at once, including what workers queued
// earlier, so the order of the changes is kept.
void CReportGridCtrl::Queue(Op op)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pending.push_back(std::move(op));
        if (QThread::currentThread() != thread()) {
            if (!m_bFlushQueued) {
                m_bFlushQueued = true;
                QMetaObject::invokeMethod(this, [this]() { ApplyPending(false); }, Qt::QueuedConnection);
            }
            return;
        }
    }
    // Outside the locked block, since ApplyPending takes the same mutex and a std::mutex must not
    // be locked twice by one thread.
    ApplyPending(true);
}

void CReportGridCtrl::SyncView()
{
    ApplyPending(true);
}

// Takes changes from the queue under the lock and applies them without it, so that workers can go
// on adding. With all false it takes a portion only and posts itself again for the rest; with all
// true it empties the queue. A posted call that then finds nothing does no harm.
void CReportGridCtrl::ApplyPending(bool all)
{
    std::vector<Op> ops;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::size_t take = m_pending.size();
        if (!all) {
            std::size_t rows = 0;
            take = 0;
            // Whole changes are taken until the row count reaches the limit; none is split. With
            // 8000 rows each, three are taken (24000 rows), and a single change of 50000 rows goes
            // through in one turn.
            while (take < m_pending.size() && rows < kRowsPerTurn) {
                if (m_pending[take].kind == Op::Rows)
                    rows += std::size_t(m_pending[take].rowCount);
                ++take;
            }
        }
        ops.assign(std::make_move_iterator(m_pending.begin()),
                   std::make_move_iterator(m_pending.begin() + static_cast<std::ptrdiff_t>(take)));
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(take));
        // Set under the lock together with the erase, so a worker adding rows at this moment sees
        // correctly whether a flush is still on its way.
        m_bFlushQueued = !m_pending.empty();
        if (m_bFlushQueued)
            QMetaObject::invokeMethod(this, [this]() { ApplyPending(false); }, Qt::QueuedConnection);
    }
    bool rowsCame = false;
    for (Op& op : ops) {
        if (op.kind == Op::Rows) {
            // Successive row changes are only staged here, so that the view gets one insertion for
            // all of them instead of one per change.
            m_model->Stage(op.cells, op.perRow, op.rowCount, op.attachment);
            rowsCame = true;
            continue;
        }
        // Rows staged so far were queued before this change and must be in the model first.
        // Otherwise they would show up after the removal or under the new columns.
        m_model->AppendStaged();
        if (op.kind == Op::Columns) {
            ApplyColumns(op.titles, op.widths);
        } else {
            m_model->RemoveAllRows();
            MeasureTexts();
        }
        rowsCame = false;
    }
    m_model->AppendStaged();
    // Measured again as long as the last measuring saw fewer than 1000 rows. After a first 300
    // rows, the next 5000 trigger one more measuring, and later rows do not move the columns.
    if (rowsCame && m_nMeasuredRows < kMeasuredRows) {
        MeasureTexts();
        FitColumnsToWidth();
    }
}

void CReportGridCtrl::ApplyColumns(const QStringList& titles, const QList<int>& widths)
{
    m_model->SetColumns(titles);
    m_pView->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_baseWidths.clear();
    // A missing width counts as 100, a small one is raised to 20, and 0 or less hides the column.
    // Widths 150, 5, 0 for four titles give the base widths 150, 20, 0, 100.
    for (int i = 0; i < titles.size(); ++i) {
        const int w = widths.value(i, 100);
        m_baseWidths << (w > 0 ? std::max(w, kMinimumColumnWidth) : 0);
        m_pView->setColumnHidden(i, w <= 0);
    }
    GroupByColumn(-1);
    m_bUserSized = false;
    MeasureTexts();
    FitColumnsToWidth();
}

void CReportGridCtrl::MeasureTexts()
{
    const int columns = GetColumnCount();
    m_titleWidths.assign(std::size_t(columns), 0);
    m_cellWidths.assign(std::size_t(columns), 0);
    // Stored even when it is 0: after a removal the next rows are measured afresh.
    m_nMeasuredRows = GetRowCount();
    for (int i = 0; i < columns; ++i) {
        m_titleWidths[std::size_t(i)] = m_pView->header()->sectionSizeHint(i);
        // The view measures the first rows only, as many as its header's precision.
        if (m_nMeasuredRows > 0)
            m_cellWidths[std::size_t(i)] = std::max(0, static_cast<const QAbstractItemView*>(m_pView)->sizeHintForColumn(i));
    }
}

// Column auto-size: the shown columns share the window's width in the proportions of their
// widths, growing and shrinking with it, so the last one ends at the right edge; but a column
// is never narrower than its title and its texts (a date cut after its day, a number after
// its first digits, misleads), and those that would be take that width while the others share
// the rest. A text wider than half the window is cut there, so that one long subject does not
// push the other columns out of sight. Where the texts do not fit, the grid scrolls sideways,
// as it does when the window is too narrow for every column's minimum. Once the user has sized
// a column, the columns keep the proportions on screen.
void CReportGridCtrl::FitColumnsToWidth()
{
    const int count = static_cast<int>(m_baseWidths.size());
    const int available = m_pView->viewport()->width();
    std::vector<int> need(std::size_t(count), kMinimumColumnWidth);
    // Once the user has sized a column the texts no longer count, and each column needs just the
    // minimum width.
    for (int i = 0; i < count && !m_bUserSized; ++i) {
        const std::size_t c = std::size_t(i);
        const int cells = c < m_cellWidths.size() ? std::min(m_cellWidths[c], available / 2) : 0;
        const int title = c < m_titleWidths.size() ? m_titleWidths[c] : 0;
        need[c] = std::max({kMinimumColumnWidth, title, cells});
    }
    // Columns whose share is below their need take their need, until the rest's shares suffice.
    std::vector<bool> fixed(std::size_t(count), false);
    std::vector<int> width(std::size_t(count), 0);
    // Each pass shares the room among the columns not yet fixed. A pass that does not settle fixes
    // at least one more, so there are at most as many repeats as columns. With base widths 100,
    // 200, 100, a room of 400 and a third column needing 150, the first pass fixes that one; the
    // second shares 250 as 83 and 166.
    for (bool settled = false; !settled;) {
        settled = true;
        long long total = 0;
        int room = available;
        for (int i = 0; i < count; ++i) {
            if (m_baseWidths[i] <= 0)
                continue;
            if (fixed[std::size_t(i)])
                room -= need[std::size_t(i)];
            else
                total += m_baseWidths[i];
        }
        for (int i = 0; i < count; ++i) {
            const std::size_t c = std::size_t(i);
            if (m_baseWidths[i] <= 0 || fixed[c])
                continue;
            // Computed in 64 bits, as the product of two widths may exceed an int. When the fixed
            // columns have used up the room, the rest get 0 here, fall below their need and become
            // fixed too.
            width[c] = total > 0 && room > 0 ? static_cast<int>(static_cast<long long>(m_baseWidths[i]) * room / total) : 0;
            if (width[c] < need[c]) {
                fixed[c] = true;
                settled = false;
            }
        }
    }
    int used = 0;
    int last = -1;
    for (int i = 0; i < count; ++i) {
        const std::size_t c = std::size_t(i);
        if (m_baseWidths[i] > 0) {
            width[c] = fixed[c] ? need[c] : width[c];
            used += width[c];
            if (!fixed[c])
                last = i;
        }
    }
    // The last column that shares takes what rounding left over.
    if (last >= 0 && available > 0 && used < available)
        width[std::size_t(last)] += available - used;
    // resizeSection emits sectionResized; without this flag the handler in the constructor would
    // take the fitting for a resize by the user.
    m_bFitting = true;
    for (int i = 0; i < count; ++i)
        m_pView->header()->resizeSection(i, m_baseWidths[i] > 0 ? width[std::size_t(i)] : m_baseWidths[i]);
    m_bFitting = false;
}

void CReportGridCtrl::resizeEvent(QResizeEvent* e)
{
    CWndT<QWidget>::resizeEvent(e);
    FitColumnsToWidth();
}

int CReportGridCtrl::GetRowCount() const
{
    return static_cast<int>(m_model->Rows().size());
}

int CReportGridCtrl::GetColumnCount() const
{
    return static_cast<int>(m_model->Titles().size());
}

QString CReportGridCtrl::GetColumnTitle(int column) const
{
    return m_model->Titles().value(column);
}

int CReportGridCtrl::GetColumnWidth(int column) const
{
    // A hidden column has width 0, which is how OnBeginPrinting knows to leave it out.
    if (column < 0 || column >= GetColumnCount() || m_pView->isColumnHidden(column))
        return 0;
    return m_pView->header()->sectionSize(column);
}

QVariant CReportGridCtrl::GetItemValue(int row, int column) const
{
    const auto& rows = m_model->Rows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return {};
    return m_model->Value(rows[static_cast<std::size_t>(row)], column);
}

QString CReportGridCtrl::GetItemText(int row, int column) const
{
    return ValueText(GetItemValue(row, column));
}

bool CReportGridCtrl::RowHasAttachments(int row) const
{
    return GetRowImage(row) == kImageAttachment;
}

int CReportGridCtrl::GetRowImage(int row) const
{
    const auto& rows = m_model->Rows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return -1;
    return rows[static_cast<std::size_t>(row)].attachment ? kImageAttachment : kImageNoAttachment;
}

QStringList CReportGridCtrl::GetSelectedRowTexts() const
{
    // Goes by the view's current row. With a group row or nothing current, the list is empty.
    const int row = m_model->RowOf(m_pView->currentIndex());
    QStringList texts;
    if (row < 0)
        return texts;
    for (int c = 0; c < GetColumnCount(); ++c)
        texts << GetItemText(row, c);
    return texts;
}

// ---- header, sorting, grouping ---------------------------------------------------------------

void CReportGridCtrl::SetHeaderFeatures(bool move, bool hide, bool sort)
{
    QHeaderView* header = m_pView->header();
    header->setSectionsMovable(move);
    header->setSectionsClickable(sort);
    m_pView->setSortingEnabled(sort);
    header->setContextMenuPolicy(hide ? Qt::CustomContextMenu : Qt::NoContextMenu);
    // Drops the handler of an earlier call, so that calling this again does not open several menus
    // for one click.
    QObject::disconnect(m_hideMenu);
    if (hide) {
        m_hideMenu = QObject::connect(header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pt) {
            QMenu menu(this);
            for (int c = 0; c < GetColumnCount(); ++c) {
                QAction* a = menu.addAction(GetColumnTitle(c));
                a->setCheckable(true);
                a->setChecked(!m_pView->isColumnHidden(c));
                QObject::connect(a, &QAction::toggled, this, [this, c](bool on) { m_pView->setColumnHidden(c, !on); });
            }
            menu.exec(m_pView->header()->mapToGlobal(pt));
        });
    }
}

void CReportGridCtrl::SortByColumn(int column, bool ascending)
{
    // Goes through the view, so that the header's arrow changes along with the model's order.
    m_pView->sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int CReportGridCtrl::GetSortColumn() const
{
    return m_model->SortColumn();
}

void CReportGridCtrl::ShowGroupByBox(bool show)
{
    m_pGroupBox->setVisible(show);
}

bool CReportGridCtrl::IsGroupByBoxShown() const
{
    // Asks isHidden and not isVisible, because a child counts as invisible until its window is
    // shown, even if it was not hidden itself.
    return !m_pGroupBox->isHidden();
}

void CReportGridCtrl::GroupByColumn(int column)
{
    m_model->GroupBy(column);
    // Read back from the model, which turns an unknown column into -1, so label, button and tree
    // arrows match the grouping that is really in force.
    const int group = m_model->GroupColumn();
    m_pView->setRootIsDecorated(group >= 0);
    if (group >= 0) {
        m_pGroupLabel->setText(QStringLiteral("Grouped by: %1").arg(GetColumnTitle(group)));
        // The reset in GroupBy leaves all groups closed, so they are opened here.
        m_pView->expandAll();
    } else {
        m_pGroupLabel->setText(QStringLiteral("Drag a column header here to group by that column."));
    }
    m_pUngroup->setVisible(group >= 0);
}

int CReportGridCtrl::GetGroupColumn() const
{
    return m_model->GroupColumn();
}

int CReportGridCtrl::GetGroupCount() const
{
    return static_cast<int>(m_model->Groups().size());
}

QString CReportGridCtrl::GetGroupCaption(int group) const
{
    const auto& groups = m_model->Groups();
    return group >= 0 && group < static_cast<int>(groups.size()) ? groups[static_cast<std::size_t>(group)].caption
                                                                  : QString();
}

// ---- mouse and keyboard ----------------------------------------------------------------------

int CReportGridCtrl::ModelRow(const QPoint& viewportPoint, bool* groupRow) const
{
    const QModelIndex index = m_pView->indexAt(viewportPoint);
    // Lets the caller tell a group row from empty space, since both give -1 as the row.
    if (groupRow)
        *groupRow = index.isValid() && m_model->RowOf(index) < 0;
    return m_model->RowOf(index);
}

int CReportGridCtrl::GetRememberedRow() const
{
    // The id is looked up each time because sorting moves rows. It gives -1 when nothing was
    // clicked or the row is gone, and GetRememberedValue then returns an empty value.
    return m_nRememberedId ? m_model->IndexOfId(m_nRememberedId) : -1;
}

QVariant CReportGridCtrl::GetRememberedValue(int column) const
{
    return GetItemValue(GetRememberedRow(), column);
}

void CReportGridCtrl::Notify(UINT message)
{
    if (m_pNotify != nullptr)
        SendMessage(m_pNotify, message, 0, 0);
}

void CReportGridCtrl::OnLeftClick(const QPoint& viewportPoint)
{
    const int row = ModelRow(viewportPoint);
    if (row < 0)
        return;
    // Stored before the notification, so that a receiver asking for the remembered row gets this
    // one. A click on a group row or empty space keeps the earlier one.
    m_nRememberedId = m_model->Rows()[static_cast<std::size_t>(row)].id;
    Notify(UWM_GRID_ROW_SELECTED);
}

bool CReportGridCtrl::OnMailboxFoldersTab() const
{
    // Climbs the parents until a view with a main frame is found and asks that frame. A grid
    // outside such a view counts as not being on the tab.
    for (const QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* view = dynamic_cast<const CView*>(w))
            if (IMainFrame* frame = MainFrameOf(view))
                return frame->Flags().m_nLastTag == TAG_MAILBOX_FOLDERS;
    return false;
}

void CReportGridCtrl::OnRightClick(const QPoint& viewportPoint)
{
    if (!OnMailboxFoldersTab())
        return;
    bool groupRow = false;
    const int row = ModelRow(viewportPoint, &groupRow);
    if (row < 0 || groupRow)
        return;
    m_nRememberedId = m_model->Rows()[static_cast<std::size_t>(row)].id;
    const QModelIndex index = m_pView->indexAt(viewportPoint);
    // Made current before the menu opens, so the user sees which row it is for; the press itself
    // is not passed on to the view. It is made current again after the menu and the notification
    // have run.
    m_pView->setCurrentIndex(index);
    UINT command = 0;
    if (g_menuHook) {
        command = g_menuHook();
    } else {
        QMenu menu(this);
        QAction* show = menu.addAction(QStringLiteral("Show Message"));
        if (menu.exec(m_pView->viewport()->mapToGlobal(viewportPoint)) == show)
            command = kShowMessageCommand;
    }
    if (command == kShowMessageCommand)
        Notify(UWM_GRID_CONTEXT_MENU);
    m_pView->setCurrentIndex(index);
}

void CReportGridCtrl::OnKeyUp()
{
    // The remembered id is not changed here. The row reached by keyboard is the view's current
    // one, which GetSelectedRowTexts reads.
    Notify(UWM_GRID_ROW_SELECTED);
}

void CReportGridCtrl::SetMenuHook(std::function<UINT()> hook)
{
    g_menuHook = std::move(hook);
}

// Sees the events of the view, its viewport and its header before they do, and turns them into the
// grid's own actions. Apart from a right button press, each event goes on to its widget.
bool CReportGridCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pView->viewport()) {
        // The viewport narrows when the vertical scroll bar comes with the rows.
        if (event->type() == QEvent::Resize)
            FitColumnsToWidth();
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            // The filter runs before the view handles the press, so the current row is still the
            // old one when the receiver is notified. During that call the remembered row is the
            // one to ask for.
            if (e->button() == Qt::LeftButton)
                OnLeftClick(e->position().toPoint());
            if (e->button() == Qt::RightButton) {
                OnRightClick(e->position().toPoint());
                return true;
            }
        }
    } else if (watched == m_pView) {
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            OnKeyUp();
    } else if (watched == m_pView->header()->viewport() && event->type() == QEvent::MouseButtonRelease &&
               IsGroupByBoxShown()) {
        // A header let go over the group-by box groups by that column.
        auto* e = static_cast<QMouseEvent*>(event);
        // The header holds the mouse during a drag, so the release arrives here even when the
        // pointer is over the box. The point is therefore carried over through global coordinates.
        const QPoint inBox = m_pGroupBox->mapFromGlobal(e->globalPosition().toPoint());
        if (m_pGroupBox->rect().contains(inBox)) {
            const int column = m_nPressedSection;
            if (column >= 0) {
                // Queued, because grouping resets the model and with it the header, which has yet
                // to handle this very release.
                QMetaObject::invokeMethod(this, [this, column]() { GroupByColumn(column); }, Qt::QueuedConnection);
            }
        }
    }
    return CWndT<QWidget>::eventFilter(watched, event);
}

// ---- the column state in the profile ---------------------------------------------------------

namespace {
QString StateKey()
{
    return WorkspaceRegistryKey() + QStringLiteral("\\ReportGrid-0");
}
} // namespace

void CReportGridCtrl::SaveState() const
{
    // A grid without columns has nothing to save and leaves the state stored earlier in place.
    if (GetColumnCount() == 0)
        return;
    WriteRegistryString(StateKey(), QStringLiteral("Columns"), m_model->Titles().join(QLatin1Char('\t')));
    // The header state is binary, so it is stored as Base64 text; LoadState decodes it. The titles
    // are saved along with it as the key to which columns it fits.
    WriteRegistryString(StateKey(), QStringLiteral("Header"),
                        QString::fromLatin1(m_pView->header()->saveState().toBase64()));
}

void CReportGridCtrl::LoadState()
{
    // The state belongs to the columns it was saved with; a grid that gets them again takes
    // their widths, order and sort back.
    const QStringList titles =
        GetRegistryString(StateKey(), QStringLiteral("Columns")).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    const QByteArray header = QByteArray::fromBase64(GetRegistryString(StateKey(), QStringLiteral("Header")).toLatin1());
    if (titles.isEmpty() || header.isEmpty())
        return;
    // Nothing is restored yet, as the grid has no columns at this point. The restore waits for a
    // reset that brings the same titles without rows, and is queued because that signal comes in
    // the middle of ApplyColumns, whose own widths would otherwise overwrite it.
    QObject::connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this, titles, header]() {
        if (m_model->Titles() == titles && m_model->Rows().empty())
            QMetaObject::invokeMethod(this, [this, header]() { m_pView->header()->restoreState(header); },
                                      Qt::QueuedConnection);
    });
}

// ---- printing --------------------------------------------------------------------------------

void CReportGridCtrl::OnBeginPrinting(QPainter* painter, const QRect& page, CPrintInfo* info)
{
    m_print = std::make_unique<PrintLayout>();
    PrintLayout& l = *m_print;
    const int dpi = painter->device() ? painter->device()->logicalDpiY() : 96;
    // Half an inch on each side: at 300 dots per inch the body is 150 dots in from the page edge.
    const int margin = dpi / 2;
    l.body = page.adjusted(margin, margin, -margin, -margin);
    l.font = m_pView->font();
    l.font.setPointSizeF(9);
    const QFontMetrics fm(l.font, painter->device());
    l.rowHeight = fm.height() * 3 / 2;
    l.headerHeight = l.rowHeight;
    // At least one row per page, so that the page count below never divides by zero, even on a
    // page too small for the heading.
    l.rowsPerPage = std::max(1, (l.body.height() - l.headerHeight) / std::max(1, l.rowHeight));
    // The shown columns in their order, each as wide as its widest text (heading or cell) in
    // the print font. Where the page is too narrow for all of them, only the widest are
    // narrowed, to one common width that fills the page: short columns such as the time
    // keep their whole text.
    const QFontMetrics bold = [&] {
        QFont f = l.font;
        f.setBold(true);
        return QFontMetrics(f, painter->device());
    }();
    QList<int> wanted;
    for (int v = 0; v < GetColumnCount(); ++v) {
        // Goes by position on screen, so columns the user has moved print in that order. A hidden
        // one adds a 0 to keep the positions matched with OnPrint.
        const int column = m_pView->header()->logicalIndex(v);
        if (GetColumnWidth(column) <= 0) {
            wanted << 0;
            continue;
        }
        int w = bold.horizontalAdvance(GetColumnTitle(column));
        for (int row = 0; row < GetRowCount(); ++row)
            w = std::max(w, fm.horizontalAdvance(ValueText(GetItemValue(row, column))));
        // The 8 covers the 4 units OnPrint leaves free on both sides of a text; the average
        // character is slack, so that a text that just fits is not shortened.
        wanted << w + 8 + fm.averageCharWidth();
    }
    l.widths = ShareColumnWidths(wanted, l.body.width());
    const int rows = GetRowCount();
    // Rounds up: 101 rows at 50 per page give (101 + 49) / 50 = 3 pages. An empty grid still gets
    // one page with the headings.
    m_nPrintPages = std::max(1, (rows + l.rowsPerPage - 1) / l.rowsPerPage);
    m_bPrinting = true;
    if (info != nullptr) {
        info->SetMinPage(1);
        info->SetMaxPage(static_cast<UINT>(m_nPrintPages + 1));
    }
}

// Draws one page: the headings, then its share of the rows. Rows are taken in the model's order,
// so a sort shows on paper while group rows do not. Outside a print run it draws nothing.
void CReportGridCtrl::OnPrint(QPainter* painter, const QRect& page, CPrintInfo* info)
{
    if (!m_bPrinting || !m_print || painter == nullptr || info == nullptr)
        return;
    const int pageIndex = static_cast<int>(info->m_nCurPage) - 1;
    // The page range set in OnBeginPrinting ends one page after the grid's last; the grid leaves
    // that page untouched.
    if (pageIndex < 0 || pageIndex >= m_nPrintPages)
        return;
    const PrintLayout& l = *m_print;
    painter->save();
    painter->setFont(l.font);
    painter->setPen(Qt::black);
    int x = l.body.left();
    int y = l.body.top();
    QFont bold = l.font;
    bold.setBold(true);
    painter->setFont(bold);
    for (int v = 0; v < l.widths.size(); ++v) {
        const int column = m_pView->header()->logicalIndex(v);
        const int w = l.widths[v];
        if (w <= 0)
            continue;
        const QRect r = QRect(x, y, w, l.headerHeight);
        painter->fillRect(r, QColor(224, 224, 224));
        painter->drawRect(r);
        painter->drawText(r.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(GetColumnTitle(column), Qt::ElideRight, w - 8));
        x += w;
    }
    painter->setFont(l.font);
    y += l.headerHeight;
    // With 50 rows per page and 101 rows, the third page has index 2 and runs from row 100 to
    // min(101, 150), which is a single row.
    const int first = pageIndex * l.rowsPerPage;
    const int last = std::min(GetRowCount(), first + l.rowsPerPage);
    for (int row = first; row < last; ++row, y += l.rowHeight) {
        x = l.body.left();
        for (int v = 0; v < l.widths.size(); ++v) {
            const int column = m_pView->header()->logicalIndex(v);
            const int w = l.widths[v];
            if (w <= 0)
                continue;
            const QRect r = QRect(x, y, w, l.rowHeight);
            painter->drawRect(r);
            const QVariant value = GetItemValue(row, column);
            const Qt::Alignment align = IsNumber(value) ? Qt::AlignRight : Qt::AlignLeft;
            painter->drawText(r.adjusted(4, 0, -4, 0), align | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(ValueText(value), Qt::ElideRight, w - 8));
            x += w;
        }
    }
    painter->restore();
}

void CReportGridCtrl::OnEndPrinting()
{
    // From here OnPrint refuses to draw until OnBeginPrinting has made a new layout.
    m_bPrinting = false;
    m_print.reset();
}

// Runs the three print steps for a printer and returns the number of pages, or 0 when there is no
// printer or painting on it cannot start.
int CReportGridCtrl::PrintGrid(QPrinter* printer)
{
    if (printer == nullptr)
        return 0;
    QPainter painter;
    if (!painter.begin(printer))
        return 0;
    // The full sheet is passed, without the printer's own margins, since OnBeginPrinting takes off
    // its own.
    const QRect page = printer->pageLayout().fullRectPixels(printer->resolution());
    CPrintInfo info;
    OnBeginPrinting(&painter, page, &info);
    // The kit's own print holds the grid pages only.
    const int pages = m_nPrintPages;
    for (int p = 1; p <= pages; ++p) {
        // A printer begins on its first page, so a new one is asked for only between pages;
        // otherwise the output would start or end with a blank sheet.
        if (p > 1)
            printer->newPage();
        info.m_nCurPage = static_cast<UINT>(p);
        OnPrint(&painter, page, &info);
    }
    OnEndPrinting();
    painter.end();
    return pages;
}

void CReportGridCtrl::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintGrid(&printer);
}
