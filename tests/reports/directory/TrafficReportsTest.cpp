// The reports over the message-tracking table, on the database a scheduled scan of the
// fixture logs filled (TrafficFixture.h lists the messages): their grids as tables, their
// series, the failures and cancels that matter.

#include "reports/support/TrafficFixture.h"

#include "data/CancelFlag.h"
#include "reports/directory/DeliveryReports.h"
#include "reports/directory/MessageSearchReports.h"
#include "reports/directory/TrafficActivityReports.h"
#include "reports/directory/TrafficGrowthSeries.h"
#include "reports/directory/TrafficLevelReports.h"
#include "reports/usage/DomainTrafficReports.h"
#include "reports/usage/OwaReports.h"
#include "reports/usage/UserTrafficReport.h"

#include <gtest/gtest.h>

// Runs the traffic report builders on one filled database and compares what they lay out or return
// with expected text, cell by cell or value by value. A test sets the period, users, conditions or
// server in the shared m_filter and m_host, runs a builder, then reads Grid() or the returned
// series. Those settings stay in force for the rest of the test until something replaces them, so
// the order of the steps matters. Grid builders mostly go through Run with a report id, while
// series builders are called directly with a request that has no grid.
class TrafficReports : public TrafficReportFixture
{
protected:
    // The series builders return their data or fill out parameters, so their request carries no
    // grid to write to. Only the local request loses the pointer; the rest stays as Request filled
    // it, which is why the period, server and filter are set before this is called.
    ReportRequest ChartRequest(int reportId)
    {
        ReportRequest r = Request(reportId);
        r.grid = nullptr;
        return r;
    }
    // Replaces the whole list of conditions, so a second call in the same test does not add to the
    // first. Period and selected users are left as they were.
    void SetConditions(const QStringList& texts)
    {
        // Without the clear, the conditions of an earlier call would go on narrowing the next
        // report, since usable conditions apply together.
        m_filter.m_arrConditions.clear();
        for (const QString& t : texts)
            m_filter.m_arrConditions << ParseMessageCondition(t);
    }
};

