#include "reports/usage/UserTrafficReport.h"

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "gridctrl/GridCtrl.h"
#include "platform/sqlserver/SqlDateTime.h"
#include "reports/usage/TrafficSteps.h"
#include "reports/usage/UserMessages.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// The messages between the server's users, read once for every pair: a sent message belongs
// to the pair (sender's user, recipient's user), a received one to (recipient's user,
// sender's user), and within a pair the sent messages come first, each side oldest first.
class PairMessages
{
public:
    // The users of the report (their EXCHANGE_USER_IDs in list order) and which of them the
    // report is for.
    PairMessages(const QStringList& userIds, const std::vector<bool>& selected);

    // Reads the period's messages of the server whose sender and recipient both belong to
    // users of the list; false with the record set's last error when a statement fails.
    bool Read(CMorvikODBCRecordSet& db, int exchangeId, const TrafficPeriod& period, QString& error);

    // The texts of a message as stored (UTF-8), valid as long as the messages.
    struct Message
    {
        QByteArrayView date;
        QByteArrayView subject;
        QByteArrayView size;
    };
    // The messages of user a lie at the places [first, last), pair by pair in the list order
    // of the other user, within a pair sent before received, each side oldest first.
    void OfUser(int a, std::size_t& first, std::size_t& last) const;
    // The other user of the message at a place, whether it is a sent one, and its texts.
    int PartnerAt(std::size_t i) const { return int(m_entries[i].key / 2 % m_users); }
    bool SentAt(std::size_t i) const { return m_entries[i].key % 2 == 0; }
    Message At(std::size_t i) const;

private:
    struct Entry
    {
        qint64 key; // (a, b, side)
        qsizetype at; // the texts in m_texts: date, subject, size
        int lengths[3];
        bool canonical; // the date is in the stored form, and when holds its digits
        quint64 when;
    };
    // Whether x comes before y: by pair and side, by date, then as read.
    bool Before(const Entry& x, const Entry& y) const;
    qint64 Key(int a, int b, bool sent) const { return (qint64(a) * m_users + b) * 2 + (sent ? 0 : 1); }
    std::size_t Place(qint64 key) const;
    QByteArrayView Text(const Entry& e, int field) const;

    int m_users = 0;
    QHash<qint64, int> m_position; // EXCHANGE_USER_ID -> place in the list
    std::vector<bool> m_selected;
    std::vector<Entry> m_entries; // by key, then by date
    QByteArray m_texts;
};

PairMessages::PairMessages(const QStringList& userIds, const std::vector<bool>& selected)
    : m_users(int(userIds.size())), m_position(PlacesOfUsers(userIds)), m_selected(selected)
{
}

// The sent and received messages of the server; %1 the server's condition, %2 the period.
const char* const kMessages =
    "SELECT SCAN_LOG_EVENT_ID , SCAN_LOG_SENDER_ADD_ID , SCAN_LOG_RECIP_ADD_ID , SCAN_LOG_ORIGINATION_TIME , "
    "SCAN_LOG_SUBJECT , SCAN_LOG_TOTAL_BYTES FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE %1 = ? AND "
    "(SCAN_LOG_EVENT_ID = 1027 OR SCAN_LOG_EVENT_ID = 1028)%2";

