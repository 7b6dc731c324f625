// Traffic between users (report 81), which reads a period's messages once, against the way it
// was first built: for every selected user and every user of the server one call of each of
// the two traffic procedures, every row written as it was read. Both give the same grid, cell
// for cell (texts, merges, fonts, marks, heights), for every date, for periods, for selected
// users and on a server with the odd cases, in the default date order and day first.

#include "reports/support/TrafficFixture.h"

#include "data/CancelFlag.h"
#include "reports/usage/TrafficSteps.h"
#include "reports/usage/UserTrafficReport.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

namespace {

// The old report's pair heading and rows, one row added at a time.
void OldPairHeading(CGridCtrl* grid, const QString& text, bool receivedFirst)
{
    const int row = AddRows(grid, receivedFirst ? 3 : 2) + (receivedFirst ? 2 : 1);
    grid->MergeCells(row, 0, row, 2);
    WriteWrappedCell(grid, row, 0, text, 40, 20, 17, 700, false);
    MarkCell(grid, row, 0, HEADING_GROUP);
    WriteColumnHeaders(grid, AddRows(grid),
                       {QStringLiteral("Date"), QStringLiteral("Subject"), QStringLiteral("Size"), QStringLiteral("Action")});
}

void OldPairRow(CGridCtrl* grid, const QString& date, const QString& subject, const QString& size, bool sent)
{
    const int row = AddRows(grid);
    WriteBodyCell(grid, row, 0, ReportDateTimeText(date));
    WriteWrappedBodyCell(grid, row, 1, subject, 30, 16);
    WriteBodyCell(grid, row, 2, ByteSizeText(size));
    WriteBodyCell(grid, row, 3, sent ? QStringLiteral("Sent") : QStringLiteral("Received"));
}

// The report as two procedure calls per ordered pair built it; its result.
bool OldTrafficBetweenUsers(CGridCtrl* grid, CMorvikODBCRecordSet& db, const CFilter& filter, int exchangeId)
{
    ResetReportGrid(grid, 4);
    WriteTitleRow(grid, AddRows(grid), TitleWithPeriod(QStringLiteral("Traffic between users"), filter), 3);
    CErrorInfo error;
    TrafficPeriod period;
    EXPECT_TRUE(ReadFilterPeriod(error, filter, period));
    ServerUsers users;
    EXPECT_TRUE(ReadServerUsers(db, exchangeId, users));
    SetColumnWidths(grid, {150, 200, 100, 100});
    for (int a = 0; a < users.names.size(); ++a) {
        if (!IsSelectedUser(filter, users.names.at(a)))
            continue;
        for (int b = 0; b < users.names.size(); ++b) {
            bool headed = false;
            for (const bool sent : {true, false}) {
                QStringList dates, subjects, sizes;
                EXPECT_TRUE(db.FetchMailFlowRows(sent ? QStringLiteral("EXEC TrafficSentMail ?, ?, ?, ?, ?")
                                                      : QStringLiteral("EXEC TrafficReceivedMail ?, ?, ?, ?, ?"),
                                                 81, {&dates, &subjects, &sizes}, 3,
                                                 {users.ids.at(a).toInt(), users.ids.at(b).toInt(), exchangeId,
                                                  SqlParam::Ansi(period.ProcedureStart()),
                                                  SqlParam::Ansi(period.ProcedureEnd())}))
                    << db.GetLastError().toStdString();
                for (int i = 0; i < dates.size(); ++i) {
                    if (!headed)
                        OldPairHeading(grid, users.names.at(a) + QStringLiteral("  -  ") + users.names.at(b), !sent);
                    headed = true;
                    OldPairRow(grid, dates.at(i), subjects.value(i), sizes.value(i), sent);
                }
            }
        }
    }
    return grid->GetRowCount() > 3;
}

class TrafficBetweenUsers : public TrafficReportFixture
{
protected:
    // A server of its own with the odd cases: mail to oneself, a group, a user without
    // traffic, a user with a second address, a partner outside, long names and subjects,
    // messages on both edges of a period. Taken away again by the returned guard.
    auto AddOddServer()
    {
        const char* const server = "EXCH4";
        struct Message
        {
            const char* sender;
            const char* recipient;
            int event;
            const char* origination;
            const char* subject;
        };
        const Message messages[] = {
            {"dan@odd.test", "dan@odd.test", 1027, "20110401 08:00:00.000", "To myself"},
            {"dan@odd.test", "dan@odd.test", 1028, "20110401 08:00:01.000", "To myself"},
            {"dan@odd.test", "eve@odd.test", 1027, "20110401 00:00:00.000", "Midnight, the first second of the period"},
            {"eve@odd.test", "dan@odd.test", 1028, "20110402 23:59:59.997", "Last moment"},
            {"eve@odd.test", "dan@odd.test", 1028, "20110403 00:00:00.000", "After the period"},
            {"dan@odd.test", "team@odd.test", 1027, "20110401 09:00:00.000", "To the group"},
            {"team@odd.test", "eve@odd.test", 1028, "20110401 09:00:05.000", "From the group"},
            {"dan@odd.test", "out@elsewhere.example", 1027, "20110401 10:00:00.000", "Outside"},
            {"DAN@ODD.TEST", "eve@odd.test", 1027, "20110401 11:00:00.000", "Capitals"},
            {"d.second@odd.test", "eve@odd.test", 1027, "20110401 12:00:00.000", "Second address"},
            {"eve@odd.test", "Frederica Montgomery-Wolstenholme@odd.test", 1027, "20110401 13:00:00.000", "Long"},
        };
        int n = 0;
        for (const Message& m : messages) {
            const QString when = QString::fromLatin1(m.origination);
            EXPECT_TRUE(m_db.ExecuteSQL(QStringLiteral("EXEC InsertMSGLogInfo ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"),
                                        {1, when.left(8), when.mid(9, 8), "client", "server", m.recipient, m.event,
                                         QStringLiteral("<odd%1@odd.test>").arg(++n), 0, 100 * n, 1, when, 0, m.subject,
                                         m.sender, server}))
                << m_db.GetLastError().toStdString();
        }
        const char* const users[][3] = {{"Dan Dale", "dan@odd.test", "0"},
                                        {"Eve Eden", "eve@odd.test", "0"},
                                        {"Team", "team@odd.test", "1"},
                                        {"Ida Idle", "ida@odd.test", "0"},
                                        {"Frederica Montgomery-Wolstenholme of the Northern Office",
                                         "Frederica Montgomery-Wolstenholme@odd.test", "0"}};
        for (const auto& u : users)
            EXPECT_TRUE(m_db.ExecuteSQL(QStringLiteral("EXEC InsertUserAddress ?, ?, ?, ?"),
                                        {u[0], u[1], QString::fromLatin1(u[2]).toInt(), server}));
        const QString id = Value(QStringLiteral("SELECT EXCHANGE_ID FROM TOLVANE_TBL_EXCHANGE WHERE EXCHANGE_NAME = 'EXCH4'"));
        EXPECT_TRUE(m_db.ExecuteSQL(QStringLiteral("UPDATE TOLVANE_TBL_SENDER_ADDRESS SET IS_EXCHANGE_USER_ID = (SELECT "
                                                   "EXCHANGE_USER_ID FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO WHERE "
                                                   "EXCHANGE_ID = ? AND EXCHANGE_USER_NAME = 'Dan Dale') WHERE EXCHANGE_ID = "
                                                   "? AND SENDER_ADDRESS = 'd.second@odd.test'"),
                                    {id.toInt(), id.toInt()}));
        return qScopeGuard([this, id] {
            for (const char* table : {"TOLVANE_TBL_MESSAGE_LOG_FILE_INFO", "TOLVANE_TBL_SENDER_ADDRESS",
                                      "TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO", "TOLVANE_TBL_EXCHANGE"})
                m_db.ExecuteSQL(QStringLiteral("DELETE FROM %1 WHERE EXCHANGE_ID = ?").arg(QLatin1String(table)), {id.toInt()});
        });
    }
};

TEST_F(TrafficBetweenUsers, GivesTheGridOfTwoProcedureCallsPerPair)
{
    const auto removeOdd = AddOddServer();
    struct Case
    {
        const char* server;
        const char* start; // null: every date
        const char* end;
        QStringList users; // empty: every user
    };
    const Case cases[] = {
        {"EXCH1", nullptr, nullptr, {}},
        {"EXCH1", "3-5-2011", "3-7-2011", {}},
        {"EXCH1", "3-9-2011", "3-11-2011", {}},
        {"EXCH1", nullptr, nullptr, {"Cy Clark", "Bob Brown", "Nobody"}},
        {"EXCH2", nullptr, nullptr, {}},
        {"EXCH4", nullptr, nullptr, {}},
        {"EXCH4", "4-1-2011", "4-2-2011", {}},
        {"EXCH4", nullptr, nullptr, {"Eve Eden"}},
    };
    QWidget window;
    auto* old = new CGridCtrl();
    old->Create(QRect(0, 0, 900, 700), &window);
    for (const bool dayFirst : {false, true}) {
        if (dayFirst) {
            ASSERT_TRUE(m_db.ExecuteSQL(QStringLiteral("SET DATEFORMAT dmy"))) << m_db.GetLastError().toStdString();
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.server << " " << (c.start ? c.start : "every date") << " "
                                            << c.users.join(QLatin1Char(',')).toStdString()
                                            << (dayFirst ? " day first" : ""));
            m_host.currentServer = QString::fromLatin1(c.server);
            m_filter = CFilter();
            if (c.start)
                SetPeriod(c.start, c.end);
            if (!c.users.isEmpty())
                SelectUsers(c.users);
            CErrorInfo error;
            const bool built = Run(BuildTrafficBetweenUsersReport, 81, error);
            EXPECT_TRUE(error.GetMessageText().isEmpty()) << error.GetMessageText().toStdString();
            const bool oldBuilt =
                OldTrafficBetweenUsers(old, m_db, m_filter, m_db.LookupExchangeId(m_host.currentServer));
            EXPECT_EQ(built, oldBuilt);
            EXPECT_GT(old->GetRowCount(), 5);
            EXPECT_TRUE(SameTable(Grid(), DumpGrid(*old)));
        }
    }
}

