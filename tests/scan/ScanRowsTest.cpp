// The rows scans store in the embedded database: the same through the scan's own path into the
// engine and through the insert procedures (the path SQL Server takes), and the same as they
// always were: a digest of every stored row of the benchmark's generated logs and of fixture
// logs of every layout, scanned twice (the second scan's rows are duplicates). TZ is
// Europe/Berlin.
#include "GeneratedLogs.h"

#include "platform/sqlserver/Database.h"
#include "platform/sqlserver/EmbeddedEngine.h"
#include "platform/sqlserver/EmbeddedTestDatabase.h"
#include "scan/IisLogScanner.h"
#include "scan/MorvikScanDatabase.h"
#include "scan/ScanFlags.h"
#include "scan/ScanServices.h"
#include "scan/TrackingLogScanner.h"

#include <QCryptographicHash>
#include <QDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The scan's database that sends every row through the insert procedures.
class ProcedureScanDatabase : public IScanDatabase
{
public:
    // dayFirst: a session that reads dates day first (SET DATEFORMAT dmy, a British login's).
    explicit ProcedureScanDatabase(bool dayFirst = false) : m_db(CreateMorvikScanDatabase()), m_dayFirst(dayFirst) {}
    SqlResult Open(const QString& c) override
    {
        SqlResult opened = m_db->Open(c);
        if (opened.Succeeded() && m_dayFirst) {
            EXPECT_TRUE(m_db->ExecuteSQL(QStringLiteral("SET DATEFORMAT dmy"), {}).Succeeded());
        }
        return opened;
    }
    bool IsOpen() const override { return m_db->IsOpen(); }
    SqlResult ExecuteSQL(const QString& sql, const QVariantList& p) override { return m_db->ExecuteSQL(sql, p); }
    SqlResult QueryValue(const QString& sql, const QVariantList& p, QString& v) override
    {
        return m_db->QueryValue(sql, p, v);
    }
    SqlResult QueryRows(const QString& sql, const QVariantList& p, QList<QStringList>& r) override
    {
        return m_db->QueryRows(sql, p, r);
    }
    SqlResult GetExchangeId(const QString& s, int& id) override { return m_db->GetExchangeId(s, id); }
    SqlResult GetColumnValue(const QString& t, const QString& w, const QString& s, const QString& v, int id,
                             QString& out) override
    {
        return m_db->GetColumnValue(t, w, s, v, id, out);
    }
    QString GetLastError() const override { return m_db->GetLastError(); }
    void BeginBatch() override { m_db->BeginBatch(); }
    SqlResult EndBatch() override { return m_db->EndBatch(); }

private:
    std::unique_ptr<IScanDatabase> m_db;
    bool m_dayFirst;
};

const char* const kTables[] = {"TOLVANE_TBL_EXCHANGE",  "TOLVANE_TBL_SENDER_ADDRESS", "TOLVANE_TBL_HOST",
                               "TOLVANE_TBL_PATH",      "TOLVANE_TBL_MESSAGE_LOG_FILE_INFO",
                               "TOLVANE_TBL_IIS_LOG_FILE_INFO"};

// Every row of the scan's tables in the order stored, each value with its type.
QByteArray Dump(const QString& connection)
{
    CDatabase db;
    db.OpenEx(connection);
    QByteArray out;
    for (const char* table : kTables) {
        QStringList columns;
        {
            CRecordset info(&db);
            info.Open(CRecordset::forwardOnly, QStringLiteral("SELECT name FROM pragma_table_xinfo('%1') WHERE hidden = 0")
                                                   .arg(QLatin1String(table)));
            for (; !info.IsEOF(); info.MoveNext()) {
                QString name;
                info.GetFieldValue(0, name);
                // The path's generated key is the engine's business, not a stored value.
                if (name != QLatin1String("PATH_KEY"))
                    columns << QStringLiteral("quote(%1)").arg(name);
            }
        }
        CRecordset rs(&db);
        rs.Open(CRecordset::forwardOnly, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                             .arg(columns.join(QStringLiteral(" || '|' || ")), QLatin1String(table)));
        out += QByteArray(table) + '\n';
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QString row;
            rs.GetFieldValue(0, row);
            out += row.toUtf8() + '\n';
        }
    }
    return out;
}

