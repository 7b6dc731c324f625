/*
 * Fills a tree from the catalogue and turns clicks, keys and window messages into report runs. The
 * tree passes a left press to onClick and a key to onKeyDown before Qt handles either, while a
 * change of the current item arrives by signal. Both a click and a change can lead to
 * OnLaunchReport, so m_bSkipNextSelChange keeps one click from running a report twice. A launch
 * opens a session first where the report needs one, then selects the tab, then loads the report in
 * the view that has become active. OnInitialUpdate has to come before the first launch, because it
 * creates the report views.
 */
#include "views/builtin/BuiltinReportsView.h"

#include "data/BuiltinReportCatalogue.h"
#include "data/FrameServices.h"
#include "platform/ui/ExSplitter.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TabWnd.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/UserMessages.h"
#include "platform/ui/WaitDlg.h"
#include "views/builtin/HandlerTabView.h"

#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include <thread>

namespace {

// Rows three pixels higher than the style makes them.
class TallerRows : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(size.height() + 3);
        return size;
    }
};

// The report id is stored in column 0 under this role. Categories store 0, so 0 means "nothing to
// run" wherever an id is read from the tree.
constexpr int kReportIdRole = Qt::UserRole;
constexpr int IDC_REPORTS_SPLITTER = 1048;

} // namespace

// ---- the tree --------------------------------------------------------------------------------

CReportCatalogueTree::CReportCatalogueTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(false);
    setIconSize(QSize(16, 16));
    // setItemDelegate does not take ownership; the delegate is freed because the tree is its
    // parent.
    setItemDelegate(new TallerRows(this));
    ShowWholeItemTexts(*this);
    setObjectName(QStringLiteral("ReportCatalogueTree"));
}

// Gives 0 for a null item as well as for a category, so callers can pass currentItem() unchecked.
int CReportCatalogueTree::ReportIdOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kReportIdRole).toInt() : 0;
}

// The icon's width plus a gap of 4, so 20 pixels for the 16 pixel icons. HitTest and the point
// methods share it and have to agree on where the label starts.
int CReportCatalogueTree::IconWidth() const
{
    return iconSize().width() + 4;
}

// Classifies a point by its x position against the item's rectangle, which starts after the
// indentation. With left at 40, an indentation of 20 and a text 100 wide, 20 to 39 is the button
// (the indent if there are no children), 40 to 59 the icon, 60 to 167 the label, and from 168 on
// the point is right of the label. The item is returned for all of these; only a point on no item
// gives null. The where argument may be null.
QTreeWidgetItem* CReportCatalogueTree::HitTest(const QPoint& pt, Hit* where) const
{
    Hit hit = Nowhere;
    QTreeWidgetItem* item = itemAt(pt);
    if (item != nullptr) {
        const QRect r = visualItemRect(item);
        if (pt.x() < r.left()) {
            // The indentation; its last step holds the expand button of an item with children.
            hit = (pt.x() >= r.left() - indentation() && item->childCount() > 0) ? OnButton : OnIndent;
        } else if (pt.x() < r.left() + IconWidth() && !item->icon(0).isNull()) {
            // An item without an icon does not get here: its first 20 pixels count as label.
            hit = OnIcon;
        } else {
            QFont font = item->font(0);
            const int textWidth = QFontMetrics(font).horizontalAdvance(item->text(0)) + 8;
            hit = pt.x() < r.left() + IconWidth() + textWidth ? OnLabel : RightOfLabel;
        }
    }
    if (where)
        *where = hit;
    return hit == Nowhere ? nullptr : item;
}

QPoint CReportCatalogueTree::IconPoint(QTreeWidgetItem* item) const
{
    const QRect r = visualItemRect(item);
    return QPoint(r.left() + IconWidth() / 2, r.center().y());
}

// Six pixels past the label's start, which HitTest reports as OnLabel because the label band is at
// least 8 pixels wide.
QPoint CReportCatalogueTree::LabelPoint(QTreeWidgetItem* item) const
{
    const QRect r = visualItemRect(item);
    return QPoint(r.left() + IconWidth() + 6, r.center().y());
}

// The middle of the last indentation step. HitTest calls this point OnButton only if the item has
// children, otherwise OnIndent.
QPoint CReportCatalogueTree::ButtonPoint(QTreeWidgetItem* item) const
{
    const QRect r = visualItemRect(item);
    return QPoint(r.left() - indentation() / 2, r.center().y());
}

