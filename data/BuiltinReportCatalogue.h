#pragma once
// The built-in reports, one constant table: for every BuiltinReportId its text and category
// in the General Reports tree, the view that shows it, the builder that makes it and from
// which data, whether the current server's mailbox session is opened before it runs, whether
// "Filter..." is off while it is selected, and the numbers of the chart pictures it saves.
// Forty reports stand in the tree in eight categories; ids 3 and 37 are reached only by id
// (a report schedule). Every other id names no report.

#include <QList>
#include <QString>

// The three report views of the General Reports tab, by their tab index.
enum class ReportView { Grid = 0, Graph = 1, Pie = 2 };

enum class ReportSource { Directory, Mailboxes, MailboxesAndDatabase, PublicFolders, Database };

struct ReportCategory
{
    int position;     // 1 to 8, the tree order
    const char* text;
    int image;        // in the tree's image list
};

struct BuiltinReport
{
    int id;
    const char* treeText; // null for the two schedule-only reports
    int category;         // 0 for them
    ReportView view;
    const char* builder;  // the builder the view's dispatch calls
    ReportSource source;
    bool sessionFirst;    // the mailbox session is opened first
    bool filterOff;       // "Filter..." is off while the report is selected
    QList<int> pictures;  // chart picture numbers, in save order
};

// The categories in tree order.
const QList<ReportCategory>& BuiltinReportCategories();
// Every report, the tree's in tree order within their categories, then ids 3 and 37.
const QList<BuiltinReport>& BuiltinReportCatalogue();
// The tree's reports of a category, in tree order.
QList<const BuiltinReport*> ReportsOfCategory(int category);
// The row of an id, or null when the id names no report.
const BuiltinReport* FindBuiltinReport(int id);
// The view's tab of an id, -1 when the id names no report.
int ReportViewTab(int id);
bool IsSessionFirstReport(int id);
bool IsFilterOffReport(int id);
QList<int> ReportPictureNumbers(int id);
