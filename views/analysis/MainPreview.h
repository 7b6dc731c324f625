#pragma once
// The message pane of the Mailbox Folders view: the selected message's properties (a list of
// property and value rows) beside the message itself (an HTML view that runs no script and
// loads nothing from outside the message). A right click on an attachment's row offers to
// open or save it; the choice goes to the Mailbox Folders view as UWM_OPEN_ATTACHMENT or
// UWM_SAVE_ATTACHMENT.

#include "platform/ui/View.h"

class CExSplitter;
class CHtmlView;
class CListCtrlCustDraw;
class IReportGrid;
class QTreeWidget;
class QTreeWidgetItem;

class CMainPreview : public CView
{
public:
    explicit CMainPreview(QWidget* parent = nullptr);
    const char* ViewClassName() const override { return "CMainPreview"; }

    // Shows the saved message (or an HTML file) and the pane's second half.
    void ShowDocument(const QString& path);
    // Removes every property row (and the text each row carries).
    void ClearItems();
    // A property row; data is the text the row carries (an attachment's key).
    void AddProperty(const QString& property, const QString& value, const QString& data = {});
    QString RowData(int row) const;

    // The message grid of the owning view: its selected row's sixth cell is the message's
    // entry id.
    void SetMessageGrid(IReportGrid* grid) { m_pGrid = grid; }
    void ShowRightPane();
    void HideRightPane();
    bool IsRightPaneShown() const;

    // A right click on a property row (tests run it): 32809 "Open...", 32810 "Save Attachment"
    // or 0 as the menu answered; nothing is offered off an attachment row or without a message.
    UINT OnPropertyRightClick(int row);
    using MenuHook = std::function<UINT()>;
    static void SetMenuHook(MenuHook hook);

    QTreeWidget* PropertyList() const;
    CHtmlView* HtmlView() const { return m_pHtml; }
    CExSplitter* Splitter() const { return m_pSplitter; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    CListCtrlCustDraw* m_pList;
    CHtmlView* m_pHtml;
    CExSplitter* m_pSplitter;
    IReportGrid* m_pGrid = nullptr;
};
