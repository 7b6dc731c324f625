#pragma once
// The filter sheets' host over the main frame's interface, so that the frame's "Filter..."
// command only hands itself over.

#include "data/FrameServices.h"
#include "filters/FilterHost.h"

class CFrameFilterHost : public IFilterHost
{
public:
    explicit CFrameFilterHost(IMainFrame& frame) : m_frame(frame) {}

    CFilter& CurrentFilter() override;
    const ServerSettings& CurrentServerSettings() override;
    QString DirectoryServerName() override;
    QString CurrentDomainName() override;
    QWidget* SheetParent() override;
    CView* FindTagView(int tag) override;
    // The view registered under the frame's current view tag.
    CView* CurrentView() override;
    void SetCurrentView(CView* view, int tag) override;
    int SelectedReportId() override;
    void SetSelectedReportId(int id) override;

private:
    IMainFrame& m_frame;
};

// The Filter command's body for the frame (the frame's plug-in); always 1.
int ShowViewFilterSheet(IMainFrame& frame, int tag);