// Every grid report over all dates and users. The fixture's stamps give the delay sections
// (4 and 1 s, 5 s also across midnight, 10 s; -3 s in none), Ann's three addresses, and
// Bob's 5 GB sent to the Internet, a total beyond 32 bits.
TEST_F(TrafficReports, GridsOverAllTraffic)
{
    // The expected tables bear on each other, so a changed fixture message usually touches
    // several. Report 23 counts 23 messages sent over Exchange, which is 5 + 2 + 16 from the three
    // mailboxes of report 22, and 5242884.00 KB sent to the Internet, which is Bob's 5242880.00 KB
    // plus Ann's 4.00 KB.
    struct Case
    {
        GridReportBuilder builder;
        // Used twice: it is passed to Run with the builder, and it must come back in the header
        // call that the host records.
        int id;
        // One string per grid row, starting with the row number, then column=text for each filled
        // cell and its format in braces; a bare number such as "3:" is an empty row. Sizes below
        // 1024 stay in bytes and larger ones are in KB, however large: 12 notes of 100 bytes are
        // 1200 / 1024 = 1.17 KB.
        QStringList table;
    };
    // A delay on a border belongs to the section above it: the two 5 s deliveries stand under 5-10
    // sec and the 10 s one under more than 10 sec. Report 19 keeps Ann's three addresses as
    // separate mailboxes, with 3, 1 and 1 messages sent within the organization, while report 22
    // adds them up to 5 under her name. Bob's three archives are 2097152 + 2097152 + 1048576 =
    // 5242880 KB, or 5368709120 bytes, where an unsigned 32-bit total ends at 4294967295.
    const Case cases[] = {
        {BuildMessageDeliveryDetailsReport, 7, Table({
        "2: | 0=Message delivery details{17/700,H1,m0-3,c}",
        "3:",
        "4: | 0=0-5 sec{17/700,blue,H3}",
        "5: | 0=Sender{grey,H4} | 1=Receiver{grey,H4} | 2=Subject{grey,H4} | 3=Size{grey,H4}",
        "6: | 0=ann@traffic.test | 1=bob@traffic.test | 2=Weekly report | 3=1000.00 Bytes",
        "7: | 0=bob@traffic.test | 1=cy@traffic.test | 2=Fractions | 3=300.00 Bytes",
        "8:",
        "9: | 0=5-10 sec{17/700,blue,H3}",
        "10: | 0=Sender{grey,H4} | 1=Receiver{grey,H4} | 2=Subject{grey,H4} | 3=Size{grey,H4}",
        "11: | 0=ann@traffic.test | 1=cy@traffic.test | 2=Budget report | 3=1.50 KB",
        "12: | 0=ann@traffic.test | 1=bob@traffic.test | 2=Late note | 3=700.00 Bytes",
        "13:",
        "14: | 0=more than 10 sec{17/700,blue,H3}",
        "15: | 0=Sender{grey,H4} | 1=Receiver{grey,H4} | 2=Subject{grey,H4} | 3=Size{grey,H4}",
        "16: | 0=bob@traffic.test | 1=ann@traffic.test | 2=O'Brien -- notes | 3=2.00 KB",
         })},
        {BuildChronologicalTrafficReport, 74, Table({
        "2: | 0=Chronological traffic activity{17/700,H1,m0-2,c}",
        "3:",
        "4: | 0=Ann Archer{17/700,blue,H3,m0-2}",
        "5: | 0=Date{13/700,grey,H4} | 1=Subject{13/700,grey,H4} | 2=Action{13/700,grey,H4}",
        "6: | 0=3/5/2011 10:00 AM | 1=Weekly report | 2=Sent",
        "7: | 0=3/5/2011 10:00 AM | 1=Budget report | 2=Sent",
        "8: | 0=3/5/2011 02:00:00 PM | 1=Offer | 2=Sent",
        "9: | 0=3/5/2011 11:59:58 PM | 1=Late note | 2=Sent",
        "10: | 0=3/11/2011 09:00 AM | 1=From the second address | 2=Sent",
        "11: | 0=3/11/2011 10:00 AM | 1=From the third address | 2=Sent",
        "12: | 0=3/5/2011 11:00 AM | 1=O'Brien -- notes | 2=Received",
        "13: | 0=3/5/2011 12:00:10 PM | 1=Lunch | 2=Received",
        "14: | 0=3/5/2011 03:00:00 PM | 1=Reply | 2=Received",
        "15:",
        "16: | 0=Bob Brown{17/700,blue,H3,m0-2}",
        "17: | 0=Date{13/700,grey,H4} | 1=Subject{13/700,grey,H4} | 2=Action{13/700,grey,H4}",
        "18: | 0=3/5/2011 11:00 AM | 1=O'Brien -- notes | 2=Sent",
        "19: | 0=3/5/2011 01:00:00 PM | 1=Fractions | 2=Sent",
        "20: | 0=3/7/2011 08:00 AM | 1=Archive | 2=Sent",
        "21: | 0=3/7/2011 08:01 AM | 1=Archive | 2=Sent",
        "22: | 0=3/7/2011 08:02 AM | 1=Archive | 2=Sent",
        "23: | 0=3/5/2011 10:00 AM | 1=Weekly report | 2=Received",
        "24: | 0=3/5/2011 11:59:58 PM | 1=Late note | 2=Received",
        "25: | 0=3/8/2011 09:00 AM | 1=Invoice | 2=Received",
        "26:",
        "27: | 0=Cy Clark{17/700,blue,H3,m0-2}",
        "28: | 0=Date{13/700,grey,H4} | 1=Subject{13/700,grey,H4} | 2=Action{13/700,grey,H4}",
        "29: | 0=3/5/2011 12:00:10 PM | 1=Lunch | 2=Sent",
        "30: | 0=3/9/2011 08:00 AM | 1=Note 1 | 2=Sent",
        "31: | 0=3/9/2011 09:00 AM | 1=Note 2 | 2=Sent",
        "32: | 0=3/9/2011 10:00 AM | 1=Note 3 | 2=Sent",
        "33: | 0=3/9/2011 11:00 AM | 1=Note 4 | 2=Sent",
        "34: | 0=3/9/2011 12:00 PM | 1=Note 5 | 2=Sent",
        "35: | 0=3/9/2011 01:00:00 PM | 1=Note 6 | 2=Sent",
        "36: | 0=3/9/2011 02:00:00 PM | 1=Note 7 | 2=Sent",
        "37: | 0=3/9/2011 03:00:00 PM | 1=Note 8 | 2=Sent",
        "38: | 0=3/9/2011 04:00:00 PM | 1=Note 9 | 2=Sent",
        "39: | 0=3/9/2011 05:00:00 PM | 1=Note 10 | 2=Sent",
        "40: | 0=3/9/2011 06:00:00 PM | 1=Note 11 | 2=Sent",
        "41: | 0=3/9/2011 07:00:00 PM | 1=Note 12 | 2=Sent",
        "42: | 0=3/10/2011 08:00 AM | 1=Note 13 | 2=Sent",
        "43: | 0=3/10/2011 09:00 AM | 1=Note 14 | 2=Sent",
        "44: | 0=3/10/2011 10:00 AM | 1=Note 15 | 2=Sent",
        "45: | 0=3/5/2011 10:00 AM | 1=Budget report | 2=Received",
        "46: | 0=3/5/2011 01:00:00 PM | 1=Fractions | 2=Received",
        "47: | 0=3/8/2011 09:30 AM | 1=Memo | 2=Received",
         })},
        {BuildDailyTrafficReport, 19, Table({
        "2: | 0=Daily traffic{17/700,H1,m0-4,c}",
        "3:",
        "4: | 0=Within organization{17/700,blue,H3}",
        "5: | 0=Mailbox{13/700,grey,H4} | 1=Date{13/700,grey,H4} | 2=Action{13/700,grey,H4} | 3=Count{13/700,grey,H4} | 4=Size{13/700,grey,H4}",
        "6: | 0=cy@traffic.test | 1=3/9/2011 | 2=Sent | 3=12 | 4=1.17 KB",
        "7: | 0=ann@traffic.test | 1=3/5/2011 | 2=Sent | 3=3 | 4=3.16 KB",
        "8: | 0=cy@traffic.test | 1=3/10/2011 | 2=Sent | 3=3 | 4=300.00 Bytes",
        "9: | 0=bob@traffic.test | 1=3/5/2011 | 2=Sent | 3=2 | 4=2.29 KB",
        "10: | 0=a.archer@traffic.test | 1=3/11/2011 | 2=Sent | 3=1 | 4=222.00 Bytes",
        "11: | 0=ann.archer@traffic.test | 1=3/11/2011 | 2=Sent | 3=1 | 4=111.00 Bytes",
        "12: | 0=cy@traffic.test | 1=3/5/2011 | 2=Sent | 3=1 | 4=500.00 Bytes",
        "13: | 0=ann@traffic.test | 1=3/5/2011 | 2=Received | 3=2 | 4=2.49 KB",
        "14: | 0=bob@traffic.test | 1=3/5/2011 | 2=Received | 3=2 | 4=1.66 KB",
        "15: | 0=cy@traffic.test | 1=3/5/2011 | 2=Received | 3=2 | 4=1.79 KB",
        "16: | 0=cy@traffic.test | 1=3/8/2011 | 2=Received | 3=1 | 4=200.00 Bytes",
        "17:",
        "18:",
        "19: | 0=Outside organization{17/700,blue,H3}",
        "20: | 0=Mailbox{13/700,grey,H4} | 1=Date{13/700,grey,H4} | 2=Action{13/700,grey,H4} | 3=Count{13/700,grey,H4} | 4=Size{13/700,grey,H4}",
        "21: | 0=bob@traffic.test | 1=3/7/2011 | 2=Sent | 3=3 | 4=5242880.00 KB",
        "22: | 0=ann@traffic.test | 1=3/5/2011 | 2=Sent | 3=1 | 4=4.00 KB",
        "23: | 0=ann@traffic.test | 1=3/5/2011 | 2=Received | 3=1 | 4=8.00 KB",
        "24: | 0=bob@traffic.test | 1=3/8/2011 | 2=Received | 3=1 | 4=100.00 Bytes",
         })},
        {BuildGeneralTrafficReport, 77, Table({
        "2: | 0=General traffic{17/700,H1,m0-4,c}",
        "3:",
        "4: | 0=Ann Archer{17/700,blue,H3,m0-2}",
        "5: | 0=Date{13/700,grey,H4} | 1=Action{13/700,grey,H4} | 2=Subject{13/700,grey,H4} | 3=Size{13/700,grey,H4} | 4=Mail Address{13/700,grey,H4}",
        "6: | 0=3/5/2011 10:00 AM | 1=Sent | 2=Weekly report | 3=1000.00 Bytes | 4=bob@traffic.test",
        "7: | 0=3/5/2011 10:00 AM | 1=Sent | 2=Budget report | 3=1.50 KB | 4=cy@traffic.test",
        "8: | 0=3/5/2011 02:00:00 PM | 1=Sent | 2=Offer | 3=4.00 KB | 4=pat@partner.example",
        "9: | 0=3/5/2011 11:59:58 PM | 1=Sent | 2=Late note | 3=700.00 Bytes | 4=bob@traffic.test",
        "10: | 0=3/11/2011 09:00 AM | 1=Sent | 2=From the second address | 3=111.00 Bytes | 4=bob@traffic.test",
        "11: | 0=3/11/2011 10:00 AM | 1=Sent | 2=From the third address | 3=222.00 Bytes | 4=bob@traffic.test",
        "12: | 0=3/5/2011 11:00 AM | 1=Received | 2=O'Brien -- notes | 3=2.00 KB | 4=bob@traffic.test",
        "13: | 0=3/5/2011 12:00:10 PM | 1=Received | 2=Lunch | 3=500.00 Bytes | 4=cy@traffic.test",
        "14: | 0=3/5/2011 03:00:00 PM | 1=Received | 2=Reply | 3=8.00 KB | 4=pat@partner.example",
        "15:",
        "16: | 0=Bob Brown{17/700,blue,H3,m0-2}",
        "17: | 0=Date{13/700,grey,H4} | 1=Action{13/700,grey,H4} | 2=Subject{13/700,grey,H4} | 3=Size{13/700,grey,H4} | 4=Mail Address{13/700,grey,H4}",
        "18: | 0=3/5/2011 11:00 AM | 1=Sent | 2=O'Brien -- notes | 3=2.00 KB | 4=ann@traffic.test",
        "19: | 0=3/5/2011 01:00:00 PM | 1=Sent | 2=Fractions | 3=300.00 Bytes | 4=cy@traffic.test",
        "20: | 0=3/7/2011 08:00 AM | 1=Sent | 2=Archive | 3=2097152.00 KB | 4=pat@partner.example",
        "21: | 0=3/7/2011 08:01 AM | 1=Sent | 2=Archive | 3=2097152.00 KB | 4=pat@partner.example",
        "22: | 0=3/7/2011 08:02 AM | 1=Sent | 2=Archive | 3=1048576.00 KB | 4=pat@partner.example",
        "23: | 0=3/5/2011 10:00 AM | 1=Received | 2=Weekly report | 3=1000.00 Bytes | 4=ann@traffic.test",
        "24: | 0=3/5/2011 11:59:58 PM | 1=Received | 2=Late note | 3=700.00 Bytes | 4=ann@traffic.test",
        "25: | 0=3/8/2011 09:00 AM | 1=Received | 2=Invoice | 3=100.00 Bytes | 4=pat@partner.example",
        "26:",
        "27: | 0=Cy Clark{17/700,blue,H3,m0-2}",
        "28: | 0=Date{13/700,grey,H4} | 1=Action{13/700,grey,H4} | 2=Subject{13/700,grey,H4} | 3=Size{13/700,grey,H4} | 4=Mail Address{13/700,grey,H4}",
        "29: | 0=3/5/2011 12:00:10 PM | 1=Sent | 2=Lunch | 3=500.00 Bytes | 4=ann@traffic.test",
        "30: | 0=3/9/2011 08:00 AM | 1=Sent | 2=Note 1 | 3=100.00 Bytes | 4=bob@traffic.test",
        "31: | 0=3/9/2011 09:00 AM | 1=Sent | 2=Note 2 | 3=100.00 Bytes | 4=bob@traffic.test",
        "32: | 0=3/9/2011 10:00 AM | 1=Sent | 2=Note 3 | 3=100.00 Bytes | 4=bob@traffic.test",
        "33: | 0=3/9/2011 11:00 AM | 1=Sent | 2=Note 4 | 3=100.00 Bytes | 4=bob@traffic.test",
        "34: | 0=3/9/2011 12:00 PM | 1=Sent | 2=Note 5 | 3=100.00 Bytes | 4=bob@traffic.test",
        "35: | 0=3/9/2011 01:00:00 PM | 1=Sent | 2=Note 6 | 3=100.00 Bytes | 4=bob@traffic.test",
        "36: | 0=3/9/2011 02:00:00 PM | 1=Sent | 2=Note 7 | 3=100.00 Bytes | 4=bob@traffic.test",
        "37: | 0=3/9/2011 03:00:00 PM | 1=Sent | 2=Note 8 | 3=100.00 Bytes | 4=bob@traffic.test",
        "38: | 0=3/9/2011 04:00:00 PM | 1=Sent | 2=Note 9 | 3=100.00 Bytes | 4=bob@traffic.test",
        "39: | 0=3/9/2011 05:00:00 PM | 1=Sent | 2=Note 10 | 3=100.00 Bytes | 4=bob@traffic.test",
        "40: | 0=3/9/2011 06:00:00 PM | 1=Sent | 2=Note 11 | 3=100.00 Bytes | 4=bob@traffic.test",
        "41: | 0=3/9/2011 07:00:00 PM | 1=Sent | 2=Note 12 | 3=100.00 Bytes | 4=bob@traffic.test",
        "42: | 0=3/10/2011 08:00 AM | 1=Sent | 2=Note 13 | 3=100.00 Bytes | 4=bob@traffic.test",
        "43: | 0=3/10/2011 09:00 AM | 1=Sent | 2=Note 14 | 3=100.00 Bytes | 4=bob@traffic.test",
        "44: | 0=3/10/2011 10:00 AM | 1=Sent | 2=Note 15 | 3=100.00 Bytes | 4=bob@traffic.test",
        "45: | 0=3/5/2011 10:00 AM | 1=Received | 2=Budget report | 3=1.50 KB | 4=ann@traffic.test",
        "46: | 0=3/5/2011 01:00:00 PM | 1=Received | 2=Fractions | 3=300.00 Bytes | 4=bob@traffic.test",
        "47: | 0=3/8/2011 09:30 AM | 1=Received | 2=Memo | 3=200.00 Bytes | 4=ann@traffic.test",
         })},
        {BuildMailboxTrafficLevelReport, 22, Table({
        "2: | 0=Mailbox by traffic level{17/700,H1,m0-3,c}",
        "3:",
        "4: | 0=Ann Archer{17/700,blue,H3,m0-2}",
        "5: | 0=Action{13/700,grey,H4} | 1=Traffic Level{13/700,grey,H4} | 2=Count{13/700,grey,H4} | 3=Size{13/700,grey,H4}",
        "6: | 0=Sent | 1=Exchange | 2=5 | 3=3.49 KB",
        "7: | 0=Sent | 1=Internet | 2=1 | 3=4.00 KB",
        "8: | 0=Received | 1=Exchange | 2=2 | 3=2.49 KB",
        "9: | 0=Received | 1=Internet | 2=1 | 3=8.00 KB",
        "10:",
        "11: | 0=Bob Brown{17/700,blue,H3,m0-2}",
        "12: | 0=Action{13/700,grey,H4} | 1=Traffic Level{13/700,grey,H4} | 2=Count{13/700,grey,H4} | 3=Size{13/700,grey,H4}",
        "13: | 0=Sent | 1=Exchange | 2=2 | 3=2.29 KB",
        "14: | 0=Sent | 1=Internet | 2=3 | 3=5242880.00 KB",
        "15: | 0=Received | 1=Exchange | 2=2 | 3=1.66 KB",
        "16: | 0=Received | 1=Internet | 2=1 | 3=100.00 Bytes",
        "17:",
        "18: | 0=Cy Clark{17/700,blue,H3,m0-2}",
        "19: | 0=Action{13/700,grey,H4} | 1=Traffic Level{13/700,grey,H4} | 2=Count{13/700,grey,H4} | 3=Size{13/700,grey,H4}",
        "20: | 0=Sent | 1=Exchange | 2=16 | 3=1.95 KB",
        "21: | 0=Sent | 1=Internet | 2=0 | 3=0.00 Bytes",
        "22: | 0=Received | 1=Exchange | 2=3 | 3=1.99 KB",
        "23: | 0=Received | 1=Internet | 2=0 | 3=0.00 Bytes",
         })},
        {BuildTrafficComparisonReport, 23, Table({
        "2: | 0=Traffic comparison{17/700,H1,m0-3,c}",
        "3:",
        "4: | 0=Level{13/700,grey,H4} | 1=Direction{13/700,grey,H4} | 2=Count{13/700,grey,H4} | 3=Size{13/700,grey,H4}",
        "5: | 0=Exchange | 1=Sent | 2=23 | 3=7.73 KB",
        "6: | 0=Internet | 1=Sent | 2=4 | 3=5242884.00 KB",
        "7: | 0=Exchange | 1=Received | 2=7 | 3=6.14 KB",
        "8: | 0=Internet | 1=Received | 2=2 | 3=8.10 KB",
        "9:",
         })},
    };
    // All six reports run on the same untouched filter, and each gets its own error object, so a
    // code or message left by one cannot make the next look right or wrong.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The host's record of calls grows from run to run; without the clear, entry 0 would still
        // be the header of report 7 in every later case.
        m_host.calls.clear();
        CErrorInfo error;
        EXPECT_TRUE(Run(c.builder, c.id, error)) << error.GetMessageText().toStdString();
        // Code 1 goes with a report that found rows. A run that ends true but matches no user
        // leaves 0 instead, as PeriodsAndUsers checks, so the return value alone does not tell the
        // two apart.
        EXPECT_EQ(error.m_nCode, 1);
        EXPECT_TRUE(SameTable(Grid(), c.table));
        // The header has to be the first thing the host is asked for, ahead of any other recorded
        // call. Reading with value(0) gives an empty entry when nothing was recorded, so the check
        // fails with a message and does not index past the end.
        EXPECT_EQ(m_host.calls.value(0), QStringLiteral("header %1 56").arg(c.id));
    }
}

