/*
 * Loads a server's sent and received messages in one pass and keeps them in memory, sorted so that
 * one user's side is a contiguous range. Read first maps addresses to users, then stores the texts
 * of each matching message end to end in one buffer, with small entries pointing into it, and
 * finally sorts the entries alone. Of and Text work on that sorted state, so they are meaningful
 * only after Read has succeeded. An entry's read number links it to its lengths, which stay in
 * reading order.
 */
#include "reports/usage/UserMessages.h"

#include "data/MorvikODBCRecordSet.h"
#include "data/ReportText.h"
#include "platform/sqlserver/SqlDateTime.h"

#include <algorithm>

namespace {

// The addresses of the server that belong to a user.
const char* const kOwners = "SELECT SENDER_ID , IS_EXCHANGE_USER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE "
                            "EXCHANGE_ID = ? AND IS_EXCHANGE_USER_ID > 0";
// The sent and received messages of the server; %1 the server's condition, %2 the further
// items, %3 the period and the report's condition.
const char* const kMessages =
    "SELECT SCAN_LOG_EVENT_ID , SCAN_LOG_SENDER_ADD_ID , SCAN_LOG_RECIP_ADD_ID , SCAN_LOG_ORIGINATION_TIME%2 FROM "
    "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE %1 = ? AND (SCAN_LOG_EVENT_ID = 1027 OR SCAN_LOG_EVENT_ID = 1028)%3";

} // namespace

bool DateDigits(QByteArrayView text, quint64& digits)
{
    // On a false return digits is left as it was, so the caller must set its own fallback.
    // Otherwise the separators are skipped: a date part 2024-03-05 contributes 20240305.
    if (!IsCanonicalDateTime(text.data(), text.size()))
        return false;
    digits = 0;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            digits = digits * 10 + quint64(c - '0');
    return true;
}

bool ReadAddressOwners(CMorvikODBCRecordSet& db, int exchangeId, const QHash<qint64, int>& placeOfUser,
                       QHash<qint64, int>& ownerOfAddress)
{
    return db.QueryRowViews(
        QString::fromLatin1(kOwners), 2,
        [&](const SqlValueView* v, int count) {
            if (count < 2)
                return;
            // Addresses of users outside the list are left out, so a later look-up misses them and
            // their messages are dropped.
            auto user = placeOfUser.constFind(WholeNumber(v[1]));
            if (user != placeOfUser.constEnd())
                ownerOfAddress.insert(WholeNumber(v[0]), user.value());
        },
        {exchangeId});
}

QHash<qint64, int> PlacesOfUsers(const QStringList& userIds)
{
    QHash<qint64, int> places;
    for (int i = 0; i < userIds.size(); ++i) {
        const qint64 id = LeadingInteger(userIds.at(i));
        // The value is the index in the full list, counting skipped entries too: "12", "7", "12"
        // gives 12 at 0 and 7 at 1, and the third entry adds nothing.
        if (id > 0 && !places.contains(id))
            places.insert(id, i);
    }
    return places;
}

UserMessages::UserMessages(const QStringList& userIds, const std::vector<bool>& selected)
    : m_place(PlacesOfUsers(userIds)), m_selected(selected)
{
}

