/*
 * Answers the report messages of a view that has no chart to show. Loading a known report id ends
 * in a notice, written to the schedule log during a scheduled run and shown as a message box
 * otherwise; saving, printing and previewing return 0.
 */
#include "views/builtin/ChartReportViews.h"

#include "data/BuiltinReportCatalogue.h"
#include "data/FrameServices.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"

CChartReportPendingView::CChartReportPendingView(QWidget* parent) : CView(parent)
{
    OnMessage(UWM_LOAD_REPORT, [this](WPARAM w, LPARAM) { return OnLoadReport(static_cast<int>(w)); });
    OnMessage(UWM_RELOAD_REPORT, [](WPARAM w, LPARAM) { return LRESULT(w == RELOAD_AFTER_PREVIEW ? 1 : 0); });
    for (UINT m : {UWM_SAVE_REPORT_AS, UWM_PRINT_REPORT, UWM_PRINT_PREVIEW})
        OnMessage(m, [](WPARAM, LPARAM) { return LRESULT(0); });
    for (UINT m : {UWM_REFRESH_VIEW, UWM_CAPTION_DBLCLICK})
        OnMessage(m, [](WPARAM, LPARAM) { return LRESULT(1); });
}

LRESULT CChartReportPendingView::OnLoadReport(int reportId)
{
    if (FindBuiltinReport(reportId) == nullptr)
        return 0; // an id without a report runs nothing
    const QString text = QStringLiteral("This function is not available in this version.");
    IMainFrame* frame = MainFrameOf(this);
    // Either of the two signs is enough to treat the run as scheduled and keep the message box
    // away.
    if (frame && (frame->Flags().m_bScheduledRun || frame->IsScheduledRun()))
        frame->WriteScheduleLog(text, 1);
    else
        ShowProductMessage(text, MB_ICONINFORMATION);
    return 0;
}
