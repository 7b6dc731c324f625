#pragma once
// The work that the main frame's commands and workers hand to the subsystems that do it:
// the traffic queries, the mailbox listing, the dashboard data and the schedule and mail
// dialogs. The application
// installs each function at start (app/FramePlugins.cpp); a command whose function is not
// installed says that the part is not available.
//
// The workers' functions run on a worker thread while the frame holds its lock. They may fill
// the tree and the grid they are given (both carry a worker's calls to the GUI thread) and
// test g_bCancelRequested between rows; they touch no other widget and show no box: a failure
// goes into the CErrorInfo, which the frame shows once the worker has ended.

#include "platform/ui/TreeCtrl.h"
#include "platform/win/ErrorText.h"

#include <QDateTime>
#include <QString>
#include <functional>

class CFilter;
class CMorvikODBCRecordSet;
class IMainFrame;
class IReportGrid;
class QWidget;

struct FramePlugins
{
    // --- worker thread ---------------------------------------------------------------------
    // The summary tree of an E-Mail Flow leaf (tags 1 to 19) or of OWA Reports (52); nodes
    // carry a ReportTreeItem. Sets g_bWorkerDone when its query ends.
    std::function<BOOL(CErrorInfo& error, CMorvikODBCRecordSet& db, CTreeCtrl* tree, int viewTag, CFilter& filter)>
        fillTrafficTree;
    // The detail grid of a clicked E-Mail Flow node.
    std::function<BOOL(CErrorInfo& error, CMorvikODBCRecordSet& db, IReportGrid* grid, int viewTag, CFilter& filter,
                       const QString& name, const QString& secondName)>
        fillTrafficDetailGrid;
    // The detail grid of a clicked OWA node (kind: the node's value).
    std::function<BOOL(CErrorInfo& error, CMorvikODBCRecordSet& db, IReportGrid* grid, CFilter& filter, int nodeKind,
                       const QString& nodeName)>
        fillOwaDetailGrid;
    // Mailbox Folders: under the tree's root, the current server's node with "Mailbox(es)" and
    // "Public Folder(s)" filled through the server's mailbox session (nothing without one).
    std::function<void(IMainFrame& frame, CTreeCtrl* tree)> fillFolderTree;
    // Mailbox Folders: a click on a node of the folder tree (a mailbox opens its folders, a
    // folder lists its messages into the grid); 0 when the settings check was refused.
    std::function<int(IMainFrame& frame, HTREEITEM item, CTreeCtrl* tree, IReportGrid* grid)> listFolderMessages;

    // --- GUI thread ------------------------------------------------------------------------
    // Rebuilds the dashboard data of the current server's last scan (clears the cancel flag).
    std::function<void(IMainFrame& frame)> buildDashboardCache;
    // The scan-schedule wizard for the current server (its two directory servers given);
    // true when a schedule was made.
    std::function<bool(IMainFrame& frame, QWidget* parent, const QString& pdcName, const QString& dcName)>
        runScanScheduleWizard;
    // The report-schedule command (needs a mail server; refreshes the schedule list itself).
    std::function<void(IMainFrame& frame)> createReportSchedule;
    // The mail-settings dialog with the stored settings; true when it ended with OK.
    std::function<bool(IMainFrame& frame)> runMailSettingsDialog;
    // The mail server of Settings/MailSettings.ini for the home page: false when not set up.
    std::function<bool(QString& host, QString& port)> readMailServer;
};