void CReportCatalogueTree::mousePressEvent(QMouseEvent* e)
{
    // A click on a report's label runs the report inside this call. When the base class then
    // handles the press, the item is already current, so no second selection change follows.
    if (e->button() == Qt::LeftButton && onClick)
        onClick(e->position().toPoint());
    QTreeWidget::mousePressEvent(e);
}

void CReportCatalogueTree::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() & Qt::LeftButton)
        return;
    QTreeWidget::mouseMoveEvent(e);
}

void CReportCatalogueTree::keyPressEvent(QKeyEvent* e)
{
    if (onKeyDown)
        onKeyDown(e->key());
    QTreeWidget::keyPressEvent(e);
}

// ---- the view --------------------------------------------------------------------------------

CBuiltinReportsView::CBuiltinReportsView(QWidget* parent) : CView(parent)
{
    // The catalogue keeps at least 110 pixels, the report views 690.
    m_pSplitter = new CExSplitter(IDC_REPORTS_SPLITTER, this);
    // The splitter is the parent of both panes and this view is the parent of the splitter, so the
    // raw pointers are not deleted by hand.
    m_pTree = new CReportCatalogueTree(m_pSplitter);
    m_pHandlerTabView = new CHandlerTabView(m_pSplitter);

    // The image list has to exist before FillReportCatalogue, which takes the category icons from
    // it.
    m_imgReportTree = std::make_unique<CImageList>();
    if (m_imgReportTree->Create(16, 16))
        m_imgReportTree->Add(LoadBitmapResource(360), QColor(155, 50, 50));
    FillReportCatalogue();
    m_pSplitter->InitVerticalSplit(m_pTree, m_pHandlerTabView, 110, 690);
    // The catalogue opens wide enough for every report's name, shown when its category opens.
    m_pTree->expandAll();
    const int names = WholeItemsWidth(*m_pTree);
    m_pTree->collapseAll();
    m_pSplitter->FitFirstPane(names);

    m_pTree->onClick = [this](const QPoint& pt) { OnReportTreeClick(pt); };
    // A click that changed no current item leaves the skip flag set. These keys clear it, so that
    // the report they move to is run and not taken for the click's own change.
    m_pTree->onKeyDown = [this](int key) {
        if (key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down)
            m_bSkipNextSelChange = false;
    };
    // Connected only after the tree has been filled, expanded and collapsed, so nothing in that
    // setup can start a report before the report views are created.
    QObject::connect(m_pTree, &QTreeWidget::currentItemChanged, m_pTree,
                     [this](QTreeWidgetItem*, QTreeWidgetItem*) { OnReportTreeSelChanged(); });

    // The launch message carries the report id in WPARAM, the scheduled one in LPARAM.
    OnMessage(UWM_LAUNCH_REPORT, [this](WPARAM w, LPARAM) { return OnLaunchReport(static_cast<int>(w)); });
    OnMessage(UWM_RUN_SCHEDULED_REPORT, [this](WPARAM, LPARAM l) { return OnRunScheduledReport(static_cast<int>(l)); });
    OnMessage(UWM_FILTER_QUERY, [this](WPARAM, LPARAM) { return OnGetSelectedReport(); });
    OnMessage(UWM_RELOAD_REPORT, [this](WPARAM w, LPARAM) { return OnReloadReport(w); });
    OnMessage(UWM_REFRESH_VIEW, [this](WPARAM, LPARAM) { return OnRefreshView(); });
    OnMessage(UWM_SAVE_REPORT, [this](WPARAM, LPARAM) {
        SendMessage(m_pHandlerTabView, UWM_SAVE_REPORT_AS);
        return LRESULT(1);
    });
    for (UINT m : {UWM_PRINT_REPORT, UWM_PRINT_PREVIEW, UWM_CAPTION_DBLCLICK})
        OnMessage(m, [this, m](WPARAM, LPARAM) {
            SendMessage(m_pHandlerTabView, m);
            return LRESULT(1);
        });
}

// Defined here, where CImageList and CWaitDlg are complete types; the header only declares them,
// and unique_ptr needs the full type to delete them.
CBuiltinReportsView::~CBuiltinReportsView() = default;

void CBuiltinReportsView::OnInitialUpdate()
{
    // The report views are made once the view has its host, which they share.
    m_pHandlerTabView->SetViewHost(ViewHost());
    m_pHandlerTabView->OnCreate();
}

