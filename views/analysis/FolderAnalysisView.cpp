/*
 * Shows a folder tree, the messages of a chosen folder and a pane with one message's details. The
 * frame fills the tree and grid on request, while details, documents and attachments come straight
 * from the Exchange session of the current server. Those session calls depend on shared state: the
 * grid's remembered row gives the message's entry ID, and the tree's last clicked node decides the
 * public folder flag. Attachments also need the pane's property rows, so the details must be
 * loaded before one can be opened or saved. A preview runs through RunPrintPath and ends with the
 * information page.
 */
#include "views/analysis/FolderAnalysisView.h"

#include "data/Filter.h"
#include "data/FrameServices.h"
#include "data/ReportHeader.h"
#include "gridctrl/PrintInfo.h"
#include "mapi/ExchangeSessions.h"
#include "platform/ui/ExSplitter.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/ui/ViewHost.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QTreeWidget>

namespace {

constexpr int kInnerSplitterId = 1047;
constexpr int kOuterSplitterId = 1048;
constexpr int kTreeId = 32803;
constexpr int kGridId = 32804;
constexpr int kPaneId = 59649;
// Passed on unchanged as the mode of the session's SaveAttachment, so these two values cannot be
// renumbered here alone.
constexpr int kSaveIntoFolder = 2;
constexpr int kOpenWithProgram = 3;

// One chooser for all views of this class; while it is empty, SaveAttachments opens the standard
// folder dialog.
CFolderFinalView::FolderChooser g_folderChooser;

// The pane's property list as the session's details list.
class PaneDetails : public IMessageDetails
{
public:
    // Holds only a reference to the pane. The callers make one on the stack for a single request,
    // so it cannot outlive the pane.
    explicit PaneDetails(CMainPreview& pane) : m_pane(pane) {}
    void AddDetail(const QString& label, const QString& value, const QString& rowData) override
    {
        m_pane.AddProperty(label, value, rowData);
    }

private:
    CMainPreview& m_pane;
};

} // namespace

void CFolderFinalView::SetFolderChooser(FolderChooser chooser)
{
    // Replaces the chooser for views that already exist too; passing an empty function brings the
    // standard dialog back.
    g_folderChooser = std::move(chooser);
}

CFolderFinalView::CFolderFinalView(int tag, QWidget* parent) : CView(parent), m_nViewTag(tag)
{
    m_pOuter = new CExSplitter(kOuterSplitterId, this);
    m_pTree = new CMyTreeCtrl(m_pOuter);
    m_pTree->setObjectName(QString::number(kTreeId));
    m_pTree->setDragEnabled(false);
    m_treeImages.Create(16, 16);
    m_treeImages.Add(LoadBitmapResource(360), QColor(155, 50, 50));
    m_pTree->SetImageList(&m_treeImages);

    // The inner splitter is itself the second pane of the outer one: tree on one side, grid and
    // message pane sharing the other.
    m_pInner = new CExSplitter(kInnerSplitterId, m_pOuter);
    m_pGrid = new CReportGridCtrl(m_pInner);
    m_pGrid->setObjectName(QString::number(kGridId));
    m_pGrid->SetHeaderFeatures(true, false, true);
    // The grid's parent is a splitter, so its notifications are directed to the view, whose
    // handlers below react to a selected row and a context menu.
    m_pGrid->SetNotifyWindow(this);
    m_pPane = new CMainPreview(m_pInner);
    m_pPane->setObjectName(QString::number(kPaneId));
    m_pPane->HideRightPane();
    m_pPane->SetMessageGrid(m_pGrid);

    m_pInner->InitHorizontalSplit(m_pGrid, m_pPane, 200, 200);
    m_pOuter->InitVerticalSplit(m_pTree, m_pInner, 180, 250);

    OnMessage(UWM_REFRESH_VIEW, [this](WPARAM, LPARAM) {
        ClearAll();
        return LRESULT(1);
    });
    OnMessage(UWM_LOAD_FOLDER_TREE, [this](WPARAM, LPARAM l) { return OnLoadFolderTree(l); });
    OnMessage(UWM_FOLDER_NODE_OPEN, [this](WPARAM w, LPARAM) {
        // The tree is handed over as it stands, without clearing, since opening a node must keep
        // the nodes already shown.
        SendMessage(Frame(), UWM_FOLDER_NODE_OPEN, w, ToLParam(static_cast<CTreeCtrl*>(m_pTree)));
        return LRESULT(1);
    });
    OnMessage(UWM_LOAD_FOLDER_MESSAGES, [this](WPARAM w, LPARAM) {
        // The pane still describes a message of the folder shown before, so it is emptied before
        // the new list is requested.
        ClearPane();
        if (IMainFrame* frame = MainFrameOf(this))
            frame->Flags().m_pFolderTree = m_pTree;
        SendMessage(Frame(), UWM_LOAD_FOLDER_MESSAGES, w, ToLParam(static_cast<IReportGrid*>(m_pGrid)));
        return LRESULT(1);
    });
    OnMessage(UWM_GRID_ROW_SELECTED, [this](WPARAM, LPARAM) {
        ShowMessageDetails();
        return LRESULT(1);
    });
    OnMessage(UWM_CLEAR_REPORT_GRID, [this](WPARAM, LPARAM) {
        m_pGrid->RemoveAllRows();
        m_pGrid->update();
        // Once the rows are gone, the details in the pane would belong to no visible message.
        ClearPane();
        return LRESULT(1);
    });
    OnMessage(UWM_TOGGLE_GROUP_BY_BOX, [this](WPARAM, LPARAM) {
        m_pGrid->ShowGroupByBox(!m_pGrid->IsGroupByBoxShown());
        return LRESULT(1);
    });
    OnMessage(UWM_RELOAD_REPORT, [this](WPARAM w, LPARAM l) { return OnReloadReport(w, l); });
    OnMessage(UWM_GRID_CONTEXT_MENU, [this](WPARAM, LPARAM) {
        ShowMessage();
        return LRESULT(1);
    });
    OnMessage(UWM_OPEN_ATTACHMENT, [this](WPARAM, LPARAM) {
        SaveAttachments(kOpenWithProgram);
        return LRESULT(1);
    });
    OnMessage(UWM_SAVE_ATTACHMENT, [this](WPARAM, LPARAM) {
        SaveAttachments(kSaveIntoFolder);
        return LRESULT(1);
    });
    OnMessage(UWM_SAVE_REPORT, [this](WPARAM, LPARAM l) { return SaveAnalysisGrid(this, Frame(), m_pGrid, l); });
    OnMessage(UWM_PRINT_REPORT, [this](WPARAM, LPARAM) {
        if (m_pGrid->GetRowCount() > 0)
            m_pGrid->Print();
        return LRESULT(1);
    });
    OnMessage(UWM_PRINT_PREVIEW, [this](WPARAM, LPARAM) {
        PreviewAnalysisGrid(this, *m_pGrid, [this](QPrinter* printer) { return PrintWithSummary(printer); });
        return LRESULT(1);
    });
}

