// The tree dispatcher, the summary trees that one grouped statement fills (counts and sizes
// per user, subject, address or day) and the tree of the users' interaction counts.

#include "queries/TrafficTree.h"

#include "data/CancelFlag.h"
#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/TrafficConditions.h"
#include "data/ReportText.h"
#include "data/Utilities.h"
#include "platform/sqlserver/SqlDateTime.h"
#include "platform/win/ErrorText.h"
#include "queries/AddressPairs.h"
#include "queries/TrafficCommon.h"
#include "queries/TrafficQueryHost.h"
#include "queries/TrafficTreeParts.h"

namespace {

// The flag is polled between steps and inside the row loops, so a cancel takes effect at the next
// check and not in the middle of a call.
bool Cancelled()
{
    return g_bCancelRequested.load();
}

// How a summary row becomes a node.
enum class NodeForm
{
    // A row with an empty name gives no node.
    Count,   // name and count
    Subject, // an empty subject shows as "<>"
    Day,     // the day as a report date; Name is the day's date-time text
    DayOnly, // the same; Name is the day alone (year, month and day)
    Size,    // name and the size text of a byte sum
};

// One summary tree: the statement (%1 takes the period condition; every "?" before it is
// the Exchange id) and how its rows become nodes.
struct SummaryMember
{
    int tag;
    const char* root;
    int image;
    // Differs from image in the size trees 17 and 18, where the root has image 0 and its leaves
    // image 2.
    int leafImage;
    // Set for the date and size trees: with a closed connection they still show their root, while
    // the others stay empty.
    bool rootFirst; // the root goes in before the connection test
    NodeForm form;
    // The first column is the name, the second the count or sum. FillSummaryTree counts the "?" in
    // this text and binds the Exchange id to each, so a marker for any other value must not be
    // written here, and %1 must stay behind the last of them.
    const char* sql;
};

// The macros are string literals that the compiler joins with their neighbours. One spelling of
// the day expression keeps SELECT, GROUP BY and ORDER BY identical, which SQL Server needs to
// accept the selected column in a grouped statement.
#define TSN_ORIGIN_DAY TSN_DAY_OF("SCAN_LOG_ORIGINATION_TIME")
// Each use brings one more Exchange id marker: tag 12 uses it twice and so has three in all.
#define TSN_WITHIN_ORG(col)                                                                                  \
    col " IN (SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ? AND IS_EXCHANGE_USER_ID > 0)"
// An address without a row for this server, or whose IS_EXCHANGE_USER_ID is 0, counts as outside.
// The two tests are not exact opposites: a negative IS_EXCHANGE_USER_ID is neither within nor
// outside.
#define TSN_OUTSIDE_ORG(col)                                                                                 \
    col " NOT IN (SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ? AND IS_EXCHANGE_USER_ID <> 0)"

// Addresses are grouped by their id: within one server an id and its text name each other.
// Equal counts and sums come in the order of their names.
const SummaryMember kMembers[] = {
    {1, "Users", 0, 0, false, NodeForm::Count,
     "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID), Count(SCAN_LOG_SENDER_ADD_ID) FROM "
     "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = 1027 AND EXCHANGE_ID = ?%1 group by "
     "SCAN_LOG_SENDER_ADD_ID order by Count(SCAN_LOG_SENDER_ADD_ID) DESC, 1"},
    {2, "Users", 0, 0, false, NodeForm::Count,
     "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) , Count(SCAN_LOG_RECIP_ADD_ID) FROM "
     "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE (SCAN_LOG_EVENT_ID = 1028) AND EXCHANGE_ID = ?%1 group by "
     "SCAN_LOG_RECIP_ADD_ID order by Count(SCAN_LOG_RECIP_ADD_ID) DESC, 1"},
    {4, "Subject", 3, 3, false, NodeForm::Subject,
     "SELECT isnull(SCAN_LOG_SUBJECT, N'') , Count(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE EXCHANGE_ID = ? "
     "AND (SCAN_LOG_EVENT_ID = 1027 OR SCAN_LOG_EVENT_ID = 1028)%1 group by isnull(SCAN_LOG_SUBJECT, N'') order by "
     "Count(*) DESC, 1"},
    {9, "Mail Address", 2, 2, false, NodeForm::Count,
     "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID), Count(SCAN_LOG_RECIP_ADD_ID) FROM "
     "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = 1027 AND EXCHANGE_ID = ? AND "
     TSN_WITHIN_ORG("SCAN_LOG_RECIP_ADD_ID") "%1 group by SCAN_LOG_RECIP_ADD_ID order by "
     "Count(SCAN_LOG_RECIP_ADD_ID) DESC, 1"},
    {10, "Mail Address", 2, 2, false, NodeForm::Count,
     "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID), Count(SCAN_LOG_RECIP_ADD_ID) FROM "
     "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE EXCHANGE_ID = ? AND SCAN_LOG_EVENT_ID = 1027 AND "
     TSN_OUTSIDE_ORG("SCAN_LOG_RECIP_ADD_ID") "%1 group by SCAN_LOG_RECIP_ADD_ID order by "
     "Count(SCAN_LOG_RECIP_ADD_ID) DESC, 1"},
    {12, "Mail Address", 2, 2, false, NodeForm::Count,
     "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID) , Count(SCAN_LOG_SENDER_ADD_ID) FROM "
     "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE (SCAN_LOG_EVENT_ID = 1028) And EXCHANGE_ID = ? AND "
     TSN_WITHIN_ORG("SCAN_LOG_RECIP_ADD_ID") " AND " TSN_WITHIN_ORG("SCAN_LOG_SENDER_ADD_ID") "%1 group by "
     "SCAN_LOG_SENDER_ADD_ID order by Count(SCAN_LOG_SENDER_ADD_ID) DESC, 1"},
    {13, "Mail Address", 2, 2, false, NodeForm::Count,
     "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID) , Count(SCAN_LOG_SENDER_ADD_ID) FROM "
     "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE EXCHANGE_ID = ? AND (SCAN_LOG_EVENT_ID = 1028) And "
     TSN_OUTSIDE_ORG("SCAN_LOG_SENDER_ADD_ID") "%1 group by SCAN_LOG_SENDER_ADD_ID order by "
     "Count(SCAN_LOG_SENDER_ADD_ID) DESC, 1"},
    {14, "Date", 1, 1, true, NodeForm::Day,
     "SELECT " TSN_ORIGIN_DAY " , Count(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = 1027 AND "
     "EXCHANGE_ID = ? AND SCAN_LOG_ORIGINATION_TIME != " TSN_NO_TIME "%1 group by " TSN_ORIGIN_DAY
     " Order by " TSN_ORIGIN_DAY " DESC"},
    {15, "Date", 1, 1, true, NodeForm::Day,
     "SELECT " TSN_ORIGIN_DAY " , Count(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = 1028 AND "
     "EXCHANGE_ID = ? AND SCAN_LOG_ORIGINATION_TIME != " TSN_NO_TIME "%1 group by " TSN_ORIGIN_DAY
     " Order by " TSN_ORIGIN_DAY " DESC"},
    // Each sent and each received record counts once, on its day.
    {16, "Date", 1, 1, true, NodeForm::DayOnly,
     "SELECT " TSN_ORIGIN_DAY " , Count(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE (SCAN_LOG_EVENT_ID = 1027 "
     "OR SCAN_LOG_EVENT_ID = 1028) AND EXCHANGE_ID = ? AND SCAN_LOG_ORIGINATION_TIME != " TSN_NO_TIME "%1 "
     "group by " TSN_ORIGIN_DAY " Order by " TSN_ORIGIN_DAY " DESC"},
    {17, "Users", 0, 2, true, NodeForm::Size,
     "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID) , SUM( SCAN_LOG_TOTAL_BYTES) FROM "
     "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = 1027 AND EXCHANGE_ID = ?%1 group by "
     "SCAN_LOG_SENDER_ADD_ID Order by SUM( SCAN_LOG_TOTAL_BYTES) DESC, 1"},
    {18, "Users", 0, 2, true, NodeForm::Size,
     "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) , SUM( SCAN_LOG_TOTAL_BYTES) FROM "
     "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = 1028 AND EXCHANGE_ID = ?%1 group by "
     "SCAN_LOG_RECIP_ADD_ID Order by SUM( SCAN_LOG_TOTAL_BYTES) DESC, 1"},
};

// Gives nullptr for the tags that have a query of their own (3, 19 and 52) as well as for unknown
// ones. The entry lives in the constant table, so the pointer stays valid.
const SummaryMember* FindMember(int tag)
{
    for (const SummaryMember& m : kMembers)
        if (m.tag == tag)
            return &m;
    return nullptr;
}

// The node of one summary row; false when the row gives none.
bool SummaryNode(NodeForm form, const QString& fetched, const QString& value, QString& text, QString& name)
{
    if (value.isEmpty())
        return false;
    // text is only what the tree shows; name is kept in the leaf's data as the node's identity.
    // The day forms therefore show a formatted day but keep the database's text.
    name = fetched;
    switch (form) {
    case NodeForm::Subject:
        if (name.isEmpty())
            name = QStringLiteral("<>");
        text = TreeNodeText(name, value);
        return true;
    case NodeForm::Day:
    case NodeForm::DayOnly: {
        QString day;
        FormatDbDateTime(fetched, day);
        // Only the first ten characters of the formatted date-time are shown; a row whose date
        // formats to nothing gives no node.
        day = day.left(10);
        if (day.isEmpty())
            return false;
        // A fetched "2024-03-05 00:00:00" is kept whole for Day and as "2024-03-05" for DayOnly.
        // The detail grid cuts the text to ten characters itself, so both name the same calendar
        // day.
        if (form == NodeForm::DayOnly)
            name = fetched.left(10);
        text = TreeNodeText(day, value);
        return true;
    }
    case NodeForm::Size: {
        if (name.isEmpty())
            return false;
        QString size;
        text = TreeNodeText(name, FormatByteSize(size, value));
        return true;
    }
    case NodeForm::Count:
        break;
    }
    // Only Count arrives here; the other forms have returned inside the switch.
    if (name.isEmpty())
        return false;
    text = TreeNodeText(name, value);
    return true;
}

} // namespace

