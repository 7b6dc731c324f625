// The ODBC engine's plumbing through unixODBC, against Debian's SQLite ODBC driver, which the
// tests register themselves in a private odbcinst.ini (ODBCSYSINI), touching no system file.

#include "EmbeddedTestDatabase.h"

#include "data/MorvikODBCRecordSet.h"
#include "platform/sqlserver/Database.h"
#include "platform/sqlserver/SqlEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Returns the first candidate that exists. An empty result means that the driver is not installed,
// and SetUp then skips each test of the suite.
QString FindSqliteOdbcDriver()
{
    const QStringList candidates = {
        QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"),
        QStringLiteral("/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so"),
        QStringLiteral("/usr/lib/odbc/libsqlite3odbc.so"),
        QStringLiteral("/usr/lib64/libsqlite3odbc.so"),
    };
    for (const QString& c : candidates) {
        if (QFile::exists(c))
            return c;
    }
    return QString();
}

class Odbc : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_driver = FindSqliteOdbcDriver();
        if (s_driver.isEmpty())
            return;
        // Shared by the whole suite and held by pointer, so that the folder is removed in
        // TearDownTestSuite and not at some point during program exit.
        s_config = new QTemporaryDir();
        QFile ini(s_config->filePath(QStringLiteral("odbcinst.ini")));
        ini.open(QIODevice::WriteOnly);
        // The section name is what Driver={SQLite3} in Connect refers to, so the two must change
        // together.
        ini.write("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=" + s_driver.toUtf8() + "\nThreading=2\n");
        ini.close();
        // Opening for writing is enough to create the file. It stays empty, so no data source of
        // the user's own comes into the tests.
        QFile(s_config->filePath(QStringLiteral("odbc.ini"))).open(QIODevice::WriteOnly);
        // Both variables have to be in place before the first connection of the suite, because
        // unixODBC finds its driver list through them.
        qputenv("ODBCSYSINI", s_config->path().toUtf8());
        qputenv("ODBCINI", s_config->filePath(QStringLiteral("odbc.ini")).toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete s_config;
        s_config = nullptr;
    }
    void SetUp() override
    {
        if (s_driver.isEmpty())
            GTEST_SKIP() << "Debian's SQLite ODBC driver (libsqliteodbc) is not installed";
        // Googletest builds a new fixture for each test, so m_dir is a new folder and each test
        // starts without a database file.
        m_file = m_dir.filePath(QStringLiteral("plumbing.sqlite"));
    }
    QString Connect() const { return QStringLiteral("Driver={SQLite3};Database=%1;").arg(m_file); }

    static QString s_driver;
    static QTemporaryDir* s_config;
    QTemporaryDir m_dir;
    QString m_file;
};

QString Odbc::s_driver;
QTemporaryDir* Odbc::s_config = nullptr;

TEST_F(Odbc, ConnectsBindsAndReadsWideText)
{
    CDatabase db;
    db.OpenEx(Connect());
    EXPECT_TRUE(QFile::exists(m_file));
    EXPECT_FALSE(db.IsEmbedded());
    db.ExecuteSQL(QStringLiteral("CREATE TABLE t (n INTEGER, big INTEGER, r REAL, s TEXT, z TEXT)"));
    // The quote, the comment dashes and the non-Latin letters would break or change a statement
    // that had the text pasted into it. Bound as a parameter, it has to come back unchanged and
    // also match in the WHERE clause.
    const QString text = QStringLiteral("O'Brien; DROP TABLE t -- Größe ✓ 漢字");
    db.ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?)"),
                  {42, qint64(5368709120), 2.5, text, SqlParam::Null()});
    CRecordset rs(&db);
    rs.SetParameters({text});
    rs.Open(CRecordset::forwardOnly, QStringLiteral("SELECT n, big, r, s, z FROM t WHERE s = ?"));
    ASSERT_FALSE(rs.IsEOF());
    QString v[5];
    for (short c = 0; c < 5; ++c)
        rs.GetFieldValue(c, v[c]);
    EXPECT_EQ(v[0], QStringLiteral("42"));
    // 5368709120 is 5 * 2^30, beyond 32 bits, so a binding or a reader that narrowed the value
    // would show here.
    EXPECT_EQ(v[1], QStringLiteral("5368709120"));
    EXPECT_EQ(v[2].toDouble(), 2.5);
    EXPECT_EQ(v[3], text);
    // The NULL bound above reads back as an empty string.
    EXPECT_TRUE(v[4].isEmpty());
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
}

