// The detail grids of the E-Mail Flow leaves on the traffic fixture: columns, rows and the
// first row per tag and clicked node, what the frame is told, and the connection repair.

#include "TrafficFixture.h"

#include "data/CancelFlag.h"
#include "platform/win/ErrorText.h"
#include "queries/TrafficCommon.h"
#include "queries/TrafficDetail.h"

namespace {

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << Q(i);
    return out;
}

const QStringList kSentColumns = L({"Sender", "Receiver", "Subject", "Creation Date", "Size(in Bytes)"});
const QStringList kReceivedColumns = L({"Receiver", "Sender", "Subject", "Creation Date", "Size(in Bytes)"});

struct DetailCase
{
    int tag;
    const char* name;
    const char* second;
    bool may;
    QStringList columns;
    int rows;
    QStringList first;
};

class TrafficDetails : public TrafficQueries
{
protected:
    bool Fill(int tag, const QString& name, const QString& second = {}, const CFilter& filter = CFilter())
    {
        CErrorInfo error;
        const BOOL ok = FillTrafficDetailGrid(error, &m_db, &m_grid, tag, filter, name, second, m_host);
        m_message = error.GetMessageText();
        return ok != FALSE;
    }
    RecordingGrid m_grid;
    QString m_message;
};

TEST_P(TrafficDetails, EveryDetailKindListsTheRecordsOfItsNode)
{
    const DetailCase cases[] = {
        {1, "jsmith@corp.example", nullptr, false, kSentColumns, 6,
         L({"jsmith@corp.example", "mary@corp.example", "Budget", "2012-05-01 00:00:00", "#1000"})},
        {1, "jsmith@corp.example", nullptr, true, kSentColumns, 5,
         L({"jsmith@corp.example", "mary@corp.example", "Budget", "2012-05-01 00:00:00", "#1000"})},
        {2, "mary@corp.example", nullptr, false, kReceivedColumns, 2,
         L({"mary@corp.example", "jsmith@corp.example", "Budget", "2012-05-01 00:00:00", "#1000"})},
        // Both identities of each user; sent rows first; only the current server's records.
        {3, "John Smith", "mary@corp.example", false, kSentColumns, 4,
         L({"jsmith@corp.example", "mary@corp.example", "Budget", "2012-05-01 00:00:00", "#1000"})},
        // The node of the empty subject; a quote in a subject.
        {4, "", nullptr, false, L({"Subject", "Sender", "Receiver", "Creation Date", "Size(in Bytes)"}), 1,
         L({"", "partner@outside.example", "mary@corp.example", "2012-05-20 12:00:00", "#4096"})},
        {4, "O'Brien's plan", nullptr, false, L({"Subject", "Sender", "Receiver", "Creation Date", "Size(in Bytes)"}),
         1, L({"O'Brien's plan", "pat@corp.example", "mary@corp.example", "2012-05-15 08:30:00", "#700"})},
        {9, "mary@corp.example", nullptr, false, kReceivedColumns, 5,
         L({"mary@corp.example", "jsmith@corp.example", "Budget", "2012-05-01 00:00:00", "#1000"})},
        {10, "partner@outside.example", nullptr, false, kReceivedColumns, 1,
         L({"partner@outside.example", "jsmith@corp.example", "Hello", "2012-05-10 11:00:00", "#2048"})},
        {12, "jsmith@corp.example", nullptr, false, kSentColumns, 1,
         L({"jsmith@corp.example", "mary@corp.example", "Budget", "2012-05-01 00:00:00", "#1000"})},
        {13, "partner@outside.example", nullptr, false, kSentColumns, 1,
         L({"partner@outside.example", "mary@corp.example", "", "2012-05-20 12:00:00", "#4096"})},
        {14, "2012-05-12 00:00:00.000", nullptr, false,
         L({"Creation Date", "Sender", "Receiver", "Subject", "Size(in Bytes)"}), 3,
         L({"2012-05-12 10:00:00", "jsmith@corp.example", "ann@corp.example", "Big one", "#1500000000"})},
        {15, "2012-05-01 00:00:00.000", nullptr, false,
         L({"Creation Date", "Receiver", "Sender", "Subject", "Size(in Bytes)"}), 1,
         L({"2012-05-01 00:00:00", "mary@corp.example", "jsmith@corp.example", "Budget", "#1000"})},
        // Both events of the day, in small letters.
        {16, "2012-05-01", nullptr, false, L({"Creation Date", "Sender", "Receiver", "Subject", "Size(in Bytes)"}), 2,
         L({"2012-05-01 00:00:00", "jsmith@corp.example", "mary@corp.example", "budget", "#1000"})},
        {16, "", nullptr, false, L({"Creation Date", "Sender", "Receiver", "Subject", "Size(in Bytes)"}), 0, {}},
        {17, "jsmith@corp.example", nullptr, false,
         L({"Size(in Bytes)", "Sender", "Receiver", "Subject", "Creation Date"}), 6,
         L({"#1000", "jsmith@corp.example", "mary@corp.example", "Budget", "2012-05-01 00:00:00"})},
        // The other server's record to the same address stays out.
        {18, "jsmith@corp.example", nullptr, false,
         L({"Size(in Bytes)", "Receiver", "Sender", "Subject", "Creation Date"}), 1,
         L({"#50", "jsmith@corp.example", "mary@corp.example", "Early", "2012-04-30 23:59:59"})},
        {19, "jsmith@corp.example", "ann@corp.example", false,
         L({"Size(in Bytes)", "Sender", "Receiver", "Subject", "Creation Date"}), 2,
         L({"#1500000000", "jsmith@corp.example", "ann@corp.example", "Big one", "2012-05-12 10:00:00"})},
    };
    for (const DetailCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << " " << c.name << (c.may ? " May" : ""));
        ASSERT_TRUE(Fill(c.tag, Q(c.name), c.second ? Q(c.second) : QString(), c.may ? MayFilter() : AllDates()))
            << m_message.toStdString();
        EXPECT_EQ(m_grid.titles, c.columns);
        EXPECT_EQ(m_grid.widths, QList<int>(5, 100));
        EXPECT_EQ(m_grid.rows.size(), c.rows);
        if (!m_grid.rows.isEmpty()) {
            EXPECT_EQ(RowTexts(m_grid.rows.first()), c.first);
        }
    }
}