// "Anna" and "12" give "Anna  (12)", with two blanks before the bracket. The parts are joined and
// not filled into a pattern, so a "%1" inside a mail subject stays as it is.
QString TreeNodeText(const QString& name, const QString& value)
{
    return name + QStringLiteral("  (") + value + QLatin1Char(')');
}

// The data passes to the tree only when the item was made; otherwise the unique_ptr frees it on
// return. TVI_LAST keeps the nodes in the order of the calls, so rows must arrive already sorted.
// The image serves for the selected state too.
HTREEITEM InsertTreeNode(CTreeCtrl& tree, const QString& text, int image, HTREEITEM parent,
                         std::unique_ptr<ReportTreeItem> data)
{
    HTREEITEM item = tree.InsertItem(text, image, image, parent, TVI_LAST);
    if (item != nullptr && data)
        tree.SetItemData(item, std::move(data));
    return item;
}

HTREEITEM InsertTreeRoot(CTreeCtrl& tree, const QString& text, int image, int viewTag)
{
    HTREEITEM root = InsertTreeNode(tree, text, image, TVI_ROOT, GroupItem(viewTag));
    // The second TVIS_BOLD is the mask: only the bold bit changes, the item's other states stay.
    tree.SetItemState(root, TVIS_BOLD, TVIS_BOLD);
    return root;
}

