#pragma once
// The "Mailbox Folders" tab (tag 51): the folder tree of the current server's mailboxes and
// public folders on the left; on the right the clicked folder's messages above the message
// pane (the selected message's properties and, on demand, the message itself). The main
// frame's folder workers fill the tree and the grid; the view reads a message's details,
// shows it and opens or saves its attachments through the server's mailbox session.

#include "filters/ReportGridCtrl.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/View.h"
#include "views/analysis/FinalView.h"
#include "views/analysis/MainPreview.h"
#include "views/analysis/MyTreeCtrl.h"

#include <functional>

class CExSplitter;

class CFolderFinalView : public CView, public IFolderGridOwner
{
public:
    explicit CFolderFinalView(int tag = -1, QWidget* parent = nullptr);
    const char* ViewClassName() const override { return "CFolderFinalView"; }
    int GetViewTag() const { return m_nViewTag; }

    CMyTreeCtrl* Tree() const { return m_pTree; }
    CReportGridCtrl* Grid() const { return m_pGrid; }
    CMainPreview* Pane() const { return m_pPane; }
    IReportGrid* FolderMessageGrid() override { return m_pGrid; }

    // The message of the grid's remembered row: its properties in the pane (the message
    // itself stays hidden), or its properties and the message shown.
    void ShowMessageDetails();
    void ShowMessage();
    // The attachment marked in the pane: mode 3 opens it, mode 2 saves it into a folder the
    // user picks (asking before a file of that name is replaced).
    void SaveAttachments(int mode);

    // The print path as the analysis views have it: the grid pages, then the information
    // page, whose date and time are those of the view's first information page.
    int PrintWithSummary(QPrinter* printer);
    void PrintSummaryPage(QPainter* painter, const QRect& page, CPrintInfo* info);
    QString GetPrintDate() const { return m_strPrintDate; }
    // The folder line of the information page: the mailbox and folder path on this tab, the
    // selected item on another.
    static QString SummaryFolderText(int tabTag, const QString& mailbox, const QString& folderPath,
                                     const QString& selectedItem);

    // The folder picker of "Save Attachment" (tests answer it); empty means cancelled.
    using FolderChooser = std::function<QString(QWidget* owner)>;
    static void SetFolderChooser(FolderChooser chooser);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void ClearPane();
    void ClearAll();
    CMsgWnd* Frame() const;
    // The entry id in the sixth cell of the remembered row; empty without one.
    QString RememberedEntryId() const;
    // 1 when the folder last clicked in the tree is a public folder.
    int PublicFolderFlag() const;
    LRESULT OnLoadFolderTree(LPARAM tag);
    LRESULT OnReloadReport(WPARAM how, LPARAM tag);

    int m_nViewTag;
    CExSplitter* m_pOuter = nullptr;
    CExSplitter* m_pInner = nullptr;
    CMyTreeCtrl* m_pTree = nullptr;
    CImageList m_treeImages;
    CReportGridCtrl* m_pGrid = nullptr;
    CMainPreview* m_pPane = nullptr;
    QString m_strPrintDate;
};

class CFolderAnalysisView : public CFolderFinalView
{
public:
    CFolderAnalysisView() : CFolderFinalView(51) {}
    const char* ViewClassName() const override { return "CFolderAnalysisView"; }
};
