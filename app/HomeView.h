#pragma once
// The "Settings" tab (tag 54): the registered-server panel and the home page side by side in a
// splitter. When the tab is refreshed or the registrations change, it selects the current
// server in the panel's list and refreshes the status pane.

#include "platform/ui/View.h"

class CFormViewExchange;
class CHomeOptionView;
class CExSplitter;

// The control id of the tab's splitter, also the number of its stored position.
constexpr int IDC_SETTINGS_SPLITTER = 1048;

class CHomeView : public CView
{
public:
    explicit CHomeView(QWidget* parent = nullptr);
    const char* ViewClassName() const override { return "CHomeView"; }

    CFormViewExchange* ServerPanel() const { return m_pServers; }
    CHomeOptionView* HomePage() const { return m_pHome; }
    CExSplitter* Splitter() const { return m_pSplitter; }

    // UWM_REFRESH_VIEW: selects the current server in the list, refreshes the status pane.
    LRESULT OnRefreshView();
    // UWM_RELOAD_REPORT: the frame refreshes its server views, then as OnRefreshView.
    LRESULT OnReloadReport();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void SelectCurrentServerInList();

    CExSplitter* m_pSplitter;
    CFormViewExchange* m_pServers;
    CHomeOptionView* m_pHome;
};
