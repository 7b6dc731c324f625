// The store and mailbox size reports and their growth comparison on a fixture of scans:
// the newest scan's sizes, the two-scan comparison (missing sides, growth order, ties, the
// first ten rows' series), the period and the chosen users.

#include "StoreScanFixture.h"

#include "data/Filter.h"
#include "reports/usage/StoreSizeReports.h"

#include <QDate>

namespace {

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << Q(s);
    return out;
}

// The growth report prints sizes in this unit with two decimals, so 10 * MB reads "10.00" and MB /
// 2 reads "0.50". The plain size reports return the bytes.
constexpr qint64 MB = 1048576;

// The program around the builders: connected, and what they ask of it recorded.
class Host : public IReportHost
{
public:
    void SetReportHeader(int reportId, int viewTag) override
    {
        // The text holds the report id and then the view tag, as in "header 34 56", and the tests
        // look for it in this exact form.
        calls << QStringLiteral("header %1 %2").arg(reportId).arg(viewTag);
    }
    bool EnsureConnection() override { return true; }
    void StoreConnectionSettings(const ServerSettings&) override {}
    // Reading and checking the settings both fail here, so a builder that succeeds has worked from
    // the settings that Request marks as loaded.
    bool ReadServerSettings(ServerSettings&) override { return false; }
    bool CheckServerSettings() override { return false; }
    // The scans under test belong to EX1 for this reason; a builder finds them by this name.
    QString CurrentServer() const override { return QStringLiteral("EX1"); }
    void PumpMessages() override {}
    QStringList calls;
};

class StoreSizeReports : public StoreScanFixture
{
protected:
    // The request points to the fixture's own members. A change to m_filter therefore counts for
    // the next build, and the request must not outlive the fixture.
    ReportRequest Request(int id)
    {
        m_settings.m_bLoaded = true;
        m_settings.m_strDirectoryServer = Q("dc1");
        return ReportRequest{id, nullptr, &m_rs, &m_filter, &m_settings, &m_host};
    }
    // Dates are month-day-year without leading zeros. Clearing m_bAllDates matters, since
    // otherwise the builders take the last thirty days and not these dates.
    void Period(const char* start, const char* end)
    {
        m_filter.m_bAllDates = false;
        m_filter.m_strStartDate = Q(start);
        m_filter.m_strEndDate = Q(end);
    }
    Host m_host;
    CFilter m_filter;
    ServerSettings m_settings;
};

TEST_F(StoreSizeReports, NewestScanStoresPublicStoresAndMailboxes)
{
    const int old = AddScan(Q("EX1"), Q("2010-05-01 08:00:00"));
    const int scan = AddScan(Q("EX1"), Q("2010-05-02 08:30:15"));
    // This store is larger than those of the newer scan, so it would head the list if the older
    // scan were read as well.
    AddStore(1, old, Q("Old"), Q("SG1"), 90 * MB, 1, 1, 1);
    // The stream size of -1 must come out as "-1", neither hidden nor turned into 0.
    AddStore(1, scan, Q("Mail"), Q("SG1"), 70 * MB, 1, 60 * MB, -1);
    AddStore(1, scan, Q("Public"), Q("SG2"), 80 * MB, 0, 70 * MB, 10 * MB);
    AddMailbox(1, scan, Q("Ann"), 3 * MB);
    AddMailbox(1, scan, Q("O'Neil"), 9 * MB);
    AddMailbox(1, scan, Q("NoUser"), 5 * MB);
    AddUser(1, Q("Ann"));
    AddUser(1, Q("O'Neil"));

    CErrorInfo error;
    QStringList names, groups, sizes, edb, stm;
    QString date;
    ASSERT_TRUE(BuildInformationStoreSizeReport(error, Request(34), names, groups, sizes, edb, stm, date));
    // Stores are ordered by size, largest first: 80 MB before 70 MB, although Mail was inserted
    // first.
    EXPECT_EQ(names, L({"Public", "Mail"}));
    EXPECT_EQ(groups, L({"SG2", "SG1"}));
    EXPECT_EQ(sizes, (QStringList{QString::number(80 * MB), QString::number(70 * MB)}));
    EXPECT_EQ(stm, (QStringList{QString::number(10 * MB), Q("-1")}));
    EXPECT_EQ(date, Q("2010-05-02 08:30:15"));
    EXPECT_EQ(m_host.calls.value(0), Q("header 34 56"));

    QStringList pubNames, pubGroups, pubSizes;
    ASSERT_TRUE(BuildPublicStoreSizeReport(error, Request(41), pubNames, pubGroups, pubSizes, date));
    // Only the store with type 0 is left.
    EXPECT_EQ(pubNames, L({"Public"}));

    // All users: every mailbox, also one without a user; chosen users: exact names only.
    QStringList boxes, boxSizes;
    ASSERT_TRUE(BuildMailboxSizeReport(error, Request(42), boxes, boxSizes, date));
    EXPECT_EQ(boxes, L({"O'Neil", "NoUser", "Ann"}));
    m_filter.m_bAllUsers = false;
    // Nobody has no mailbox and is passed over without an error. The quote in O'Neil must reach
    // the query as part of the name.
    m_filter.m_arrUserNames = L({"O'Neil", "Nobody"});
    // The lists still hold the three rows of the call before. One name afterwards shows that the
    // builder replaces their contents and doesn't append.
    ASSERT_TRUE(BuildMailboxSizeReport(error, Request(42), boxes, boxSizes, date));
    EXPECT_EQ(boxes, L({"O'Neil"}));
    EXPECT_EQ(boxSizes, QStringList{QString::number(9 * MB)});
}

