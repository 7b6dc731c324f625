#pragma once
// The report header that every printed, previewed and exported report carries: what the
// report is, its period and user selection, who made it on which computer, and the server.

#include <QString>

class CFilter;
struct ReportHeader;

// What the header takes besides the filter.
struct ReportHeaderContext
{
    QString computerName; // this computer
    QString userName;     // the logged-on user
    QString server;       // the current Exchange server
    QString domain;       // the current domain
    int folderKind = 0;   // Mailbox Folders selection: 101 mailboxes, 102 public folders
    // The path of the selected public folder; a "?" in it becomes "\" for good.
    QString* publicFolderPath = nullptr;
};

// Refills the header for a report about to be built: type is the leaf tag (E-Mail Flow,
// OWA), the folder kind (Mailbox Folders, taken from the context) or the report id (General
// Reports, view tag 56). Fields a branch does not touch keep the previous report's values.
void FillReportHeader(ReportHeader& header, const CFilter& filter, int type, int viewTag, ReportHeaderContext& context);

// This computer's name and the logged-on user, as the header shows them.
QString ComputerNameForHeader();
QString UserNameForHeader();
