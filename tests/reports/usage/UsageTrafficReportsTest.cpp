// The reports over the traffic and web-mail tables of the usage reports, on the database a
// scheduled scan of the fixture logs filled (TrafficFixture.h lists the rows).

#include "reports/support/TrafficFixture.h"

#include "data/CancelFlag.h"
#include "reports/usage/DomainTrafficReports.h"
#include "reports/usage/OwaReports.h"
#include "reports/usage/UserTrafficReport.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

// These tests run the report builders over the scanned fixture database and compare what comes out
// with literal tables, lists and totals. Grid reports go through Run, are read back with Grid and
// checked with SameTable, while chart reports are called directly with a request that has no grid
// and hand their numbers back through reference parameters or a returned series set. The current
// server, the period and the selected users are fixture state that later reports in the same test
// also see, so the order of the steps within a test matters.
class UsageTrafficReports : public TrafficReportFixture
{
protected:
    ReportRequest ChartRequest(int reportId)
    {
        ReportRequest r = Request(reportId);
        // The chart builders deliver lists, totals or a series set, so their request names no grid
        // to write to.
        r.grid = nullptr;
        return r;
    }
};

// Ann's messages from her two further addresses count as hers; a long resource path is
// wrapped and its "+" signs show as blanks.
TEST_F(UsageTrafficReports, GridsOverAllTraffic)
{
    struct Case
    {
        GridReportBuilder builder;
        int id;
        QStringList table;
    };
    // An expected string is one grid row: the row number, then column=text for its cells, with the
    // cell's formatting in braces. A number with nothing after it is a blank row. In report 81 a
    // message between two users shows twice, as Sent under the sender's pair and as Received under
    // the recipient's: "Weekly report" is in rows 6 and 20. Within a pair the sent messages come
    // before the received ones. Texts are compared literally, so noon is "12:00 PM" but one
    // o'clock "01:00:00 PM".
    const Case cases[] = {
        {BuildTrafficBetweenUsersReport, 81, Table({
        "2: | 0=Traffic between users{17/700,H1,m0-3,c}",
        "3:",
        "4: | 0=Ann Archer  -  Bob Brown{17/700,blue,H3,m0-2}",
        "5: | 0=Date{13/700,grey,H4} | 1=Subject{13/700,grey,H4} | 2=Size{13/700,grey,H4} | 3=Action{13/700,grey,H4}",
        "6: | 0=3/5/2011 10:00 AM | 1=Weekly report | 2=1000.00 Bytes | 3=Sent",
        "7: | 0=3/5/2011 11:59:58 PM | 1=Late note | 2=700.00 Bytes | 3=Sent",
        "8: | 0=3/11/2011 09:00 AM | 1=From the second address | 2=111.00 Bytes | 3=Sent",
        "9: | 0=3/11/2011 10:00 AM | 1=From the third address | 2=222.00 Bytes | 3=Sent",
        "10: | 0=3/5/2011 11:00 AM | 1=O'Brien -- notes | 2=2.00 KB | 3=Received",
        "11:",
        "12: | 0=Ann Archer  -  Cy Clark{17/700,blue,H3,m0-2}",
        "13: | 0=Date{13/700,grey,H4} | 1=Subject{13/700,grey,H4} | 2=Size{13/700,grey,H4} | 3=Action{13/700,grey,H4}",
        "14: | 0=3/5/2011 10:00 AM | 1=Budget report | 2=1.50 KB | 3=Sent",
        "15: | 0=3/5/2011 12:00:10 PM | 1=Lunch | 2=500.00 Bytes | 3=Received",
        "16:",
        "17: | 0=Bob Brown  -  Ann Archer{17/700,blue,H3,m0-2}",
        "18: | 0=Date{13/700,grey,H4} | 1=Subject{13/700,grey,H4} | 2=Size{13/700,grey,H4} | 3=Action{13/700,grey,H4}",
        "19: | 0=3/5/2011 11:00 AM | 1=O'Brien -- notes | 2=2.00 KB | 3=Sent",
        "20: | 0=3/5/2011 10:00 AM | 1=Weekly report | 2=1000.00 Bytes | 3=Received",
        "21: | 0=3/5/2011 11:59:58 PM | 1=Late note | 2=700.00 Bytes | 3=Received",
        "22:",
        "23: | 0=Bob Brown  -  Cy Clark{17/700,blue,H3,m0-2}",
        "24: | 0=Date{13/700,grey,H4} | 1=Subject{13/700,grey,H4} | 2=Size{13/700,grey,H4} | 3=Action{13/700,grey,H4}",
        "25: | 0=3/5/2011 01:00:00 PM | 1=Fractions | 2=300.00 Bytes | 3=Sent",
        "26:",
        "27: | 0=Cy Clark  -  Ann Archer{17/700,blue,H3,m0-2}",
        "28: | 0=Date{13/700,grey,H4} | 1=Subject{13/700,grey,H4} | 2=Size{13/700,grey,H4} | 3=Action{13/700,grey,H4}",
        "29: | 0=3/5/2011 12:00:10 PM | 1=Lunch | 2=500.00 Bytes | 3=Sent",
        "30: | 0=3/5/2011 10:00 AM | 1=Budget report | 2=1.50 KB | 3=Received",
        "31: | 0=3/8/2011 09:30 AM | 1=Memo | 2=200.00 Bytes | 3=Received",
        "32:",
        "33: | 0=Cy Clark  -  Bob Brown{17/700,blue,H3,m0-2}",
        "34: | 0=Date{13/700,grey,H4} | 1=Subject{13/700,grey,H4} | 2=Size{13/700,grey,H4} | 3=Action{13/700,grey,H4}",
        "35: | 0=3/9/2011 08:00 AM | 1=Note 1 | 2=100.00 Bytes | 3=Sent",
        "36: | 0=3/9/2011 09:00 AM | 1=Note 2 | 2=100.00 Bytes | 3=Sent",
        "37: | 0=3/9/2011 10:00 AM | 1=Note 3 | 2=100.00 Bytes | 3=Sent",
        "38: | 0=3/9/2011 11:00 AM | 1=Note 4 | 2=100.00 Bytes | 3=Sent",
        "39: | 0=3/9/2011 12:00 PM | 1=Note 5 | 2=100.00 Bytes | 3=Sent",
        "40: | 0=3/9/2011 01:00:00 PM | 1=Note 6 | 2=100.00 Bytes | 3=Sent",
        "41: | 0=3/9/2011 02:00:00 PM | 1=Note 7 | 2=100.00 Bytes | 3=Sent",
        "42: | 0=3/9/2011 03:00:00 PM | 1=Note 8 | 2=100.00 Bytes | 3=Sent",
        "43: | 0=3/9/2011 04:00:00 PM | 1=Note 9 | 2=100.00 Bytes | 3=Sent",
        "44: | 0=3/9/2011 05:00:00 PM | 1=Note 10 | 2=100.00 Bytes | 3=Sent",
        "45: | 0=3/9/2011 06:00:00 PM | 1=Note 11 | 2=100.00 Bytes | 3=Sent",
        "46: | 0=3/9/2011 07:00:00 PM | 1=Note 12 | 2=100.00 Bytes | 3=Sent",
        "47: | 0=3/10/2011 08:00 AM | 1=Note 13 | 2=100.00 Bytes | 3=Sent",
        "48: | 0=3/10/2011 09:00 AM | 1=Note 14 | 2=100.00 Bytes | 3=Sent",
        "49: | 0=3/10/2011 10:00 AM | 1=Note 15 | 2=100.00 Bytes | 3=Sent",
        "50: | 0=3/5/2011 01:00:00 PM | 1=Fractions | 2=300.00 Bytes | 3=Received",
         })},
        {BuildOwaResourceRequestReport, 26, Table({
        "2: | 0=Resource request details{17/700,H1,m0-2,c}",
        "3:",
        "4: | 0=traffic\\ann{17/700,blue,H3,m0-1}",
        "5: | 0=Query{13/700,grey,H4} | 1=Method{13/700,grey,H4} | 2=Date{13/700,grey,H4}",
        "6: | 0=/exchange/ann/inbox/ | 1=get | 2=3/5/2011 09:00 AM",
        "7: | 0=/exchange/ann/drafts/ | 1=post | 2=3/5/2011 09:30 AM",
        "8: | 0=/exchange/ann/inbox/ | 1=get | 2=3/7/2011 09:15 AM",
        "9: | 0=/exchange/ann/calendar/ | 1=get | 2=3/14/2011 10:00 AM",
        "10:",
        "11: | 0=traffic\\bob{17/700,blue,H3,m0-1}",
        "12: | 0=Query{13/700,grey,H4} | 1=Method{13/700,grey,H4} | 2=Date{13/700,grey,H4}",
        "13: | 0=/exchange/bob/sent items/quarterly figures for the board mee/ting of march/ | 1=get | 2=3/5/2011 02:00:00 PM h=32",
         })},
        {BuildTrafficPerDomainReport, 32, Table({
        "2: | 0=Traffic per domain{17/700,H1,m0-2,c}",
        "3:",
        "4: | 0=Domain{13/700,grey,H4} | 1=Direction{13/700,grey,H4} | 2=Count{13/700,grey,H4}",
        "5: | 0=traffic.test | 1=Sent | 2=27",
        "6: | 0=traffic.test | 1=Received | 2=9",
         })},
    };
    for (const Case& c : cases) {
        // The report id in the trace tells which case failed, as the expectations are shared by
        // the three reports.
        SCOPED_TRACE(c.id);
        CErrorInfo error;
        EXPECT_TRUE(Run(c.builder, c.id, error)) << error.GetMessageText().toStdString();
        // A report that found rows leaves the code at 1 as well as returning true, so both are
        // checked.
        EXPECT_EQ(error.m_nCode, 1);
        EXPECT_TRUE(SameTable(Grid(), c.table));
    }
}