// The indexes of the database, by name, with their definitions.
QByteArray Indexes(const QString& connection)
{
    CDatabase db;
    db.OpenEx(connection);
    CRecordset rs(&db);
    rs.Open(CRecordset::forwardOnly,
            QStringLiteral("SELECT name || ' ' || coalesce(sql, '') FROM sqlite_master WHERE type = 'index' ORDER BY name"));
    QByteArray out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString row;
        rs.GetFieldValue(0, row);
        out += row.toUtf8() + '\n';
    }
    return out;
}

struct LogSet
{
    int generation;
    QList<QPair<QString, QByteArray>> tracking; // file name, content
    QList<QPair<QString, QByteArray>> web;
    QList<QPair<QString, QString>> users = {}; // the directory's: name, mail address
};

QByteArray GeneratedFile(void (*write)(const QString&, long, long), long lines)
{
    TestHome scratch;
    write(scratch.Path() + "log", lines, 0);
    return scratch.ReadFile("log");
}

// The message-tracking scan of a folder, as the given pass.
void ScanTracking(IScanDatabase* db, const QString& folder, int pass)
{
    CMessageTrackingLogScanner tracking;
    tracking.m_strLogFolder = folder;
    tracking.m_strServerName = QStringLiteral("SRV1");
    EXPECT_TRUE(tracking.ScanFolder(db, pass, 1, QString(), 1));
}

// Column 0 of the first row of a query, as a number.
qint64 Value(CDatabase& db, const char* sql)
{
    CRecordset rs(&db);
    rs.Open(CRecordset::forwardOnly, QString::fromLatin1(sql));
    QString v;
    rs.GetFieldValue(0, v);
    return v.toLongLong();
}

QList<LogSet> LogSets()
{
    const QByteArray classic =
        "# Message Tracking Log File\r\n# Exchange System Attendant Version 6.5.7638.1\r\n"
        "2009-5-1\t0:0:16 GMT\t10.0.0.5\tclient1\t-\tSRV1\t10.0.0.9\tanna@corp.example;bert@corp.example\t1027\t<c1@corp>\t0\t0\t"
        "2048\t2\t2009-5-1 0:0:10 GMT\t0\tVersion: 6.0\t-\tStatus report\tcarl@corp.example\t\r\n"
        "2009-5-1\t23:30:00 GMT\t10.0.0.5\tclient1\t-\tSRV1\t10.0.0.9\tdora@example.org\t1019\t<c1@corp>\t0\t0\t"
        "2048\t1\t-\t0\tVersion: 6.0\t-\t-\t/o=Corp/ou=AG/cn=Recipients/cn=Anna\t\r\n"
        "2009-5-2\t1:2:3 GMT\t10.0.0.5\tclient1\t-\tSRV1\t10.0.0.9\tMicrosoft System Attendant\t1028\t<c2@corp>\t0\t0\t"
        "2048\t1\t-\t0\tVersion: 6.0\t-\tx\tsrv1-sa@corp\t\r\n";
    QByteArray gen2 = "#Software: Microsoft Exchange Server\r\n#Version: 15.0.0.0\r\n";
    gen2 += "2013-05-01T05:03:02.123Z,10.0.0.5,client1,10.0.0.1,SRV1,,,SMTP,DELIVER,1,<g1@corp>,x,"
            "anna@corp.example,250,4096,1,,,\"Grüße, \"\"world\"\"\",bert@corp.example,bert@corp.example,"
            "2013-05-01T05:03:00.000Z;SRV=SRV1,,,,,,\r\n";
    gen2 += "2013-05-01T06:00:00.000Z,10.0.0.5,client1,10.0.0.1,SRV1,,,SMTP,RECEIVE,1,<g2@corp>,x,"
            ",250,10,1,,,-,O'Brien@corp.example,x,info,,,,,,\r\n";
    const QByteArray w3c =
        "#Software: Microsoft Internet Information Services 6.0\r\n"
        "#Fields: date time s-computername s-ip cs-method cs-uri-stem cs-uri-query cs-username c-ip cs(Cookie) sc-bytes cs-bytes\r\n"
        "2009-05-01 22:30:00 SRV1 10.0.0.1 GET /exchange/anna/Inbox/Hello.EML - CORP\\Anna 10.0.0.9 s=1 5120 300\r\n"
        "2009-05-01 22:30:01 SRV1 10.0.0.1 GET /exchange/anna/Inbox/Hello.EML - CORP\\Anna 10.0.0.9 s=1 5120 300\r\n"
        "2009-05-01 22:31:00 SRV1 10.0.0.1 POST /exchange/anna/O'Brien+Files/ a=1 CORP\\Anna 10.0.0.9 - x 300\r\n"
        "#Fields: date time cs-uri-stem cs-username\r\n"
        "2009-05-02 01:00:00 /exchange/bert/Drafts/ CORP\\Bert\r\n";
    const QByteArray native =
        "10.0.0.2, CORP\\anna, 05/01/09, 7:55:20, W3SVC1, SRV1, 10.0.0.1, 4502, 163, 3223, 200, 0, GET, /exchange/anna/, -,\r\n";
    return {
        {1, {{"MSGTRK20090501-1.LOG", GeneratedFile(WriteGeneratedTrackingLog, 4000)}},
         {{"u_ex090501.log", GeneratedFile(WriteGeneratedW3cLog, 4000)}}},
        {0, {{"20090501.log", classic}}, {{"ex090501.log", w3c}, {"in090502.log", native}}},
        {2, {{"MSGTRKMD20130501-1.LOG", gen2}}, {}},
    };
}

