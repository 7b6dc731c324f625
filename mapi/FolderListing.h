#pragma once
// The Mailbox Folders work that the main frame's folder workers hand out: the tree's top
// nodes with the server's mailboxes and public folders, and what a click on a node of that
// tree lists. Both run on a worker thread under the frame's lock; the tree and the grid carry
// their calls to the GUI thread.

#include "platform/ui/ReportGrid.h"
#include "platform/ui/TreeCtrl.h"

#include <QString>

class IMainFrame;

// Under the tree's root: the current server's node, "Mailbox(es)" with one node per mailbox
// user and "Public Folder(s)" with the public-folder hierarchy, all expanded. Nothing when the
// server's mailbox session cannot be had (the session reported why).
void FillFolderTree(IMainFrame& frame, CTreeCtrl* tree);

// A click on a node: a mailbox node that has no child yet receives its folders (and the mark
// " (No Access)" when it cannot be opened after four tries); a folder of a mailbox or a public
// folder lists its messages into the grid. 1 after any listing, 0 when the server's settings
// were never read.
int ListFolderMessages(IMainFrame& frame, HTREEITEM item, CTreeCtrl* tree, IReportGrid* grid);

// The path of a folder node below its mailbox ("Inbox\Projects\": each folder name followed by
// a backslash), with the mailbox node's text and legacy DN.
QString GetFolderPath(CTreeCtrl* tree, HTREEITEM item, QString& mailboxName, QString& mailboxDn);

// The message grid's columns: "From", "Subject", "Size(in Bytes)", "Time", "Priority" and the
// hidden "EntryID".
void SetMessageColumns(IReportGrid* grid);
