// The dashboard cache: its exact bytes (hand-made fixtures), the refusal of a damaged file,
// and the six tile queries on a small database of two scans.

#include "StoreScanFixture.h"

#include "data/Archive.h"
#include "reports/usage/DashboardData.h"

#include "data/CancelFlag.h"

#include <QFile>
#include <thread>

#include <sys/stat.h>

namespace {

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// Sizes in megabytes as numbers, whatever places the engine writes them with.
QList<double> Megabytes(const QStringList& texts)
{
    QList<double> out;
    for (const QString& t : texts)
        out << t.toDouble();
    return out;
}

QByteArray Store(DashboardData data)
{
    QByteArray bytes;
    CArchive ar(&bytes);
    SerializeDashboardData(data, ar);
    return bytes;
}

TEST(DashboardCacheBytes, MatchHandMadeFixtures)
{
    // 15 empty lists.
    EXPECT_EQ(Store({}), QByteArray(30, '\0'));

    // Lists 3 and 4 trade places in the file.
    DashboardData traded;
    traded[DASH_SENDER_COUNTS] = QStringList{Q("5")};
    traded[DASH_SENDER_MB] = QStringList{Q("7")};
    EXPECT_EQ(Store(traded), Hex("000000000000"
                                 "0100 FF FEFF 01 3700"
                                 "0100 FF FEFF 01 3500") +
                                 QByteArray(20, '\0'));

    // A text of 255 characters takes the long length form: FF then a 16-bit length.
    DashboardData longText;
    longText[DASH_MAILBOX_NAMES] = QStringList{QString(255, QLatin1Char('a')), QString()};
    QByteArray expected = Hex("0000 0200 FF FEFF FF FF00");
    for (int i = 0; i < 255; ++i)
        expected += Hex("6100");
    expected += Hex("FF FEFF 00") + QByteArray(26, '\0');
    EXPECT_EQ(Store(longText), expected);
}

class DashboardCacheFileTest : public ::testing::Test
{
protected:
    TestHome m_home;
};

TEST_F(DashboardCacheFileTest, ReadsBackWhatItWroteAndRefusesDamage)
{
    DashboardData data;
    data[DASH_SENDERS] = QStringList{Q("ann@tolvane.test"), Q("bob@tolvane.test"), Q("c"), Q("d"), Q("e")};
    data[DASH_SENDER_COUNTS] = QStringList{Q("9"), Q("5"), Q("3"), Q("2"), Q("1")};
    data[DASH_SENDER_MB] = QStringList{Q("1"), Q("0"), Q("0"), Q("0"), Q("0")};
    data[DASH_RECIPIENTS] = QStringList{Q("x"), Q("y"), Q("z")};
    data[DASH_MAILBOX_NAMES] = QStringList{QString(70000, QChar(0x00E9))}; // the 32-bit length form
    data[DASH_QUERY_OUTCOMES] = QStringList(6);
    ASSERT_TRUE(WriteDashboardCache(data, Q("EX1")));
    const QString path = DashboardCacheFile(Q("EX1"));
    EXPECT_EQ(path, m_home.Path() + Q("Settings/SCAN_EX1.info"));

    DashboardData back;
    ASSERT_TRUE(LoadDashboardCache(back, Q("EX1")));
    EXPECT_EQ(back, data);

    // Cut short: refused, and the record keeps what it had.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(f.size() - 3));
    f.close();
    DashboardData kept;
    kept[DASH_OWA_USERS] = QStringList{Q("kept")};
    EXPECT_FALSE(LoadDashboardCache(kept, Q("EX1")));
    EXPECT_EQ(kept[DASH_OWA_USERS], QStringList{Q("kept")});
    EXPECT_TRUE(kept[DASH_SENDERS].isEmpty());

    // A count larger than the file: refused before anything is allocated.
    m_home.WriteFile(Q("Settings/SCAN_EX1.info"), Hex("FFFF FFFFFFFF FFFFFFFFFFFFFF7F"));
    EXPECT_FALSE(LoadDashboardCache(kept, Q("EX1")));

    // An empty file is true and changes nothing; a missing one is false.
    m_home.WriteFile(Q("Settings/SCAN_EX1.info"), QByteArray());
    EXPECT_TRUE(LoadDashboardCache(kept, Q("EX1")));
    EXPECT_EQ(kept[DASH_OWA_USERS], QStringList{Q("kept")});
    EXPECT_FALSE(LoadDashboardCache(kept, Q("EX2")));

    // A server name that would leave the folder writes nothing.
    EXPECT_FALSE(WriteDashboardCache(data, Q("../EX1")));
}

TEST_F(DashboardCacheFileTest, TheCacheAndItsFolderAreTheOwnersAlone)
{
    // A folder and a file that an earlier version left readable by all.
    m_home.WriteFile(Q("Settings/SCAN_EX1.info"), QByteArray());
    ::chmod(QFile::encodeName(m_home.Path() + Q("Settings")).constData(), 0755);
    ::chmod(QFile::encodeName(DashboardCacheFile(Q("EX1"))).constData(), 0644);
    DashboardData data;
    data[DASH_SENDERS] = QStringList{Q("ann@tolvane.test")};
    ASSERT_TRUE(WriteDashboardCache(data, Q("EX1")));
    const auto mode = [](const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(m_home.Path() + Q("Settings")), 0700u);
    EXPECT_EQ(mode(DashboardCacheFile(Q("EX1"))), 0600u);
}

class DashboardBuild : public StoreScanFixture
{
protected:
    DashboardSource Source(const QString& server = Q("EX1"))
    {
        return DashboardSource{m_rs, server, [] { return true; }};
    }
    DashboardData Load(const QString& server = Q("EX1"))
    {
        DashboardData data;
        EXPECT_TRUE(LoadDashboardCache(data, server));
        return data;
    }
    // Two scans of EX1 with stores, mailboxes, traffic and a web-mail request.
    void FillTwoScans()
    {
        const int old = AddScan(Q("EX1"), Q("2010-05-01 08:00:00"));
        const int scan = AddScan(Q("EX1"), Q("2010-05-02 08:00:00"));
        AddStore(1, old, Q("Old Store"), Q("SG"), 50 * 1048576LL, 1, 40 * 1048576LL, 10 * 1048576LL);
        AddStore(1, scan, Q("Public"), Q("SG"), 30 * 1048576LL, 0, 20 * 1048576LL, 10 * 1048576LL);
        AddStore(1, scan, Q("Mail"), Q("SG"), 70 * 1048576LL, 1, 60 * 1048576LL, 5 * 1048576LL);
        AddMailbox(1, scan, Q("Ann"), 3 * 1048576LL);
        AddMailbox(1, scan, Q("Bob"), 9 * 1048576LL);
        AddMailbox(1, old, Q("Gone"), 99 * 1048576LL);
        const int ann = AddAddress(1, Q("ann@tolvane.test"));
        const int bob = AddAddress(1, Q("bob@tolvane.test"));
        AddTraffic(1, scan, ann, bob, 1027, 3, 2 * 1048576LL);
        AddTraffic(1, scan, bob, ann, 1027, 1, 100);
        AddTraffic(1, scan, ann, bob, 1028, 2, 100);
        Run(Q("INSERT INTO TOLVANE_TBL_IIS_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, OWA_ACCESS_DATE_TIME, OWA_CLIENT_IP_ID, "
              "OWA_SERVER_IP_ID, OWA_USER_NAME_ID, OWA_ACCESS_URl_STEAM_ID, OWA_METHOD) "
              "VALUES (1, ?, '2010-05-01 10:00:00', 1, 1, ?, 1, 'GET')"),
            {scan, bob});
    }
    // A rebuild on a thread of its own, as the dashboard starts one.
    DashboardRebuild RebuildApart(bool always = false)
    {
        DashboardRebuild outcome{};
        std::thread worker([&] { outcome = RebuildDashboardCacheApart({m_db.ConnectionString(), 15, 30, Q("EX1"), always}); });
        worker.join();
        return outcome;
    }
};

TEST_F(DashboardBuild, NeverScannedServerWritesFifteenEmptyLists)
{
    ASSERT_EQ(BuildDashboardCache(Source()), 1);
    EXPECT_EQ(m_db.Home().ReadFile(Q("Settings/SCAN_EX1.info")), QByteArray(30, '\0'));
}

TEST_F(DashboardBuild, FillsTheSixTilesFromTheNewestScan)
{
    FillTwoScans();
    ASSERT_EQ(BuildDashboardCache(Source()), 1);
    const DashboardData d = Load();
    EXPECT_EQ(d[DASH_SENDERS], (QStringList{Q("ann@tolvane.test"), Q("bob@tolvane.test")}));
    EXPECT_EQ(d[DASH_SENDER_COUNTS], (QStringList{Q("3"), Q("1")}));
    EXPECT_EQ(d[DASH_SENDER_MB], (QStringList{Q("6"), Q("0")}));
    EXPECT_EQ(d[DASH_RECIPIENTS], QStringList{Q("bob@tolvane.test")});
    EXPECT_EQ(d[DASH_RECIPIENT_COUNTS], QStringList{Q("2")});
    EXPECT_EQ(d[DASH_MAILBOX_NAMES], (QStringList{Q("Bob"), Q("Ann")}));
    EXPECT_EQ(d[DASH_MAILBOX_SIZES], (QStringList{Q("9437184"), Q("3145728")}));
    EXPECT_EQ(d[DASH_OWA_USERS], QStringList{Q("bob@tolvane.test")});
    EXPECT_EQ(d[DASH_OWA_COUNTS], QStringList{Q("1")});
    EXPECT_EQ(Megabytes(d[DASH_EDB_MB]), QList<double>{80});
    EXPECT_EQ(Megabytes(d[DASH_STM_MB]), QList<double>{15});
    EXPECT_EQ(d[DASH_STORE_TYPES], (QStringList{Q("1"), Q("0")}));
    EXPECT_EQ(Megabytes(d[DASH_STORE_TYPE_MB]), (QList<double>{70, 30}));
    EXPECT_EQ(d[DASH_QUERY_OUTCOMES], QStringList(6));
}

// The top fives of the traffic and web-mail tiles are what one grouping of all rows gives,
// ties at the fifth place and rows of the other side, event and server included: the
// statements below are that grouping, as the tiles once ran it.
TEST_F(DashboardBuild, TheTopFivesAreThoseOfOneGroupingOfAllRows)
{
    const int scan = AddScan(Q("EX1"), Q("2010-05-02 08:00:00"));
    // Ids in another order than the addresses; seven of each side, counts tied across the
    // fifth place.
    const char* names[] = {"gus", "fay", "eve", "dan", "cat", "bob", "ann"};
    QList<int> ids;
    for (const char* name : names)
        ids << AddAddress(1, Q(name) + Q("@tolvane.test"));
    const int counts[] = {3, 4, 3, 3, 1, 3, 3};
    for (int k = 0; k < 7; ++k) {
        AddTraffic(1, scan, ids[k], ids[(k + 1) % 7], 1027, counts[k], (k + 1) * 1048576LL + 7);
        AddTraffic(1, scan, ids[(k + 3) % 7], ids[k], 1028, counts[6 - k], (8 - k) * 700000LL);
        for (int r = 0; r < counts[(k + 2) % 7]; ++r)
            Run(Q("INSERT INTO TOLVANE_TBL_IIS_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, OWA_ACCESS_DATE_TIME, "
                  "OWA_CLIENT_IP_ID, OWA_SERVER_IP_ID, OWA_USER_NAME_ID, OWA_ACCESS_URl_STEAM_ID, OWA_METHOD) "
                  "VALUES (?, ?, ?, 1, 1, ?, 1, 'GET')"),
                {1, scan, QStringLiteral("2010-05-01 1%1:0%2:00").arg(k).arg(r), ids[k]});
    }
    // The same ids on the other event and on another server count for neither tile here.
    AddTraffic(1, scan, ids[1], ids[1], 1028, 9, 5 * 1048576LL);
    AddTraffic(2, scan, ids[1], ids[1], 1027, 9, 5 * 1048576LL);
    Run(Q("INSERT INTO TOLVANE_TBL_IIS_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, OWA_ACCESS_DATE_TIME, OWA_CLIENT_IP_ID, "
          "OWA_SERVER_IP_ID, OWA_USER_NAME_ID, OWA_ACCESS_URl_STEAM_ID, OWA_METHOD) "
          "VALUES (2, ?, '2010-05-01 11:00:00', 1, 1, ?, 1, 'GET')"),
        {scan, ids[1]});
    ASSERT_EQ(BuildDashboardCache(Source()), 1);
    const DashboardData d = Load();

    const auto grouped = [this](const char* sql, int columns) {
        QList<QStringList> lists(columns);
        QList<QStringList*> targets;
        for (QStringList& list : lists)
            targets << &list;
        EXPECT_TRUE(m_rs.QueryColumns(Q(sql), targets, {1})) << m_rs.GetLastError().toStdString();
        return lists;
    };
    const QList<QStringList> senders = grouped(
        "SELECT TOP 5 Count(SCAN_LOG_SENDER_ADD_ID), [dbo].[GetSenderAddByID](SCAN_LOG_SENDER_ADD_ID), "
        "SUM(SCAN_LOG_TOTAL_BYTES/(1024*1024)) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = 1027 "
        "AND EXCHANGE_ID = ? GROUP BY SCAN_LOG_SENDER_ADD_ID ORDER BY Count(SCAN_LOG_SENDER_ADD_ID) DESC", 3);
    const QList<QStringList> recipients = grouped(
        "SELECT TOP 5 Count(SCAN_LOG_RECIP_ADD_ID), [dbo].[GetSenderAddByID](SCAN_LOG_RECIP_ADD_ID), "
        "SUM(SCAN_LOG_TOTAL_BYTES/(1024*1024)) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = 1028 "
        "AND EXCHANGE_ID = ? GROUP BY SCAN_LOG_RECIP_ADD_ID ORDER BY Count(SCAN_LOG_RECIP_ADD_ID) DESC", 3);
    const QList<QStringList> webUsers = grouped(
        "SELECT TOP 5 count(OWA_USER_NAME_ID) AS USER_COUNT, [dbo].[GetSenderAddByID](OWA_USER_NAME_ID) "
        "FROM TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE EXCHANGE_ID = ? GROUP BY [dbo].[GetSenderAddByID](OWA_USER_NAME_ID) "
        "ORDER BY USER_COUNT DESC", 2);

    EXPECT_EQ(d[DASH_SENDERS], (QStringList{Q("fay@tolvane.test"), Q("gus@tolvane.test"), Q("eve@tolvane.test"),
                                            Q("dan@tolvane.test"), Q("bob@tolvane.test")}));
    EXPECT_EQ(d[DASH_SENDER_MB], (QStringList{Q("8"), Q("3"), Q("9"), Q("12"), Q("18")}));
    EXPECT_EQ(d[DASH_SENDER_COUNTS], senders[0]);
    EXPECT_EQ(d[DASH_SENDERS], senders[1]);
    EXPECT_EQ(d[DASH_SENDER_MB], senders[2]);
    EXPECT_EQ(d[DASH_RECIPIENT_COUNTS], recipients[0]);
    EXPECT_EQ(d[DASH_RECIPIENTS], recipients[1]);
    EXPECT_EQ(d[DASH_RECIPIENT_MB], recipients[2]);
    EXPECT_EQ(d[DASH_OWA_COUNTS], webUsers[0]);
    EXPECT_EQ(d[DASH_OWA_USERS], webUsers[1]);
    EXPECT_EQ(d[DASH_QUERY_OUTCOMES], QStringList(6));
}

// Store files under a megabyte keep their sizes, in parts of a megabyte.
TEST_F(DashboardBuild, StoresUnderAMegabyteKeepTheirSizes)
{
    const int scan = AddScan(Q("EX1"), Q("2010-05-02 08:00:00"));
    AddStore(1, scan, Q("Mail"), Q("SG"), 786432, 1, 524288, 262144);
    ASSERT_EQ(BuildDashboardCache(Source()), 1);
    const DashboardData d = Load();
    EXPECT_EQ(Megabytes(d[DASH_EDB_MB]), QList<double>{0.5});
    EXPECT_EQ(Megabytes(d[DASH_STM_MB]), QList<double>{0.25});
    EXPECT_EQ(d[DASH_STORE_TYPES], (QStringList{Q("1"), Q("0")}));
    EXPECT_EQ(Megabytes(d[DASH_STORE_TYPE_MB]), (QList<double>{0.75, 0}));
}

TEST_F(DashboardBuild, OneStoreKindGetsTheOtherAsZeroAndATileRefreshKeepsTheRest)
{
    const int scan = AddScan(Q("EX1"), Q("2010-05-02 08:00:00"));
    AddStore(1, scan, Q("Public"), Q("SG"), 30 * 1048576LL, 0, 20 * 1048576LL, 10 * 1048576LL);
    AddMailbox(1, scan, Q("Ann"), 3 * 1048576LL);
    ASSERT_EQ(BuildDashboardCache(Source()), 1);
    DashboardData d = Load();
    EXPECT_EQ(d[DASH_STORE_TYPES], (QStringList{Q("0"), Q("1")}));
    EXPECT_EQ(Megabytes(d[DASH_STORE_TYPE_MB]), (QList<double>{30, 0}));

    // New sizes arrive; only the store-files tile is refreshed.
    AddStore(1, scan, Q("Mail"), Q("SG"), 70 * 1048576LL, 1, 60 * 1048576LL, 5 * 1048576LL);
    AddMailbox(1, scan, Q("Bob"), 9 * 1048576LL);
    ASSERT_EQ(RefreshDashboardTileData(Source(), TILE_STORE_FILES), 1);
    d = Load();
    EXPECT_EQ(Megabytes(d[DASH_EDB_MB]), QList<double>{80});
    EXPECT_EQ(Megabytes(d[DASH_STM_MB]), QList<double>{15});
    EXPECT_EQ(d[DASH_QUERY_OUTCOMES], QStringList(1));
    EXPECT_EQ(d[DASH_MAILBOX_NAMES], QStringList{Q("Ann")});
    EXPECT_EQ(d[DASH_STORE_TYPES], (QStringList{Q("0"), Q("1")}));
}

// The window's rebuild runs on a thread of its own with a connection of its own, and writes
// the very bytes the build of the window's thread writes; only when the cache is behind.
TEST_F(DashboardBuild, ARebuildApartWritesWhatTheBuildWritesWhenTheCacheIsBehind)
{
    FillTwoScans();
    ASSERT_EQ(BuildDashboardCache(Source()), 1);
    const QByteArray built = m_db.Home().ReadFile(Q("Settings/SCAN_EX1.info"));

    QFile::remove(DashboardCacheFile(Q("EX1")));
    int queried = 0;
    SetDashboardQueryHookForTests([&] { ++queried; });
    EXPECT_EQ(RebuildApart(), DashboardRebuild::Rebuilt);
    EXPECT_EQ(m_db.Home().ReadFile(Q("Settings/SCAN_EX1.info")), built);
    // Now newer than the last scan: only the scan's date is read.
    EXPECT_EQ(RebuildApart(), DashboardRebuild::UpToDate);
    EXPECT_EQ(queried, 1);
    EXPECT_EQ(RebuildApart(true), DashboardRebuild::Rebuilt);
    EXPECT_EQ(m_db.Home().ReadFile(Q("Settings/SCAN_EX1.info")), built);

    // A cancel while the queries run would leave lists cut short: the file stays as it was.
    m_db.Home().WriteFile(Q("Settings/SCAN_EX1.info"), Hex("0100"));
    SetDashboardQueryHookForTests([] { g_bCancelRequested = true; });
    EXPECT_EQ(RebuildApart(true), DashboardRebuild::NotRebuilt);
    EXPECT_EQ(m_db.Home().ReadFile(Q("Settings/SCAN_EX1.info")), Hex("0100"));
    SetDashboardQueryHookForTests({});
    g_bCancelRequested = false;

    // Without a connection nothing is written either.
    EXPECT_EQ(RebuildDashboardCacheApart({Q("Driver={SQL Server};Server=(embedded);Database=Nowhere;"), 5, 5, Q("EX1"), true}),
              DashboardRebuild::NotRebuilt);
    EXPECT_EQ(m_db.Home().ReadFile(Q("Settings/SCAN_EX1.info")), Hex("0100"));
}

// A tile query that fails gives its error among the outcomes; a rebuild that asks for a whole
// set writes nothing then.
TEST_F(DashboardBuild, ARebuildOfAWholeSetWritesNothingWhenATileQueryFails)
{
    FillTwoScans();
    Run(Q("DROP TABLE TOLVANE_TBL_IIS_LOG_FILE_INFO"));
    m_db.Home().WriteFile(Q("Settings/SCAN_EX1.info"), Hex("0100"));
    DashboardRebuildRequest whole{m_db.ConnectionString(), 15, 30, Q("EX1"), true};
    whole.wholeOnly = true;
    EXPECT_EQ(RebuildDashboardCacheApart(whole), DashboardRebuild::NotRebuilt);
    EXPECT_EQ(m_db.Home().ReadFile(Q("Settings/SCAN_EX1.info")), Hex("0100"));

    EXPECT_EQ(RebuildApart(true), DashboardRebuild::Rebuilt);
    const DashboardData d = Load();
    EXPECT_EQ(d[DASH_SENDERS], (QStringList{Q("ann@tolvane.test"), Q("bob@tolvane.test")}));
    EXPECT_TRUE(d[DASH_OWA_USERS].isEmpty());
    EXPECT_EQ(d[DASH_QUERY_OUTCOMES].size(), 6);
    EXPECT_TRUE(d[DASH_QUERY_OUTCOMES][3].contains(Q("TOLVANE_TBL_IIS_LOG_FILE_INFO"))) << d[DASH_QUERY_OUTCOMES][3].toStdString();
}

TEST_F(DashboardBuild, ABrokenConnectionLeavesTheFileAlone)
{
    m_db.Home().WriteFile(Q("Settings/SCAN_EX1.info"), Hex("0100"));
    m_rs.Close();
    DashboardSource source{m_rs, Q("EX1"), [] { return false; }};
    EXPECT_EQ(BuildDashboardCache(source), 0);
    EXPECT_EQ(RefreshDashboardTileData(source, TILE_TOP_SENDERS), 0);
    EXPECT_EQ(m_db.Home().ReadFile(Q("Settings/SCAN_EX1.info")), Hex("0100"));
}

} // namespace
