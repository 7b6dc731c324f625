#include "queries/AddressPairs.h"

#include "data/CancelFlag.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/ReportText.h"
#include "platform/sqlserver/SqlDateTime.h"
#include "platform/win/ErrorText.h"
#include "queries/TrafficCommon.h"

#include <algorithm>
#include <unordered_map>

namespace {

// A whole number of a row; false for NULL.
bool IntegerOf(const SqlValueView& v, qint64& out)
{
    switch (v.kind) {
    case SqlValueView::Kind::Null:
        out = 0;
        return false;
    case SqlValueView::Kind::Integer:
        out = v.integer;
        return true;
    default:
        out = LeadingInteger(v.ToString());
        return true;
    }
}

// The sent and received records of a server: event, sender, recipient and, when asked for,
// the size. %1 the server's condition, %2 the size, %3 the period.
const char* const kRecords =
    "SELECT SCAN_LOG_EVENT_ID , SCAN_LOG_SENDER_ADD_ID , SCAN_LOG_RECIP_ADD_ID%2 FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "
    "WHERE %1 = ? AND (SCAN_LOG_EVENT_ID = 1027 OR SCAN_LOG_EVENT_ID = 1028)%3";

// Every address with its text, in the order the database sorts the texts.
const char* const kAddresses =
    "SELECT SENDER_ID , SENDER_ADDRESS FROM TOLVANE_TBL_SENDER_ADDRESS ORDER BY SENDER_ADDRESS";

constexpr auto ByOwn = [](const auto& a, const auto& b) { return a.own < b.own; };

} // namespace

bool AddressPairs::Read(CErrorInfo& error, CMorvikODBCRecordSet& db, int exchangeId, const FilterPeriod& period,
                        Value value)
{
    m_addresses.clear();
    int rank = 0;
    const bool addressesRead = db.QueryRowViews(
        QString::fromLatin1(kAddresses), 2,
        [this, &rank](const SqlValueView* v, int count) {
            qint64 id = 0;
            if (count == 2 && IntegerOf(v[0], id))
                m_addresses.insert(id, Address{v[1].ToString(), rank++});
        });
    if (!addressesRead) {
        error.SetMessage(db.GetLastError());
        return false;
    }

    SqlParams params{SqlParam(exchangeId)};
    period.Bind(params);
    const bool sums = value == Value::Bytes;
    // The records are grouped here, as they come, each pair of addresses found at once: the
    // engine's grouping would sort every record first. Over every date the pass reads nearly
    // every row of the table: in the order the rows lie, not an index's order with a look-up
    // of each row (the unary plus keeps the index of the server's column out of the plan; the
    // meaning is the same).
    const QString sql = QString::fromLatin1(kRecords)
                            .arg(period.all ? QStringLiteral("+EXCHANGE_ID") : QStringLiteral("EXCHANGE_ID"),
                                 sums ? QStringLiteral(" , SCAN_LOG_TOTAL_BYTES") : QString(),
                                 period.Clause(QStringLiteral("SCAN_LOG_ORIGINATION_TIME")));
    const int columns = sums ? 4 : 3;
    std::unordered_map<quint64, std::size_t> groupOf[2];
    for (std::vector<Group>& side : m_groups)
        side.clear();
    const bool read = db.QueryRowViews(
        sql, columns,
        [&](const SqlValueView* v, int count) {
            if (count < columns)
                return;
            qint64 event = 0, sender = 0, recipient = 0, bytes = 0;
            IntegerOf(v[0], event);
            IntegerOf(v[1], sender);
            IntegerOf(v[2], recipient);
            const bool hasBytes = sums && IntegerOf(v[3], bytes);
            const int s = event == kEventSent ? 0 : 1;
            const qint64 own = s == 0 ? sender : recipient;
            const qint64 partner = s == 0 ? recipient : sender;
            const quint64 key = quint64(quint32(own)) << 32 | quint32(partner);
            auto [at, added] = groupOf[s].try_emplace(key, m_groups[s].size());
            if (added)
                m_groups[s].push_back({own, partner, 0, !sums});
            Group& g = m_groups[s][at->second];
            if (!sums) {
                ++g.value;
            } else if (hasBytes) {
                g.value += bytes;
                g.hasValue = true;
            }
        },
        params);
    if (!read) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    for (std::vector<Group>& side : m_groups)
        std::stable_sort(side.begin(), side.end(), ByOwn);
    return true;
}

