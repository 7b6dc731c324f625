#pragma once
// The right pane of the Settings tab: the status pane of the current server, whose link rows
// start the frame's tasks (server settings, scan, schedules, database, deletion, mail server)
// and whose "Reports" tasks switch to a report tab.

#include "platform/ui/View.h"

class CMainFrame;
class CTaskPane;

class CHomeOptionView : public CView
{
public:
    explicit CHomeOptionView(QWidget* parent = nullptr);
    const char* ViewClassName() const override { return "CHomeOptionView"; }

    // Shows the current state: 0 builds the groups (and "Reports"), 1 refreshes them.
    void RefreshStatus(int refresh);
    // UWM_TASK_LINK_CLICKED: runs the link's task; 1.
    LRESULT OnTaskLinkClicked(UINT linkId);
    // The "Reports" tasks (WM_COMMAND 50, 51, 52, 56): switch to the tab.
    void OnReportTask(int command);

    CTaskPane* TaskPane() const { return m_pPane; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    CMainFrame* Frame() const;
    CTaskPane* m_pPane;
};