// The odd server as the report shows it: mail to oneself is a pair of its own, in both
// directions; a group, a partner outside and a user without traffic make no pair; an address
// written in capitals and a second address of a user count as the user's; the period takes its
// first and its last day whole.
TEST_F(TrafficBetweenUsers, ShowsTheOddCases)
{
    const auto removeOdd = AddOddServer();
    m_host.currentServer = QStringLiteral("EXCH4");
    SetPeriod("4-1-2011", "4-2-2011");
    CErrorInfo error;
    ASSERT_TRUE(Run(BuildTrafficBetweenUsersReport, 81, error));
    EXPECT_TRUE(SameTable(Grid(), Table({
        "2: | 0=Traffic between users from 4-1-2011 to 4-2-2011{17/700,H1,m0-3,c}",
        "3:",
        "4: | 0=Dan Dale  -  Dan Dale{17/700,blue,H3,m0-2}",
        "5: | 0=Date{13/700,grey,H4} | 1=Subject{13/700,grey,H4} | 2=Size{13/700,grey,H4} | 3=Action{13/700,grey,H4}",
        "6: | 0=4/1/2011 08:00 AM | 1=To myself | 2=100.00 Bytes | 3=Sent",
        "7: | 0=4/1/2011 08:00:01 AM | 1=To myself | 2=200.00 Bytes | 3=Received",
        "8:",
        "9: | 0=Dan Dale  -  Eve Eden{17/700,blue,H3,m0-2}",
        "10: | 0=Date{13/700,grey,H4} | 1=Subject{13/700,grey,H4} | 2=Size{13/700,grey,H4} | 3=Action{13/700,grey,H4}",
        "11: | 0=4/1/2011 00:00 AM | 1=Midnight, the first second of /the period | 2=300.00 Bytes | 3=Sent h=32",
        "12: | 0=4/1/2011 11:00 AM | 1=Capitals | 2=900.00 Bytes | 3=Sent",
        "13: | 0=4/1/2011 12:00 PM | 1=Second address | 2=1000.00 Bytes | 3=Sent",
        "14: | 0=4/2/2011 11:59:59 PM | 1=Last moment | 2=400.00 Bytes | 3=Received",
        "15:",
        "16: | 0=Eve Eden  -  Frederica Montgomery-Wolste/nholme of the Northern Office{17/700,blue,H3,m0-2} h=40",
        "17: | 0=Date{13/700,grey,H4} | 1=Subject{13/700,grey,H4} | 2=Size{13/700,grey,H4} | 3=Action{13/700,grey,H4}",
        "18: | 0=4/1/2011 01:00:00 PM | 1=Long | 2=1.07 KB | 3=Sent",
    })));
}

// A cancel seen before a user's pairs keeps the pairs of the users before him, as a report of
// those users alone shows them, and takes away the rows already added for the rest.
TEST_F(TrafficBetweenUsers, ACancelKeepsThePairsOfTheUsersBeforeIt)
{
    const auto removeOdd = AddOddServer();
    m_host.currentServer = QStringLiteral("EXCH4");
    SelectUsers({QStringLiteral("Dan Dale")});
    CErrorInfo error;
    ASSERT_TRUE(Run(BuildTrafficBetweenUsersReport, 81, error));
    const QStringList firstUserOnly = Grid();
    ASSERT_GT(firstUserOnly.size(), 5);

    m_filter = CFilter();
    // The builder pumps once as it starts and once before each user.
    int pumps = 0;
    m_host.onPump = [&pumps] {
        if (++pumps == 3)
            g_bCancelRequested = true;
    };
    EXPECT_TRUE(Run(BuildTrafficBetweenUsersReport, 81, error));
    EXPECT_TRUE(SameTable(Grid(), firstUserOnly));
}

} // namespace
