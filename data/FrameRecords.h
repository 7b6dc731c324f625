#pragma once
// Small records of the main frame that the analysis views, the traffic queries and the
// mailbox listing share.

#include "platform/ui/TreeCtrl.h"

#include <QString>

class IReportGrid;

// The data of an analysis tree node, made by the summary queries and the OWA lists; the tree
// that holds the node owns it.
struct ReportTreeItem : CTreeItemData
{
    ReportTreeItem() = default;
    ReportTreeItem(QString name, QString secondName, int viewTag, int value, bool root = false)
        : m_strName(std::move(name)), m_strSecondName(std::move(secondName)), m_nViewTag(viewTag),
          m_nValue(value), m_bRoot(root)
    {
    }
    QString m_strName;
    QString m_strSecondName;
    int m_nViewTag = 0; // the view that loads the node's details
    int m_nValue = 0;
    bool m_bRoot = false; // a root node of an analysis tree
};

// The node whose details are shown: read by the report header, the filter command and the
// mail preview. Folder kind: 101 a mailbox folder, 102 a public folder.
struct SelectedNodeInfo
{
    int m_nViewTag = 0;
    int m_nFolderKind = 0;
    QString m_strName;
    QString m_strSecondName;
    int m_nValue = 0;
};

// The traffic-detail worker's request: the grid to fill and the clicked node.
struct CurrentSelection
{
    void Reset() { *this = CurrentSelection(); }
    IReportGrid* m_pGrid = nullptr;
    int m_nViewTag = 0;
    QString m_strName;
    QString m_strSecondName;
    int m_nValue = 0;
};
