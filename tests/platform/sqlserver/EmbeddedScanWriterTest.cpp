// The engine's scan writer: whoever stores, renames or deletes a web-mail path, a scan's
// request of it takes its one row; a database whose path look-up table was of one part goes on
// with it; a row that the write thread cannot store fails its batch, and the scan goes on.

#include "EmbeddedTestDatabase.h"

#include "platform/sqlserver/Database.h"
#include "platform/sqlserver/EmbeddedEngine.h"
#include "platform/sqlserver/EmbeddedFunctions.h"
#include "platform/sqlserver/EmbeddedRowBlock.h"
#include "platform/sqlserver/EmbeddedTextIds.h"
#include "platform/sqlserver/ScanRowWriter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Text(CDatabase& db, const QString& sql)
{
    CRecordset rs(&db);
    rs.Open(CRecordset::forwardOnly, sql);
    QString v;
    if (!rs.IsEOF())
        rs.GetFieldValue(0, v);
    return v.toStdString();
}

// Runs statements on the database file with the library itself (what the engine's T-SQL does
// not offer: triggers, the look-up table's earlier layout); its error text, empty when none.
std::string RunOnFile(EmbeddedTestDatabase& fixture, const char* sql)
{
    sqlite3* raw = nullptr;
    std::string error;
    if (sqlite3_open((EmbeddedDatabaseFolder() + fixture.Name() + QStringLiteral(".db")).toUtf8().constData(), &raw) ==
        SQLITE_OK) {
        RegisterEmbeddedFunctions(raw);
        if (sqlite3_exec(raw, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            error = sqlite3_errmsg(raw);
    } else {
        error = "the database file could not be opened";
    }
    sqlite3_close(raw);
    return error;
}

// A scan's connection that stores rows a second apart, from the first second given on (scans
// of the same requests are of other times).
class Scan
{
public:
    explicit Scan(const QString& connection, int first = 0) : m_second(first)
    {
        m_db.OpenEx(connection);
        m_writer = dynamic_cast<IScanRowWriter*>(&m_db.Connection());
    }
    bool IsOpen() const { return m_writer != nullptr; }
    // A web-mail request of a path; at: the second of an earlier request, to make it again.
    void Request(const std::string& path, int at = -1)
    {
        if (at >= 0)
            m_second = at;
        const std::string time = "2009-05-01 " + NextClock() + ".000";
        WebAccessValues v;
        v.scanId = 1;
        v.uriStem = path;
        v.accessTime = time;
        v.clientIp = "10.0.0.9";
        v.method = "get";
        v.serverIp = "10.0.0.1";
        v.userName = "corp\\anna";
        v.serverName = "srv1";
        m_writer->InsertWebAccess(v);
    }
    // A message-tracking row of a message id.
    void Message(const std::string& messageId)
    {
        const std::string time = NextClock();
        MessageLogValues v;
        v.scanId = 1;
        v.date = "2009-05-01";
        v.time = time;
        v.clientHost = "client";
        v.serverHost = "srv1";
        v.recipient = "anna@corp.example";
        v.eventId = 1028;
        v.messageId = messageId;
        v.totalBytes = 100;
        v.recipientCount = 1;
        v.origination = "2009-05-01 05:03:00";
        v.subject = "subject";
        v.sender = "bert@corp.example";
        v.serverName = "srv1";
        m_writer->InsertMessageLog(v);
    }
    void Commit() { m_writer->CommitRows(); }
    void Finish() { m_writer->FinishScan(); }
    CDatabase& Db() { return m_db; }

private:
    std::string NextClock()
    {
        const int s = m_second++ % 86400;
        char clock[16];
        std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
        return clock;
    }

    CDatabase m_db;
    IScanRowWriter* m_writer = nullptr;
    int m_second;
};

// The path ids of the requests, in the order of their times.
std::string RequestedPathIds(CDatabase& db)
{
    return Text(db, QStringLiteral("SELECT group_concat(OWA_ACCESS_URl_STEAM_ID, ',') FROM (SELECT OWA_ACCESS_URl_STEAM_ID "
                                   "FROM TOLVANE_TBL_IIS_LOG_FILE_INFO ORDER BY OWA_ACCESS_DATE_TIME)"));
}

// Every request names a path of its own text, no text is stored twice, and each path has one
// entry of its hash in the look-up table.
void ExpectOneRowAndEntryPerPath(CDatabase& db)
{
    EXPECT_EQ(Text(db, QStringLiteral("SELECT COUNT(*) FROM TOLVANE_TBL_IIS_LOG_FILE_INFO i LEFT JOIN TOLVANE_TBL_PATH p "
                                      "ON p.PATH_ID = i.OWA_ACCESS_URl_STEAM_ID WHERE p.PATH_ID IS NULL")),
              "0");
    EXPECT_EQ(Text(db, QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT lower(PATH_NAME)) FROM TOLVANE_TBL_PATH")),
              "0");
    EXPECT_EQ(Text(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM TOLVANE_TBL_PATH) || '/' || COUNT(*) FROM "
                                      "(SELECT * FROM tsn_path_ids UNION ALL SELECT * FROM tsn_path_ids_recent) h "
                                      "JOIN TOLVANE_TBL_PATH p ON p.PATH_ID = h.path_id AND h.hash = tsn_fold_hash(p.PATH_NAME)")),
              Text(db, QStringLiteral("SELECT COUNT(*) || '/' || COUNT(*) FROM TOLVANE_TBL_PATH")));
}

} // namespace

