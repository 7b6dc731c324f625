/*
 * Loads a fixed set of mail and web-mail records through the insert procedures and gives each test
 * an open session on them. SetUp picks the database by engine, fills it on first use and then
 * opens m_db; two statics remember what is filled, so later tests only connect. Because the rows
 * are shared, a test that changed them would disturb the ones after it. The other functions turn
 * rows and trees into strings that compare with literals, and build the date filters.
 */
#include "TrafficFixture.h"

#include "data/CancelFlag.h"
#include "data/MorvikDatabase.h"
#include "data/SchemaScript.h"

#include <QDateTime>

// Null until the first embedded test needs it; both embedded engines then share the one database.
std::unique_ptr<EmbeddedTestDatabase> TrafficQueries::s_embedded;
bool TrafficQueries::s_odbcFilled = false;

// 200 letters plus the 13 characters of the domain give 213.
QString LongAddress()
{
    return QString(200, QLatin1Char('x')) + QStringLiteral("@corp.example");
}

void FillTrafficFixture(CMorvikDatabase& scan)
{
    // ASSERT_TRUE returns from the lambda alone, so after a failed statement the remaining rows
    // are still sent, and each failure reports its own SQL text and error.
    auto exec = [&scan](const char* sql, const SqlParams& p) {
        ASSERT_TRUE(scan.ExecuteSQL(QString::fromLatin1(sql), p)) << sql << " " << scan.GetLastError().toStdString();
    };
    struct Message
    {
        const char* server;
        const char* sender;
        const char* recipient;
        int event;
        qint64 bytes;
        const char* origination;
        const char* subject;
    };
    const QString longAddress = LongAddress();
    // The expected counts and sums in the tests depend on these rows. For example, the two records
    // of 1500000000 bytes each fit a signed 32-bit integer, but their sum of 3000000000 does not.
    // A null sender stands for the long address, which is built at run time and so cannot be a
    // literal here.
    const Message messages[] = {
        {kCurrentServer, "jsmith@corp.example", "mary@corp.example", 1027, 1000, "2012-05-01 00:00:00.000", "Budget"},
        {kCurrentServer, "jsmith@corp.example", "mary@corp.example", 1028, 1000, "2012-05-01 00:00:00.000", "Budget"},
        {kCurrentServer, "jsmith@corp.example", "partner@outside.example", 1027, 2048, "2012-05-10 11:00:00", "Hello"},
        {kCurrentServer, "JSmith@Corp.Example", "mary@corp.example", 1027, 500, "2012-05-31 23:59:59.500", "Budget"},
        {kCurrentServer, "partner@outside.example", "mary@corp.example", 1028, 4096, "2012-05-20 12:00:00", ""},
        {kCurrentServer, "jsmith@corp.example", "mary@corp.example", 1027, 100, "1900-01-01 00:00:00.000", "Old"},
        {kCurrentServer, "Mary Jones", "jsmith@corp.example", 1027, 300, "2012-06-01 09:00:00", "Re: Budget"},
        {kCurrentServer, "pat@corp.example", "mary@corp.example", 1027, 700, "2012-05-15 08:30:00", "O'Brien's plan"},
        {kCurrentServer, "jsmith@corp.example", "ann@corp.example", 1027, 1500000000, "2012-05-12 10:00:00", "Big one"},
        {kCurrentServer, "jsmith@corp.example", "ann@corp.example", 1027, 1500000000, "2012-05-12 11:00:00", "Big two"},
        {kCurrentServer, "Smith, Ann (Sales)", "jsmith@corp.example", 1027, 10, "2012-05-12 12:00:00", "Thanks"},
        {kCurrentServer, nullptr, "mary@corp.example", 1027, 1, "2012-05-02 10:00:00", "Long"},
        {kCurrentServer, "mary@corp.example", "jsmith@corp.example", 1028, 50, "2012-04-30 23:59:59.997", "Early"},
        {kOtherServer, "mary@corp.example", "jsmith@corp.example", 1028, 999, "2012-05-05 10:00:00", "Other server"},
        // The third server: mail to oneself, a user known by name on one side and by address
        // on the other, a user who only receives, equal counts and records on both sides of May.
        {kEdgeServer, "ann@edge.example", "ann@edge.example", 1027, 10, "2012-05-03 09:00:00", "Note to self"},
        {kEdgeServer, "ann@edge.example", "ann@edge.example", 1028, 10, "2012-05-03 09:00:01", "Note to self"},
        {kEdgeServer, "ann@edge.example", "Cy Dunn", 1027, 20, "2012-05-04 09:00:00", "To a name"},
        {kEdgeServer, "cy@edge.example", "ann@edge.example", 1028, 30, "2012-05-04 10:00:00", "From an address"},
        {kEdgeServer, "Cy Dunn", "ann@edge.example", 1027, 40, "2012-05-04 11:00:00", "From a name"},
        {kEdgeServer, "ann@edge.example", "zed@out.example", 1027, 5, "2012-05-05 09:00:00", "Z"},
        {kEdgeServer, "ann@edge.example", "Amy@Out.Example", 1027, 5, "2012-05-05 09:01:00", "A"},
        {kEdgeServer, "ann@edge.example", "max@out.example", 1027, 5, "2012-05-05 09:02:00", "M"},
        {kEdgeServer, "amy@out.example", "rob@edge.example", 1028, 7, "2012-05-06 09:00:00", "Only in"},
        {kEdgeServer, "Dee O'Day", "rob@edge.example", 1027, 8, "2012-05-31 23:59:59", "Last second"},
        {kEdgeServer, "rob@edge.example", "ann@edge.example", 1028, 9, "2012-04-30 12:00:00", "April"},
        {kEdgeServer, "ann@edge.example", "dee@edge.example", 1027, 8, "2012-06-01 00:00:00", "June"},
    };
    int n = 0;
    for (const Message& m : messages) {
        // The counter runs on across all servers, so every record gets its own id, from m1 to m26,
        // even where two rows are otherwise alike but for the event.
        const QString id = QStringLiteral("<m%1@corp.example>").arg(++n);
        // Dates as digits, which the procedure reads alike in every login language.
        const QString when = QString::fromLatin1(m.origination).remove(QLatin1Char('-'));
        // Values bind by position. "2012-05-31 23:59:59.500" has become "20120531 23:59:59.500":
        // left(8) gives the day "20120531", mid(9, 8) the time "23:59:59", and the full text with
        // its fraction goes in separately.
        exec("EXEC InsertMSGLogInfo ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?",
             {1, when.left(8), when.mid(9, 8), "client", "server", m.recipient, m.event, id, 0, m.bytes, 1, when, 0,
              m.subject, m.sender ? QString::fromLatin1(m.sender) : longAddress, m.server});
    }
    // Users come after the logs; the addresses seen so far become theirs.
    const char* const users[][2] = {{"John Smith", "jsmith@corp.example"},
                                    {"Mary Jones", "mary@corp.example"},
                                    {"Pat O'Neil", "pat@corp.example"},
                                    {"Smith, Ann (Sales)", "ann@corp.example"}};
    // Names are bound as parameters, so the quote in "Pat O'Neil" needs no doubling.
    for (const auto& u : users)
        exec("EXEC InsertUserAddress ?, ?, ?, ?", {u[0], u[1], 0, kCurrentServer});
    // Ida Idle's address occurs in no message above, which makes her the user without traffic.
    const char* const edgeUsers[][2] = {{"Ann Lee", "ann@edge.example"},
                                        {"Cy Dunn", "cy@edge.example"},
                                        {"Dee O'Day", "dee@edge.example"},
                                        {"Ida Idle", "ida@edge.example"},
                                        {"Rob Roe", "rob@edge.example"}};
    for (const auto& u : edgeUsers)
        exec("EXEC InsertUserAddress ?, ?, ?, ?", {u[0], u[1], 0, kEdgeServer});

    struct Request
    {
        const char* server;
        const char* uri;
        const char* time;
        const char* client;
        const char* requested;
        const char* sent;
        const char* method;
        const char* serverIp;
        const char* user;
    };
    // CORP\a_b and CORP\axb differ only where "_" would match as a LIKE wildcard, and CORP\JSMITH
    // must fall together with CORP\jsmith. The request at 23:59:59.500 lies in the last second of
    // May.
    const Request requests[] = {
        {kCurrentServer, "/owa/a+b", "2012-05-01 10:00:00", "10.0.0.5", "100", "2000", "GET", "10.0.0.1", "CORP\\jsmith"},
        {kCurrentServer, "/owa/b", "2012-05-01 10:05:00", "10.0.0.5", "200", "3000", "POST", "10.0.0.1", "CORP\\jsmith"},
        {kCurrentServer, "/owa/a", "2012-05-02 08:00:00", "10.0.0.6", "50", "1000", "GET", "10.0.0.1", "CORP\\JSMITH"},
        {kCurrentServer, "/owa/c", "2012-05-02 09:00:00", "10.0.0.7", "10", "9000", "GET", "10.0.0.2", "CORP\\mary"},
        {kCurrentServer, "/owa/d", "2012-05-31 23:59:59.500", "10.0.0.7", "5000", "10", "GET", "10.0.0.2", "CORP\\a_b"},
        {kCurrentServer, "/owa/e", "2012-06-02 10:00:00", "10.0.0.8", "1", "1", "GET", "10.0.0.1", "CORP\\axb"},
        {kOtherServer, "/owa/x", "2012-05-03 10:00:00", "10.0.0.5", "1", "1", "GET", "10.0.0.9", "CORP\\jsmith"},
    };
    for (const Request& r : requests)
        exec("EXEC InsertIISLog ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?",
             {"1", r.uri, QString::fromLatin1(r.time).remove(QLatin1Char('-')), r.client, r.requested, r.sent, r.method, r.serverIp, "EXCH", "res", r.user, r.server});
}

