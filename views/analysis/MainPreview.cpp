/*
 * Shows a message's properties in a list beside the message itself, and turns a right click on an
 * attachment row into an open or save request. The owner fills the rows through AddProperty, and
 * the text that a row carries unseen comes back through RowData. The right click also needs the
 * message grid, which the owner hands over beforehand, because the selected row supplies the entry
 * id. The menu, or the hook in its place, yields a command id, and the matching message is sent to
 * the nearest view above the pane.
 */
#include "views/analysis/MainPreview.h"

#include "platform/ui/ExSplitter.h"
#include "platform/ui/HtmlView.h"
#include "platform/ui/ListCtrlCustDraw.h"
#include "platform/ui/ReportGrid.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/UserMessages.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QResizeEvent>
#include <QTreeWidget>

namespace {
constexpr UINT ID_ATTACHMENT_OPEN = 32809;
constexpr UINT ID_ATTACHMENT_SAVE = 32810;
constexpr int IDC_PREVIEW_SPLITTER = 1047;
CMainPreview::MenuHook g_menuHook;
} // namespace

CMainPreview::CMainPreview(QWidget* parent) : CView(parent)
{
    // The property list keeps 250 pixels, the message 110; the bar is where the user left it.
    m_pSplitter = new CExSplitter(IDC_PREVIEW_SPLITTER, this);
    m_pList = new CListCtrlCustDraw(m_pSplitter);
    m_pList->setObjectName(QStringLiteral("PropertyList"));
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_pList->setColumnWidth(0, 115);
    m_pList->setColumnWidth(1, 600);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pList->CreateUnderlineFont();
    m_pHtml = new CHtmlView(m_pSplitter);
    m_pSplitter->InitVerticalSplit(m_pList, m_pHtml, 250, 110);
    // The signal's point is in the coordinates that itemAt expects; a click below the last row
    // finds no item and is ignored.
    QObject::connect(m_pList, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pt) {
        if (QTreeWidgetItem* item = m_pList->itemAt(pt))
            OnPropertyRightClick(m_pList->indexOfTopLevelItem(item));
    });
}

void CMainPreview::SetMenuHook(MenuHook hook)
{
    g_menuHook = std::move(hook);
}

void CMainPreview::ShowDocument(const QString& path)
{
    m_pHtml->Navigate(path);
    m_pHtml->show();
    ShowRightPane();
}

void CMainPreview::ClearItems()
{
    m_pList->clear();
}

void CMainPreview::AddProperty(const QString& property, const QString& value, const QString& data)
{
    auto* item = new QTreeWidgetItem(m_pList, {property, value});
    // Stored under the user role, the text is not displayed and goes away with its row when the
    // list is cleared.
    item->setData(0, Qt::UserRole, data);
    // The names show whole ("Attachment Count : ").
    WidenColumnToTexts(*m_pList, 0);
}

QString CMainPreview::RowData(int row) const
{
    // A row number outside the list gives a null item, hence an empty string.
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

QTreeWidget* CMainPreview::PropertyList() const
{
    return m_pList;
}

void CMainPreview::ShowRightPane()
{
    m_pSplitter->ShowRightPane();
}

void CMainPreview::HideRightPane()
{
    m_pSplitter->HideRightPane();
}

bool CMainPreview::IsRightPaneShown() const
{
    // isHidden reports the view's own hide state, so the answer does not change while the whole
    // pane is off screen, as isVisible would.
    return !m_pHtml->isHidden();
}

UINT CMainPreview::OnPropertyRightClick(int row)
{
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    if (item == nullptr)
        return 0;
    QString entryId;
    if (m_pGrid != nullptr) {
        const QStringList selected = m_pGrid->GetSelectedRowTexts();
        // The entry id is at index 5, so a selection of fewer than six texts leaves it empty and
        // no menu is offered.
        if (selected.size() >= 6)
            entryId = selected.at(5);
    }
    if (!item->text(0).contains(QLatin1String("Attachment Name")) || entryId.isEmpty())
        return 0;
    // Stays 0 when the menu is dismissed, and then neither message is sent.
    UINT chosen = 0;
    if (g_menuHook) {
        chosen = g_menuHook();
    } else {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Open..."))->setData(ID_ATTACHMENT_OPEN);
        menu.addAction(QStringLiteral("Save Attachment"))->setData(ID_ATTACHMENT_SAVE);
        if (QAction* a = menu.exec(QCursor::pos()))
            chosen = a->data().toUInt();
    }
    // The Mailbox Folders view that holds the pane (above its splitters) takes the request.
    CView* owner = nullptr;
    // The walk starts at the parent because the pane is itself a CView and would otherwise find
    // itself.
    for (QWidget* w = parentWidget(); w != nullptr && owner == nullptr; w = w->parentWidget())
        owner = dynamic_cast<CView*>(w);
    if (chosen == ID_ATTACHMENT_OPEN)
        SendMessage(owner, UWM_OPEN_ATTACHMENT, 0, 0);
    else if (chosen == ID_ATTACHMENT_SAVE)
        SendMessage(owner, UWM_SAVE_ATTACHMENT, 0, 0);
    return chosen;
}

void CMainPreview::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    m_pSplitter->setGeometry(rect());
}