// The texts and the tag are what a detail request needs to find the node's records. secondName
// matters for the user-pair trees (3 and 19), where it is the partner.
std::unique_ptr<ReportTreeItem> LeafItem(int viewTag, const QString& name, const QString& secondName)
{
    return std::make_unique<ReportTreeItem>(name, secondName, viewTag, 0, false);
}

// For roots and for the user nodes above their partners: both texts are empty, and the last
// argument is true where a leaf has false.
std::unique_ptr<ReportTreeItem> GroupItem(int viewTag)
{
    return std::make_unique<ReportTreeItem>(QString(), QString(), viewTag, 0, true);
}

// Needs db and host to be set, so callers test db and its connection first. On a worker the host
// call waits for the GUI thread.
int CurrentExchangeId(const TrafficSummaryArgs& args)
{
    return args.db->LookupExchangeId(args.host->CurrentServer());
}

// True for 1, 2, 4, 9, 10 and 12 to 18.
bool IsSummaryTreeTag(int viewTag)
{
    return FindMember(viewTag) != nullptr;
}

bool FillSummaryTree(CErrorInfo& error, const TrafficSummaryArgs& args)
{
    const SummaryMember* m = FindMember(args.viewTag);
    // A tag without a table entry is no failure; the tree stays untouched.
    if (m == nullptr)
        return true;
    if (args.db == nullptr || args.tree == nullptr) {
        error.SetMessage(QStringLiteral("Null value."));
        return false;
    }
    CTreeCtrl& tree = *args.tree;
    // A tree that holds any item, even a root alone, counts as filled. To fill it again with
    // another filter, the caller must empty it first.
    if (tree.GetCount() > 0 || Cancelled())
        return true;
    // The size trees stop with false on a cancel, the others with true; no message either way.
    const bool cancelResult = m->form != NodeForm::Size;
    // Stays null until the root is in, which lets the later test insert it exactly once for either
    // value of rootFirst.
    HTREEITEM root = nullptr;
    if (m->rootFirst) {
        root = InsertTreeRoot(tree, QString::fromLatin1(m->root), m->image, args.viewTag);
        if (m->form == NodeForm::DayOnly)
            tree.Expand(root, TVE_EXPAND);
        if (Cancelled())
            return cancelResult;
    }
    if (!args.db->IsOpen()) {
        error.SetMessage(args.db->GetLastError());
        return false;
    }
    if (root == nullptr)
        root = InsertTreeRoot(tree, QString::fromLatin1(m->root), m->image, args.viewTag);
    const int exchangeId = CurrentExchangeId(args);
    FilterPeriod period;
    // The root is already in the tree here, so an unreadable period leaves it standing alone.
    if (!ReadFilterPeriod(error, *args.filter, period))
        return false;
    // Every marker of the statement itself is the Exchange id; the period brings its own.
    const QString statement = QString::fromLatin1(m->sql);
    SqlParams params;
    // Counted before %1 is replaced, so the period's own markers are not included: one for tag 1,
    // two for tag 9, three for tag 12.
    for (qsizetype i = 0, n = statement.count(QLatin1Char('?')); i < n; ++i)
        params << SqlParam(exchangeId);
    // Parameters bind by position. The period's values come after the ids because its clause
    // stands behind every other marker in the statement.
    period.Bind(params);
    const QString sql = statement.arg(period.Clause(QStringLiteral("SCAN_LOG_ORIGINATION_TIME")));
    if (Cancelled())
        return cancelResult;

    QList<QStringList> rows;
    // Both lists hold the same number of rows even after a cancel, since ReadRows cuts them to
    // complete rows; the loop below can use one index for both.
    const bool read = ReadRows(error, *args.db, sql, params, rows, 2);
    // After a failed statement no rows are shown, not even those read before the failure.
    if (read) {
        const QStringList& names = rows[0];
        const QStringList& values = rows[1];
        for (qsizetype i = 0; i < names.size() && !Cancelled(); ++i) {
            QString text;
            QString name;
            if (SummaryNode(m->form, names[i], values[i], text, name))
                InsertTreeNode(tree, text, m->leafImage, root, LeafItem(args.viewTag, name));
        }
    }
    tree.Expand(root, TVE_EXPAND);
    return read;
}

