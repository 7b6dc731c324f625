/*
 * Holds the report and category tables and answers lookups on them. The tables are built on first
 * use and stay unchanged, so the pointers handed out by ReportsOfCategory and FindBuiltinReport
 * stay valid until the program ends. The questions about a single id go through FindBuiltinReport
 * and turn a missing row into a neutral answer: -1, false or an empty list. Row order carries
 * meaning, as ReportsOfCategory keeps it.
 */
#include "data/BuiltinReportCatalogue.h"

// A category's position is its index in the list plus one, and it is the number that the report
// rows store as their category. The images run from 7 to 14, six above the position.
const QList<ReportCategory>& BuiltinReportCategories()
{
    static const QList<ReportCategory> categories = {
        {1, "Directory Reports", 7},
        {2, "Message Delivery Reports", 8},
        {3, "Mailbox Information Reports", 9},
        {4, "Mailbox Traffic Reports", 10},
        {5, "Outlook Web Access", 11},
        {6, "Public Folder Reports", 12},
        {7, "Server Traffic Reports", 13},
        {8, "Storage Reports", 14},
    };
    return categories;
}

// Rows are not sorted by id, and the ids have gaps (there is no 18 or 25), so an id cannot serve
// as an index. The session-first flag is true in exactly the rows whose source is Mailboxes,
// MailboxesAndDatabase or PublicFolders. Graph and pie rows list at least one picture, grid rows
// none, and no picture number occurs in two rows. A builder name is no key: ids 36 and 37 share
// one and differ in view and picture.
const QList<BuiltinReport>& BuiltinReportCatalogue()
{
    // id, tree text, category, view, builder, data, session first, filter off, pictures
    static const QList<BuiltinReport> reports = {
        {1, "Directory Objects", 1, ReportView::Grid, "BuildDirectoryObjectsReport", ReportSource::Directory, false, true, {}},
        {4, "Users with Mailbox", 1, ReportView::Grid, "BuildUsersWithMailboxReport", ReportSource::Directory, false, true, {}},
        {2, "Distribution Groups", 1, ReportView::Grid, "BuildDistributionGroupsReport", ReportSource::Directory, false, true, {}},
        {5, "Users' Details", 1, ReportView::Grid, "BuildUsersDetailsReport", ReportSource::Directory, false, false, {}},
        {6, "Message split by delivery time (graph)", 2, ReportView::Graph, "BuildDeliveryTimeSplitSeries", ReportSource::Database, false, false, {1,2}},
        {7, "Message delivery details", 2, ReportView::Grid, "BuildMessageDeliveryDetailsReport", ReportSource::Database, false, false, {}},
        {8, "Message delivery status (graph)", 2, ReportView::Graph, "BuildDeliveryStatusSeries", ReportSource::Database, false, false, {3,4}},
        {9, "Permissions on mailbox folders", 3, ReportView::Grid, "BuildFolderPermissionsReport", ReportSource::Mailboxes, true, false, {}},
        {10, "E-Mail Rules per mailbox", 3, ReportView::Grid, "BuildEmailRulesPerMailboxReport", ReportSource::Mailboxes, true, false, {}},
        {11, "Folder size (graph)", 3, ReportView::Graph, "BuildFolderSizeSeries", ReportSource::Mailboxes, true, false, {5,6}},
        {12, "Items split by Age (graph)", 3, ReportView::Graph, "BuildItemsByAgeSeries", ReportSource::Mailboxes, true, false, {7,8}},
        {13, "Items split by Size (graph)", 3, ReportView::Graph, "BuildItemsBySizeSeries", ReportSource::Mailboxes, true, false, {9,10}},
        {14, "Mailbox content by folder", 3, ReportView::Grid, "BuildMailboxContentByFolderReport", ReportSource::Mailboxes, true, false, {}},
        {15, "Mailbox content by message", 3, ReportView::Grid, "BuildMailboxContentByMessageReport", ReportSource::Mailboxes, true, false, {}},
        {16, "Attachments per mailbox", 3, ReportView::Grid, "BuildAttachmentsPerMailboxReport", ReportSource::MailboxesAndDatabase, true, false, {}},
        {17, "Actions performed on messages", 3, ReportView::Grid, "BuildMessageActionsReport", ReportSource::Mailboxes, true, false, {}},
        {45, "Mailbox Store Restrictions", 3, ReportView::Grid, "BuildMailboxStoreRestrictionsReport", ReportSource::Directory, false, false, {}},
        {74, "Chronological traffic activity", 4, ReportView::Grid, "BuildChronologicalTrafficReport", ReportSource::Database, false, false, {}},
        {19, "Daily traffic", 4, ReportView::Grid, "BuildDailyTrafficReport", ReportSource::Database, false, false, {}},
        {76, "Find message details", 4, ReportView::Grid, "BuildFindMessageDetailsReport", ReportSource::Database, false, false, {}},
        {77, "General traffic", 4, ReportView::Grid, "BuildGeneralTrafficReport", ReportSource::Database, false, false, {}},
        {22, "Mailbox by traffic level", 4, ReportView::Grid, "BuildMailboxTrafficLevelReport", ReportSource::Database, false, false, {}},
        {23, "Traffic comparison", 4, ReportView::Grid, "BuildTrafficComparisonReport", ReportSource::Database, false, false, {}},
        {24, "Mailbox traffic Growth (graph)", 4, ReportView::Pie, "BuildMailboxTrafficGrowthSeries", ReportSource::Database, false, false, {21,22}},
        {81, "Traffic between users", 4, ReportView::Grid, "BuildTrafficBetweenUsersReport", ReportSource::Database, false, false, {}},
        {26, "Resource request details", 5, ReportView::Grid, "BuildOwaResourceRequestReport", ReportSource::Database, false, false, {}},
        {27, "OWA Usage Growth (graph)", 5, ReportView::Graph, "BuildOwaUsageGrowthReport", ReportSource::Database, false, false, {11}},
        {28, "Daily OWA User Usage (graph)", 5, ReportView::Graph, "BuildDailyOwaUserUsageReport", ReportSource::Database, false, false, {12}},
        {29, "Hourly OWA User Usage (graph)", 5, ReportView::Graph, "BuildHourlyOwaUserUsageReport", ReportSource::Database, false, false, {13}},
        {30, "Access permissions on public folders", 6, ReportView::Grid, "BuildPublicFolderPermissionsReport", ReportSource::PublicFolders, true, true, {}},
        {31, "Public folder contents", 6, ReportView::Grid, "BuildPublicFolderContentsReport", ReportSource::PublicFolders, true, false, {}},
        {41, "Public Store Size (graph)", 6, ReportView::Graph, "BuildPublicStoreSizeReport", ReportSource::Database, false, false, {41}},
        {43, "Public Store Size Growth (graph)", 6, ReportView::Graph, "BuildPublicStoreSizeGrowthReport", ReportSource::Database, false, false, {43}},
        {44, "Public Store Restrictions", 6, ReportView::Grid, "BuildPublicStoreRestrictionsReport", ReportSource::Directory, false, false, {}},
        {32, "Traffic per domain", 7, ReportView::Grid, "BuildTrafficPerDomainReport", ReportSource::Database, false, false, {}},
        {33, "Traffic comparison by type (graph)", 7, ReportView::Pie, "BuildTrafficComparisonByType", ReportSource::Database, false, false, {17,18,19,20}},
        {34, "Information store size (graph)", 8, ReportView::Graph, "BuildInformationStoreSizeReport", ReportSource::Database, false, true, {14}},
        {35, "Information store size growth (graph)", 8, ReportView::Graph, "BuildInformationStoreSizeGrowthReport", ReportSource::Database, false, false, {15}},
        {42, "Mailbox size (graph)", 8, ReportView::Graph, "BuildMailboxSizeReport", ReportSource::Database, false, false, {42}},
        {36, "Mailbox size growth (graph)", 8, ReportView::Graph, "BuildMailboxSizeGrowthReport", ReportSource::Database, false, false, {16}},
        {3, nullptr, 0, ReportView::Grid, "BuildMailboxUserPropertiesReport", ReportSource::Directory, false, false, {}},
        {37, nullptr, 0, ReportView::Pie, "BuildMailboxSizeGrowthReport", ReportSource::Database, false, false, {23}},
    };
    // Returned by reference, because the callers below keep addresses of rows; a temporary copy
    // would not give them a lasting owner.
    return reports;
}