TEST_P(TrafficDetails, CellsKeepTheirKindsAndWholeTexts)
{
    ASSERT_TRUE(Fill(1, Q("jsmith@corp.example")));
    // The record without a time has an empty date cell.
    QStringList old;
    for (const QVariantList& row : m_grid.rows)
        if (row[2].toString() == QLatin1String("Old"))
            old = RowTexts(row);
    EXPECT_EQ(old, L({"jsmith@corp.example", "mary@corp.example", "Old", "", "#100"}));
    EXPECT_EQ(m_grid.rows[0][3].typeId(), QMetaType::QDateTime);
    EXPECT_EQ(m_grid.rows[0][4].typeId(), QMetaType::Int);
    // An address longer than any fixed buffer finds its records and comes back whole.
    ASSERT_TRUE(Fill(1, LongAddress()));
    ASSERT_EQ(m_grid.rows.size(), 1);
    EXPECT_EQ(m_grid.rows[0][0].toString(), LongAddress());
}

// The cells a detail grid makes of each kind of value, through the reader of typed values (on
// the embedded engine) and of texts (through ODBC) alike; a text that only looks like the one
// above it is not taken for it.
TEST_P(TrafficDetails, DetailRowsMakeEachKindOfCell)
{
    const QString sql = Q("SELECT 'a+b', 'A+B', '2012-05-01 10:00:00.000', 5 UNION ALL "
                          "SELECT 'a+b', 'A+b', '1900-01-01 00:00:00.000', 3000000000 UNION ALL "
                          "SELECT 'c', '', 'x', -1 UNION ALL "
                          "SELECT 'a+b', NULL, NULL, NULL UNION ALL "
                          "SELECT 'a+b', 'A+b', '2012-02-30 10:00:00.000', -3000000000 UNION ALL "
                          "SELECT 'a+b', 'A+b', '2012-05-01 25:00:00.000', 0");
    DetailRows rows({{0, CellKind::Text},
                     {1, CellKind::SmallLetters},
                     {0, CellKind::PlusAsBlank},
                     {2, CellKind::Date},
                     {3, CellKind::Number},
                     {1, CellKind::Text}});
    CErrorInfo error;
    ASSERT_TRUE(rows.Read(error, m_db, sql, {}, 4)) << error.GetMessageText().toStdString();
    QList<int> widths(6, 100);
    m_grid.SetColumns(QStringList(6, Q("c")), widths);
    rows.AddTo(m_grid);
    const QList<QStringList> expected = {
        L({"a+b", "a+b", "a b", "2012-05-01 10:00:00", "#5", "A+B"}),
        L({"a+b", "a+b", "a b", "", "#2147483647", "A+b"}), // no date; held to 32 bits
        L({"c", "", "c", "", "#-1", ""}),
        L({"a+b", "", "a b", "", "#0", ""}), // NULL
        L({"a+b", "a+b", "a b", "", "#-2147483648", "A+b"}), // no such day
        L({"a+b", "a+b", "a b", "2012-05-01 00:00:00", "#0", "A+b"}), // no such hour: midnight
    };
    QList<QStringList> got;
    for (const QVariantList& row : m_grid.rows)
        got << RowTexts(row);
    EXPECT_EQ(got, expected);
    // Read and AddTo again: the rows handed over are gone, the next statement's come.
    ASSERT_TRUE(rows.Read(error, m_db, Q("SELECT 'z', 'Z', '2012-05-01 10:00:00.000', 1"), {}, 4));
    rows.AddTo(m_grid);
    ASSERT_EQ(m_grid.rows.size(), 7);
    EXPECT_EQ(RowTexts(m_grid.rows.last()), L({"z", "z", "z", "2012-05-01 10:00:00", "#1", "Z"}));
    EXPECT_FALSE(rows.Read(error, m_db, Q("SELECT NOPE FROM TOLVANE_TBL_EXCHANGE"), {}, 4));
    EXPECT_FALSE(error.GetMessageText().isEmpty());
}