// Scans every set twice into a new database, through the given scan database; the dump, and
// the indexes each database has after its scans.
// Web-mail logs with texts beyond ASCII: UTF-8 and Windows-1252 values, capitals whose small
// letters are longer, values longer than their columns with the cut inside a character, byte
// counts that are no 32-bit numbers, times either side of a daylight-saving change, columns
// without date and time, and the native layout.
QList<LogSet> WideLogSets()
{
    const QByteArray header = "#Software: Microsoft Internet Information Services 6.0\r\n"
                              "#Fields: date time s-computername s-ip cs-method cs-uri-stem cs-uri-query cs-username "
                              "c-ip cs(Cookie) sc-bytes cs-bytes\r\n";
    const QByteArray longPath = "/exchange/anna/" + QString(1100, QChar(0xC9)).toUtf8();
    const QByteArray longResource = "/exchange/anna/" + QByteArray(254, 'R') + "\xF0\x9F\x98\x80tail";
    const QByteArray longUser = "CORP\\" + QString(500, QChar(0x130)).toUtf8();
    QByteArray w3c = header;
    w3c += "2009-03-29 00:59:59 SRV-\xC3\x84 10.0.0.1 GET /exchange/J\xC3\x9CRGEN/Posteingang/Gr\xC3\xBC\xC3\x9F"
           "e+AN+Sie.EML - CORP\\J\xC3\x9CRGEN 10.0.0.9 - 12abc 99999999999\r\n";
    w3c += "2009-03-29 01:00:00.5 SRV1 10.0.0.1 GET /exchange/ren\xE9/Inbox/Caf\xC9.EML - CORP\\Ren\xC9 10.0.0.9 - "
           "+12 -5\r\n";
    w3c += "2009-05-01 10:00:00 SRV1 10.0.0.1 GET " + longPath + " - " + longUser + " 10.0.0.9 - 2147483647 2147483648\r\n";
    w3c += "2009-05-01 10:00:01 SRV1 10.0.0.1 " + QByteArray(300, 'X') + " " + longResource +
           " - CORP\\\xC4\xB0STANBUL 10.0.0.9 - 007 0\r\n";
    w3c += "#Fields: cs-uri-stem cs-username c-ip\r\n";
    w3c += "/exchange/\xC3\xA5sa/ CORP\\\xC3\x85SA FE80::1\r\n";
    const QByteArray native = "10.0.0.2, CORP\\J\xFCrgen, 05/01/09, 7:55:20, W3SVC1, SRV1, 10.0.0.1, 4502, 163, 3223, "
                              "200, 0, GET, /exchange/j\xFCrgen/Entw\xFCrfe/, -,\r\n";
    return {{0, {}, {{"ex090329.log", w3c}, {"in090501.log", native}}}};
}