// The scan's own rows: new paths take the ids the table's AUTOINCREMENT gives (never one of a
// deleted path), a request stored already is passed over, and the next statement of the
// connection sees every row written before it.
TEST(EmbeddedScanWriter, AScansPathsTakeTheTablesIdsAndItsRowsAreSeenByTheNextStatement)
{
    EmbeddedTestDatabase fixture;
    Scan scan(fixture.ConnectionString());
    ASSERT_TRUE(scan.IsOpen());
    for (const char* path : {"/exchange/a/", "/exchange/b/", "/exchange/c/"})
        scan.Request(path);
    scan.Commit();
    scan.Db().ExecuteSQL(QStringLiteral("DELETE FROM TOLVANE_TBL_PATH WHERE PATH_ID = 3"));
    scan.Request("/exchange/d/");
    scan.Request("/EXCHANGE/A/");
    scan.Request("/exchange/d/", 3); // the same request again
    EXPECT_EQ(Text(scan.Db(), QStringLiteral("SELECT group_concat(PATH_ID || '|' || PATH_NAME, ',') FROM "
                                             "(SELECT * FROM TOLVANE_TBL_PATH ORDER BY PATH_ID)")),
              "1|/exchange/a/,2|/exchange/b/,4|/exchange/d/");
    EXPECT_EQ(RequestedPathIds(scan.Db()), "1,2,3,4,1");
    // Every path of the table is found by its hash, also the ones of the last batch.
    EXPECT_EQ(Text(scan.Db(), QStringLiteral("SELECT count(*) FROM (SELECT * FROM tsn_path_ids UNION ALL SELECT * FROM "
                                             "tsn_path_ids_recent) h JOIN TOLVANE_TBL_PATH p ON p.PATH_ID = h.path_id")),
              "3");
}