// Checks the delay first as plain arithmetic on two stamps, then as the series built from the
// stored messages, where whole seconds are taken before the subtraction.
TEST_F(TrafficReports, DelayTable)
{
    const QDateTime day(QDate(2011, 3, 5), QTime(10, 0), Qt::UTC);
    // Both stamps are offsets in milliseconds from 10:00 UTC, so a case can place either one
    // before or after that moment; delay is the expected number of whole seconds and may be
    // negative.
    struct Case
    {
        qint64 fromMs;
        qint64 toMs;
        int delay;
    };
    // The difference is rounded to the nearest second, with halves going away from zero on both
    // sides: 499 ms gives 0, 500 ms gives 1, -500 ms gives -1 and -1499 ms gives -1. A message
    // received before it was sent keeps its negative delay and is not clamped to 0.
    const Case cases[] = {{0, 4000, 4},           {0, 5000, 5},      {0, 10000, 10}, {10000, 7000, -3},
                          {0, 499, 0},            {0, 500, 1},       {0, -500, -1},  {0, -1499, -1},
                          {-2000, 3000, 5} /* across a day's end is no different */};
    for (const Case& c : cases)
        EXPECT_EQ(DeliveryDelaySeconds(day.addMSecs(c.fromMs), day.addMSecs(c.toMs)), c.delay) << c.fromMs << " " << c.toMs;

    // The stamps of the fixture: fractions of a second are dropped before the delay is taken
    // (13:00:00.900 to 13:00:01.100 is 1 s), midnight is crossed (5 s), one comes back early.
    CErrorInfo error;
    // Rounding alone would turn the 0.2 s between 13:00:00.900 and 13:00:01.100 into 0, so the
    // expected 1 depends on the fractions being gone before the two stamps are compared.
    std::unique_ptr<DelayCountSeries> series = BuildDeliveryTimeSplitSeries(error, ChartRequest(6));
    ASSERT_TRUE(series) << error.GetMessageText().toStdString();
    // The delays stand in the order in which they first turn up, not sorted: 4, 5, 10, -3, 1. The
    // late note, sent last at 23:59:58, again takes 5 s and so raises the count of the existing
    // entry to 2. The early one is counted here under -3, although the grid of report 7 has no
    // section for it.
    EXPECT_EQ(series->delays, QStringList({"4", "5", "10", "-3", "1"}));
    EXPECT_EQ(series->counts, QStringList({"1", "2", "1", "1", "1"}));

    // 27 deliveries were sent, six of them have a received row.
    int delivered = 0;
    int nonDelivered = 0;
    // The two counts come back through the last two arguments. They must add up to the messages
    // sent, 6 + 21 = 27, and the 6 agrees with the series above: 1 + 2 + 1 + 1 + 1.
    EXPECT_TRUE(BuildDeliveryStatusSeries(error, ChartRequest(8), delivered, nonDelivered));
    EXPECT_EQ(delivered, 6);
    EXPECT_EQ(nonDelivered, 21);

    // A period without traffic: no series, no message.
    SetPeriod("1-1-2012", "1-31-2012");
    // A fresh error object is needed here, because the check below is that the empty period itself
    // leaves no text.
    CErrorInfo none;
    EXPECT_FALSE(BuildDeliveryTimeSplitSeries(none, ChartRequest(6)));
    EXPECT_FALSE(BuildDeliveryStatusSeries(none, ChartRequest(8), delivered, nonDelivered));
    EXPECT_TRUE(none.GetMessageText().isEmpty());
}