// Category 5 gives ids 26, 27, 28 and 29. A number that no row carries gives an empty list.
QList<const BuiltinReport*> ReportsOfCategory(int category)
{
    QList<const BuiltinReport*> out;
    // The loop variable must stay a reference, since its address goes into the result. The text
    // test matters for category 0: ids 3 and 37 carry it but have no tree text, so asking for 0
    // gives nothing.
    for (const BuiltinReport& r : BuiltinReportCatalogue())
        if (r.category == category && r.treeText != nullptr)
            out << &r;
    return out;
}

// Scans from the top and returns the first match. Ids are unique in the table; a second row with
// the same id would never be found here.
const BuiltinReport* FindBuiltinReport(int id)
{
    for (const BuiltinReport& r : BuiltinReportCatalogue())
        if (r.id == id)
            return &r;
    return nullptr;
}

// The tab is the numeric value of the enumerator, so reordering ReportView would send reports to
// other tabs. Id 24 is a Pie and gives 2, id 7 a Grid and gives 0, id 18 has no row and gives -1.
int ReportViewTab(int id)
{
    const BuiltinReport* r = FindBuiltinReport(id);
    return r ? static_cast<int>(r->view) : -1;
}

// Id 16 gives true. Id 45 gives false although it stands in the same category, because it reads
// the directory.
bool IsSessionFirstReport(int id)
{
    const BuiltinReport* r = FindBuiltinReport(id);
    // The null test comes first and guards the member access. An unknown id looks the same as a
    // report that needs no session; FindBuiltinReport tells them apart.
    return r && r->sessionFirst;
}

// True for ids 1, 2, 4, 30 and 34. An unknown id gives false, as if the filter were available.
bool IsFilterOffReport(int id)
{
    const BuiltinReport* r = FindBuiltinReport(id);
    return r && r->filterOff;
}

// Id 33 gives 17, 18, 19, 20, and the order counts because it is the save order. An empty list
// means either a grid report or an unknown id.
QList<int> ReportPictureNumbers(int id)
{
    const BuiltinReport* r = FindBuiltinReport(id);
    // Returned by value, so the caller can change its list without touching the table.
    return r ? r->pictures : QList<int>();
}