TEST_P(TrafficDetails, TheFrameLearnsTheNodeAndTheReport)
{
    ASSERT_TRUE(Fill(19, Q("jsmith@corp.example"), Q("ann@corp.example")));
    EXPECT_EQ(m_host.selectedItem, Q("jsmith@corp.example/ann@corp.example"));
    ASSERT_TRUE(Fill(9, Q("mary@corp.example")));
    EXPECT_EQ(m_host.selectedItem, Q("mary@corp.example"));
    EXPECT_EQ(m_host.headers, (QList<QPair<int, int>>{{19, 50}, {9, 50}}));

    // A tag without a grid changes nothing.
    m_grid.titles = QStringList{Q("kept")};
    m_host.selectedItem.clear();
    EXPECT_TRUE(Fill(5, Q("x")));
    EXPECT_EQ(m_grid.titles, QStringList{Q("kept")});
    EXPECT_TRUE(m_host.selectedItem.isEmpty());
    // A server that is not in the server table: the columns, no rows.
    m_host.server = Q("NOPE");
    ASSERT_TRUE(Fill(1, Q("jsmith@corp.example")));
    EXPECT_EQ(m_grid.titles, kSentColumns);
    EXPECT_TRUE(m_grid.rows.isEmpty());
}

TEST_P(TrafficDetails, ACancelShowsNoRowsAndNoMessage)
{
    g_bCancelRequested = true;
    EXPECT_TRUE(Fill(1, Q("jsmith@corp.example")));
    EXPECT_EQ(m_grid.setColumnsCalls, 0);
    EXPECT_TRUE(m_message.isEmpty());
}

TEST_P(TrafficDetails, ALostConnectionIsRepairedOrTheRequestEndsQuietly)
{
    CMorvikODBCRecordSet closed;
    struct Case
    {
        bool ensure;
        bool reload;
        bool result;
        int ensureCalls;
        int setColumns;
        bool message;
    } cases[] = {
        // The frame's connection comes back: the query runs (here on a record set that stays
        // closed, so it fails with the record set's text).
        {true, true, false, 1, 1, true},
        // The settings cannot be read: the query goes on and fails on its own.
        {false, false, false, 1, 1, true},
        // Read again, and still no connection: nothing is shown and the grid is left alone.
        {false, true, false, 2, 0, false},
    };
    for (const Case& c : cases) {
        FakeQueryHost host;
        host.ensureResult = c.ensure;
        host.reloadResult = c.reload;
        RecordingGrid grid;
        CErrorInfo error;
        EXPECT_EQ(FillTrafficDetailGrid(error, &closed, &grid, 1, AllDates(), Q("a@b"), QString(), host) != FALSE,
                  c.result);
        EXPECT_EQ(host.ensureCalls, c.ensureCalls);
        EXPECT_EQ(grid.setColumnsCalls, c.setColumns);
        EXPECT_EQ(!error.GetMessageText().isEmpty(), c.message);
    }
    // No record set or grid: false and nothing to show.
    CErrorInfo error;
    EXPECT_FALSE(FillTrafficDetailGrid(error, &m_db, nullptr, 1, AllDates(), Q("a"), QString(), m_host));
    EXPECT_TRUE(error.GetMessageText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, TrafficDetails, TSN_ALL_ENGINES, EngineName);

} // namespace