bool PairMessages::Read(CMorvikODBCRecordSet& db, int exchangeId, const TrafficPeriod& period, QString& error)
{
    QHash<qint64, int> userOf; // address id -> place of its user
    bool read = ReadAddressOwners(db, exchangeId, m_position, userOf);
    SqlParams params{exchangeId};
    period.Bind(params);
    // Over every date nearly every row of the table is read: in the order the rows lie, not an
    // index's order with a look-up of each row (the unary plus keeps the index of the server's
    // column out of the plan; the meaning is the same).
    const QString sql = QString::fromLatin1(kMessages)
                            .arg(period.all ? QStringLiteral("+EXCHANGE_ID") : QStringLiteral("EXCHANGE_ID"),
                                 period.Clause(QStringLiteral("SCAN_LOG_ORIGINATION_TIME")));
    QByteArray scratch;
    read = read && db.QueryRowViews(
                       sql, 6,
                       [&](const SqlValueView* v, int count) {
                           if (count < 6)
                               return;
                           const bool sent = WholeNumber(v[0]) == kEventSent;
                           const int sender = userOf.value(WholeNumber(v[1]), -1);
                           const int recipient = userOf.value(WholeNumber(v[2]), -1);
                           const int a = sent ? sender : recipient;
                           const int b = sent ? recipient : sender;
                           if (a < 0 || b < 0 || !m_selected[std::size_t(a)])
                               return;
                           Entry e{Key(a, b, sent), m_texts.size(), {}, false, 0};
                           for (int f = 0; f < 3; ++f) {
                               const QByteArrayView text = v[3 + f].Utf8(scratch);
                               e.lengths[f] = int(text.size());
                               if (f == 0)
                                   e.canonical = DateDigits(text, e.when);
                               m_texts.append(text);
                           }
                           m_entries.push_back(e);
                       },
                       params);
    if (!read) {
        error = db.GetLastError();
        return false;
    }
    std::sort(m_entries.begin(), m_entries.end(), [this](const Entry& x, const Entry& y) { return Before(x, y); });
    return true;
}

bool PairMessages::Before(const Entry& x, const Entry& y) const
{
    if (x.key != y.key)
        return x.key < y.key;
    // The stored date-times have one fixed form, so that their texts sort as the times do;
    // the digits of two such texts compare as the texts.
    if (x.canonical && y.canonical) {
        if (x.when != y.when)
            return x.when < y.when;
    } else {
        const QByteArrayView dx(m_texts.constData() + x.at, x.lengths[0]);
        const QByteArrayView dy(m_texts.constData() + y.at, y.lengths[0]);
        if (dx != dy)
            return dx < dy;
    }
    return x.at < y.at;
}

QByteArrayView PairMessages::Text(const Entry& e, int field) const
{
    qsizetype at = e.at;
    for (int f = 0; f < field; ++f)
        at += e.lengths[f];
    return QByteArrayView(m_texts.constData() + at, e.lengths[field]);
}

std::size_t PairMessages::Place(qint64 key) const
{
    return std::size_t(std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                        [](const Entry& e, qint64 k) { return e.key < k; }) -
                       m_entries.begin());
}

void PairMessages::OfUser(int a, std::size_t& first, std::size_t& last) const
{
    first = Place(Key(a, 0, true));
    last = Place(Key(a + 1, 0, true));
}

PairMessages::Message PairMessages::At(std::size_t i) const
{
    const Entry& e = m_entries[i];
    return Message{Text(e, 0), Text(e, 1), Text(e, 2)};
}

// A short stored text to be read, not kept: an ASCII one is widened into the buffer and the
// result borrows it, so that it must not outlive the buffer.
class ReadOnlyText
{
public:
    QString operator()(QByteArrayView utf8)
    {
        if (utf8.size() > qsizetype(sizeof m_buffer / sizeof m_buffer[0]))
            return QString::fromUtf8(utf8);
        for (qsizetype i = 0; i < utf8.size(); ++i) {
            if (static_cast<unsigned char>(utf8[i]) >= 0x80)
                return QString::fromUtf8(utf8);
            m_buffer[i] = char16_t(utf8[i]);
        }
        return QString::fromRawData(reinterpret_cast<const QChar*>(m_buffer), utf8.size());
    }

private:
    char16_t m_buffer[40];
};

// How a cancel ended the writing of a user's pairs.
enum class Stop
{
    None,
    BetweenPairs,
    WithinPair,
};

