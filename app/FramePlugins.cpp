// The work of the subsystems, handed to the main frame's commands and workers. One line per
// slot of FramePlugins (data/FramePlugins.h); a slot left empty makes its command say that
// the function is not available.

#include "app/CurrentServer.h"
#include "app/FrameQueryHost.h"
#include "app/MainFrame.h"
#include "app/TessarinApp.h"
#include "filters/FilterHost.h"
#include "mapi/FolderListing.h"
#include "platform/ui/UserMessages.h"
#include "queries/OwaQueries.h"
#include "queries/TrafficDetail.h"
#include "queries/TrafficTree.h"
#include "reports/usage/DashboardData.h"
#include "scheduling/DlgEmailSetting.h"
#include "scheduling/ScheduleReportWizard.h"
#include "scheduling/ScanScheduleWizard.h"

namespace {

void CreateReportSchedule(IMainFrame& frame)
{
    ReportScheduleContext context;
    context.filter = &frame.Filter();
    context.filterHost = dynamic_cast<IFilterHost*>(&frame);
    context.exchangeServer = g_strExchangeServer;
    context.directoryServer = context.filterHost ? context.filterHost->DirectoryServerName() : QString();
    RunReportScheduleWizard(context, dynamic_cast<QWidget*>(&frame));
    if (CView* view = theApp.FindView(TAG_SCHEDULE))
        SendMessage(view, UWM_REFRESH_SCHEDULES, 0, 0);
}

} // namespace

void InstallFramePlugins(FramePlugins& plugins, CMainFrame& frame)
{
    plugins.fillFolderTree = FillFolderTree;
    plugins.listFolderMessages = ListFolderMessages;
    plugins.runScanScheduleWizard = RunScanScheduleWizard;
    // The traffic queries reach the frame through a host that carries their calls to the GUI thread.
    plugins.fillTrafficTree = [&frame](CErrorInfo& e, CMorvikODBCRecordSet& db, CTreeCtrl* tree, int tag, CFilter& f) {
        CFrameQueryHost host(frame);
        return FillTrafficTree(e, &db, tree, tag, f, host);
    };
    plugins.fillTrafficDetailGrid = [&frame](CErrorInfo& e, CMorvikODBCRecordSet& db, IReportGrid* grid, int tag,
                                             CFilter& f, const QString& name, const QString& second) {
        CFrameQueryHost host(frame);
        return FillTrafficDetailGrid(e, &db, grid, tag, f, name, second, host);
    };
    plugins.fillOwaDetailGrid = [&frame](CErrorInfo& e, CMorvikODBCRecordSet& db, IReportGrid* grid, CFilter& f,
                                         int kind, const QString& name) {
        CFrameQueryHost host(frame);
        return FillOwaDetailGrid(e, &db, grid, f, kind, name, host);
    };
    plugins.buildDashboardCache = [](IMainFrame& frame) { BuildDashboardCache(frame); };
    plugins.runMailSettingsDialog = [](IMainFrame&) { return RunMailSettingsDialog(nullptr); };
    plugins.readMailServer = &ReadMailServer;
    plugins.createReportSchedule = &CreateReportSchedule;
}
