/*
 * Builds the OWA tree and fills the detail grid from the table of logged web-mail requests. Both
 * entry points check their arguments, the connection and the cancel flag, in that order, before
 * they look up the server's id. A tree entry stores a kind and a name; on a click the kind selects
 * a row of kKinds, which fixes the start steps, the grid's columns and how the requests are
 * chosen. Conditions and their parameters are built side by side, and each parameter has to be
 * appended in the order of its ? marker in the finished statement.
 */
#include "queries/OwaQueries.h"

#include "data/CancelFlag.h"
#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/TrafficConditions.h"
#include "platform/ui/ReportGrid.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/ErrorText.h"
#include "queries/TrafficCommon.h"
#include "queries/TrafficQueryHost.h"
#include "queries/TrafficTree.h"
#include "queries/TrafficTreeParts.h"

#include <iterator>
#include <vector>

namespace {

bool Cancelled()
{
    return g_bCancelRequested.load();
}

// The users that the filter selects, as a condition on OWA_USER_NAME_ID: empty for every
// user; false when users are selected but none has an account name (nothing can match).
bool SelectedUsers(const CFilter& filter, int exchangeId, QString& condition, SqlParams& params)
{
    // A false return also leaves the condition empty, which is the text for every user, so a
    // caller has to test the result before using the condition.
    condition.clear();
    if (filter.m_bAllUsers)
        return true;
    if (filter.m_arrAccountNames.isEmpty())
        return false;
    QString terms;
    SqlParams patterns;
    BuildOwaUserCondition(filter.m_arrAccountNames, terms, patterns, QStringLiteral("SENDER_ADDRESS"));
    condition = QStringLiteral(" AND OWA_USER_NAME_ID IN (SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE "
                               "EXCHANGE_ID = ? AND (%1))")
                    .arg(terms);
    // The server id goes in front because its marker precedes the terms in the subquery; that is
    // why the terms' values are first collected in a list of their own.
    params << SqlParam(exchangeId) << patterns;
    return true;
}

// ---- the tree ------------------------------------------------------------------------------

struct OwaList
{
    const char* heading;
    int image;
    // Stored in each entry of the list, and later the key by which the detail grid finds its row
    // of kKinds.
    int kind;
    const char* sql; // %1 the user condition
};

// The headings and the statements both follow this order. Rows are grouped by id but sorted by the
// text shown, since "order by 1" means the first selected column. The period of the filter plays
// no part here, only its users.
const OwaList kLists[] = {
    {"Users who used OWA", kOwaImageUsers, kOwaUser,
     "Select [dbo].[GetSenderAddByID](OWA_USER_NAME_ID) from TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ?%1 "
     "group by OWA_USER_NAME_ID order by 1"},
    {"Client computers used for OWA access", kOwaImageClients, kOwaClient,
     "Select [dbo].[GetHostIPByID](OWA_CLIENT_IP_ID) from TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ?%1 "
     "group by OWA_CLIENT_IP_ID order by 1"},
    {"Server computers used for OWA access", kOwaImageServers, kOwaServer,
     "Select [dbo].[GetHostIPByID](OWA_SERVER_IP_ID) from TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ?%1 "
     "group by OWA_SERVER_IP_ID order by 1"},
};

// These nodes carry no name: which user or computer they stand for is found by the ranking
// statement of their kind when the grid is filled.
const struct
{
    const char* text;
    int kind;
} kMaximumNodes[] = {
    {"User who used maximum OWA ", kOwaTopUser},
    {"Client computer which sent maximum OWA request", kOwaTopClientUser},
    {"Server computer which responded maximum OWA request", kOwaTopServerUser},
    {"Client computer which requested most for data download", kOwaTopRequested},
    {"Client computer which downloded maximum data", kOwaTopDownloaded},
};

// The name is the text that the detail statement later searches for, so it must be exactly the
// value read from the database.
std::unique_ptr<ReportTreeItem> OwaItem(int kind, const QString& name = {})
{
    return std::make_unique<ReportTreeItem>(name, QString(), TAG_OWA_REPORTS, kind, false);
}

} // namespace