// Adds one bold root for each category and its reports beneath it, all with the category's icon.
// Passing the parent to the item's constructor both inserts the item and hands over its ownership.
void CBuiltinReportsView::FillReportCatalogue()
{
    for (const ReportCategory& category : BuiltinReportCategories()) {
        const QIcon icon = m_imgReportTree->GetIcon(category.image);
        auto* root = new QTreeWidgetItem(m_pTree, QStringList(QString::fromLatin1(category.text)));
        root->setIcon(0, icon);
        root->setData(0, kReportIdRole, 0);
        QFont bold = root->font(0);
        bold.setBold(true);
        root->setFont(0, bold);
        for (const BuiltinReport* report : ReportsOfCategory(category.position)) {
            auto* item = new QTreeWidgetItem(root, QStringList(QString::fromLatin1(report->treeText)));
            item->setIcon(0, icon);
            item->setData(0, kReportIdRole, report->id);
        }
    }
}

int CBuiltinReportsView::GetSelectedReportId() const
{
    return CReportCatalogueTree::ReportIdOf(m_pTree->currentItem());
}

bool CBuiltinReportsView::Scheduled() const
{
    IMainFrame* frame = MainFrameOf(this);
    return frame && (frame->Flags().m_bScheduledRun || frame->IsScheduledRun());
}

void CBuiltinReportsView::OnReportTreeClick(const QPoint& point)
{
    if (IMainFrame* frame = MainFrameOf(this))
        frame->ShowCurrentServer();
    // Set before setCurrentItem, because the change signal arrives during that call. With report A
    // current, a click on B's label sets the flag, the change to B clears it, and B runs once from
    // here. A second click on B changes nothing, so B runs again and the flag stays set until a
    // key or the next change clears it.
    m_bSkipNextSelChange = true;
    CReportCatalogueTree::Hit hit = CReportCatalogueTree::Nowhere;
    QTreeWidgetItem* item = m_pTree->HitTest(point, &hit);
    if (hit == CReportCatalogueTree::OnLabel) {
        const int id = CReportCatalogueTree::ReportIdOf(item);
        // A category's label runs nothing; the base class selects it afterwards and that change
        // uses up the flag.
        if (id == 0)
            return;
        m_pTree->setCurrentItem(item);
        SendMessage(m_pHandlerTabView, UWM_REFRESH_VIEW);
        OnLaunchReport(id);
        return;
    }
    if (hit == CReportCatalogueTree::OnIcon)
        return; // the tree selects the item itself; that change is skipped
    // With nothing current, the first category becomes current, which has no report to run.
    if (m_pTree->currentItem() == nullptr && m_pTree->topLevelItemCount() > 0)
        m_pTree->setCurrentItem(m_pTree->topLevelItem(0));
}

void CBuiltinReportsView::OnReportTreeSelChanged()
{
    if (m_bSkipNextSelChange) {
        m_bSkipNextSelChange = false;
        return;
    }
    QTreeWidgetItem* item = m_pTree->currentItem();
    if (item == nullptr) {
        m_pTree->setFocus();
        return;
    }
    const int id = CReportCatalogueTree::ReportIdOf(item);
    if (id == 0)
        return;
    SendMessage(m_pHandlerTabView, UWM_REFRESH_VIEW);
    OnLaunchReport(id);
    // OnLaunchReport gives the focus to the report view. Taking it back lets the arrow keys go on
    // moving through the catalogue.
    m_pTree->setFocus();
}

// Returns only when the opener has finished. The ready flag then means that the attempt has ended,
// not that it succeeded: it is set even if no opener was given.
void CBuiltinReportsView::OpenSessionFirst(bool scheduled)
{
    IMainFrame* frame = MainFrameOf(this);
    m_bExchangeSessionReady = false;
    if (!scheduled) {
        // The dialog object is made on first use and kept; each run shows its window and destroys
        // it again.
        if (!m_pWaitDlg)
            m_pWaitDlg = std::make_unique<CWaitDlg>(this);
        m_pWaitDlg->ShowModeless(this, frame ? frame->FrameWindow() : nullptr);
    }
    // The session is made on its own thread while this one goes on serving messages; the
    // thread ends the wait as soon as it is done.
    QEventLoop wait;
    // Read on this thread and copied into the lambda, so the worker does not touch the frame.
    const QString server = frame ? frame->CurrentServer() : QString();
    std::thread opener([this, server, &wait] {
        if (m_openSession)
            m_openSession(server);
        m_bExchangeSessionReady = true;
        // Queued to the thread that owns the loop. A quit posted before exec starts is still
        // handled once the loop runs, whereas a direct call at that moment would be lost.
        QMetaObject::invokeMethod(&wait, [&wait] { wait.quit(); }, Qt::QueuedConnection);
    });
    // If the opener has already finished, the loop is not entered. The join that follows is needed
    // either way, since the worker refers to the local loop, which must outlive it.
    if (!m_bExchangeSessionReady)
        wait.exec();
    opener.join();
    if (!scheduled && m_pWaitDlg)
        m_pWaitDlg->DestroyWindow();
}