const AddressPairs::Address& AddressPairs::AddressOf(qint64 id) const
{
    // An id without an address reads as NULL, which sorts before every text.
    static const Address none{QString(), -1};
    auto it = m_addresses.constFind(id);
    return it == m_addresses.constEnd() ? none : it.value();
}

QStringList AddressPairs::Users(bool sent) const
{
    const std::vector<Group>& side = m_groups[sent ? 0 : 1];
    std::vector<std::pair<int, qint64>> ranked;
    for (std::size_t i = 0; i < side.size(); ++i)
        if (i == 0 || side[i].own != side[i - 1].own)
            ranked.emplace_back(AddressOf(side[i].own).rank, side[i].own);
    std::sort(ranked.begin(), ranked.end());
    QStringList out;
    for (const auto& r : ranked) {
        const QString& text = AddressOf(r.second).text;
        if (!text.isEmpty() && text != QLatin1String("*****"))
            out << text;
    }
    return out;
}

void AddressPairs::Partners(const QList<qint64>& ids, bool sent, QStringList& partners, QList<qint64>& values) const
{
    struct Total
    {
        qint64 partner;
        qint64 value = 0;
        bool hasValue = false;
    };
    const std::vector<Group>& side = m_groups[sent ? 0 : 1];
    std::unordered_map<qint64, std::size_t> index;
    std::vector<Total> totals;
    QList<qint64> seen;
    for (qint64 id : ids) {
        if (seen.contains(id))
            continue;
        seen << id;
        const Group key{id, 0, 0, false};
        const auto range = std::equal_range(side.begin(), side.end(), key, ByOwn);
        for (auto g = range.first; g != range.second; ++g) {
            auto [it, added] = index.try_emplace(g->partner, totals.size());
            if (added)
                totals.push_back({g->partner});
            Total& t = totals[it->second];
            if (g->hasValue) {
                t.value += g->value;
                t.hasValue = true;
            }
        }
    }
    // Largest first; a sum of no size last; equal values by text.
    std::sort(totals.begin(), totals.end(), [this](const Total& a, const Total& b) {
        if (a.hasValue != b.hasValue)
            return a.hasValue;
        if (a.value != b.value)
            return a.value > b.value;
        const int ra = AddressOf(a.partner).rank;
        const int rb = AddressOf(b.partner).rank;
        return ra != rb ? ra < rb : a.partner < b.partner;
    });
    partners.clear();
    values.clear();
    for (const Total& t : totals) {
        partners << AddressOf(t.partner).text;
        values << t.value;
    }
}

void MergeSides(QStringList& partners, QList<qint64>& values, const QStringList& received,
                const QList<qint64>& receivedValues, const std::function<QString(const QString&)>& key, bool appendKey)
{
    if (received.isEmpty())
        return;
    // The first partner of each text and of each key: a partner matches at the smallest of
    // three places, each found at once.
    QHash<QString, qsizetype> byText;
    QHash<QString, qsizetype> byKey;
    auto index = [&](qsizetype i) {
        if (!byText.contains(partners[i]))
            byText.insert(partners[i], i);
        const QString k = key(partners[i]);
        if (!byKey.contains(k))
            byKey.insert(k, i);
    };
    for (qsizetype i = 0; i < partners.size(); ++i)
        index(i);
    for (qsizetype r = 0; r < received.size() && !g_bCancelRequested.load(); ++r) {
        const QString& text = received[r];
        const QString k = key(text);
        qsizetype match = -1;
        for (qsizetype at : {byText.value(text, -1), byText.value(k, -1), byKey.value(text, -1)})
            if (at >= 0 && (match < 0 || at < match))
                match = at;
        if (match >= 0) {
            values[match] += receivedValues[r];
            continue;
        }
        partners << (appendKey ? k : text);
        values << receivedValues[r];
        index(partners.size() - 1);
    }
}
