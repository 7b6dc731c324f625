#include "queries/TrafficDetail.h"

#include "data/CancelFlag.h"
#include "data/MorvikODBCRecordSet.h"
#include "platform/ui/ReportGrid.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/ErrorText.h"
#include "queries/TrafficCommon.h"
#include "queries/TrafficQueryHost.h"

namespace {

bool Cancelled()
{
    return g_bCancelRequested.load();
}

// The values every detail statement selects, in this order.
enum Field { Sender, Receiver, Subject, Created, Size, FieldCount };

const char* const kFieldTitles[FieldCount] = {"Sender", "Receiver", "Subject", "Creation Date", "Size(in Bytes)"};

const char* const kSelectMailRows =
    "SELECT [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID), [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID) , "
    "SCAN_LOG_SUBJECT , SCAN_LOG_ORIGINATION_TIME , SCAN_LOG_TOTAL_BYTES From TOLVANE_TBL_MESSAGE_LOG_FILE_INFO where ";

// Which records a node stands for.
enum class Selects
{
    SentBy,        // event 1027 from the clicked address
    ReceivedBy,    // event 1028 to the clicked address
    SentTo,        // event 1027 to the clicked address
    ReceivedFrom,  // event 1028 from the clicked address
    ReceivedFromToOrg, // the same, to a user of the organisation
    Subject,       // both events with the clicked subject
    SentOnDay,     // event 1027 on the clicked day
    ReceivedOnDay, // event 1028 on the clicked day
    BothOnDay,     // both events on the clicked day, texts in small letters
    Pair,          // from the first user to the second (1027), and from the second to the first (1028)
};

struct DetailMember
{
    int tag;
    Selects selects;
    Field columns[FieldCount];
};

const DetailMember kMembers[] = {
    {1, Selects::SentBy, {Sender, Receiver, Subject, Created, Size}},
    {2, Selects::ReceivedBy, {Receiver, Sender, Subject, Created, Size}},
    {3, Selects::Pair, {Sender, Receiver, Subject, Created, Size}},
    {4, Selects::Subject, {Subject, Sender, Receiver, Created, Size}},
    {9, Selects::SentTo, {Receiver, Sender, Subject, Created, Size}},
    {10, Selects::SentTo, {Receiver, Sender, Subject, Created, Size}},
    {12, Selects::ReceivedFromToOrg, {Sender, Receiver, Subject, Created, Size}},
    {13, Selects::ReceivedFrom, {Sender, Receiver, Subject, Created, Size}},
    {14, Selects::SentOnDay, {Created, Sender, Receiver, Subject, Size}},
    {15, Selects::ReceivedOnDay, {Created, Receiver, Sender, Subject, Size}},
    {16, Selects::BothOnDay, {Created, Sender, Receiver, Subject, Size}},
    {17, Selects::SentBy, {Size, Sender, Receiver, Subject, Created}},
    {18, Selects::ReceivedBy, {Size, Receiver, Sender, Subject, Created}},
    {19, Selects::Pair, {Size, Sender, Receiver, Subject, Created}},
};

const DetailMember* FindMember(int tag)
{
    for (const DetailMember& m : kMembers)
        if (m.tag == tag)
            return &m;
    return nullptr;
}

// A statement's condition with its bound values, in marker order.
struct Condition
{
    QString sql;
    SqlParams params;
};

// The records of one side of a node: the condition that follows "where".
Condition RecordsOf(Selects selects, int exchangeId, const QString& text)
{
    Condition c;
    auto event = [&](int id) { c.sql += QStringLiteral("SCAN_LOG_EVENT_ID = %1 AND EXCHANGE_ID = ?").arg(id); };
    auto addressIn = [&](const char* column, const QStringList& texts) {
        c.sql += QStringLiteral(" AND %1 IN ").arg(QString::fromLatin1(column));
        c.sql += AddressIdsNamed(exchangeId, texts, c.params);
    };
    switch (selects) {
    case Selects::SentBy:
        event(kEventSent);
        c.params << exchangeId;
        addressIn("SCAN_LOG_SENDER_ADD_ID", {text});
        break;
    case Selects::ReceivedBy:
        event(kEventReceived);
        c.params << exchangeId;
        addressIn("SCAN_LOG_RECIP_ADD_ID", {text});
        break;
    case Selects::SentTo:
        event(kEventSent);
        c.params << exchangeId;
        addressIn("SCAN_LOG_RECIP_ADD_ID", {text});
        break;
    case Selects::ReceivedFromToOrg:
        event(kEventReceived);
        c.sql += QStringLiteral(" AND SCAN_LOG_RECIP_ADD_ID IN (SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS "
                                "WHERE EXCHANGE_ID = ? AND IS_EXCHANGE_USER_ID > 0)");
        c.params << exchangeId << exchangeId;
        addressIn("SCAN_LOG_SENDER_ADD_ID", {text});
        break;
    case Selects::ReceivedFrom:
        event(kEventReceived);
        c.params << exchangeId;
        addressIn("SCAN_LOG_SENDER_ADD_ID", {text});
        break;
    case Selects::Subject:
        // The node of the empty subject stands for the records without one, NULL included.
        c.sql = QStringLiteral("EXCHANGE_ID = ? AND (SCAN_LOG_EVENT_ID = 1027 OR SCAN_LOG_EVENT_ID = 1028) AND "
                               "isnull(SCAN_LOG_SUBJECT, N'') = ?");
        c.params << exchangeId << text;
        break;
    case Selects::SentOnDay:
    case Selects::ReceivedOnDay:
    case Selects::BothOnDay: {
        if (selects == Selects::BothOnDay)
            c.sql = QStringLiteral("EXCHANGE_ID = ? AND (SCAN_LOG_EVENT_ID = 1027 OR SCAN_LOG_EVENT_ID = 1028)");
        else
            c.sql = QStringLiteral("SCAN_LOG_EVENT_ID = %1 AND EXCHANGE_ID = ?")
                        .arg(selects == Selects::SentOnDay ? kEventSent : kEventReceived);
        c.params << exchangeId;
        // The whole calendar day of the node; a text that is no date names no day.
        const ReportPeriod day = WholeDaysPeriod(ParseReportDate(text.left(10)), ParseReportDate(text.left(10)));
        if (day.IsValid()) {
            c.sql += QStringLiteral(" AND SCAN_LOG_ORIGINATION_TIME >= ? AND SCAN_LOG_ORIGINATION_TIME < ?");
            c.params << day.from << day.to;
        } else {
            c.sql += QStringLiteral(" AND 1 = 0");
        }
        break;
    }
    case Selects::Pair:
        break;
    }
    return c;
}

// One side of a pair node: event 1027 from one user to the other, or 1028.
Condition PairSide(int event, int exchangeId, const QStringList& sender, const QStringList& recipient)
{
    Condition c;
    c.sql = QStringLiteral("SCAN_LOG_SENDER_ADD_ID IN ");
    c.sql += AddressIdsNamed(exchangeId, sender, c.params);
    c.sql += QStringLiteral(" AND SCAN_LOG_RECIP_ADD_ID IN ");
    c.sql += AddressIdsNamed(exchangeId, recipient, c.params);
    c.sql += QStringLiteral(" AND SCAN_LOG_EVENT_ID = %1 AND EXCHANGE_ID = ?").arg(event);
    c.params << exchangeId;
    return c;
}

class MailRowGrid
{
public:
    MailRowGrid(CErrorInfo& error, CMorvikODBCRecordSet& db, IReportGrid& grid, const DetailMember& member,
                const FilterPeriod& period)
        : m_error(error), m_db(db), m_grid(grid), m_member(member), m_period(period), m_rows(RowColumns(member))
    {
    }