// The scan's filter of stored paths says "new" only for paths that are: after another
// connection, or a statement of the scan's own, has stored or renamed a path, the next batch
// finds it (also one stored under an id of its own below the scan's last).
TEST(EmbeddedScanWriter, PathsThatOthersStoreOrRenameAreFoundByTheNextBatch)
{
    EmbeddedTestDatabase fixture;
    Scan scan(fixture.ConnectionString());
    ASSERT_TRUE(scan.IsOpen());
    const struct
    {
        const char* change; // by another connection, or by the scan's own ("own:")
        std::vector<const char*> requests;
    } steps[] = {
        {nullptr, {"/exchange/a/", "/exchange/b/", "/exchange/c/", "/exchange/d/"}},
        {"INSERT INTO TOLVANE_TBL_PATH (PATH_NAME) VALUES ('/exchange/other/')", {"/EXCHANGE/OTHER/"}},
        {"UPDATE TOLVANE_TBL_PATH SET PATH_NAME = '/exchange/renamed/' WHERE PATH_ID = 2",
         {"/Exchange/Renamed/", "/exchange/b/"}},
        {"DELETE FROM TOLVANE_TBL_PATH WHERE PATH_ID = 3", {}},
        {"INSERT INTO TOLVANE_TBL_PATH (PATH_ID, PATH_NAME) VALUES (3, '/exchange/own-id/')", {"/exchange/own-id/"}},
        {"own:INSERT INTO TOLVANE_TBL_PATH (PATH_NAME) VALUES ('/exchange/mine/')", {"/exchange/mine/"}},
        {nullptr, {"/exchange/a/", "/exchange/new/"}},
    };
    for (const auto& step : steps) {
        const QString change = QString::fromLatin1(step.change);
        if (change.startsWith(QLatin1String("own:"))) {
            scan.Db().ExecuteSQL(change.mid(4));
        } else if (!change.isEmpty()) {
            CDatabase other;
            other.OpenEx(fixture.ConnectionString());
            other.ExecuteSQL(change);
        }
        for (const char* path : step.requests)
            scan.Request(path);
        scan.Commit();
    }
    EXPECT_EQ(RequestedPathIds(scan.Db()), "1,2,3,4,5,2,6,3,7,1,8");
    ExpectOneRowAndEntryPerPath(scan.Db());
}

// A database of the engine's earlier layout: the look-up table of one part, its triggers
// entering paths there. Its paths are found, new ones entered, and its triggers enter the paths
// of other writers where the scan looks them up.
TEST(EmbeddedScanWriter, ADatabaseWithALookUpTableOfOnePartGoesOnWithIt)
{
    EmbeddedTestDatabase fixture;
    {
        Scan first(fixture.ConnectionString());
        ASSERT_TRUE(first.IsOpen());
        first.Request("/exchange/a/");
        first.Request("/exchange/b/");
        first.Commit();
    }
    EXPECT_EQ(RunOnFile(fixture, "INSERT INTO tsn_path_ids SELECT * FROM tsn_path_ids_recent; DROP TABLE tsn_path_ids_recent; "
                                 "DROP TABLE tsn_path_filter; DROP TABLE tsn_path_filter_state; "
                                 "DROP TRIGGER tsn_path_ids_insert; CREATE TRIGGER tsn_path_ids_insert AFTER INSERT ON "
                                 "TOLVANE_TBL_PATH BEGIN INSERT INTO tsn_path_ids (hash, path_id) VALUES "
                                 "(tsn_fold_hash(NEW.PATH_NAME), NEW.PATH_ID); END; "
                                 "INSERT INTO TOLVANE_TBL_PATH (PATH_NAME) VALUES ('/exchange/c/');"),
              "");
    Scan scan(fixture.ConnectionString(), 100);
    ASSERT_TRUE(scan.IsOpen());
    for (const char* path : {"/exchange/A/", "/exchange/c/", "/exchange/d/"})
        scan.Request(path);
    scan.Commit();
    scan.Db().ExecuteSQL(QStringLiteral("INSERT INTO TOLVANE_TBL_PATH (PATH_NAME) VALUES ('/exchange/e/')"));
    scan.Request("/exchange/e/");
    scan.Commit();
    EXPECT_EQ(RequestedPathIds(scan.Db()), "1,2,1,3,4,5");
    ExpectOneRowAndEntryPerPath(scan.Db());
}

