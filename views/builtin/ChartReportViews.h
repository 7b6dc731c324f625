#pragma once
// The graph and pie report views of the General Reports pane (tabs 1 and 2). Their charts,
// grids, saving and printing come with the chart views; until then a chart report says that
// it is not available, and a scheduled run logs it and saves nothing.

#include "platform/ui/View.h"

class CChartReportPendingView : public CView
{
public:
    explicit CChartReportPendingView(QWidget* parent = nullptr);
    // UWM_LOAD_REPORT: 0, nothing was built.
    LRESULT OnLoadReport(int reportId);
};

class CBuiltInGraphTabGridView : public CChartReportPendingView
{
public:
    const char* ViewClassName() const override { return "CBuiltInGraphTabGridView"; }
};

class CBuiltInPieGraphTabView : public CChartReportPendingView
{
public:
    const char* ViewClassName() const override { return "CBuiltInPieGraphTabView"; }
};
