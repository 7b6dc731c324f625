#pragma once
// The right pane of the General Reports tab: the grid, graph and pie report views side by
// side as the tabs of a tab window whose tab row is never shown. Choosing a report activates
// the tab of its view (from the report catalogue); the report commands that reach the pane go
// on to the active view.

#include "platform/ui/View.h"

#include <QList>

class CTabWnd;

// A view that holds a tab window and creates child views as its tabs; the views get its host.
class CAddSwitchView : public CView
{
public:
    explicit CAddSwitchView(QWidget* parent = nullptr);
    const char* ViewClassName() const override { return "CAddSwitchView"; }

    // Creates a view of the class as a new tab; FALSE when it cannot be made.
    BOOL AddView(ViewFactory viewClass, const QString& label);
    CTabWnd* TabWnd() const { return m_wndTabs; }
    const QList<CView*>& Views() const { return m_lstViews; }
    // The view of the active tab, null when there is none.
    CView* ActiveView() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

    CTabWnd* m_wndTabs;
    QList<CView*> m_lstViews;
};

class CHandlerTabView : public CAddSwitchView
{
public:
    explicit CHandlerTabView(QWidget* parent = nullptr);
    const char* ViewClassName() const override { return "CHandlerTabView"; }

    // The three report views, created once (the host must be set first).
    void OnCreate();
    // UWM_SELECT_REPORT_TAB: "Filter..." available, the report's tab active, "Filter..." off
    // again for the reports that have no filter. 1.
    LRESULT OnSelectReportTab(int reportId);
    // The tab of a view (0 grid, 1 graph, 2 pie); an index without a tab changes nothing.
    void ActivateTab(int index);

private:
    // Sends the message on to the active view with WPARAM 0 and LPARAM 0.
    LRESULT ForwardToActiveView(UINT message);
    bool m_bCreated = false;
};