TEST_F(UsageTrafficReports, MailDomains)
{
    struct Case
    {
        const char* address;
        bool sender;
        const char* domain;
    };
    // The result is in lower case and starts after the first "@", so "a@b@c" gives "b@c". For a
    // sender the text is first cut at ";", which is why the same pair of addresses gives
    // "partner.example" for a sender but keeps its tail for a recipient. No "@", an "@" in first
    // place and an empty address all give "Unknown".
    const Case cases[] = {
        {"ann@Traffic.TEST", true, "traffic.test"},
        {"pat@partner.example;ann@traffic.test", true, "partner.example"},
        {"pat@partner.example;ann@traffic.test", false, "partner.example;ann@traffic.test"},
        {"a@b@c", false, "b@c"},
        {"@traffic.test", true, "Unknown"},
        {"nobody", false, "Unknown"},
        {"", true, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailDomainOf(QString::fromUtf8(c.address), c.sender), QString::fromUtf8(c.domain)) << c.address;
}

// Report 32 over rows of a server of its own: domains in any case count as one, an address
// without a domain counts as "Unknown", a sender is cut at ";" (a recipient is not), and a
// domain beyond ASCII keeps its letters.
TEST_F(UsageTrafficReports, DomainsOfRealRowsFoldCaseAndCountUnknown)
{
    // A separate server keeps these rows apart from the scanned ones, so the expected counts
    // depend on nothing but the messages below.
    ASSERT_TRUE(m_db.ExecuteSQL(QStringLiteral("INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES ('EXCH3')")));
    const QString server = Value(QStringLiteral("SELECT EXCHANGE_ID FROM TOLVANE_TBL_EXCHANGE WHERE EXCHANGE_NAME = 'EXCH3'"));
    // The guard also runs when an ASSERT leaves the test early. The log and address rows that
    // carry the server's id go first and the server's own row last.
    const auto removeServer = qScopeGuard([&] {
        for (const char* table : {"TOLVANE_TBL_MESSAGE_LOG_FILE_INFO", "TOLVANE_TBL_SENDER_ADDRESS", "TOLVANE_TBL_EXCHANGE"})
            m_db.ExecuteSQL(QStringLiteral("DELETE FROM %1 WHERE EXCHANGE_ID = ?").arg(QLatin1String(table)), {server});
    });
    // The id of an address of the server, added when it is new.
    const auto addressId = [&](const QString& address) {
        const QString select = QStringLiteral("SELECT SENDER_ID FROM TOLVANE_TBL_SENDER_ADDRESS WHERE EXCHANGE_ID = ? AND "
                                              "SENDER_ADDRESS = ?");
        QStringList id;
        m_db.QueryColumn(select, id, {server, address});
        if (id.isEmpty()) {
            m_db.ExecuteSQL(QStringLiteral("INSERT INTO TOLVANE_TBL_SENDER_ADDRESS (EXCHANGE_ID, SENDER_ADDRESS) VALUES (?, ?)"),
                            {server, address});
            m_db.QueryColumn(select, id, {server, address});
        }
        return id.value(0);
    };
    // Sent messages by sender, received ones by recipient.
    const struct
    {
        int event;
        QString address;
    } messages[] = {
        {1027, QStringLiteral("Pat@Partner.EXAMPLE")},
        {1027, QStringLiteral("lee@partner.example")},
        {1027, QStringLiteral("pat@partner.example;ann@traffic.test")},
        {1027, QStringLiteral("nobody")},
        {1027, QStringLiteral("j\u00f6rg@B\u00fcro.Example")},
        {1027, QStringLiteral("Pat@Partner.EXAMPLE")},
        {1028, QStringLiteral("@partner.example")},
        {1028, QStringLiteral("pat@partner.example;ann@traffic.test")},
        {1028, QStringLiteral("Pat@Partner.EXAMPLE")},
    };
    // The opposite side of all the messages. Its domain, traffic.test, has no row of its own in
    // the expected table, which shows that a sent message counts for its sender's domain alone and
    // a received one for its recipient's.
    const QString other = addressId(QStringLiteral("ann@traffic.test"));
    int n = 0;
    for (const auto& m : messages) {
        const QString id = addressId(m.address);
        const bool sent = m.event == 1027;
        // The recipient id is bound before the event and the sender id last. For event 1027 the
        // listed address is therefore the sender and the fixed one the recipient; for 1028 they
        // change places. The counter gives the messages distinct ids, m1 to m9.
        ASSERT_TRUE(m_db.ExecuteSQL(
            QStringLiteral("INSERT INTO TOLVANE_TBL_MESSAGE_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, SCAN_LOG_ENTRY_DATE, "
                           "SCAN_LOG_ENTRY_TIME, SCAN_LOG_RECIP_ADD_ID, SCAN_LOG_EVENT_ID, SCAN_LOG_MSG_ID, "
                           "SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_SENDER_ADD_ID) VALUES (?, 1, '2011-03-05 00:00:00.000', "
                           "'1900-01-01 10:00:00.000', ?, ?, ?, '2011-03-05 10:00:00.000', ?)"),
            {server, sent ? other : id, m.event, QStringLiteral("m%1").arg(++n), sent ? id : other}))
            << m_db.GetLastError().toStdString();
    }
    // The reports from here on cover the new server instead of the scanned ones.
    m_host.currentServer = QStringLiteral("EXCH3");
    const QStringList rows = Table({
        "3:",
        "4: | 0=Domain{13/700,grey,H4} | 1=Direction{13/700,grey,H4} | 2=Count{13/700,grey,H4}",
        "5: | 0=partner.example | 1=Sent | 2=4",
        "6: | 0=Unknown | 1=Sent | 2=1",
        "7: | 0=b\u00fcro.example | 1=Sent | 2=1",
        "8: | 0=partner.example | 1=Received | 2=1",
        "9: | 0=partner.example;ann@traffic.test | 1=Received | 2=1",
        "10: | 0=Unknown | 1=Received | 2=1",
    });
    CErrorInfo error;
    ASSERT_TRUE(Run(BuildTrafficPerDomainReport, 32, error)) << error.GetMessageText().toStdString();
    EXPECT_TRUE(SameTable(Grid(), Table({"2: | 0=Traffic per domain{17/700,H1,m0-2,c}"}) + rows));

    // The day of the messages counts them all; the next day none (the header rows only).
    SetPeriod("3-5-2011", "3-5-2011");
    ASSERT_TRUE(Run(BuildTrafficPerDomainReport, 32, error)) << error.GetMessageText().toStdString();
    EXPECT_TRUE(SameTable(Grid(), Table({"2: | 0=Traffic per domain from 3-5-2011 to 3-5-2011{17/700,H1,m0-2,c}"}) + rows));
    SetPeriod("3-6-2011", "3-6-2011");
    // A fresh error object, so that the checks below see what this run reports and nothing left by
    // the runs before.
    CErrorInfo none;
    // Finding nothing is not an error: the builder returns false with an empty message and
    // NothingFound set. The title, the blank row and the column heads are still written, hence the
    // first two entries of the rows.
    EXPECT_FALSE(Run(BuildTrafficPerDomainReport, 32, none));
    EXPECT_TRUE(none.GetMessageText().isEmpty());
    EXPECT_TRUE(none.NothingFound());
    EXPECT_TRUE(SameTable(Grid(), Table({"2: | 0=Traffic per domain from 3-6-2011 to 3-6-2011{17/700,H1,m0-2,c}"}) +
                                      rows.mid(0, 2)));
}

// The eight totals of the comparison by type; Bob's 5 GB to the Internet is beyond 32 bits.
TEST_F(UsageTrafficReports, TrafficComparisonByType)
{
    CErrorInfo error;
    TrafficTypeTotals totals;
    ASSERT_TRUE(BuildTrafficComparisonByType(error, ChartRequest(33), totals)) << error.GetMessageText().toStdString();
    // These agree with the grids above: 23 + 4 sent make the 27 of the domain report, and 7 + 2
    // received its 9. The 23 are the Sent lines of the report between users, whose sizes add up to
    // 7917 bytes, with 1.50 KB taken as 1536. A changed fixture message therefore changes several
    // tests.
    EXPECT_EQ(totals.sentExchangeCount, 23u);
    EXPECT_EQ(totals.receivedExchangeCount, 7u);
    EXPECT_EQ(totals.sentInternetCount, 4u);
    EXPECT_EQ(totals.receivedInternetCount, 2u);
    EXPECT_EQ(totals.sentExchangeBytes, 7917u);
    EXPECT_EQ(totals.receivedExchangeBytes, 6284u);
    // 5 GB is 5368709120 bytes, and the other Internet messages add 4096. A 32-bit total would
    // wrap at 4294967296.
    EXPECT_EQ(totals.sentInternetBytes, 5368713216u);
    EXPECT_EQ(totals.receivedInternetBytes, 8292u);

    // A period without messages gives false and no message text, as with the grid reports.
    SetPeriod("1-1-2012", "1-31-2012");
    TrafficTypeTotals none;
    CErrorInfo empty;
    EXPECT_FALSE(BuildTrafficComparisonByType(empty, ChartRequest(33), none));
    EXPECT_TRUE(empty.GetMessageText().isEmpty());
}

// Distinct users per weekday and hour (Ann's two Mondays and her name in two cases count
// once), and per day of the last 30 days, with the days without use.
TEST_F(UsageTrafficReports, WebMailSeries)
{
    CErrorInfo error;
    QStringList labels, values;
    ASSERT_TRUE(BuildDailyOwaUserUsageReport(error, ChartRequest(28), labels, values));
    EXPECT_EQ(labels, QStringList({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}));
    // March 5, 2011 was a Saturday, when both Ann and Bob used web mail, hence the 2. Ann's
    // requests of March 7 and 14 both fall on a Monday and count her once.
    EXPECT_EQ(values, QStringList({"0", "1", "0", "0", "0", "0", "2"}));

    // The lists are reused, so the weekday series is emptied before the hours are read into them.
    labels.clear();
    values.clear();
    ASSERT_TRUE(BuildHourlyOwaUserUsageReport(error, ChartRequest(29), labels, values));
    ASSERT_EQ(labels.size(), 24);
    EXPECT_EQ(labels.first(), "00");
    EXPECT_EQ(labels.last(), "23");
    QStringList used;
    for (int h = 0; h < 24; ++h)
        if (values.at(h) != "0")
            used << labels.at(h) + "=" + values.at(h);
    // Ann's requests at 09:00, 09:30 and 09:15 on another day make one user in hour 09. Her 10:00
    // request gives hour 10, and Bob's at 02:00 PM hour 14.
    EXPECT_EQ(used, QStringList({"09=1", "10=1", "14=1"}));

    // The growth report counts back from today, so it is checked on another server, whose expected
    // use is given relative to the current date.
    m_host.currentServer = QStringLiteral("EXCH2");
    QStringList days, counts;
    QString start, end;
    std::unique_ptr<ChartSeriesSet> month = BuildOwaUsageGrowthReport(error, ChartRequest(27), days, counts, start, end);
    ASSERT_TRUE(month) << error.GetMessageText().toStdString();
    const QDate today = QDate::currentDate();
    // Today is one of the 30 days, so the first lies 29 days back.
    const QDate first = today.addDays(-29);
    // Month and day have no leading zeros here, while the series itself holds ISO dates.
    EXPECT_EQ(start, QStringLiteral("%1-%2-%3").arg(first.month()).arg(first.day()).arg(first.year()));
    ASSERT_EQ(month->Column0.size(), 30);
    EXPECT_EQ(month->Column0.first(), first.toString(Qt::ISODate));
    EXPECT_EQ(month->Column0.last(), today.toString(Qt::ISODate));
    QStringList active;
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(month->Column2.at(i), "0");
        if (month->Column1.at(i) != "0")
            active << month->Column0.at(i) + "=" + month->Column1.at(i);
    }
    // One user five days ago and two yesterday; the other 28 days must be present with "0", not
    // left out.
    EXPECT_EQ(active, QStringList({today.addDays(-5).toString(Qt::ISODate) + "=1",
                                   today.addDays(-1).toString(Qt::ISODate) + "=2"}));
}

