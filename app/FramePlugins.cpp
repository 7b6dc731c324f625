// The work of the subsystems, handed to the main frame's commands and workers. One line per
// slot of FramePlugins (data/FramePlugins.h); a slot left empty makes its command say that
// the function is not available.

#include "app/MainFrame.h"
#include "mapi/FolderListing.h"
#include "reports/usage/DashboardData.h"

void InstallFramePlugins(FramePlugins& plugins)
{
    plugins.fillFolderTree = FillFolderTree;
    plugins.listFolderMessages = ListFolderMessages;
    plugins.buildDashboardCache = [](IMainFrame& frame) { BuildDashboardCache(frame); };
}
