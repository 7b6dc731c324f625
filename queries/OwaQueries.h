#pragma once
// The OWA Reports view's queries over the web-mail requests of the current server: the tree
// (FillOwaTree, reached through FillTrafficTree with view tag 52) and the detail grid of a
// clicked node.
//
// Runs on the frame's traffic-detail worker; the grid takes a worker's calls to the GUI thread.

#include "platform/win/WinTypes.h"

#include <QString>

class CErrorInfo;
class CFilter;
class CMorvikODBCRecordSet;
class IReportGrid;
class ITrafficQueryHost;

// The kinds of the OWA tree's nodes (ReportTreeItem::m_nValue) and report ids of its grids.
enum OwaNodeKind : int {
    kOwaUser = 1,             // an entry under "Users who used OWA"
    kOwaClient = 2,           // an entry under "Client computers used for OWA access"
    kOwaServer = 3,           // an entry under "Server computers used for OWA access"
    kOwaTopUser = 4,          // the user with the most requests
    kOwaTopClientUser = 6,    // the client and user pair with the most requests
    kOwaTopServerUser = 7,    // the server and user pair with the most requests
    kOwaTopRequested = 8,     // the client and user pair that requested the most bytes
    kOwaTopDownloaded = 9,    // the client and user pair that received the most bytes
};

// The images of the OWA tree (indexes into the view's image list).
constexpr int kOwaImageUsers = 0;
constexpr int kOwaImageServers = 4;
constexpr int kOwaImageClients = 5;
constexpr int kOwaImageMaximum = 6;
constexpr int kOwaImageRoot = 11;

// The requests a node of the OWA tree stands for, within the filter's period and users, one
// grid row each. TRUE when they were listed, a cancel stopped them, nothing ranked first or
// the kind has no grid; FALSE with the failure text (possibly empty) otherwise ("Null value."
// for a missing grid or record set or kind 0).
BOOL FillOwaDetailGrid(CErrorInfo& error, CMorvikODBCRecordSet* db, IReportGrid* grid, const CFilter& filter,
                       int nodeKind, const QString& nodeName, ITrafficQueryHost& host);
