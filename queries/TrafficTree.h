#pragma once
// The summary trees of the E-Mail Flow leaves (view tags 1 to 4, 9, 10, 12 to 19) and of OWA
// Reports (52). Each tree has one bold root and, below it, one node per user, subject,
// address or day with its count or size ("name  (value)"), in the order the database ranks
// them; every node carries a ReportTreeItem that says what a click on it shows.
//
// Runs on the frame's traffic-summary worker; the tree takes a worker's calls to the GUI
// thread. A cancel ends a tree at its next test and leaves the nodes made so far, without a
// message.

#include "platform/win/WinTypes.h"

class CErrorInfo;
class CFilter;
class CMorvikODBCRecordSet;
class CTreeCtrl;
class ITrafficQueryHost;

// The images of the count and size trees: indexes into the leaf view's image list.
constexpr int kTreeImageUser = 0;
constexpr int kTreeImageDay = 1;
constexpr int kTreeImageAddress = 2;
constexpr int kTreeImageSubject = 3;

// Fills the tree of the view tag under the filter. TRUE when the tree was built, had nothing
// to do (a tag without a tree, a tree that already holds items, a cancel at the start) or
// was cancelled; FALSE with the failure text in the error record otherwise. Sets
// g_bWorkerDone on every way out.
BOOL FillTrafficTree(CErrorInfo& error, CMorvikODBCRecordSet* db, CTreeCtrl* tree, int viewTag, const CFilter& filter,
                     ITrafficQueryHost& host);