// ---- users and their partners, with the number of records between them (tag 3) --------------

bool QueryUserInteractionCounts(CErrorInfo& error, const TrafficSummaryArgs& args)
{
    if (args.db == nullptr || args.tree == nullptr) {
        error.SetMessage(QStringLiteral("Null value."));
        return false;
    }
    CTreeCtrl& tree = *args.tree;
    // A cancel gives true here, whereas the size tree of tag 19 returns false at the same point.
    if (tree.GetCount() > 0 || Cancelled())
        return true;
    if (!args.db->IsOpen()) {
        error.SetMessage(args.db->GetLastError());
        return false;
    }
    const int exchangeId = CurrentExchangeId(args);
    FilterPeriod period;
    if (!ReadFilterPeriod(error, *args.filter, period))
        return false;
    UserIdentities identities(args.db, exchangeId);
    AddressPairs pairs;
    // A failure is not returned at once: the root still goes in below, and only then does the call
    // end with false.
    const bool read = pairs.Read(error, *args.db, exchangeId, period, AddressPairs::Value::Count);

    // Senders come before recipients, each in the order met, and the tree keeps that order; unlike
    // the size tree it is not sorted by total. Passing the identities lists a known user's address
    // under the user's name, so the two do not become two nodes.
    const QStringList users = InteractionUsers(pairs.Users(true) + pairs.Users(false), &identities);
    if (Cancelled())
        return true;

    HTREEITEM root = InsertTreeRoot(tree, QStringLiteral("Users"), kTreeImageUser, args.viewTag);
    if (!read)
        return false;
    for (const QString& user : users) {
        if (Cancelled())
            break;
        QString address;
        // address stays empty when none is found, and AddressIds ignores empty texts. With both
        // identities, the ids cover records stored under the name and under the address.
        identities.LookupUserMailAddress(user, address);
        const QList<qint64> ids = identities.AddressIds({user, address});
        QStringList partners;
        QList<qint64> values;
        // The first call collects the partners this user sent to, the second, with false, those
        // the user received from.
        pairs.Partners(ids, true, partners, values);
        QStringList received;
        QList<qint64> receivedCounts;
        pairs.Partners(ids, false, received, receivedCounts);

        // A partner on both sides is one partner, also when one side writes it in small letters.
        MergeSides(partners, values, received, receivedCounts, LowerAscii, true);
        // Summed after the merge, so the user's number equals the sum of the partner nodes below
        // it: partners with 5 and 4 give 9.
        qint64 total = 0;
        for (qint64 v : values)
            total += v;
        HTREEITEM node =
            InsertTreeNode(tree, TreeNodeText(user, QString::number(total)), kTreeImageUser, root, GroupItem(args.viewTag));
        // The leaf keeps user and partner as texts, not ids; the detail grid looks up their other
        // identities again and lists both directions of the pair.
        for (qsizetype p = 0; p < partners.size() && !Cancelled(); ++p)
            InsertTreeNode(tree, TreeNodeText(partners[p], QString::number(values[p])), kTreeImageAddress, node,
                           LeafItem(args.viewTag, user, partners[p]));
    }
    // Also reached after a cancel, which leaves the users inserted so far visible and counts as
    // success.
    tree.Expand(root, TVE_EXPAND);
    return true;
}