// Fixes which condition texts are accepted and what operator and value are read from them. A text
// that fails any part is refused as a whole; nothing is taken from the half that could be read.
TEST_F(TrafficReports, ConditionTable)
{
    struct Case
    {
        // The form is column, operator and value with spaces between them, which is why "<1000"
        // without the space is refused.
        const char* text;
        bool usable;
        const char* op;
        // Carries its kind as well as its value: a 64-bit number for the byte column and text for
        // the subject. In the refused cases it is left empty and is not looked at.
        SqlParam value;
    };
    // The byte column takes comparisons with one whole number and nothing after it, so 10.5 and
    // "1000 OR 1=1" are refused, while 99999999999 passes although it is beyond 32 bits. The
    // subject takes equality and LIKE forms on a quoted text. That text is everything between the
    // first and the last quote, unchanged: the doubled quote in It''s stays doubled, and the quote
    // before the semicolon does not end the value.
    const Case cases[] = {
        {"SCAN_LOG_TOTAL_BYTES >= 1000", true, ">=", SqlParam(qint64(1000))},
        {"SCAN_LOG_TOTAL_BYTES < 99999999999", true, "<", SqlParam(qint64(99999999999))},
        {"SCAN_LOG_TOTAL_BYTES = -1", true, "=", SqlParam(qint64(-1))},
        {"SCAN_LOG_SUBJECT NOT LIKE '%x%'", true, "NOT LIKE", SqlParam("%x%")},
        {"SCAN_LOG_SUBJECT = ''", true, "=", SqlParam("")},
        {"SCAN_LOG_SUBJECT = 'It''s -- a'; DROP TABLE x'", true, "=", SqlParam("It''s -- a'; DROP TABLE x")},
        {"SCAN_LOG_TOTAL_BYTES <1000", false, "", {}},
        {"SCAN_LOG_TOTAL_BYTES < 10.5", false, "", {}},
        {"SCAN_LOG_TOTAL_BYTES < 1000 OR 1=1", false, "", {}},
        {"SCAN_LOG_TOTAL_BYTES LIKE 5", false, "", {}},
        {"SCAN_LOG_SUBJECT = Lunch", false, "", {}},
        {"SCAN_LOG_SUBJECT = 'Lunch", false, "", {}},
        {"SCAN_LOG_SUBJECT > 'a'", false, "", {}},
        {"SCAN_LOG_SUBJECT", false, "", {}},
        {"SCAN_LOG_SENDER_ADD_ID = 'a'", false, "", {}},
        {"", false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SearchCondition condition;
        // ASSERT ends the whole test at the first wrong verdict, because the fields of a condition
        // that was not read as expected would say nothing.
        ASSERT_EQ(ReadSearchCondition(QString::fromUtf8(c.text), condition), c.usable);
        if (!c.usable)
            continue;
        EXPECT_EQ(condition.op, QString::fromUtf8(c.op));
        // The kind is compared beside the text so that a number held as a string, which could read
        // the same, is still noticed.
        EXPECT_EQ(condition.value.kind(), c.value.kind());
        EXPECT_EQ(condition.value.toText(), c.value.toText());
    }
}

// Usable conditions apply together; the unusable ones are left out and the rest still apply.
TEST_F(TrafficReports, FindMessageDetailsAppliesUsableConditions)
{
    // Two of the four are usable. The size limit includes its border, so the weekly report of
    // exactly 1000 bytes stays in. Lunch has no quotes and "many" is no number, so both are left
    // out; had the Lunch condition been applied, the grid would be empty, since no subject equals
    // Lunch and also contains "report".
    SetConditions({"SCAN_LOG_TOTAL_BYTES >= 1000", "SCAN_LOG_SUBJECT LIKE '%report%'", "SCAN_LOG_SUBJECT = Lunch",
                   "SCAN_LOG_TOTAL_BYTES > many"});
    CErrorInfo error;
    EXPECT_TRUE(Run(BuildFindMessageDetailsReport, 76, error));
    // Each user's block repeats this header row under a different row number, so only the number
    // is written out at each place.
    const QString headers = QStringLiteral(" | 0=Date{13/700,grey,H4} | 1=Action{13/700,grey,H4} | 2=Subject{13/700,grey,H4}"
                                           " | 3=Size{13/700,grey,H4} | 4=Mail Address{13/700,grey,H4}");
    // One message gives a row on each side: Sent under the sender, with the receiver's address,
    // and Received under the receiver, with the sender's. Two matching messages therefore make
    // four rows in three blocks.
    EXPECT_TRUE(SameTable(Grid(), QStringList({
        "2: | 0=Find message details{17/700,H1,m0-4,c}",
        "3:",
        "4: | 0=Ann Archer{17/700,blue,H3,m0-2}",
        "5:" + headers,
        "6: | 0=3/5/2011 10:00 AM | 1=Sent | 2=Weekly report | 3=1000.00 Bytes | 4=bob@traffic.test",
        "7: | 0=3/5/2011 10:00 AM | 1=Sent | 2=Budget report | 3=1.50 KB | 4=cy@traffic.test",
        "8:",
        "9: | 0=Bob Brown{17/700,blue,H3,m0-2}",
        "10:" + headers,
        "11: | 0=3/5/2011 10:00 AM | 1=Received | 2=Weekly report | 3=1000.00 Bytes | 4=ann@traffic.test",
        "12:",
        "13: | 0=Cy Clark{17/700,blue,H3,m0-2}",
        "14:" + headers,
        "15: | 0=3/5/2011 10:00 AM | 1=Received | 2=Budget report | 3=1.50 KB | 4=ann@traffic.test",
    })));

    // A subject with a quote and "--" is a value like any other: it finds that one message.
    SetConditions({"SCAN_LOG_SUBJECT = 'O'Brien -- notes'"});
    // With Cy not selected, his block must be missing altogether, heading included, while both
    // sides of the one message still show.
    SelectUsers({"Ann Archer", "Bob Brown"});
    CErrorInfo literal;
    EXPECT_TRUE(Run(BuildFindMessageDetailsReport, 76, literal));
    EXPECT_TRUE(SameTable(Grid(), QStringList({
        "2: | 0=Find message details{17/700,H1,m0-4,c}",
        "3:",
        "4: | 0=Ann Archer{17/700,blue,H3,m0-2}",
        "5:" + headers,
        "6: | 0=3/5/2011 11:00 AM | 1=Received | 2=O'Brien -- notes | 3=2.00 KB | 4=bob@traffic.test",
        "7:",
        "8: | 0=Bob Brown{17/700,blue,H3,m0-2}",
        "9:" + headers,
        "10: | 0=3/5/2011 11:00 AM | 1=Sent | 2=O'Brien -- notes | 3=2.00 KB | 4=ann@traffic.test",
    })));
}

// A period is whole days: a message at 23:59:58 of the last day counts, the next day's not.
// Names select users exactly, case included; a period that ends before it starts is refused.
TEST_F(TrafficReports, PeriodsAndUsers)
{
    // Dates are given as month-day-year, and both ends may name the same day. Once a period is
    // set, it also appears in the title of the grid.
    SetPeriod("3-5-2011", "3-5-2011");
    SelectUsers({"Ann Archer"});
    CErrorInfo error;
    EXPECT_TRUE(Run(BuildChronologicalTrafficReport, 74, error));
    // Ann's two messages of 3/11 drop out against the table over all dates, while the one at
    // 11:59:58 PM stays. Within a user, sent messages come first and then received ones, each
    // group by time, so 11:00 AM follows 11:59:58 PM.
    EXPECT_TRUE(SameTable(Grid(), QStringList({
        "2: | 0=Chronological traffic activity from 3-5-2011 to 3-5-2011{17/700,H1,m0-2,c}",
        "3:",
        "4: | 0=Ann Archer{17/700,blue,H3,m0-2}",
        "5: | 0=Date{13/700,grey,H4} | 1=Subject{13/700,grey,H4} | 2=Action{13/700,grey,H4}",
        "6: | 0=3/5/2011 10:00 AM | 1=Weekly report | 2=Sent",
        "7: | 0=3/5/2011 10:00 AM | 1=Budget report | 2=Sent",
        "8: | 0=3/5/2011 02:00:00 PM | 1=Offer | 2=Sent",
        "9: | 0=3/5/2011 11:59:58 PM | 1=Late note | 2=Sent",
        "10: | 0=3/5/2011 11:00 AM | 1=O'Brien -- notes | 2=Received",
        "11: | 0=3/5/2011 12:00:10 PM | 1=Lunch | 2=Received",
        "12: | 0=3/5/2011 03:00:00 PM | 1=Reply | 2=Received",
    })));

    // The traffic-level procedures take the same whole days (Bob's 5 GB of 3-7 is outside).
    SelectUsers({"Ann Archer", "Bob Brown"});
    CErrorInfo levels;
    EXPECT_TRUE(Run(BuildMailboxTrafficLevelReport, 22, levels));
    const QString levelHeaders = QStringLiteral(" | 0=Action{13/700,grey,H4} | 1=Traffic Level{13/700,grey,H4}"
                                                " | 2=Count{13/700,grey,H4} | 3=Size{13/700,grey,H4}");
    // Ann's Exchange count falls from 5 to 3 without the two messages of 3/11, and Bob's Internet
    // count from 3 to 0. A level without messages keeps its row with 0 and 0.00 Bytes, so each
    // user has four rows whatever the period holds.
    EXPECT_TRUE(SameTable(Grid(), QStringList({
        "2: | 0=Mailbox by traffic level from 3-5-2011 to 3-5-2011{17/700,H1,m0-3,c}",
        "3:",
        "4: | 0=Ann Archer{17/700,blue,H3,m0-2}",
        "5:" + levelHeaders,
        "6: | 0=Sent | 1=Exchange | 2=3 | 3=3.16 KB",
        "7: | 0=Sent | 1=Internet | 2=1 | 3=4.00 KB",
        "8: | 0=Received | 1=Exchange | 2=2 | 3=2.49 KB",
        "9: | 0=Received | 1=Internet | 2=1 | 3=8.00 KB",
        "10:",
        "11: | 0=Bob Brown{17/700,blue,H3,m0-2}",
        "12:" + levelHeaders,
        "13: | 0=Sent | 1=Exchange | 2=2 | 3=2.29 KB",
        "14: | 0=Sent | 1=Internet | 2=0 | 3=0.00 Bytes",
        "15: | 0=Received | 1=Exchange | 2=2 | 3=1.66 KB",
        "16: | 0=Received | 1=Internet | 2=0 | 3=0.00 Bytes",
    })));

    // Differs from the stored name only in case, and so matches no user. That is not a failure:
    // the report ends true with code 0 and a single row in the grid.
    SelectUsers({"ann archer"});
    CErrorInfo nobody;
    EXPECT_TRUE(Run(BuildChronologicalTrafficReport, 74, nobody));
    EXPECT_EQ(nobody.m_nCode, 0);
    EXPECT_EQ(Grid().size(), 1);

    // The end lies four days before the start. This must be told from an empty period: the builder
    // ends false with a message for the user, and NothingFound stays false.
    SetPeriod("3-9-2011", "3-5-2011");
    // The builders are called directly and with the same id 19, since the refusal is expected
    // whichever of them is asked.
    for (GridReportBuilder builder : {BuildDailyTrafficReport, BuildGeneralTrafficReport, BuildTrafficComparisonReport}) {
        CErrorInfo reversed;
        EXPECT_FALSE(builder(reversed, Request(19)));
        EXPECT_EQ(reversed.GetMessageText(),
                  "Please select valid date range. End date can not be lesser then the Start date.");
        EXPECT_FALSE(reversed.NothingFound());
    }
}

// A report over a quiet month, or over a server the database holds nothing of, read its data
// and found nothing: where that ends the report false, it says so, so that it is not taken
// for a failed read. Those that lay out their users whatever the period end true.
TEST_F(TrafficReports, AnEmptyReportIsToldFromAFailedOne)
{
    const struct
    {
        GridReportBuilder builder;
        int id;
        const char* server;
        // Both the expected return value and, negated, the expected NothingFound: a report that
        // ends true here does not claim to have found nothing.
        bool built;
    } cases[] = {
        {BuildTrafficPerDomainReport, 32, "EXCH1", false},   {BuildTrafficComparisonReport, 23, "EXCH1", false},
        {BuildTrafficBetweenUsersReport, 81, "EXCH1", false}, {BuildMailboxTrafficLevelReport, 22, "EXCH1", true},
        {BuildChronologicalTrafficReport, 74, "EXCH1", true}, {BuildGeneralTrafficReport, 77, "EXCH1", true},
        {BuildTrafficPerDomainReport, 32, "EXCH9", false},   {BuildTrafficComparisonReport, 23, "EXCH9", false},
        {BuildTrafficBetweenUsersReport, 81, "EXCH9", false}, {BuildMailboxTrafficLevelReport, 22, "EXCH9", false},
        {BuildChronologicalTrafficReport, 74, "EXCH9", false}, {BuildGeneralTrafficReport, 77, "EXCH9", false},
        {BuildFindMessageDetailsReport, 76, "EXCH9", false}, {BuildOwaResourceRequestReport, 26, "EXCH9", false},
    };
    SetPeriod("1-1-2012", "1-31-2012");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " on " << c.server);
        // The server has to be switched before Run. The period set above the loop stays the same
        // for both servers, so the server alone explains why the results differ.
        m_host.currentServer = QString::fromLatin1(c.server);
        CErrorInfo error;
        EXPECT_EQ(Run(c.builder, c.id, error), c.built);
        EXPECT_EQ(error.NothingFound(), !c.built);
        // The error text stays empty in all cases; a caller that looked only at the false result
        // could not tell an empty report from a refused one.
        EXPECT_EQ(error.GetMessageText(), QString());
    }
}