TEST_F(StoreSizeReports, ServerWithoutScanOrUsers)
{
    CErrorInfo error;
    QStringList names, groups, sizes, edb, stm;
    // The marker text shows whether the builder touches the date. With no scan it returns true,
    // leaves the lists empty and keeps the date.
    QString date = Q("kept");
    EXPECT_TRUE(BuildInformationStoreSizeReport(error, Request(34), names, groups, sizes, edb, stm, date));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(date, Q("kept"));
    const int scan = AddScan(Q("EX1"), Q("2010-05-02 08:00:00"));
    AddMailbox(1, scan, Q("Ann"), 3 * MB);
    QStringList boxes, boxSizes;
    // A scan and a mailbox exist, yet without any user on the server the mailbox report fails, and
    // it does so without a message.
    EXPECT_FALSE(BuildMailboxSizeReport(error, Request(42), boxes, boxSizes, date)); // no user at all
    EXPECT_TRUE(error.GetMessageText().isEmpty());
}

TEST_F(StoreSizeReports, StoreGrowthComparesFirstAndLastScanOfThePeriod)
{
    // Two scans on 2 May: only the later one stands for the day. A scan outside the period.
    const int before = AddScan(Q("EX1"), Q("2010-04-30 23:59:59"));
    // Midnight is the first moment of the period and must count, while the scan one second earlier
    // must not.
    const int first = AddScan(Q("EX1"), Q("2010-05-01 00:00:00"));
    const int early = AddScan(Q("EX1"), Q("2010-05-02 07:00:00"));
    const int last = AddScan(Q("EX1"), Q("2010-05-02 09:00:00"));
    AddStore(1, before, Q("A"), Q("SG"), 1 * MB, 1, 0, 0);
    // The growth is the change over the initial size: (15 - 10) / 10 gives 50.
    AddStore(1, first, Q("A"), Q("SG"), 10 * MB, 1, 0, 0);        // +50 %
    AddStore(1, last, Q("A"), Q("SG"), 15 * MB, 1, 0, 0);
    AddStore(1, first, Q("B"), Q("SG"), 20 * MB, 1, 0, 0);        // +50 %, larger final size
    AddStore(1, last, Q("B"), Q("SG"), 30 * MB, 1, 0, 0);
    // The early scan of 2 May plays no part in the growth of B, but it does appear as the middle
    // point of its series.
    AddStore(1, early, Q("B"), Q("SG"), 25 * MB, 1, 0, 0);
    AddStore(1, first, Q("Gone"), Q("SG"), 5 * MB, 1, 0, 0);      // no final side
    AddStore(1, last, Q("New"), Q("SG"), MB / 2, 1, 0, 0);        // no initial side
    AddStore(1, first, Q("Zero"), Q("SG"), 0, 1, 0, 0);           // initial 0: no growth
    AddStore(1, last, Q("Zero"), Q("SG"), 4 * MB, 1, 0, 0);
    AddStore(1, first, Q("Pub"), Q("PG"), 8 * MB, 0, 0, 0);       // -50 %
    AddStore(1, last, Q("Pub"), Q("PG"), 4 * MB, 0, 0, 0);
    Period("5-1-2010", "5-2-2010");

    CErrorInfo error;
    SizeGrowthResult r;
    QString start = Q("s"), end = Q("e");
    ASSERT_TRUE(BuildStoreSizeGrowthReport(error, Request(35), r, start, end)) << error.GetMessageText().toStdString();
    // With a period set in the filter the builder leaves start and end alone. It fills them when
    // all dates are chosen, as the thirty-day test shows.
    EXPECT_EQ(start, Q("s"));
    EXPECT_EQ(r.days, L({"2010-05-02", "2010-05-01"}));
    // Equal growth: the larger final size first; rows without a growth last, by final size.
    EXPECT_EQ(r.names, L({"B", "A", "Pub", "Zero", "New", "Gone"}));
    // A size of 0 is printed as "0.00" and a missing side as "-", so Zero and New stay apart
    // although neither has a growth.
    EXPECT_EQ(r.initialSizes, L({"20.00", "10.00", "8.00", "0.00", "-", "5.00"}));
    EXPECT_EQ(r.finalSizes, L({"30.00", "15.00", "4.00", "4.00", "0.50", "-"}));
    EXPECT_EQ(r.growthRates.mid(0, 3), L({"50", "50", "-50"}));
    // Zero, New and Gone have empty rates. Their final sizes of 4.00, 0.50 and none give their
    // order.
    EXPECT_EQ(r.growthRates.mid(3), L({"", "", ""}));
    // Series: every scan from the initial to the final one, newest first, labelled name\group.
    EXPECT_EQ(r.seriesLabels.mid(0, 3), L({"B\\SG", "B\\SG", "B\\SG"}));
    // B has a point in each of the three scans, so its series is 30, 25 and 20 MB and the next
    // label starts at index 3.
    EXPECT_EQ(r.seriesSizes.mid(0, 3), (QStringList{QString::number(30 * MB), QString::number(25 * MB),
                                                    QString::number(20 * MB)}));
    EXPECT_EQ(r.seriesDates.value(0), Q("2010-05-02 09:00:00"));
    // The series lists run in parallel, one entry for each point, so their lengths must agree.
    EXPECT_EQ(r.seriesGroups.size(), r.seriesLabels.size());

    SizeGrowthResult pub;
    // The same builder serves both reports. Id 43 limits it to public stores and leaves the group
    // out of the labels.
    ASSERT_TRUE(BuildStoreSizeGrowthReport(error, Request(43), pub, start, end));
    EXPECT_EQ(pub.names, L({"Pub"}));
    EXPECT_EQ(pub.seriesLabels, L({"Pub", "Pub"}));
}