QByteArray ScanAll(const std::function<std::unique_ptr<IScanDatabase>()>& make, QByteArray& indexes,
                   const QList<LogSet>& sets = LogSets())
{
    QByteArray dumps;
    for (const LogSet& set : sets) {
        EmbeddedTestDatabase fixture;
        TestHome& home = fixture.Home();
        for (const auto& f : set.tracking)
            home.WriteFile("tracking/" + f.first, f.second);
        for (const auto& f : set.web)
            home.WriteFile("web/" + f.first, f.second);
        QDir().mkpath(home.Path() + "tracking");
        QDir().mkpath(home.Path() + "web");
        if (!set.users.isEmpty()) {
            CDatabase users;
            users.OpenEx(fixture.ConnectionString());
            for (const auto& [name, mail] : set.users)
                users.ExecuteSQL(QStringLiteral("INSERT INTO TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO (EXCHANGE_ID, "
                                                "EXCHANGE_USER_NAME, EXCHANGE_USER_MAIL_ADDRESS, "
                                                "IS_EXCHANGE_GROUP_MAIL_ADDRESS) VALUES (1, ?, ?, 0)"),
                                 {SqlParam(name), SqlParam(mail)});
        }
        GetScanServices().getExchangeGeneration = [&set](int&) { return set.generation; };
        for (int pass = 1; pass <= 2; ++pass) {
            std::unique_ptr<IScanDatabase> db = make();
            EXPECT_TRUE(db->Open(fixture.ConnectionString()).Succeeded()) << db->GetLastError().toStdString();
            ScanTracking(db.get(), home.Path() + "tracking", pass);
            CIisLogScanner web;
            web.m_strLogFolder = home.Path() + "web";
            EXPECT_TRUE(web.ScanFolder(db.get(), pass, 1, QString()));
        }
        dumps += Dump(fixture.ConnectionString());
        indexes += Indexes(fixture.ConnectionString());
    }
    return dumps;
}

QByteArray Digest(const QByteArray& dump)
{
    return QCryptographicHash::hash(dump, QCryptographicHash::Sha256).toHex();
}

} // namespace

TEST(ScanRows, BothPathsStoreTheRowsTheScanAlwaysStored)
{
    g_bStopScan = false;
    GetScanServices().currentServer = [] { return QStringLiteral("SRV1"); };
    QByteArray directIndexes, procedureIndexes;
    const QByteArray direct = ScanAll([] { return CreateMorvikScanDatabase(); }, directIndexes);
    const QByteArray procedures = ScanAll([] { return std::make_unique<ProcedureScanDatabase>(); }, procedureIndexes);
    EXPECT_EQ(direct, procedures);
    // The procedures read the dates the scan sends them alike in a session that reads dates
    // day first.
    QByteArray dayFirstIndexes;
    EXPECT_EQ(ScanAll([] { return std::make_unique<ProcedureScanDatabase>(true); }, dayFirstIndexes), direct);
    // The indexes a first scan builds after its rows are all there when it ends.
    EXPECT_EQ(directIndexes, procedureIndexes);
    EXPECT_TRUE(procedureIndexes.contains("IX_TOLVANE_TBL_MESSAGE_LOG_TIME"));
    EXPECT_TRUE(procedureIndexes.contains("IX_TOLVANE_TBL_IIS_LOG_USER"));
    if (qEnvironmentVariableIsSet("TSN_DUMP_ROWS")) {
        QFile out(qEnvironmentVariable("TSN_DUMP_ROWS"));
        if (out.open(QIODevice::WriteOnly))
            out.write(direct);
    }
    EXPECT_EQ(Digest(direct), QByteArray("0a414be81acc6eff490942a0dff8265ea893050cdc025d57431bb16d90ee3c01"));
    GetScanServices() = ScanServices();
}

