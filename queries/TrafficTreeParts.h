#pragma once
// The pieces that the tree routines of the traffic queries share among their files.

#include "data/FrameRecords.h"
#include "platform/ui/TreeCtrl.h"

#include <QString>

class CErrorInfo;
class CFilter;
class CMorvikODBCRecordSet;
class ITrafficQueryHost;

struct TrafficSummaryArgs
{
    CMorvikODBCRecordSet* db = nullptr;
    CTreeCtrl* tree = nullptr;
    int viewTag = 0;
    const CFilter* filter = nullptr;
    ITrafficQueryHost* host = nullptr;
};

// "name  (value)".
QString TreeNodeText(const QString& name, const QString& value);
// A new item as the last child of parent, one image for both states, with its data.
HTREEITEM InsertTreeNode(CTreeCtrl& tree, const QString& text, int image, HTREEITEM parent,
                         std::unique_ptr<ReportTreeItem> data);
// A bold root with a group item of the view tag.
HTREEITEM InsertTreeRoot(CTreeCtrl& tree, const QString& text, int image, int viewTag);
std::unique_ptr<ReportTreeItem> LeafItem(int viewTag, const QString& name, const QString& secondName = {});
std::unique_ptr<ReportTreeItem> GroupItem(int viewTag);

// The Exchange id of the current server (-1 when it is not in the server table).
int CurrentExchangeId(const TrafficSummaryArgs& args);

// The routines of the trees; see TrafficTree.h for their contract.
bool FillSummaryTree(CErrorInfo& error, const TrafficSummaryArgs& args);
bool QueryUserInteractionCounts(CErrorInfo& error, const TrafficSummaryArgs& args);
bool QueryUserInteractionSizes(CErrorInfo& error, const TrafficSummaryArgs& args);
bool FillOwaTree(CErrorInfo& error, CMorvikODBCRecordSet* db, CTreeCtrl* tree, const CFilter& filter,
                 ITrafficQueryHost& host);
// Whether FillSummaryTree builds the tree of the tag.
bool IsSummaryTreeTag(int viewTag);
