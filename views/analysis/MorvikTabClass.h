#pragma once
// The tab window of every tab host. It keeps one view tag per tab, tells the main frame about
// each activation, and on the main view carries the Save Report, Print Report and Change
// Filter buttons and refuses tabs that need a server or a scan first.

#include "platform/ui/ImageList.h"
#include "platform/ui/TabWnd.h"

#include <QList>

class CView;
class IViewHost;
class QToolButton;

class CMorvikTabClass : public CTabWnd
{
public:
    explicit CMorvikTabClass(QWidget* parent = nullptr);

    // Set by the main view before the window is created: this strip carries the report buttons.
    void EnableReportButtons(bool on) { m_bButtons = on; }
    // Creates the buttons when the flag is on (the strip's WM_CREATE).
    int Create();

    // The tag of the tab at the index, -1 when there is none.
    int GetTabTag(int index) const;
    QList<int> m_lstTags;

    bool SetActiveTab(int index) override;
    int CurrentTabIndex() const { return m_nCurrentTab; }

    QToolButton* SaveButton() const { return m_pSave; }
    QToolButton* PrintButton() const { return m_pPrint; }
    QToolButton* FilterButton() const { return m_pFilter; }

protected:
    void OnTabClick(int hitTab) override;

private:
    bool IsOnMainView() const;
    // The program around the strip's host view, and its registry of views.
    IViewHost* Host() const;
    CView* FindView(int tag) const;
    void ShowButtons(bool save, bool print, bool filter);

    bool m_bButtons = false;
    int m_nCurrentTab = -1;
    CImageList m_images;
    QToolButton* m_pSave = nullptr;
    QToolButton* m_pPrint = nullptr;
    QToolButton* m_pFilter = nullptr;
};