TEST(ScanRows, WebValuesBeyondAsciiAreStoredAsTheyAlwaysWere)
{
    g_bStopScan = false;
    GetScanServices().currentServer = [] { return QStringLiteral("SRV1"); };
    QByteArray directIndexes, procedureIndexes;
    const QByteArray direct = ScanAll([] { return CreateMorvikScanDatabase(); }, directIndexes, WideLogSets());
    const QByteArray procedures =
        ScanAll([] { return std::make_unique<ProcedureScanDatabase>(); }, procedureIndexes, WideLogSets());
    EXPECT_EQ(direct, procedures);
    if (qEnvironmentVariableIsSet("TSN_DUMP_ROWS")) {
        QFile out(qEnvironmentVariable("TSN_DUMP_ROWS") + QStringLiteral(".wide"));
        if (out.open(QIODevice::WriteOnly))
            out.write(direct);
    }
    EXPECT_EQ(Digest(direct), QByteArray("8de61aa87729997312ae9f146d25d53c807f54b94a71521a598d986248972b9e"));
    GetScanServices() = ScanServices();
}

// Senders and recipients named by the directory (an X.500 address, a name without a domain)
// are stored with the address the directory gives them, however the scan asks for it.
TEST(ScanRows, AddressesTheDirectoryResolvesAreTheSameOnBothPaths)
{
    g_bStopScan = false;
    GetScanServices().currentServer = [] { return QStringLiteral("SRV1"); };
    QList<LogSet> sets = LogSets();
    const LogSet classic = sets[1];
    QByteArray lines = classic.tracking.first().second;
    lines += "2009-5-2\t2:0:0 GMT\t10.0.0.5\tclient1\t-\tSRV1\t10.0.0.9\tBERT\t1028\t<c3@corp>\t0\t0\t"
             "2048\t1\t-\t0\tVersion: 6.0\t-\tx\t/o=Corp/ou=AG/cn=Recipients/cn=Carl\t\r\n";
    const QList<LogSet> named{{0, {{classic.tracking.first().first, lines}}, {}, {{"Anna", "Anna.Berg@corp.example"},
                                                                                 {"bert", "Bert.Ohm@corp.example"},
                                                                                 {"Carl", "carl@corp.example"}}}};
    QByteArray directIndexes, procedureIndexes;
    const QByteArray direct = ScanAll([] { return CreateMorvikScanDatabase(); }, directIndexes, named);
    EXPECT_EQ(direct, ScanAll([] { return std::make_unique<ProcedureScanDatabase>(); }, procedureIndexes, named));
    EXPECT_TRUE(direct.contains("Anna.Berg@corp.example")) << direct.constData();
    EXPECT_TRUE(direct.contains("Bert.Ohm@corp.example")) << direct.constData();
    GetScanServices() = ScanServices();
}

TEST(ScanRows, IndexesOfAScanThatNeverEndedAreBuiltByTheNextScan)
{
    g_bStopScan = false;
    GetScanServices().currentServer = [] { return QStringLiteral("SRV1"); };
    GetScanServices().getExchangeGeneration = [](int&) { return 1; };
    const QByteArray log = GeneratedFile(WriteGeneratedTrackingLog, 50); // before the fixture's home
    EmbeddedTestDatabase fixture;
    TestHome& home = fixture.Home();
    home.WriteFile("tracking/MSGTRK20090501-1.LOG", log);
    const QByteArray before = Indexes(fixture.ConnectionString());
    const auto scan = [&](IScanDatabase* db) { ScanTracking(db, home.Path() + "tracking", 1); };
    {
        // The first scan's rows are committed, then it dies without closing its connection.
        std::unique_ptr<IScanDatabase> db = CreateMorvikScanDatabase();
        ASSERT_TRUE(db->Open(fixture.ConnectionString()).Succeeded());
        scan(db.get());
        db->EndBatch();
        EXPECT_NE(Indexes(fixture.ConnectionString()), before);
        db.release(); // NOLINT: the process that held it is gone
    }
    std::unique_ptr<IScanDatabase> db = CreateMorvikScanDatabase();
    ASSERT_TRUE(db->Open(fixture.ConnectionString()).Succeeded());
    scan(db.get());
    db.reset();
    EXPECT_EQ(Indexes(fixture.ConnectionString()), before);
    GetScanServices() = ScanServices();
}