// The filter's accounts select web-mail users by the end of their logged name; a wildcard in
// an account is a character like any other.
TEST_F(UsageTrafficReports, WebMailAccounts)
{
    // The account "bob" matches the end of the logged name "traffic\bob".
    SelectUsers({"Bob Brown"}, {"bob"});
    CErrorInfo error;
    ASSERT_TRUE(Run(BuildOwaResourceRequestReport, 26, error));
    const QStringList table = Grid();
    ASSERT_GE(table.size(), 3);
    EXPECT_EQ(table.at(2), "4: | 0=traffic\\bob{17/700,blue,H3,m0-1}");
    // Title, blank row, Bob's heading, column heads and his single request: a sixth row would mean
    // that another user's requests came through.
    EXPECT_EQ(table.size(), 5);

    // As an SQL pattern "_nn" would match "ann". Finding nothing shows that the underscore is
    // taken literally.
    SelectUsers({"Ann Archer"}, {"_nn"});
    CErrorInfo none;
    EXPECT_FALSE(Run(BuildOwaResourceRequestReport, 26, none));
    QStringList labels, values;
    // The chart reports apply the same account filter as the grid, so this one must find nothing
    // either.
    EXPECT_FALSE(BuildDailyOwaUserUsageReport(none, ChartRequest(28), labels, values));
    EXPECT_TRUE(none.GetMessageText().isEmpty());
}