    void SetColumns()
    {
        QStringList titles;
        QList<int> widths;
        for (Field f : m_member.columns) {
            titles << QString::fromLatin1(kFieldTitles[f]);
            widths << 100;
        }
        m_grid.SetColumns(titles, widths);
    }

    // The records of one condition; false when the statement fails.
    bool Fetch(const Condition& condition)
    {
        SqlParams params = condition.params;
        m_period.Bind(params);
        const QString sql = QString::fromLatin1(kSelectMailRows) + condition.sql +
                            m_period.Clause(QStringLiteral("SCAN_LOG_ORIGINATION_TIME"));
        return m_rows.Read(m_error, m_db, sql, params, FieldCount);
    }

    // Every record fetched, in the order of the fetches.
    void AddRows() { m_rows.AddTo(m_grid); }

private:
    static QList<DetailRows::Column> RowColumns(const DetailMember& member)
    {
        // The day-wise grid of both events shows its texts in small letters.
        const CellKind text = member.selects == Selects::BothOnDay ? CellKind::SmallLetters : CellKind::Text;
        QList<DetailRows::Column> columns;
        for (Field f : member.columns)
            columns.append({f, f == Created ? CellKind::Date : f == Size ? CellKind::Number : text});
        return columns;
    }

    CErrorInfo& m_error;
    CMorvikODBCRecordSet& m_db;
    IReportGrid& m_grid;
    const DetailMember& m_member;
    const FilterPeriod& m_period;
    DetailRows m_rows;
};

// The mail rows of one node.
bool ListMailRows(CErrorInfo& error, CMorvikODBCRecordSet* db, IReportGrid* grid, const DetailMember& member,
                  const CFilter& filter, const QString& first, const QString& second, ITrafficQueryHost& host)
{
    if (db == nullptr || grid == nullptr)
        return false;
    if (Cancelled())
        return true;
    FilterPeriod period;
    const bool periodRead = ReadFilterPeriod(error, filter, period);
    MailRowGrid rows(error, *db, *grid, member, period);
    rows.SetColumns();
    if (!db->IsOpen()) {
        error.SetMessage(db->GetLastError());
        return false;
    }
    if (!periodRead)
        return false;
    const int exchangeId = db->LookupExchangeId(host.CurrentServer());

    QList<Condition> sides;
    if (member.selects == Selects::Pair) {
        // Each user under both identities; an identity not found names nothing.
        UserIdentities identities(db, exchangeId);
        QString firstOther;
        QString secondOther;
        identities.LookupOtherUserIdentity(first, firstOther);
        identities.LookupOtherUserIdentity(second, secondOther);
        sides << PairSide(kEventSent, exchangeId, {first, firstOther}, {second, secondOther})
              << PairSide(kEventReceived, exchangeId, {second, secondOther}, {first, firstOther});
    } else {
        sides << RecordsOf(member.selects, exchangeId, first);
    }
    if (Cancelled())
        return true;
    for (const Condition& side : sides) {
        if (!rows.Fetch(side))
            return false;
        if (Cancelled())
            return true;
    }
    rows.AddRows();
    return true;
}

} // namespace

BOOL FillTrafficDetailGrid(CErrorInfo& error, CMorvikODBCRecordSet* db, IReportGrid* grid, int viewTag,
                           const CFilter& filter, const QString& name, const QString& secondName,
                           ITrafficQueryHost& host)
{
    if (db == nullptr || grid == nullptr)
        return FALSE;
    if (!CheckQueryConnection(*db, host))
        return FALSE;
    const DetailMember* member = FindMember(viewTag);
    if (member == nullptr)
        return TRUE;
    host.SetSelectedItem(member->selects == Selects::Pair ? name + QLatin1Char('/') + secondName : name);
    host.SetReportHeader(viewTag, TAG_EMAIL_FLOW);
    const bool ok = ListMailRows(error, db, grid, *member, filter, name, secondName, host);
    if (Cancelled())
        error.SetMessage(QString());
    return ok ? TRUE : FALSE;
}