// More new paths in one batch than the engine remembers, holds back for its look-up table, or
// keeps in the table's recent part, and more than its filter of stored paths was first made
// for, each requested again later in the same log: every request of a path finds the one row of
// it (from the look-up table, or among the entries still held back), and the table is complete
// once the scan has committed, also for paths that a statement of its own stores afterwards.
TEST(ScanRows, PathsOfALargeBatchAreFoundAgainWhereverTheirEntryWaits)
{
    g_bStopScan = false;
    GetScanServices().currentServer = [] { return QStringLiteral("SRV1"); };
    GetScanServices().getExchangeGeneration = [](int&) { return 0; };
    constexpr int kPaths = 140000;
    QByteArray log = "#Software: Microsoft Internet Information Services 6.0\r\n"
                     "#Fields: date time s-computername s-ip cs-method cs-uri-stem cs-uri-query cs-username c-ip "
                     "cs(Cookie) sc-bytes cs-bytes\r\n";
    for (int i = 0; i < 2 * kPaths; ++i) {
        const int second = i % 86400;
        log += QStringLiteral("2009-05-0%1 %2:%3:%4 SRV1 10.0.0.1 GET /exchange/u/Inbox/Item%5.EML - CORP\\U 10.0.0.9 - 1 2\r\n")
                   .arg(1 + i / 86400)
                   .arg(second / 3600, 2, 10, QLatin1Char('0'))
                   .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(second % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % kPaths)
                   .toLatin1();
    }
    EmbeddedTestDatabase fixture;
    fixture.Home().WriteFile("web/ex090501.log", log);
    {
        std::unique_ptr<IScanDatabase> db = CreateMorvikScanDatabase();
        ASSERT_TRUE(db->Open(fixture.ConnectionString()).Succeeded());
        CIisLogScanner web;
        web.m_strLogFolder = fixture.Home().Path() + "web";
        EXPECT_TRUE(web.ScanFolder(db.get(), 1, 1, QString()));
    }
    CDatabase db;
    db.OpenEx(fixture.ConnectionString());
    db.ExecuteSQL(QStringLiteral("INSERT INTO TOLVANE_TBL_PATH (PATH_NAME) VALUES ('/exchange/later/')"));
    const auto value = [&db](const char* sql) { return Value(db, sql); };
    EXPECT_EQ(value("SELECT COUNT(*) FROM TOLVANE_TBL_PATH"), kPaths + 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM TOLVANE_TBL_IIS_LOG_FILE_INFO"), 2 * kPaths);
    // Both requests of a path name its one row.
    EXPECT_EQ(value("SELECT COUNT(*) FROM (SELECT OWA_RESOURCE_NAME FROM TOLVANE_TBL_IIS_LOG_FILE_INFO "
                    "GROUP BY OWA_RESOURCE_NAME HAVING COUNT(DISTINCT OWA_ACCESS_URl_STEAM_ID) > 1)"),
                0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM TOLVANE_TBL_IIS_LOG_FILE_INFO i JOIN TOLVANE_TBL_PATH p "
                    "ON p.PATH_ID = i.OWA_ACCESS_URl_STEAM_ID AND lower(p.PATH_NAME) LIKE '%/' || i.OWA_RESOURCE_NAME"),
                2 * kPaths);
    // One entry per path, each with its path's hash.
    EXPECT_EQ(value("SELECT COUNT(*) FROM (SELECT * FROM tsn_path_ids UNION ALL SELECT * FROM tsn_path_ids_recent) h "
                    "JOIN TOLVANE_TBL_PATH p ON p.PATH_ID = h.path_id AND h.hash = tsn_fold_hash(p.PATH_NAME)"),
              kPaths + 1);
    EXPECT_EQ(value("SELECT (SELECT COUNT(*) FROM tsn_path_ids) + (SELECT COUNT(*) FROM tsn_path_ids_recent)"), kPaths + 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM sqlite_master WHERE name = 'IX_TOLVANE_TBL_PATH_KEY'"), 0);
    GetScanServices() = ScanServices();
}

// A night's log with random message ids that repeats rows stored already, by the scan of the
// night before and earlier in the same log, some of them with other values than the stored
// ones, among new rows of the same block of rows: every row is stored once, with the values of
// the first line of its key, as the insert procedures store them one by one; scanning both
// logs again stores nothing.
TEST(ScanRows, ARowStoredAlreadyIsNotStoredAgainInWhateverOrderTheRowsAreWritten)
{
    g_bStopScan = false;
    GetScanServices().currentServer = [] { return QStringLiteral("SRV1"); };
    GetScanServices().getExchangeGeneration = [](int&) { return 1; };
    const auto lines = [](long first, long count) {
        TestHome scratch;
        WriteGeneratedMailLog(scratch.Path() + "log", count, first);
        return scratch.ReadFile("log").split('\n');
    };
    // The night before: lines [0, 6000). The night: [4000, 16000), every fifth line followed by
    // a line stored already (by the night before, or just now) with a byte count of its own,
    // some with the message id in capitals.
    const QList<QByteArray> before = lines(0, 6000);
    const QList<QByteArray> night = lines(4000, 12000);
    QByteArray nightLog;
    for (qsizetype i = 0; i < night.size(); ++i) {
        const QByteArray& line = night[i];
        nightLog += line + '\n';
        if (line.startsWith('#') || line.isEmpty() || i % 5 != 4)
            continue;
        QList<QByteArray> again = (i % 10 == 4 ? before[i % 1500 + 8] : night[i - 3]).split(',');
        again[13] = "1"; // total-bytes: none of the generated ones
        if (i % 20 == 9)
            again[10] = again[10].toUpper(); // the message id of the same key, as the key compares it
        nightLog += again.join(',') + '\n';
    }
    struct Stored
    {
        QList<QByteArray> rows; // sorted: the order they were stored in aside
        qint64 count = 0, repeated = 0;
    };
    const auto scanAll = [&](const std::function<std::unique_ptr<IScanDatabase>()>& make) {
        EmbeddedTestDatabase fixture;
        TestHome& home = fixture.Home();
        const auto scan = [&](int pass) {
            std::unique_ptr<IScanDatabase> db = make();
            EXPECT_TRUE(db->Open(fixture.ConnectionString()).Succeeded()) << db->GetLastError().toStdString();
            ScanTracking(db.get(), home.Path() + "tracking", pass);
        };
        home.WriteFile("tracking/MSGTRK20090501-1.LOG", before.join('\n'));
        scan(1);
        home.WriteFile("tracking/MSGTRK20090502-1.LOG", nightLog);
        scan(2);
        const QByteArray once = Dump(fixture.ConnectionString());
        scan(3);
        EXPECT_EQ(Dump(fixture.ConnectionString()), once) << "the second scan of the logs stored rows";
        Stored stored;
        stored.rows = once.split('\n');
        std::sort(stored.rows.begin(), stored.rows.end());
        CDatabase db;
        db.OpenEx(fixture.ConnectionString());
        stored.count = Value(db, "SELECT COUNT(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO");
        stored.repeated = Value(db, "SELECT COUNT(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_TOTAL_BYTES = 1");
        return stored;
    };
    const Stored direct = scanAll([] { return CreateMorvikScanDatabase(); });
    EXPECT_EQ(direct.count, 16000);
    EXPECT_EQ(direct.repeated, 0);
    const Stored procedures = scanAll([] { return std::make_unique<ProcedureScanDatabase>(); });
    EXPECT_EQ(procedures.count, 16000);
    EXPECT_TRUE(direct.rows == procedures.rows) << "the rows differ from the ones the insert procedures store";
    GetScanServices() = ScanServices();
}

// A first scan into empty tables that is given rows of one key twice (the same line again with
// another byte count, its message id in capitals): of each key the first line is stored, and
// the rows are in the order their lines came, as the insert procedures store them one by one;
// also when the scan dies before its end and the next scan completes what it left.
TEST(ScanRows, AFirstScanStoresTheFirstLineOfAKeyItIsGivenTwice)
{
    g_bStopScan = false;
    GetScanServices().currentServer = [] { return QStringLiteral("SRV1"); };
    GetScanServices().getExchangeGeneration = [](int&) { return 1; };
    QList<QByteArray> lines;
    {
        TestHome scratch;
        WriteGeneratedMailLog(scratch.Path() + "log", 3000, 0);
        lines = scratch.ReadFile("log").split('\n');
    }
    QByteArray log;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        log += lines[i] + '\n';
        if (lines[i].startsWith('#') || lines[i].isEmpty() || i % 7 != 6 || lines[i - 5].startsWith('#'))
            continue;
        QList<QByteArray> again = lines[i - 5].split(',');
        again[13] = "1"; // total-bytes: none of the generated ones
        if (i % 14 == 13)
            again[10] = again[10].toUpper();
        log += again.join(',') + '\n';
    }
    const auto scanned = [&](const std::function<std::unique_ptr<IScanDatabase>()>& make, bool dies) {
        EmbeddedTestDatabase fixture;
        fixture.Home().WriteFile("tracking/MSGTRK20090501-1.LOG", log);
        std::unique_ptr<IScanDatabase> db = make();
        EXPECT_TRUE(db->Open(fixture.ConnectionString()).Succeeded()) << db->GetLastError().toStdString();
        ScanTracking(db.get(), fixture.Home().Path() + "tracking", 1);
        if (dies) {
            db->EndBatch();
            db.release(); // NOLINT: the process that held it is gone
            db = make();
            EXPECT_TRUE(db->Open(fixture.ConnectionString()).Succeeded());
            ScanTracking(db.get(), fixture.Home().Path() + "tracking", 2);
        }
        db.reset();
        CDatabase check;
        check.OpenEx(fixture.ConnectionString());
        EXPECT_EQ(Value(check, "SELECT COUNT(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO"), 3000);
        EXPECT_EQ(Value(check, "SELECT COUNT(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_TOTAL_BYTES = 1"), 0);
        EXPECT_TRUE(Indexes(fixture.ConnectionString()).contains("PK_TOLVANE_TBL_MESSAGE_LOG_FILE_INFO"));
        return Dump(fixture.ConnectionString());
    };
    const QByteArray procedures = scanned([] { return std::make_unique<ProcedureScanDatabase>(); }, false);
    for (const bool dies : {false, true})
        EXPECT_TRUE(scanned([] { return CreateMorvikScanDatabase(); }, dies) == procedures) << (dies ? "died" : "closed");
    GetScanServices() = ScanServices();
}