// Frees the embedded database when a suite ends, and the next suite builds a new one on demand.
// The ODBC flag stays set, because that database outlives the suite and still holds its rows.
void TrafficQueries::TearDownTestSuite()
{
    s_embedded.reset();
}

void TrafficQueries::SetUp()
{
    // A flag left set by an earlier test would make the tree builder stop at once with an empty
    // tree.
    g_bCancelRequested = false;
    QString connect;
    if (GetParam() == Engine::Odbc || GetParam() == Engine::OdbcDayFirst) {
        connect = qEnvironmentVariable("TSN_TEST_SQLSERVER");
        if (connect.isEmpty())
            GTEST_SKIP() << "TSN_TEST_SQLSERVER (the ODBC connection string of an empty SQL Server database) is not set";
        // Both ODBC engines use the same database, so a second fill would send every record again
        // and upset the expected counts.
        if (!s_odbcFilled) {
            CMorvikDatabase scan;
            ASSERT_EQ(scan.Open(connect), 1);
            // The schema has to come first, since the fill calls its procedures.
            for (const QString& batch : SplitSqlBatches(DecodeSchemaScript(ReadSchemaScript())))
                ASSERT_TRUE(scan.ExecuteSQL(batch)) << scan.GetLastError().toStdString();
            FillTrafficFixture(scan);
            s_odbcFilled = true;
        }
    } else {
        if (!s_embedded) {
            s_embedded = std::make_unique<EmbeddedTestDatabase>(QStringLiteral("Traffic"));
            // This connection is local to the block, so it is gone before m_db opens.
            CMorvikDatabase scan;
            ASSERT_EQ(scan.Open(s_embedded->ConnectionString()), 1);
            FillTrafficFixture(scan);
        }
        connect = s_embedded->ConnectionString();
    }
    ASSERT_TRUE(m_db.Open(connect, 15, 30)) << m_db.GetLastError().toStdString();
    // DATEFORMAT belongs to a session, so it is set on m_db after opening and not on the
    // connection that fills. In SQL Server, "5-12-2012" then means 5 December instead of May 12.
    if (GetParam() == Engine::EmbeddedDayFirst || GetParam() == Engine::OdbcDayFirst) {
        ASSERT_TRUE(m_db.ExecuteSQL(QStringLiteral("SET DATEFORMAT dmy"))) << m_db.GetLastError().toStdString();
    }
}

