#pragma once
// The report tree of the analysis views (the E-Mail Flow and OWA leaves, Mailbox Folders). It
// turns clicks, double clicks and the Right-arrow key into the messages that load a node's
// details, a folder's messages or a mailbox's folders, sent to the view registered under the
// tag that the node's data names (nothing is sent when no view is registered there).

#include "platform/ui/TreeCtrl.h"

class IMainFrame;
class IReportGrid;
class IViewHost;

// The view registered under 51 offers its message grid through this, so that every tree
// click can make it the frame's folder grid and empty it.
class IFolderGridOwner
{
public:
    virtual ~IFolderGridOwner() = default;
    virtual IReportGrid* FolderMessageGrid() = 0;
};

class CMyTreeCtrl : public CTreeCtrl
{
public:
    explicit CMyTreeCtrl(QWidget* parent = nullptr);

    // The item and its text of the last click that reached the dispatcher; the frame's
    // folder-messages worker lists this item.
    HTREEITEM m_hLastClicked = nullptr;
    QString m_strLastClickedText;
    // Set by the frame when it fills the tree with the Mailbox Folders tree (also "loaded").
    BYTE m_bFolderTree = 0;

    // The click dispatcher: an item hit on its label, icon or expand button (TVHT_ flags).
    void DispatchClick(HTREEITEM item, UINT hitFlags);

    // The host of the views around the tree (from the nearest view above it); null on its own.
    IViewHost* Host() const;

protected:
    void OnClick(const QPoint& pt) override;
    void OnDblClk(const QPoint& pt) override;
    void OnKeyUp(int key) override;

private:
    void RefreshServerBar() const;
    CMsgWnd* ViewOfTag(int tag) const;
    // The name and view tag that an item's data names; false for an item without data.
    bool DataTarget(HTREEITEM item, QString& name, int& tag) const;
};