TEST_F(Odbc, FetchesRowsInBlocksThroughTheBulkReaders)
{
    {
        // The rows are made through SQLite itself, so the test covers the reading alone. The
        // handle is closed before the recordset opens the same file.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(m_file.toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_exec(raw,
                     "CREATE TABLE m (subject TEXT, n INTEGER);"
                     "WITH RECURSIVE k(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM k WHERE x < 2500) "
                     "INSERT INTO m SELECT 'subject ' || x, x FROM k;",
                     nullptr, nullptr, nullptr);
        // Row 1001 becomes 1200 characters long. Sorted by n it is at index 1000, where its
        // subject is checked below.
        sqlite3_exec(raw, ("UPDATE m SET subject = '" + std::string(1200, 'y') + "' WHERE n = 1001").c_str(), nullptr,
                     nullptr, nullptr);
        sqlite3_close(raw);
    }
    CMorvikODBCRecordSet rs;
    ASSERT_TRUE(rs.Open(Connect(), 5, 5)) << rs.GetLastError().toStdString();
    QStringList subjects, counts;
    ASSERT_TRUE(rs.FetchMailFlowRows(QStringLiteral("SELECT subject, n FROM m WHERE n <= ? ORDER BY n"), 113,
                                     {&subjects, &counts}, 2, {2500}))
        << rs.GetLastError().toStdString();
    ASSERT_EQ(subjects.size(), 2500);
    EXPECT_EQ(counts[999], QStringLiteral("1000"));
    EXPECT_EQ(counts[2499], QStringLiteral("2500"));
    EXPECT_EQ(subjects[1000].size(), 999); // cut to the subject buffer, kept in every list
    // One driver call per block of rows.
    std::unique_ptr<ISqlCursor> cursor = rs.Database().Connection().Query(QStringLiteral("SELECT subject FROM m"), {});
    SqlRowBlock block;
    QList<int> sizes;
    // 2500 rows at 1000 a call give 1000, 1000 and 500; the fourth call returns 0 and ends the
    // loop.
    while (cursor->FetchBlock({127}, 1000, block) > 0)
        sizes.append(block.rows);
    EXPECT_EQ(sizes, (QList<int>{1000, 1000, 500}));
    // Exactly one block: the second, empty block ends the reading.
    QStringList s2, c2;
    ASSERT_TRUE(rs.FetchMailFlowRows(QStringLiteral("SELECT subject, n FROM m WHERE n <= 1000"), 113, {&s2, &c2}, 2));
    EXPECT_EQ(s2.size(), 1000);
}

TEST_F(Odbc, ReportsTheDriversErrorText)
{
    CMorvikODBCRecordSet rs;
    ASSERT_TRUE(rs.Open(Connect(), 5, 5));
    // The recordset reports a failure through its return value and GetLastError, whereas CDatabase
    // throws a CDBException, as the lock test below expects.
    EXPECT_FALSE(rs.ExecuteSQL(QStringLiteral("SELECT * FROM missing_table")));
    EXPECT_TRUE(rs.GetLastError().contains(QStringLiteral("no such table"))) << rs.GetLastError().toStdString();

    CMorvikODBCRecordSet other;
    EXPECT_FALSE(other.Open(QStringLiteral("Driver={No Such Driver};Database=x;"), 5, 5));
    EXPECT_FALSE(other.GetLastError().isEmpty());
    EXPECT_FALSE(other.IsOpen());
}

// The SQLite driver keeps its lock wait in its own "Timeout" attribute (milliseconds) and does
// not use the statement's query time-out, which the engine sets on every statement all the same.
TEST_F(Odbc, ALockWaitEndsWithTheDriversTimeOutError)
{
    CDatabase db;
    db.SetQueryTimeout(1);
    db.SetLoginTimeout(1);
    db.OpenEx(Connect() + QStringLiteral("Timeout=1000;"));
    db.ExecuteSQL(QStringLiteral("CREATE TABLE t (n INTEGER)"));
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(m_file.toUtf8().constData(), &holder), SQLITE_OK);
    // The exclusive lock belongs to a second connection to the same file, so the INSERT below has
    // to wait for it and gives up after the 1000 ms of the connection string.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        db.ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (1)"));
        ADD_FAILURE() << "wrote into a locked database";
    } catch (const CDBException& e) {
        EXPECT_TRUE(e.m_strError.contains(QStringLiteral("locked"))) << e.m_strError.toStdString();
    }
    // Without this the lock would still be held, and the last INSERT would fail like the first.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // After the wait the connection works again.
    db.ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (1)"));
}

} // namespace
