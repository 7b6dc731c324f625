// The work of the subsystems, handed to the main frame's commands and workers. One line per
// slot of FramePlugins (data/FramePlugins.h); a slot left empty makes its command say that
// the function is not available.

#include "app/FrameQueryHost.h"
#include "app/MainFrame.h"
#include "mapi/FolderListing.h"
#include "queries/OwaQueries.h"
#include "queries/TrafficDetail.h"
#include "queries/TrafficTree.h"

void InstallFramePlugins(FramePlugins& plugins, CMainFrame& frame)
{
    plugins.fillFolderTree = FillFolderTree;
    plugins.listFolderMessages = ListFolderMessages;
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
}