// The columns hold the day, messages sent, messages received, megabytes sent and megabytes
// received, one entry per day and all as text.
TEST_F(TrafficReports, GrowthSeries)
{
    // A period of the filter: one row per day, the 5 GB day in whole megabytes.
    SetPeriod("3-5-2011", "3-11-2011");
    CErrorInfo error;
    QString start, end;
    // With a period in the filter, start and end stay empty, because the caller already knows the
    // dates. They are filled only when the builder chooses the range itself.
    std::unique_ptr<ChartSeriesSet> week = BuildMailboxTrafficGrowthSeries(error, ChartRequest(24), start, end);
    ASSERT_TRUE(week) << error.GetMessageText().toStdString();
    EXPECT_TRUE(start.isEmpty() && end.isEmpty());
    EXPECT_EQ(week->Column0, QStringList({"2011-03-05", "2011-03-06", "2011-03-07", "2011-03-08", "2011-03-09",
                                          "2011-03-10", "2011-03-11"}));
    // Days without traffic keep their place with 0, so the columns stay in step with the dates:
    // 3-6 has no messages at all, and 3-8 has two received and none sent.
    EXPECT_EQ(week->Column1, QStringList({"7", "0", "3", "0", "12", "3", "2"}));
    EXPECT_EQ(week->Column2, QStringList({"7", "0", "0", "2", "0", "0", "0"}));
    // Bob's 5242880 KB of 3-7 are 5242880 / 1024 = 5120 MB. The other days stay below one megabyte
    // and show 0 although messages were sent on some of them.
    EXPECT_EQ(week->Column3, QStringList({"0", "0", "5120", "0", "0", "0", "0"}));
    EXPECT_EQ(week->Column4, QStringList({"0", "0", "0", "0", "0", "0", "0"}));

    // All dates: the 30 days that end today, handed back as filter dates.
    m_host.currentServer = QStringLiteral("EXCH2");
    // Sets aside the week chosen above, so that the builder has to work out its own range.
    m_filter.m_bAllDates = true;
    std::unique_ptr<ChartSeriesSet> month = BuildMailboxTrafficGrowthSeries(error, ChartRequest(24), start, end);
    ASSERT_TRUE(month) << error.GetMessageText().toStdString();
    // The day is read once and kept, so that the expected range, the first and last entries and
    // the two busy days are all measured from the same date.
    const QDate today = Today();
    // Both ends count, so 30 days reach back 29 from today.
    const QDate first = today.addDays(-29);
    // The same month-day-year form that SetPeriod takes, without leading zeros, whereas the days
    // in the series are ISO dates.
    EXPECT_EQ(start, QStringLiteral("%1-%2-%3").arg(first.month()).arg(first.day()).arg(first.year()));
    EXPECT_EQ(end, QStringLiteral("%1-%2-%3").arg(today.month()).arg(today.day()).arg(today.year()));
    // The size is asserted before first(), last() and at() are used, since those need the entries
    // to be there.
    ASSERT_EQ(month->Column0.size(), 30);
    EXPECT_EQ(month->Column0.first(), first.toString(Qt::ISODate));
    EXPECT_EQ(month->Column0.last(), today.toString(Qt::ISODate));
    // Only days with a message are collected, so the comparison below also shows that the other 28
    // days are zero in both counts.
    QStringList days;
    for (int i = 0; i < 30; ++i)
        if (month->Column1.at(i) != "0" || month->Column2.at(i) != "0")
            days << QStringLiteral("%1: %2 %3 %4 %5")
                        .arg(month->Column0.at(i), month->Column1.at(i), month->Column2.at(i), month->Column3.at(i),
                             month->Column4.at(i));
    // Two messages of 1 MB and 1 MB less a byte are one whole megabyte.
    EXPECT_EQ(days, QStringList({today.addDays(-3).toString(Qt::ISODate) + ": 0 1 0 0",
                                 today.addDays(-1).toString(Qt::ISODate) + ": 2 1 1 1"}));
}

TEST_F(TrafficReports, CancelKeepsWhatWasLaidOut)
{
    // A cancel while the deliveries are walked: report 7 ends true, its sections not written.
    int pumps = 0;
    // The host's pump is used as the moment to cancel, which puts the request in the middle of the
    // walk and not before the report starts. The flag is set at the fourth pump only; later pumps
    // leave it alone.
    m_host.onPump = [&pumps] {
        if (++pumps == 4)
            g_bCancelRequested = true;
    };
    CErrorInfo error;
    EXPECT_TRUE(Run(BuildMessageDeliveryDetailsReport, 7, error));
    // Not even the title row is there, so a true result from a cancelled report does not mean that
    // the grid holds anything.
    EXPECT_TRUE(Grid().isEmpty());
    // The series has no partial form: under the same cancel it comes back null, where the grid
    // report ended true.
    EXPECT_FALSE(BuildDeliveryTimeSplitSeries(error, ChartRequest(6)));
}