bool UserMessages::Read(CMorvikODBCRecordSet& db, IReportHost& host, int exchangeId, const TrafficPeriod& period,
                        const Columns& columns, QString& error)
{
    // The origination time is always kept, hence the 1. With three items and lastRepeats set, 1 +
    // 3 - 1 = 3 texts go into m_texts, and field 3 is served from m_repeated.
    m_fields = 1 + columns.count - (columns.lastRepeats && columns.count > 0 ? 1 : 0);
    QHash<qint64, int> ownerOf;
    // If this fails, the message statement below is not run, so the last error reported is still
    // that of this read.
    bool read = ReadAddressOwners(db, exchangeId, m_place, ownerOf);
    // The values must follow the order of the question marks in the statement: server, period,
    // then the report's own condition.
    SqlParams params{exchangeId};
    period.Bind(params);
    params << columns.conditionParams;
    // Over every date nearly every row of the table is read: in the order the rows lie, not an
    // index's order with a look-up of each row (the unary plus keeps the index of the server's
    // column out of the plan; the meaning is the same).
    const QString sql =
        QString::fromLatin1(kMessages)
            .arg(period.all ? QStringLiteral("+EXCHANGE_ID") : QStringLiteral("EXCHANGE_ID"),
                 columns.items.isEmpty() ? QString() : QStringLiteral(" , ") + columns.items,
                 period.Clause(QStringLiteral("SCAN_LOG_ORIGINATION_TIME")) + columns.condition);
    PeriodicPump pump(host);
    QByteArray scratch;
    read = read && db.QueryRowViews(
                       sql, 4 + columns.count,
                       [&](const SqlValueView* v, int count) {
                           if (count < 4 + columns.count)
                               return;
                           pump.Tick();
                           const bool sent = WholeNumber(v[0]) == kEventSent;
                           // The user's own side of the message: the sender's address for a sent
                           // one, the recipient's for a received one.
                           const qint64 address = WholeNumber(v[sent ? 1 : 2]);
                           const int user = ownerOf.value(address, -1);
                           if (user < 0 || !m_selected[std::size_t(user)])
                               return;
                           // Both sizes are taken before anything is appended, so they are the
                           // start of this message's texts and its number in reading order.
                           Entry e{0, m_texts.size(), user * 2 + (sent ? 0 : 1), int(address), int(m_entries.size()),
                                   -1};
                           for (int f = 0; f < m_fields; ++f) {
                               // The text is copied into m_texts before the next Utf8 call is
                               // given the same scratch buffer.
                               const QByteArrayView text = v[3 + f].Utf8(scratch);
                               m_lengths.push_back(int(text.size()));
                               if (f == 0 && !DateDigits(text, e.when))
                                   e.when = 0;
                               m_texts.append(text);
                           }
                           if (m_fields < 1 + columns.count) {
                               const QByteArrayView view = v[3 + m_fields].Utf8(scratch);
                               // Looked up without a copy; a copy is kept for a new value.
                               auto it = m_repeatedPlace.constFind(QByteArray::fromRawData(view.data(), view.size()));
                               if (it == m_repeatedPlace.constEnd()) {
                                   const QByteArray text = view.toByteArray();
                                   // The list's size before the append is the new value's index,
                                   // which keeps the hash and the list in step.
                                   it = m_repeatedPlace.insert(text, int(m_repeated.size()));
                                   m_repeated << text;
                               }
                               e.repeated = it.value();
                           }
                           m_entries.push_back(e);
                       },
                       params);
    if (!read) {
        error = db.GetLastError();
        return false;
    }
    // Place searches by halving and depends on this order. Only entries move; texts and lengths
    // stay where they were read.
    std::sort(m_entries.begin(), m_entries.end(), [this](const Entry& x, const Entry& y) { return Before(x, y); });
    return true;
}

bool UserMessages::Before(const Entry& x, const Entry& y) const
{
    // The key comes first so that each user's side stays together. The last comparison, by reading
    // number, is never a tie between two entries, so the result does not depend on std::sort
    // keeping equal elements in order.
    if (x.key != y.key)
        return x.key < y.key;
    // The stored date-times have one fixed form, so that their texts sort as the times do;
    // the digits of two such texts compare as the texts.
    if (x.when != 0 && y.when != 0) {
        if (x.when != y.when)
            return x.when < y.when;
    } else {
        // The date is field 0, so its length is the first of the entry's group in m_lengths. The
        // group is found by the reading number, because the entry's position changes during the
        // sort.
        const QByteArrayView dx(m_texts.constData() + x.at, m_lengths[std::size_t(x.read * m_fields)]);
        const QByteArrayView dy(m_texts.constData() + y.at, m_lengths[std::size_t(y.read * m_fields)]);
        if (dx != dy)
            return dx < dy;
    }
    if (x.address != y.address)
        return x.address < y.address;
    return x.read < y.read;
}

std::size_t UserMessages::Place(int key) const
{
    // The first place whose key is not below the given one, or the number of entries when there is
    // none.
    return std::size_t(std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                        [](const Entry& e, int k) { return e.key < k; }) -
                       m_entries.begin());
}

void UserMessages::Of(int user, bool sent, std::size_t& first, std::size_t& last) const
{
    // User 3 has key 6 for sent and 7 for received messages, so the sent ones end where key 7
    // begins. A side without messages gives first equal to last.
    const int key = user * 2 + (sent ? 0 : 1);
    first = Place(key);
    last = Place(key + 1);
}

QByteArrayView UserMessages::Text(std::size_t i, int field) const
{
    const Entry& e = m_entries[i];
    // The one field not stored in m_texts is the repeated last item; an entry without one gives an
    // empty view.
    if (field >= m_fields)
        return e.repeated < 0 ? QByteArrayView() : QByteArrayView(m_repeated.at(e.repeated));
    // Only lengths are stored, so the start is found by adding up those before it: with lengths
    // 19, 5 and 7, field 2 starts 24 bytes after e.at and is 7 long.
    const int* lengths = m_lengths.data() + e.read * m_fields;
    qsizetype at = e.at;
    for (int f = 0; f < field; ++f)
        at += lengths[f];
    return QByteArrayView(m_texts.constData() + at, lengths[field]);
}