void TrafficQueries::TearDown()
{
    g_bCancelRequested = false;
}

// The result becomes part of the test name, so it must be unique and made of letters and digits.
// The last engine breaks out to the final return, which gives every path a value.
std::string EngineName(const ::testing::TestParamInfo<Engine>& info)
{
    switch (info.param) {
    case Engine::Embedded:
        return "Embedded";
    case Engine::EmbeddedDayFirst:
        return "EmbeddedDayFirst";
    case Engine::Odbc:
        return "Odbc";
    case Engine::OdbcDayFirst:
        break;
    }
    return "OdbcDayFirst";
}

// The "#" keeps types apart: the integer 3 becomes "#3" and the text "3" stays "3". Only Int is
// marked; other numeric types come out as plain text. Dates lose their fraction of a second.
QStringList RowTexts(const QVariantList& row)
{
    QStringList out;
    for (const QVariant& v : row) {
        if (v.typeId() == QMetaType::QDateTime)
            out << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        else if (v.typeId() == QMetaType::Int)
            out << QStringLiteral("#%1").arg(v.toInt());
        else
            out << v.toString();
    }
    return out;
}

namespace {
// Walks the siblings in a loop and the children by recursion, so each parent comes directly before
// its subtree. A null item ends a level. At depth 1 a bold heading reads "  *Users who used OWA",
// with the star after the indent.
void DumpItems(const CTreeCtrl& tree, HTREEITEM item, int depth, QStringList& out)
{
    for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        const QString bold = tree.GetItemState(item, TVIS_BOLD) ? QStringLiteral("*") : QString();
        out << QString(2 * depth, QLatin1Char(' ')) + bold + tree.GetItemText(item);
        DumpItems(tree, tree.GetChildItem(item), depth + 1, out);
    }
}
} // namespace

QStringList DumpTree(const CTreeCtrl& tree)
{
    QStringList out;
    DumpItems(tree, tree.GetRootItem(), 0, out);
    return out;
}

// The texts are month first. The whole last day counts, so a record at 23:59:59.500 on May 31 is
// inside.
CFilter MayFilter()
{
    CFilter f;
    f.SetDateRange(false, QStringLiteral("5-1-2012"), QStringLiteral("5-31-2012"));
    return f;
}

CFilter AllDates()
{
    return CFilter();
}