bool FillOwaTree(CErrorInfo& error, CMorvikODBCRecordSet* db, CTreeCtrl* tree, const CFilter& filter,
                 ITrafficQueryHost& host)
{
    if (tree == nullptr || db == nullptr) {
        error.SetMessage(QStringLiteral("Null value."));
        return false;
    }
    if (!CheckQueryConnection(*db, host))
        return false;
    // A tree that already has nodes is left as it is, so a repeated call does not add a second
    // root.
    if (tree->GetCount() > 0 || Cancelled())
        return true;
    HTREEITEM root = tree->InsertItem(QStringLiteral("OWA Reports"), kOwaImageRoot, kOwaImageRoot, TVI_ROOT, TVI_LAST);
    tree->SetItemState(root, TVIS_BOLD, TVIS_BOLD);
    for (const auto& node : kMaximumNodes)
        InsertTreeNode(*tree, QString::fromLatin1(node.text), kOwaImageMaximum, root, OwaItem(node.kind));
    // The headings go in before anything is read, so all of them show even if a list turns out
    // empty, fails or is cut off by a cancel.
    HTREEITEM headings[std::size(kLists)];
    for (std::size_t i = 0; i < std::size(kLists); ++i) {
        headings[i] = tree->InsertItem(QString::fromLatin1(kLists[i].heading), kLists[i].image, kLists[i].image, root,
                                       TVI_LAST);
        tree->SetItemState(headings[i], TVIS_BOLD, TVIS_BOLD);
    }

    const int exchangeId = db->LookupExchangeId(host.CurrentServer());
    bool failed = false;
    for (std::size_t i = 0; i < std::size(kLists); ++i) {
        const OwaList& list = kLists[i];
        // Rebuilt for each list, as SelectedUsers appends to it; the server id comes first because
        // its marker stands before %1.
        SqlParams params{SqlParam(exchangeId)};
        QString condition;
        const bool anyUser = SelectedUsers(filter, exchangeId, condition, params);
        // A cancel before the users or the clients are read ends the tree as it is.
        if (list.kind != kOwaServer && Cancelled()) {
            tree->Expand(root, TVE_EXPAND);
            return true;
        }
        // Users are selected but none can match: the heading stays without entries, and this does
        // not count as a failure.
        if (!anyUser)
            continue;
        QStringList values;
        if (!RunColumnQuery(error, db, QString::fromLatin1(list.sql).arg(condition), values, params)) {
            // One failed list does not keep the others from being read; the result is false at the
            // end, with the text of the last failure.
            failed = true;
            continue;
        }
        for (const QString& value : values) {
            // This leaves only the inner loop. The test at the top of the next round then ends the
            // tree, except before the servers, whose statement still runs and whose values are
            // dropped here.
            if (Cancelled())
                break;
            InsertTreeNode(*tree, value, list.image, headings[i], OwaItem(list.kind, value));
        }
    }
    tree->Expand(root, TVE_EXPAND);
    return !failed;
}

// ---- the detail grid -------------------------------------------------------------------------