// The rows of user a's pairs, after the rows before them, all added to the grid at once. Each
// pair: one empty row when its first message is a sent one, two when it is a received one;
// the heading; the column titles; then its sent messages and its received ones. A cancel
// before a pair or a message takes the rows not yet written away again.
Stop WriteUserPairs(CGridCtrl* grid, const PairMessages& messages, int a, const QStringList& names)
{
    std::size_t first = 0, last = 0;
    messages.OfUser(a, first, last);
    auto startsPair = [&](std::size_t i) { return i == first || messages.PartnerAt(i) != messages.PartnerAt(i - 1); };
    auto gapBefore = [&](std::size_t i) { return messages.SentAt(i) ? 1 : 2; };
    int rows = 0;
    for (std::size_t i = first; i < last; ++i)
        rows += startsPair(i) ? gapBefore(i) + 3 : 1;
    if (rows == 0)
        return ReportCancelled() ? Stop::BetweenPairs : Stop::None;
    int row = AddRows(grid, rows);
    for (std::size_t i = first; i < last; ++i) {
        if (startsPair(i)) {
            if (ReportCancelled()) {
                grid->SetRowCount(row);
                return Stop::BetweenPairs;
            }
            row += gapBefore(i);
            grid->MergeCells(row, 0, row, 2);
            WriteWrappedCell(grid, row, 0, names.at(a) + QStringLiteral("  -  ") + names.at(messages.PartnerAt(i)),
                             40, 20, 17, 700, false);
            MarkCell(grid, row, 0, HEADING_GROUP);
            WriteColumnHeaders(grid, row + 1,
                               {QStringLiteral("Date"), QStringLiteral("Subject"), QStringLiteral("Size"),
                                QStringLiteral("Action")});
            row += 2;
        }
        if (ReportCancelled()) {
            grid->SetRowCount(row);
            return Stop::WithinPair;
        }
        const PairMessages::Message m = messages.At(i);
        const bool sent = messages.SentAt(i);
        ReadOnlyText date, size;
        WriteBodyCell(grid, row, 0, ReportDateTimeText(date(m.date)));
        WriteWrappedBodyCell(grid, row, 1, QString::fromUtf8(m.subject), 30, 16);
        WriteBodyCell(grid, row, 2, ByteSizeText(size(m.size)));
        WriteBodyCell(grid, row, 3, sent ? QStringLiteral("Sent") : QStringLiteral("Received"));
        ++row;
    }
    return ReportCancelled() ? Stop::BetweenPairs : Stop::None;
}

} // namespace

bool BuildTrafficBetweenUsersReport(CErrorInfo& error, const ReportRequest& request)
{
    CGridCtrl* grid = request.grid;
    if (grid == nullptr)
        return false;
    request.host->PumpMessages();
    request.host->SetReportHeader(request.reportId, kGeneralReportsTag);
    if (ReportCancelled())
        return true;
    if (!EnsureReportConnection(request))
        return false;
    if (const std::optional<bool> end = CheckSqlReportSettings(request))
        return *end;
    const CFilter& filter = *request.filter;
    ResetReportGrid(grid, 4);
    WriteTitleRow(grid, AddRows(grid), TitleWithPeriod(QStringLiteral("Traffic between users"), filter), 3);
    SettingsCopy copy = CopyServerSettings(*request.settings);
    if (!CheckDomainName(error, copy))
        return false;
    if (ReportCancelled())
        return true;
    TrafficPeriod period;
    if (!ReadFilterPeriod(error, filter, period))
        return false;
    int exchangeId = -1;
    if (const std::optional<bool> end = RequireExchangeId(error, request, exchangeId))
        return *end;
    CMorvikODBCRecordSet& db = *request.recordSet;
    ServerUsers users;
    if (!ReadServerUsers(db, exchangeId, users)) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    if (ReportCancelled())
        return true;
    SetColumnWidths(grid, {150, 200, 100, 100});
    error.m_nCode = 1;

    std::vector<bool> selected;
    for (const QString& name : users.names)
        selected.push_back(IsSelectedUser(filter, name));
    if (!db.IsOpen()) {
        error.SetMessage(db.GetLastError());
        return false;
    }
    PairMessages messages(users.ids, selected);
    QString failure;
    if (!messages.Read(db, exchangeId, period, failure)) {
        error.SetMessage(failure);
        return false;
    }
    if (ReportCancelled())
        return true;

    for (int a = 0; a < users.names.size(); ++a) {
        if (!selected[std::size_t(a)])
            continue;
        RedrawReportGrid(grid);
        if (ReportCancelled())
            break;
        request.host->PumpMessages();
        const Stop stop = WriteUserPairs(grid, messages, a, users.names);
        // A cancel while a pair is written ends the report as it stands.
        if (stop == Stop::WithinPair)
            return true;
        if (stop == Stop::BetweenPairs)
            break;
    }
    RedrawReportGrid(grid);
    return grid->GetRowCount() > 3 || NothingFound(error);
}
