/*
 * Ties a grid report's id to the function that builds it, the check to make beforehand and the
 * titles to show, all in one constant table. GridReportTable makes the list once and hands the
 * same one to its callers; FindGridReport walks it and returns a pointer to the matching row. No
 * report runs here: making the check and calling the builder is left to the caller. The rows that
 * ask for the last-scan check are the ones with a never-scanned title; the others leave it empty.
 */
#include "views/builtin/GridReportDispatch.h"

#include "reports/directory/DeliveryReports.h"
#include "reports/directory/DirectoryReports.h"
#include "reports/directory/MailboxReports.h"
#include "reports/directory/MessageSearchReports.h"
#include "reports/directory/TrafficActivityReports.h"
#include "reports/directory/TrafficLevelReports.h"
#include "reports/directory/UserPropertyReports.h"
#include "reports/usage/DomainTrafficReports.h"
#include "reports/usage/OwaReports.h"
#include "reports/usage/PublicFolderReports.h"
#include "reports/usage/StoreRestrictionReports.h"
#include "reports/usage/UserTrafficReport.h"

// The list is a function-local static: it is made on the first call, is constant from then on and
// lives until the program ends, so references and row pointers taken from it stay valid. The ids
// have gaps, so a row's position says nothing about its id. Only row 19 gives the last field, 6;
// the other rows take the struct's default of 0.
const QList<GridReportEntry>& GridReportTable()
{
    using P = GridPrecheck;
    // id, builder, pre-check, title, failure title, never-scanned title
    static const QList<GridReportEntry> table = {
        {1, BuildDirectoryObjectsReport, P::None, "Directory Objects", "Directory Objects", ""},
        {2, BuildDistributionGroupsReport, P::None, "Directory Groups", "Distribution Groups", ""},
        {3, BuildMailboxUserPropertiesReport, P::None, "Users with Mailbox", "Users with Mailbox", ""},
        {4, BuildUsersWithMailboxReport, P::None, "Users with Mailbox", "Users with Mailbox", ""},
        {5, BuildUsersDetailsReport, P::AttributeMap, "Users' Details", "Users' Details", ""},
        {7, BuildMessageDeliveryDetailsReport, P::LastScan, "Message Delivery Details", "Message Delivery Details", "Message Delivery Detail"},
        {9, BuildFolderPermissionsReport, P::None, "Permission on Mailbox Folders", "Permission on Mailbox Folders", ""},
        {10, BuildEmailRulesPerMailboxReport, P::None, "E-Mail Rules per Mailbox", "E-Mail Rules per Mailbox", ""},
        {14, BuildMailboxContentByFolderReport, P::None, "Mailbox Content by Folder", "Mailbox Content by Folder", ""},
        {15, BuildMailboxContentByMessageReport, P::None, "Mailbox Content by Message", "Mailbox Content by Message", ""},
        {16, BuildAttachmentsPerMailboxReport, P::None, "Attachment per Mailbox", "Attachment per Mailbox", ""},
        {17, BuildMessageActionsReport, P::None, "Action Performed on Messages", "Action Performed on Messages", ""},
        {19, BuildDailyTrafficReport, P::LastScan, "Daily Traffic", "Daily Traffic", "Daily Traffic", 6},
        {22, BuildMailboxTrafficLevelReport, P::None, "Mailbox by Traffic Level", "Mailbox by Traffic Level", ""},
        {23, BuildTrafficComparisonReport, P::None, "Traffic Comparison", "Traffic Comparison", ""},
        {26, BuildOwaResourceRequestReport, P::None, "Resource Request details", "Resource Request details", ""},
        {30, BuildPublicFolderPermissionsReport, P::None, "Access Permissions on Public Folders", "Access Permissions on Public Folders", ""},
        {31, BuildPublicFolderContentsReport, P::None, "Public Folder Contents", "Public Folder Contents", ""},
        {32, BuildTrafficPerDomainReport, P::None, "Traffic per Domain", "Traffic per Domain", ""},
        {44, BuildPublicStoreRestrictionsReport, P::None, "Public Store Restrictions", "Public Store Restrictions", ""},
        {45, BuildMailboxStoreRestrictionsReport, P::None, "Mailbox Store Restrictions", "Mailbox Store Restrictions", ""},
        {74, BuildChronologicalTrafficReport, P::LastScan, "Chronological Traffic Activity", "Chronological Traffic Activity",
         "Chronological Traffic Activity"},
        {76, BuildFindMessageDetailsReport, P::LastScan, "Find Message Details", "Find Message Details", "Find Message Detail"},
        {77, BuildGeneralTrafficReport, P::LastScan, "General Traffic", "General Traffic", "General Traffic"},
        {81, BuildTrafficBetweenUsersReport, P::None, "Traffic Between Users", "Traffic Between Users", ""},
    };
    return table;
}

const GridReportEntry* FindGridReport(int id)
{
    // Rows are bound by reference. With a copy per step, the address returned below would point at
    // a loop variable that no longer exists after the return.
    for (const GridReportEntry& e : GridReportTable())
        if (e.id == id)
            return &e;
    // Ids 24, 33 and 37, for example, have no row here because the pie view runs them, so a caller
    // must test the result before using it.
    return nullptr;
}
