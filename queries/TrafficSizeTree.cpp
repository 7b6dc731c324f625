// The tree of the mail volume between users (tag 19): every user with the bytes exchanged in
// both directions, largest total first, and below each user the partners with the bytes of
// the pair. A partner known on one side by name and on the other by address is one partner.

#include "data/CancelFlag.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/Utilities.h"
#include "platform/sqlserver/SqlDateTime.h"
#include "platform/win/ErrorText.h"
#include "queries/AddressPairs.h"
#include "queries/TrafficCommon.h"
#include "queries/TrafficTree.h"
#include "queries/TrafficTreeParts.h"

#include <utility>

namespace {

bool Cancelled()
{
    return g_bCancelRequested.load();
}

// One user of the tree, with its partners and the bytes of each pair.
struct UserSeriesEntry
{
    QString user;
    qint64 total = 0;
    QStringList partners;
    QList<qint64> sums;
};

QString SizeText(qint64 bytes)
{
    QString out;
    return FormatByteSize(out, QString::number(bytes));
}

// The identity to compare a partner under: its other identity, or itself when none is known.
QString ComparedIdentity(UserIdentities& identities, const QString& partner)
{
    QString other;
    identities.LookupOtherUserIdentity(partner, other);
    return other.isEmpty() ? partner : other;
}

// The exchange sort, largest total first: each position takes, in turn, every later entry
// with a larger total. Equal totals are never exchanged with each other directly, so their
// order is this sort's own (5, 5, 9 for A, B, C gives C, B, A). False on a cancel.
bool SortUserTotalsDescending(std::vector<UserSeriesEntry>& entries)
{
    for (std::size_t j = 0; j + 1 < entries.size(); ++j) {
        for (std::size_t k = j + 1; k < entries.size(); ++k) {
            if (Cancelled())
                return false;
            if (entries[j].total < entries[k].total)
                std::swap(entries[j], entries[k]);
        }
    }
    return true;
}

} // namespace

bool QueryUserInteractionSizes(CErrorInfo& error, const TrafficSummaryArgs& args)
{
    if (args.db == nullptr || args.tree == nullptr) {
        error.SetMessage(QStringLiteral("Null value."));
        return false;
    }
    CTreeCtrl& tree = *args.tree;
    if (tree.GetCount() > 0)
        return true;
    if (Cancelled())
        return false;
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
    if (!pairs.Read(error, *args.db, exchangeId, period, AddressPairs::Value::Bytes))
        return false;

    const QStringList users = InteractionUsers(pairs.Users(true) + pairs.Users(false), nullptr);
    if (Cancelled())
        return false;

    std::vector<UserSeriesEntry> entries;
    entries.reserve(static_cast<std::size_t>(users.size()));
    for (const QString& user : users) {
        if (Cancelled())
            return false;
        QString address;
        identities.LookupUserMailAddress(user, address);
        UserSeriesEntry entry;
        entry.user = user;
        const QList<qint64> ids = identities.AddressIds({user, address});
        pairs.Partners(ids, true, entry.partners, entry.sums);
        QStringList received;
        QList<qint64> receivedSums;
        pairs.Partners(ids, false, received, receivedSums);

        // The received side joins the sent side where a partner is on both under either identity.
        MergeSides(entry.partners, entry.sums, received, receivedSums,
                   [&identities](const QString& partner) { return ComparedIdentity(identities, partner); }, false);
        for (qint64 sum : entry.sums) {
            if (Cancelled())
                break;
            entry.total += sum;
        }
        entries.push_back(std::move(entry));
    }
    if (Cancelled() || !SortUserTotalsDescending(entries))
        return false;

    HTREEITEM root = InsertTreeRoot(tree, QStringLiteral("Users"), kTreeImageUser, args.viewTag);
    for (const UserSeriesEntry& e : entries) {
        HTREEITEM node = InsertTreeNode(tree, TreeNodeText(e.user, SizeText(e.total)), kTreeImageUser, root,
                                        GroupItem(args.viewTag));
        for (qsizetype m = 0; m < e.partners.size(); ++m)
            InsertTreeNode(tree, TreeNodeText(e.partners[m], SizeText(e.sums[m])), kTreeImageAddress, node,
                           LeafItem(args.viewTag, e.user, e.partners[m]));
    }
    tree.Expand(root, TVE_EXPAND);
    return true;
}