// Full blocks of rows are stored on the connection's write thread while the scan gathers the
// next. A row that it cannot store (here refused by a trigger) fails the batch: the failure
// comes back from a later call of the scan or from its commit, with the database's text, none
// of the batch's rows are kept (a scan reads a file that failed again), and the next batch is
// stored as usual.
TEST(EmbeddedScanWriter, ARowTheWriteThreadCannotStoreFailsItsBatchAndTheNextBatchIsStored)
{
    const struct
    {
        const char* trigger;
        std::function<void(Scan&, int)> write; // row i
        const char* stored;                    // the rows stored: none, then three
        const char* none;
        const char* three;
        bool paths;
    } cases[] = {
        {"CREATE TRIGGER refuse BEFORE INSERT ON TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHEN NEW.SCAN_LOG_MSG_ID = '<m10>' "
         "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END",
         [](Scan& scan, int i) { scan.Message("<m" + std::to_string(i) + ">"); },
         "SELECT COUNT(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO", "0", "3", false},
        // A path that must be new: the look-up table keeps no entry of a path not stored.
        {"CREATE TRIGGER refuse BEFORE INSERT ON TOLVANE_TBL_PATH WHEN NEW.PATH_NAME = '/exchange/10/' "
         "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END",
         [](Scan& scan, int i) { scan.Request("/exchange/" + std::to_string(i) + "/"); },
         "SELECT (SELECT COUNT(*) FROM TOLVANE_TBL_IIS_LOG_FILE_INFO) || '/' || (SELECT COUNT(*) FROM TOLVANE_TBL_PATH)",
         "0/0", "3/3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        EmbeddedTestDatabase fixture;
        ASSERT_EQ(RunOnFile(fixture, c.trigger), "");
        Scan scan(fixture.ConnectionString());
        ASSERT_TRUE(scan.IsOpen());
        std::string failure;
        const int rows = 2 * EmbeddedRowBlock::kBackgroundRows + 10;
        for (int i = 1; i <= rows && failure.empty(); ++i) {
            try {
                c.write(scan, i);
            } catch (const SqlError& e) {
                failure = e.message().toStdString();
            }
        }
        try {
            scan.Commit();
        } catch (const SqlError& e) {
            failure = e.message().toStdString();
        }
        EXPECT_NE(failure.find("refused for the test"), std::string::npos) << failure;
        EXPECT_EQ(Text(scan.Db(), QString::fromLatin1(c.stored)), c.none);
        for (int i = rows + 1; i <= rows + 3; ++i)
            c.write(scan, i);
        scan.Commit();
        EXPECT_EQ(Text(scan.Db(), QString::fromLatin1(c.stored)), c.three);
        if (c.paths)
            ExpectOneRowAndEntryPerPath(scan.Db());
    }
}

// Stored paths are looked up while the write thread stores the rows of earlier requests: each
// request of a stored path takes its row, new ones get rows of their own.
TEST(EmbeddedScanWriter, StoredPathsAreFoundWhileTheWriteThreadStoresRows)
{
    EmbeddedTestDatabase fixture;
    const int stored = EmbeddedRowBlock::kOrderedRows + 100; // the blocks into a filled table
    {
        Scan first(fixture.ConnectionString());
        ASSERT_TRUE(first.IsOpen());
        for (int i = 1; i <= stored; ++i)
            first.Request("/exchange/old/" + std::to_string(i) + "/");
        first.Commit();
    }
    // A scan of its own, which remembers none of them; every other request is of a stored
    // path, the rest of new ones, over several blocks.
    Scan scan(fixture.ConnectionString(), stored);
    ASSERT_TRUE(scan.IsOpen());
    for (int i = 1; i <= 2 * stored; ++i)
        scan.Request(i % 2 == 0 ? "/Exchange/Old/" + std::to_string(i / 2) + "/" : "/exchange/new/" + std::to_string(i) + "/");
    scan.Commit();
    EXPECT_EQ(Text(scan.Db(), QStringLiteral("SELECT COUNT(*) FROM TOLVANE_TBL_PATH")), std::to_string(2 * stored));
    // The request of stored path n (row stored + 2n) names path n.
    EXPECT_EQ(Text(scan.Db(), QStringLiteral("SELECT COUNT(*) FROM TOLVANE_TBL_IIS_LOG_FILE_INFO i JOIN TOLVANE_TBL_PATH p "
                                             "ON p.PATH_ID = i.OWA_ACCESS_URl_STEAM_ID WHERE p.PATH_NAME LIKE '/exchange/old/%' "
                                             "AND i.rowid > %1 AND p.PATH_ID * 2 + %1 = i.rowid")
                                  .arg(stored)),
              std::to_string(stored));
    ExpectOneRowAndEntryPerPath(scan.Db());
}

// Within one batch, more new paths than wait in memory at once (their entries go to the write
// thread meanwhile) and than the connection remembers: the first ones requested again, while
// their entries may still be on their way into the look-up table, keep their rows.
TEST(EmbeddedScanWriter, PathsRequestedAgainAfterManyNewOnesInOneBatchKeepTheirRows)
{
    EmbeddedTestDatabase fixture;
    Scan scan(fixture.ConnectionString());
    ASSERT_TRUE(scan.IsOpen());
    const int fresh = 65536, again = 2000; // the first: as many as wait in memory at once
    for (int i = 1; i <= fresh; ++i)
        scan.Request("/exchange/anna/Inbox/" + std::to_string(i) + ".EML");
    for (int i = 1; i <= again; ++i)
        scan.Request("/Exchange/Anna/Inbox/" + std::to_string(i) + ".eml");
    scan.Commit();
    EXPECT_EQ(Text(scan.Db(), QStringLiteral("SELECT COUNT(*) FROM TOLVANE_TBL_PATH")), std::to_string(fresh));
    EXPECT_EQ(Text(scan.Db(), QStringLiteral("SELECT COUNT(*) FROM TOLVANE_TBL_IIS_LOG_FILE_INFO WHERE rowid > %1 "
                                             "AND OWA_ACCESS_URl_STEAM_ID = rowid - %1")
                                  .arg(fresh)),
              std::to_string(again));
    ExpectOneRowAndEntryPerPath(scan.Db());
}

// The indexes a first scan leaves for its end are built when it finishes; a build that cannot
// be done (another connection holds the database) fails the call and leaves them listed, and
// the next try builds them.
TEST(EmbeddedScanWriter, AFinishThatCannotBuildTheIndexesFailsAndLeavesThemForTheNext)
{
    EmbeddedTestDatabase fixture;
    Scan scan(fixture.ConnectionString());
    ASSERT_TRUE(scan.IsOpen());
    for (int i = 1; i <= 50; ++i)
        scan.Message("<" + std::to_string(i) + "@corp.example>");
    scan.Commit();
    const QString indexes = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'PK_TOLVANE_TBL_MESSAGE_LOG_FILE_INFO'");
    ASSERT_EQ(Text(scan.Db(), indexes), "0"); // left for the end
    scan.Db().SetQueryTimeout(1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((EmbeddedDatabaseFolder() + fixture.Name() + QStringLiteral(".db")).toUtf8().constData(), &other),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THROW(scan.Finish(), SqlError);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(Text(scan.Db(), indexes), "0");
    scan.Finish();
    EXPECT_EQ(Text(scan.Db(), indexes), "1");
    EXPECT_EQ(Text(scan.Db(), QStringLiteral("SELECT COUNT(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO")), "50");
}

TEST(EmbeddedScanWriter, AddressIdsAreFoundByTheirWholeTextAcrossTheTablesGrowth)
{
    // Keys as the address look-up makes them: the folded address, then the server's 8-byte id;
    // the same address of two servers differs in its last bytes only.
    auto key = [](int person, qint64 server) {
        std::string k = "user" + std::to_string(person) + "@corp.example";
        k.append(reinterpret_cast<const char*>(&server), sizeof server);
        return k;
    };
    EmbeddedTextIds ids;
    qint64 id = -1;
    EXPECT_FALSE(ids.Find(key(1, 1), id));
    for (int person = 0; person < 5000; ++person) {
        ids.Insert(key(person, 1), person);
        ids.Insert(key(person, 2), 100000 + person);
    }
    EXPECT_EQ(ids.size(), 10000u);
    for (int person = 0; person < 5000; person += 7) {
        ASSERT_TRUE(ids.Find(key(person, 1), id)) << person;
        EXPECT_EQ(id, person);
        ASSERT_TRUE(ids.Find(key(person, 2), id)) << person;
        EXPECT_EQ(id, 100000 + person);
    }
    EXPECT_FALSE(ids.Find(key(5000, 1), id));
    EXPECT_FALSE(ids.Find(key(1, 3), id));
    EXPECT_FALSE(ids.Find(std::string_view(key(1, 1)).substr(0, 10), id));
    ids.clear();
    EXPECT_FALSE(ids.Find(key(1, 1), id));
    ids.Insert(key(1, 1), 7);
    ASSERT_TRUE(ids.Find(key(1, 1), id));
    EXPECT_EQ(id, 7);
}