void CFolderFinalView::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    // No layout manages the outer splitter, so it is resized here; the inner one follows as its
    // pane.
    m_pOuter->setGeometry(rect());
}

CMsgWnd* CFolderFinalView::Frame() const
{
    // Null while the view has no host.
    IViewHost* host = ViewHost();
    return host ? host->FrameWindow() : nullptr;
}

void CFolderFinalView::ClearPane()
{
    m_pPane->ClearItems();
    // Emptying the property list does not by itself close the document side, so both steps are
    // needed to return to the starting state.
    m_pPane->HideRightPane();
}

void CFolderFinalView::ClearAll()
{
    m_pTree->DeleteAllItems();
    m_pGrid->DeleteAllColumns();
    m_pGrid->update();
    ClearPane();
}

LRESULT CFolderFinalView::OnLoadFolderTree(LPARAM tag)
{
    // Drops the old tree, columns and details first, so nothing of the previous report remains
    // while the frame fills the tree.
    ClearAll();
    SendMessage(Frame(), UWM_LOAD_FOLDER_TREE, ToWParam(static_cast<CTreeCtrl*>(m_pTree)), tag);
    m_pGrid->update();
    return 1;
}

LRESULT CFolderFinalView::OnReloadReport(WPARAM how, LPARAM tag)
{
    // A reload after a preview is only acknowledged: panes and data stay as they are and the frame
    // is not asked again.
    if (how == RELOAD_AFTER_PREVIEW)
        return 1;
    if (m_pTree->GetCount() > 0)
        ClearAll();
    SendMessage(Frame(), UWM_LOAD_FOLDER_TREE, ToWParam(static_cast<CTreeCtrl*>(m_pTree)), tag);
    return 1;
}

QString CFolderFinalView::RememberedEntryId() const
{
    // The entry ID is in column index 5, so six columns are the minimum; with five, the last index
    // would be 4. A negative row means none is remembered. Either case gives an empty ID, which
    // ShowMessageDetails and ShowMessage take as nothing to show.
    if (m_pGrid->GetRememberedRow() < 0 || m_pGrid->GetColumnCount() < 6)
        return {};
    return m_pGrid->GetRememberedValue(5).toString();
}

int CFolderFinalView::PublicFolderFlag() const
{
    HTREEITEM item = m_pTree->m_hLastClicked;
    auto* data = item ? m_pTree->GetItemDataAs<MailboxTreeItem>(item) : nullptr;
    // The result is 1 only if the last clicked node has data with a folder entry ID; no click, no
    // data or an empty ID all give 0.
    return data != nullptr && !data->FolderEntryID.isEmpty() ? 1 : 0;
}