// ---- the dispatcher --------------------------------------------------------------------------

BOOL FillTrafficTree(CErrorInfo& error, CMorvikODBCRecordSet* db, CTreeCtrl* tree, int viewTag, const CFilter& filter,
                     ITrafficQueryHost& host)
{
    // The destructor raises the flag on every way out, the early return included, and only after
    // the last change to the tree and the error. Declare it before any return, or a path could end
    // without the signal.
    struct Done
    {
        ~Done() { g_bWorkerDone = 1; }
    } done;
    if (Cancelled())
        return TRUE;
    // Holds addresses of the caller's filter and host, so it must not outlive this call. The
    // values follow the order of the struct's fields.
    const TrafficSummaryArgs args{db, tree, viewTag, &filter, &host};
    // Stays true for a tag that no branch takes.
    bool result = true;
    if (viewTag == 3)
        result = QueryUserInteractionCounts(error, args);
    else if (viewTag == 19)
        result = QueryUserInteractionSizes(error, args);
    else if (viewTag == 52)
        result = FillOwaTree(error, db, tree, filter, host);
    else if (IsSummaryTreeTag(viewTag))
        result = FillSummaryTree(error, args);
    // A cancelled run leaves no message, even when a step failed along the way; the result itself
    // is passed on unchanged.
    if (Cancelled())
        error.SetMessage(QString());
    return result ? TRUE : FALSE;
}
