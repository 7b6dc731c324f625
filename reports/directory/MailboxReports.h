#pragma once
// The built-in reports that look inside the mailboxes of the current server: one walk of the
// server's mailbox session per mailbox user of the directory (or one walk of the public
// folders). The grid reports lay out a heading per mailbox under which the walk or the builder
// writes its rows; the series reports hand their values to the graph view.
//
// The session is the one the report view opened before the report (IReportHost::
// MailboxSession); without it a builder ends at once, having done nothing but its opening.

#include "data/MailboxSession.h"
#include "reports/usage/ReportFrame.h"

#include <memory>

bool BuildFolderPermissionsReport(CErrorInfo& error, const ReportRequest& request);       // report 9
bool BuildEmailRulesPerMailboxReport(CErrorInfo& error, const ReportRequest& request);    // report 10
bool BuildMailboxContentByFolderReport(CErrorInfo& error, const ReportRequest& request);  // report 14
bool BuildMailboxContentByMessageReport(CErrorInfo& error, const ReportRequest& request); // report 15
bool BuildAttachmentsPerMailboxReport(CErrorInfo& error, const ReportRequest& request);   // report 16
bool BuildMessageActionsReport(CErrorInfo& error, const ReportRequest& request);          // report 17

// Report 11: the total size and item count of every well-known folder name over all mailboxes;
// null when the opening failed. The filter's mailbox status list and inaccessible list are
// filled ("(Inaccessible)" for a mailbox that did not open); when no folder was found the
// error's message is the session's last error text, and the set is empty, marked as nothing
// found, unless a walk failed: then the result is null.
std::unique_ptr<FolderSizeSet> BuildFolderSizeSeries(CErrorInfo& error, const ReportRequest& request);
// Report 12: the creation time ("d-m-yyyy  h:m:s", local) and size of every item; report 13:
// every item's size. False when the opening failed, and when no item was found because a walk
// failed (the session's text set).
bool BuildItemsByAgeSeries(CErrorInfo& error, const ReportRequest& request, QStringList& dates, QStringList& sizes);
bool BuildItemsBySizeSeries(CErrorInfo& error, const ReportRequest& request, QStringList& sizes);

// Where an attachment row of report 16 counts, from its recipients (";"-separated, as the walk
// gives them) and its sender, against the server's user names and mail addresses: inside the
// organisation for a known recipient or an unknown one from an unknown sender, on the Internet
// for an unknown recipient of a known sender. A row may count in both.
struct AttachmentTraffic
{
    bool exchange = false;
    bool internet = false;
};
AttachmentTraffic ClassifyAttachmentRow(const QStringList& userNames, const QStringList& mailAddresses,
                                        const QString& sender, const QString& recipients);