void CFolderFinalView::ShowMessageDetails()
{
    // Cleared before the checks, so a missing session or message leaves an empty pane, not the
    // details of the row selected earlier.
    ClearPane();
    CExchangeWork* session = GetExchangeSession(ViewHost() ? ViewHost()->CurrentServer() : QString(), true);
    m_pPane->SetMessageGrid(m_pGrid);
    const QString entryId = RememberedEntryId();
    if (session == nullptr || entryId.isEmpty())
        return;
    PaneDetails details(*m_pPane);
    session->GetMessageDetails(details, entryId, PublicFolderFlag());
    m_pPane->HideRightPane();
}

void CFolderFinalView::ShowMessage()
{
    CExchangeWork* session = GetExchangeSession(ViewHost() ? ViewHost()->CurrentServer() : QString(), true);
    const QString entryId = RememberedEntryId();
    if (session == nullptr || entryId.isEmpty())
        return;
    // Cleared only after the checks, unlike in ShowMessageDetails: if there is nothing to show,
    // the current contents stay.
    m_pPane->ClearItems();
    PaneDetails details(*m_pPane);
    // Read once, so the details and the saved document are requested with the same flag.
    const int publicFlag = PublicFolderFlag();
    session->GetMessageDetails(details, entryId, publicFlag);
    const QString path = session->SaveMessageAsMht(entryId, publicFlag);
    // With an empty path the details just loaded remain and no document is shown.
    if (!path.isEmpty())
        m_pPane->ShowDocument(path);
}

void CFolderFinalView::SaveAttachments(int mode)
{
    QTreeWidget* list = m_pPane->PropertyList();
    QTreeWidgetItem* marked = list->currentItem();
    if (marked == nullptr)
        return;
    // The file name is the text in the row's second column; the key is the hidden row data, looked
    // up by the row's top-level position.
    const QString name = marked->text(1);
    const QString key = m_pPane->RowData(list->indexOfTopLevelItem(marked));
    const QString entryId = RememberedEntryId();

    QString folder;
    // In open mode this block is skipped, so no folder is asked for and the session receives an
    // empty one.
    if (mode == kSaveIntoFolder) {
        folder = g_folderChooser ? g_folderChooser(this)
                                 : QFileDialog::getExistingDirectory(this, QStringLiteral("Select folder to save attachment."));
        if (folder.isEmpty())
            return;
        // The question appears only if the file exists, and any answer but Yes ends the save
        // before a session is requested.
        if (QFileInfo::exists(QDir(folder).filePath(name)) &&
            ShowMessageBoxEx(this, name + QStringLiteral(" already exists. Do you want to replace it ?"), ProductName(),
                             MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    CExchangeWork* session = GetExchangeSession(ViewHost() ? ViewHost()->CurrentServer() : QString(), true);
    if (session == nullptr)
        return;
    session->SaveAttachment(entryId, name, folder, key, PublicFolderFlag(), mode);
}

// ---- printing --------------------------------------------------------------------------------

int CFolderFinalView::PrintWithSummary(QPrinter* printer)
{
    return RunPrintPath(
        printer, [this](QPainter* p, const QRect& r, CPrintInfo* i) { m_pGrid->OnBeginPrinting(p, r, i); },
        [this](QPainter* p, const QRect& r, CPrintInfo* i) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // As in CFinalView, the highest page number belongs to the information page: of 4
            // pages, the grid draws 1 to 3.
            if (i->m_nCurPage == i->GetMaxPage())
                PrintSummaryPage(p, r, i);
            else
                m_pGrid->OnPrint(p, r, i);
            QApplication::restoreOverrideCursor();
        },
        [this]() { m_pGrid->OnEndPrinting(); });
}

QString CFolderFinalView::SummaryFolderText(int tabTag, const QString& mailbox, const QString& folderPath,
                                            const QString& selectedItem)
{
    if (tabTag != TAG_MAILBOX_FOLDERS)
        return selectedItem;
    // Mailbox "Sales" with folder path "Inbox" gives 'Sales\Inbox', quotes included; on other tabs
    // the selected item is returned without quotes.
    return QLatin1Char('\'') + mailbox + QLatin1Char('\\') + folderPath + QLatin1Char('\'');
}

void CFolderFinalView::PrintSummaryPage(QPainter* painter, const QRect& page, CPrintInfo* info)
{
    ReportHeader header;
    ReportInfoLines lines;
    // Set before the frame is looked up, so the filter line is printed even without a frame, then
    // with an empty value.
    lines.filterLabel = QStringLiteral("Showing Folder:");
    lines.periodIndent = 260;
    lines.filterIndent = 270;
    if (IMainFrame* frame = MainFrameOf(this)) {
        frame->GetReportHeader(header);
        // The node is read when the page is drawn, so it is the selection held by the frame at
        // that moment.
        const SelectedNodeInfo& node = frame->Flags().m_selectedNode;
        lines.filterValue = SummaryFolderText(header.m_nViewTag, node.m_strName, node.m_strSecondName,
                                              frame->Filter().GetSelectedItem());
    }
    if (m_strPrintDate.isEmpty())
        m_strPrintDate = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    DrawReportInfoPage(painter, page, info, header, lines, m_strPrintDate);
}
