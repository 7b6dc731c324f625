#pragma once
// The detail grids of the E-Mail Flow leaves: a click on a node of a summary tree lists the
// message-tracking records it stands for, one grid row each (sender, receiver, subject,
// creation date and size, in the leaf's column order).
//
// Runs on the frame's traffic-detail worker; the grid takes a worker's calls to the GUI
// thread.

#include "platform/win/WinTypes.h"

#include <QString>

class CErrorInfo;
class CFilter;
class CMorvikODBCRecordSet;
class IReportGrid;
class ITrafficQueryHost;

// The detail grid of a clicked node of the view tag: name is the node's first text (a user,
// an address, a subject or a day), secondName the partner of a user-pair node (tags 3, 19).
// Checks the connection first (repairing it through the host), then stores the selected item
// and the report header. TRUE when the rows were listed, a cancel stopped them, or the tag
// has no grid; FALSE with the failure text (possibly empty) otherwise.
BOOL FillTrafficDetailGrid(CErrorInfo& error, CMorvikODBCRecordSet* db, IReportGrid* grid, int viewTag,
                           const CFilter& filter, const QString& name, const QString& secondName,
                           ITrafficQueryHost& host);