namespace {

// The values every OWA detail statement selects, in this order.
enum OwaField { Time, Client, Requested, Sent, Method, ServerIp, User, Resource, OwaFieldCount };

// Indexed by OwaField, so the titles have to keep the order of the enum.
const char* const kOwaTitles[OwaFieldCount] = {"Access Time", "Client IP", "Bytes Requested From Server",
                                               "Bytes Received From Server", "Method", "Server IP", "User Name",
                                               "Resource Accessed"};

// The selected columns must stand in the order of OwaField, because a field's enum value is used
// as its position in the row. A new column needs a matching entry in the enum and in the titles.
const char* const kSelectRequests =
    "Select OWA_ACCESS_DATE_TIME , [dbo].[GetHostIPByID](OWA_CLIENT_IP_ID) , OWA_BYTE_REQUESTED , OWA_BYTE_SENT , "
    "OWA_METHOD , [dbo].[GetHostIPByID](OWA_SERVER_IP_ID) , [dbo].[GetSenderAddByID](OWA_USER_NAME_ID) , "
    "[dbo].[GetPathNameByID](OWA_ACCESS_URl_STEAM_ID) From TOLVANE_TBL_IIS_LOG_FILE_INFO Where EXCHANGE_ID = ?";

// What ranks first for the kinds that show the top user or pair: the statement's second
// and third columns are the host id (or the user id) and the user id.
struct OwaKind
{
    int kind;
    const char* steps; // the order of the start steps: a item, b header, c open test, d cancel, e columns
    // The order of the grid's columns, taken for the titles as well as for the cells, so the two
    // cannot drift apart.
    std::vector<OwaField> columns;
    const char* ranking; // %1 the period, %2 the user condition; null for the listing kinds
    // The column compared with the computer; null for the two kinds that are chosen by user alone.
    const char* hostColumn;
};

// The rankings end their order with the ids, so a tie has a fixed winner: of two pairs with 40
// requests each, the one with the lower host id comes first, then the one with the lower user id.
const OwaKind kKinds[] = {
    {kOwaUser, "cdeab", {Time, Client, Requested, Sent, Method, ServerIp, Resource}, nullptr, nullptr},
    {kOwaClient, "dabce", {Time, User, Requested, Sent, Method, ServerIp, Resource}, nullptr, "OWA_CLIENT_IP_ID"},
    {kOwaServer, "abcde", {Time, Client, Requested, Sent, Method, User, Resource}, nullptr, "OWA_SERVER_IP_ID"},
    {kOwaTopUser, "bcde", {User, Time, Client, Requested, Sent, Method, ServerIp, Resource},
     "Select top 1 count(OWA_USER_NAME_ID) as USER_COUNT, OWA_USER_NAME_ID, OWA_USER_NAME_ID from "
     "TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ?%1 AND OWA_USER_NAME_ID IN (SELECT SENDER_ID FROM "
     "TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ? AND SENDER_ADDRESS <> '' AND SENDER_ADDRESS <> '*****')%2 "
     "group by OWA_USER_NAME_ID order by USER_COUNT desc, OWA_USER_NAME_ID",
     nullptr},
    {kOwaTopClientUser, "bcde", {Client, Time, Requested, Sent, Method, ServerIp, User, Resource},
     "Select top 1 count(OWA_CLIENT_IP_ID) as USER_COUNT , OWA_CLIENT_IP_ID, OWA_USER_NAME_ID from "
     "TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ?%1%2 group by OWA_CLIENT_IP_ID, OWA_USER_NAME_ID order by "
     "USER_COUNT desc, OWA_CLIENT_IP_ID, OWA_USER_NAME_ID",
     "OWA_CLIENT_IP_ID"},
    {kOwaTopServerUser, "bcde", {ServerIp, Time, Client, Requested, Sent, Method, User, Resource},
     "Select top 1 count(OWA_SERVER_IP_ID) as USER_COUNT , OWA_SERVER_IP_ID, OWA_USER_NAME_ID from "
     "TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ?%1%2 group by OWA_SERVER_IP_ID, OWA_USER_NAME_ID order by "
     "USER_COUNT desc, OWA_SERVER_IP_ID, OWA_USER_NAME_ID",
     "OWA_SERVER_IP_ID"},
    {kOwaTopRequested, "bcde", {Client, Time, Requested, Sent, Method, ServerIp, User, Resource},
     "SELECT top 1 SUM(OWA_BYTE_REQUESTED) as TOTAL_BYTES , OWA_CLIENT_IP_ID, OWA_USER_NAME_ID FROM "
     "TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ?%1%2 Group By OWA_CLIENT_IP_ID,OWA_USER_NAME_ID order by "
     "TOTAL_BYTES desc, OWA_CLIENT_IP_ID, OWA_USER_NAME_ID",
     "OWA_CLIENT_IP_ID"},
    {kOwaTopDownloaded, "bcde", {Client, Time, Requested, Sent, Method, ServerIp, User, Resource},
     "SELECT top 1 SUM(OWA_BYTE_SENT) as TOTAL_BYTES , OWA_CLIENT_IP_ID,OWA_USER_NAME_ID FROM "
     "TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ?%1%2 Group By OWA_CLIENT_IP_ID,OWA_USER_NAME_ID order by "
     "TOTAL_BYTES desc, OWA_CLIENT_IP_ID, OWA_USER_NAME_ID",
     "OWA_CLIENT_IP_ID"},
};

// Null for a number without a row, such as 5, which the enum leaves out; the caller then leaves
// the grid untouched.
const OwaKind* FindKind(int kind)
{
    for (const OwaKind& k : kKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// The cells each request shows, in the kind's column order.
QList<DetailRows::Column> RequestColumns(const OwaKind& kind)
{
    QList<DetailRows::Column> columns;
    for (OwaField f : kind.columns) {
        CellKind cell = CellKind::Text;
        if (f == Time)
            cell = CellKind::Date;
        else if (f == Requested || f == Sent)
            cell = CellKind::Number;
        else if (f == Resource)
            cell = CellKind::PlusAsBlank;
        // The field is the position in the statement, not in the grid. For kOwaUser the seventh
        // grid column is Resource, field 7, because User, field 6, is not shown.
        columns.append({f, cell});
    }
    return columns;
}

// The requests that one kind of node stands for.
bool ListRequests(CErrorInfo& error, CMorvikODBCRecordSet& db, IReportGrid& grid, const CFilter& filter,
                  const OwaKind& kind, const QString& nodeName, int exchangeId, ITrafficQueryHost& host)
{
    // The order decides what has already changed when a test stops the run. With "dabce" a cancel
    // leaves the selected item and the header alone; with "abcde" both are set by then, but the
    // columns are not.
    for (const char* step = kind.steps; *step; ++step) {
        switch (*step) {
        case 'a':
            host.SetSelectedItem(nodeName);
            break;
        case 'b':
            host.SetReportHeader(kind.kind, TAG_OWA_REPORTS);
            break;
        case 'c':
            if (!db.IsOpen()) {
                error.SetMessage(db.GetLastError());
                return false;
            }
            break;
        case 'd':
            if (Cancelled())
                return true;
            break;
        case 'e': {
            QStringList titles;
            QList<int> widths;
            for (OwaField f : kind.columns) {
                titles << QString::fromLatin1(kOwaTitles[f]);
                widths << 100;
            }
            grid.SetColumns(titles, widths);
            break;
        }
        }
    }
    // Read after the columns are set, so a period that cannot be read leaves an empty grid with
    // its titles.
    FilterPeriod period;
    if (!ReadFilterPeriod(error, filter, period))
        return false;
    const QString periodClause = period.Clause(QStringLiteral("OWA_ACCESS_DATE_TIME"));

    // Follows the markers of the final statement: server id, then the values of the where part,
    // then the period.
    SqlParams params{SqlParam(exchangeId)};
    QString where;
    // A user's node is matched by its own name alone; the filter's users are not applied.
    // AddressIdsNamed appends the parameters that its condition needs.
    if (kind.kind == kOwaUser) {
        where = QStringLiteral(" AND OWA_USER_NAME_ID IN ") + AddressIdsNamed(exchangeId, {nodeName}, params);
    } else {
        QString users;
        SqlParams userParams;
        if (!SelectedUsers(filter, exchangeId, users, userParams))
            return true; // no selected user can match: the columns alone
        if (kind.ranking == nullptr) {
            // One computer's requests, user by user.
            where = QStringLiteral(" AND %1 IN (SELECT HOST_ID FROM TOLVANE_TBL_HOST WHERE HOST_NAME = ?)")
                        .arg(QString::fromLatin1(kind.hostColumn));
            // The host name's marker comes before those of the user condition, so it is bound
            // first.
            params << SqlParam(nodeName);
            where += users;
            params << userParams;
        } else {
            SqlParams rankParams{SqlParam(exchangeId)};
            period.Bind(rankParams);
            // Only this ranking has a second EXCHANGE_ID marker, placed between the period and the
            // user condition. Binding it elsewhere would shift the values after it.
            if (kind.kind == kOwaTopUser)
                rankParams << SqlParam(exchangeId);
            rankParams << userParams;
            QList<QStringList> top;
            // A ranking that fails is treated like one without rows: the columns remain alone and
            // the caller's error text is not set.
            CErrorInfo ignored;
            const QString ranking = QString::fromLatin1(kind.ranking).arg(periodClause, users);
            // ReadRows cuts the three columns to one length, so a value in the first guarantees
            // that first() is valid on the other two.
            if (!ReadRows(ignored, db, ranking, rankParams, top, 3) || top[0].isEmpty())
                return true; // nothing ranks first
            if (Cancelled())
                return true;
            // This statement selects the user id twice so that three columns can be read for every
            // ranking; the second column is enough here.
            if (kind.kind == kOwaTopUser) {
                where = QStringLiteral(" AND OWA_USER_NAME_ID = ?");
                params << SqlParam(LeadingInt32(top[1].first()));
            } else {
                where = QStringLiteral(" AND %1 = ? AND OWA_USER_NAME_ID = ?").arg(QString::fromLatin1(kind.hostColumn));
                params << SqlParam(LeadingInt32(top[1].first())) << SqlParam(LeadingInt32(top[2].first()));
            }
        }
    }
    // The period clause is appended after the where part, so its values are bound last.
    period.Bind(params);
    QString sql = QString::fromLatin1(kSelectRequests) + where + periodClause;
    // Groups a computer's requests by user, oldest first within each. The other kinds ask for no
    // order.
    if (kind.kind == kOwaClient || kind.kind == kOwaServer)
        sql += QStringLiteral(" ORDER BY OWA_USER_NAME_ID, OWA_ACCESS_DATE_TIME");
    if (Cancelled())
        return true;
    // All rows are read before the grid gets any, so a failure or a cancel during the read leaves
    // only the titles.
    DetailRows rows(RequestColumns(kind));
    if (!rows.Read(error, db, sql, params, OwaFieldCount))
        return false;
    if (Cancelled())
        return true;
    rows.AddTo(grid);
    return true;
}

} // namespace

BOOL FillOwaDetailGrid(CErrorInfo& error, CMorvikODBCRecordSet* db, IReportGrid* grid, const CFilter& filter,
                       int nodeKind, const QString& nodeName, ITrafficQueryHost& host)
{
    if (grid == nullptr || db == nullptr || nodeKind == 0) {
        error.SetMessage(QStringLiteral("Null value."));
        return FALSE;
    }
    if (!CheckQueryConnection(*db, host))
        return FALSE;
    if (Cancelled())
        return TRUE;
    const int exchangeId = db->LookupExchangeId(host.CurrentServer());
    const OwaKind* kind = FindKind(nodeKind);
    if (kind == nullptr)
        return TRUE;
    const bool ok = ListRequests(error, *db, *grid, filter, *kind, nodeName, exchangeId, host);
    // After a cancel the text of a statement that was broken off is not reported. Only the text is
    // cleared; the result stays as ListRequests gave it, so FALSE can come with an empty text.
    if (Cancelled())
        error.SetMessage(QString());
    return ok ? TRUE : FALSE;
}
