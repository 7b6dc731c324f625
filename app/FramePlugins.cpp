// The work of the subsystems, handed to the main frame's commands and workers. One line per
// slot of FramePlugins (data/FramePlugins.h); a slot left empty makes its command say that
// the function is not available.

#include "app/CurrentServer.h"
#include "app/MainFrame.h"
#include "app/TessarinApp.h"
#include "filters/FilterHost.h"
#include "platform/ui/UserMessages.h"
#include "scheduling/DlgEmailSetting.h"
#include "scheduling/ScheduleReportWizard.h"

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

void InstallFramePlugins(FramePlugins& plugins)
{
    plugins.runMailSettingsDialog = [](IMainFrame&) { return RunMailSettingsDialog(nullptr); };
    plugins.readMailServer = &ReadMailServer;
    plugins.createReportSchedule = &CreateReportSchedule;
}