TEST_F(StoreSizeReports, MailboxGrowthKeepsTenSeriesAndTheChosenUsers)
{
    const int first = AddScan(Q("EX1"), Q("2010-05-01 10:00:00"));
    const int last = AddScan(Q("EX1"), Q("2010-05-03 10:00:00"));
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("User%1").arg(i, 2, 10, QLatin1Char('0'));
        AddUser(1, name);
        AddMailbox(1, first, name, 10 * MB);
        // Growth rises with i: User00 goes from 10 to 11 MB, or 10 %, and User11 from 10 to 22 MB,
        // or 120 %, so the last user inserted has to come first.
        AddMailbox(1, last, name, (11 + i) * MB);
    }
    Period("5-1-2010", "5-3-2010");
    CErrorInfo error;
    SizeGrowthResult r;
    QString start, end;
    ASSERT_TRUE(BuildMailboxSizeGrowthReport(error, Request(36), r, start, end)) << error.GetMessageText().toStdString();
    // The limit of ten applies to the series alone; the table keeps all twelve users.
    ASSERT_EQ(r.names.size(), 12);
    EXPECT_EQ(r.names.first(), Q("User11"));
    EXPECT_EQ(r.growthRates.first(), Q("120"));
    QStringList distinct;
    for (const QString& n : r.seriesLabels)
        if (!distinct.contains(n))
            distinct << n;
    EXPECT_EQ(distinct.size(), 10);
    // Ten users with a point in each of two scans make 20.
    EXPECT_EQ(r.seriesLabels.size(), 20);

    // Chosen users, one with a quote in the name that the server does not know.
    m_filter.m_bAllUsers = false;
    m_filter.m_arrUserNames = L({"User03", "O'Brien"});
    SizeGrowthResult chosen;
    // A chosen name the server doesn't know drops out, and the report still succeeds with the
    // other one.
    ASSERT_TRUE(BuildMailboxSizeGrowthReport(error, Request(37), chosen, start, end));
    EXPECT_EQ(chosen.names, L({"User03"}));
    EXPECT_EQ(m_host.calls.contains(Q("header 37 56")), true);

    // No scan in the period: false without a text.
    Period("6-1-2010", "6-3-2010");
    SizeGrowthResult none;
    EXPECT_FALSE(BuildMailboxSizeGrowthReport(error, Request(36), none, start, end));
    EXPECT_TRUE(error.GetMessageText().isEmpty());
}

TEST_F(StoreSizeReports, AllDatesIsTheLastThirtyDays)
{
    const QDate today = QDate::currentDate();
    const int scan = AddScan(Q("EX1"), today.toString(Qt::ISODate) + Q(" 01:00:00"));
    AddStore(1, scan, Q("A"), Q("SG"), 10 * MB, 1, 0, 0);
    // The window is today and the 29 days before it. This scan lies one day outside, and a second
    // entry in r.days would show that it had been counted.
    AddScan(Q("EX1"), today.addDays(-30).toString(Qt::ISODate) + Q(" 12:00:00"));
    CErrorInfo error;
    SizeGrowthResult r;
    QString start, end;
    ASSERT_TRUE(BuildStoreSizeGrowthReport(error, Request(35), r, start, end));
    auto text = [](const QDate& d) { return QStringLiteral("%1-%2-%3").arg(d.month()).arg(d.day()).arg(d.year()); };
    EXPECT_EQ(start, text(today.addDays(-29)));
    EXPECT_EQ(end, text(today));
    EXPECT_EQ(r.days.size(), 1);
    // A single scan is both the initial and the final side, so the growth is (10 - 10) / 10, a
    // real "0" and not an empty text.
    EXPECT_EQ(r.growthRates, L({"0"}));
}

} // namespace