LRESULT CBuiltinReportsView::OnLaunchReport(int reportId)
{
    if (IsSessionFirstReport(reportId))
        OpenSessionFirst(false);
    SendMessage(m_pHandlerTabView, UWM_SELECT_REPORT_TAB, static_cast<WPARAM>(reportId));
    // Asked for after the tab was selected, since that selection decides which view is active.
    if (CView* view = m_pHandlerTabView->ActiveView()) {
        SendMessage(view, UWM_LOAD_REPORT, static_cast<WPARAM>(reportId), 0);
        view->setFocus();
    }
    return 1;
}

LRESULT CBuiltinReportsView::OnRunScheduledReport(int reportId)
{
    if (IsSessionFirstReport(reportId)) {
        if (IMainFrame* frame = MainFrameOf(this))
            frame->WriteScheduleLog(QStringLiteral("Getting ready to create session."), 1);
        OpenSessionFirst(true);
    }
    m_pHandlerTabView->ActivateTab(ReportViewTab(reportId));
    CView* view = m_pHandlerTabView->ActiveView();
    // The grid view answers 0 when the server settings are missing, and then nothing is handed
    // over for saving. Its 1 does not tell whether the report itself succeeded.
    if (view && SendMessage(view, UWM_LOAD_REPORT, static_cast<WPARAM>(reportId), 0) != 0)
        SendMessage(m_pHandlerTabView, UWM_SAVE_REPORT_AS);
    return 1;
}

// With no current item the frame's stored id is left as it was; a current category stores and
// returns 0.
LRESULT CBuiltinReportsView::OnGetSelectedReport()
{
    QTreeWidgetItem* item = m_pTree->currentItem();
    if (item == nullptr)
        return 0;
    const int id = CReportCatalogueTree::ReportIdOf(item);
    if (IMainFrame* frame = MainFrameOf(this))
        frame->Flags().m_nSelectedBuiltinReport = id;
    return id;
}

LRESULT CBuiltinReportsView::OnReloadReport(WPARAM reason)
{
    if (reason == RELOAD_AFTER_PREVIEW)
        return 1;
    // The views answer with the id they ran again. A 0 selects nothing and only repaints the tree.
    SelectReportInTree(static_cast<int>(SendMessage(m_pHandlerTabView, UWM_RELOAD_REPORT)));
    return 1;
}

void CBuiltinReportsView::SelectReportInTree(int reportId)
{
    for (int i = 0; reportId != 0 && i < m_pTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = m_pTree->topLevelItem(i);
        for (int j = 0; j < root->childCount(); ++j) {
            if (CReportCatalogueTree::ReportIdOf(root->child(j)) != reportId)
                continue;
            root->setExpanded(true);
            // Showing the report that was just run again: the selection must not run it once more.
            const QSignalBlocker quiet(m_pTree);
            m_pTree->setCurrentItem(root->child(j));
            m_pTree->viewport()->update();
            return;
        }
    }
    m_pTree->viewport()->update();
}

LRESULT CBuiltinReportsView::OnRefreshView()
{
    SendMessage(m_pHandlerTabView, UWM_REFRESH_VIEW);
    if (QTreeWidgetItem* item = m_pTree->currentItem()) {
        // A report gives way to its category, and a category to no current item at all. Neither
        // has a report id, so this change runs nothing, and clearSelection then removes the
        // highlight.
        m_pTree->setCurrentItem(item->parent());
        m_pTree->clearSelection();
    }
    return 1;
}

void CBuiltinReportsView::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    // No layout manages the splitter, so it is fitted to the view by hand at each resize.
    m_pSplitter->setGeometry(0, 0, width(), height());
}