// A row the engine refuses fails its file with the engine's text on either path, and leaves the
// text as the connection's last error, where the scan job finds why the database failed.
TEST(ScanRows, ARowTheEngineRefusesFailsItsFileWithTheEnginesText)
{
    g_bStopScan = false;
    GetScanServices().currentServer = [] { return QStringLiteral("SRV1"); };
    GetScanServices().getExchangeGeneration = [](int&) { return 1; };
    const std::pair<const char*, std::function<std::unique_ptr<IScanDatabase>()>> paths[] = {
        {"direct", [] { return CreateMorvikScanDatabase(); }},
        {"procedures", [] { return std::make_unique<ProcedureScanDatabase>(); }},
    };
    for (const auto& [name, make] : paths) {
        SCOPED_TRACE(name);
        EmbeddedTestDatabase fixture;
        TestHome& home = fixture.Home();
        home.WriteFile("tracking/MSGTRK20090501-1.LOG", GeneratedFile(WriteGeneratedMailLog, 40));
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((EmbeddedDatabaseFolder() + fixture.Name() + QStringLiteral(".db")).toUtf8().constData(), &raw),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw,
                               "CREATE TRIGGER refuse BEFORE INSERT ON TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "
                               "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);

        std::unique_ptr<IScanDatabase> db = make();
        ASSERT_TRUE(db->Open(fixture.ConnectionString()).Succeeded());
        CMessageTrackingLogScanner tracking;
        tracking.m_strLogFolder = home.Path() + "tracking";
        tracking.m_strServerName = QStringLiteral("SRV1");
        tracking.ScanFolder(db.get(), 1, 1, QString(), 1);
        ASSERT_EQ(tracking.m_arrFailures.size(), 1);
        EXPECT_TRUE(tracking.m_arrFailures[0].startsWith(QStringLiteral("Rows of the message-tracking log ")))
            << tracking.m_arrFailures[0].toStdString();
        EXPECT_TRUE(tracking.m_arrFailures[0].contains(QStringLiteral("refused for the test")));
        EXPECT_TRUE(db->GetLastError().contains(QStringLiteral("refused for the test")));
        CDatabase check;
        check.OpenEx(fixture.ConnectionString());
        EXPECT_EQ(Value(check, "SELECT COUNT(*) FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO"), 0);
    }
    GetScanServices() = ScanServices();
}
