// The scan's connection: the primary-key rule, the scan's own id, its readers.

#include "../platform/sqlserver/EmbeddedTestDatabase.h"

#include "data/MorvikDatabase.h"

#include <gtest/gtest.h>

namespace {

const char* const kMailbox = "EXEC InsertMailBoxSize ?, ?, ?, ?, ?";

TEST(MorvikDatabase, ARowStoredAlreadyIsNoErrorOtherFailuresAre)
{
    EmbeddedTestDatabase db;
    CMorvikDatabase scan;
    // Open answers 1 on success, so a test for true is not the same as this check.
    ASSERT_EQ(scan.Open(db.ConnectionString()), 1);
    const SqlParams row = {1, "Mailbox A", qint64(100), qint64(2), "EXCH01"};
    EXPECT_TRUE(scan.ExecuteSQL(QString::fromLatin1(kMailbox), row));
    // The same row again breaks the primary key. ExecuteSQL takes that as success and leaves no
    // error text, so storing a row a second time doesn't stop a scan.
    EXPECT_TRUE(scan.ExecuteSQL(QString::fromLatin1(kMailbox), row));
    EXPECT_TRUE(scan.GetLastError().isEmpty());
    EXPECT_FALSE(scan.ExecuteSQL(QStringLiteral("EXEC InsertMailBoxSize ?"), {1}));
    // Just the beginning is compared, as the rest of the message names the missing parameter.
    EXPECT_TRUE(scan.GetLastError().startsWith(QStringLiteral("Procedure or function 'InsertMailBoxSize' expects parameter")));
    EXPECT_FALSE(scan.ExecuteSQL(QStringLiteral("INSERT INTO NOWHERE VALUES (1)")));
    // The error text is the server's message alone, without the bracketed prefixes that ODBC
    // drivers put in front.
    EXPECT_EQ(scan.GetLastError(), QStringLiteral("Invalid object name 'NOWHERE'."));
}

// Only a taken key is a row stored already: a name that a unique index holds once is a failure,
// though its error has the same SQLSTATE.
TEST(MorvikDatabase, ADuplicateOfAUniqueIndexThatIsNotTheKeyIsAFailure)
{
    EmbeddedTestDatabase db;
    CMorvikDatabase scan;
    ASSERT_EQ(scan.Open(db.ConnectionString()), 1);
    // The name is not the primary key of this table but has a unique index. SQL Server reports
    // error 2601 for such an index and 2627 for a key constraint, both with SQLSTATE 23000, so the
    // state alone can't separate the two cases.
    const QString insert = QStringLiteral("INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES (?)");
    EXPECT_TRUE(scan.ExecuteSQL(insert, {"EXCH01"}));
    EXPECT_FALSE(scan.ExecuteSQL(insert, {"EXCH01"}));
    EXPECT_EQ(scan.GetLastError(), QStringLiteral("Cannot insert duplicate key row in object 'dbo.TOLVANE_TBL_EXCHANGE' "
                                                  "with unique index 'UQ_TOLVANE_TBL_EXCHANGE_NAME'."));
}

TEST(MorvikDatabase, EachScanTakesTheIdOfItsOwnRow)
{
    EmbeddedTestDatabase db;
    CMorvikDatabase first, second;
    // Both connections are open before either inserts, so each has to get the id of its own row
    // and not simply the newest one in the table.
    ASSERT_EQ(first.Open(db.ConnectionString()), 1);
    ASSERT_EQ(second.Open(db.ConnectionString()), 1);
    const QString insert = QString::fromLatin1(CMorvikDatabase::kInsertScanInfoSql);
    QString a, b;
    // The insert goes through QueryValue because the statement also returns the new id, which
    // arrives as text.
    ASSERT_TRUE(first.QueryValue(insert, a, {SqlParam::Ansi("05-01-2009 10:20:30"), 1, SqlParam::Ansi("CORP"), SqlParam::Ansi("EXCH01")}));
    ASSERT_TRUE(second.QueryValue(insert, b, {SqlParam::Ansi("05-01-2009 10:20:31"), 2, SqlParam::Ansi("CORP"), SqlParam::Ansi("EXCH02")}));
    EXPECT_EQ(a, QStringLiteral("1"));
    EXPECT_EQ(b, QStringLiteral("2"));
    QString server;
    // The id is bound as the text that was read; the server converts it for the comparison with
    // SCAN_ID.
    ASSERT_TRUE(first.QueryValue(QStringLiteral("SELECT SERVER_NAME FROM TOLVANE_TBL_SCAN_INFO WHERE SCAN_ID = ?"), server, {a}));
    EXPECT_EQ(server, QStringLiteral("EXCH01"));
}

TEST(MorvikDatabase, ReadersTakeTheLastRowAndTheServersId)
{
    EmbeddedTestDatabase db;
    CMorvikDatabase scan;
    // The answer -1 stands for a closed connection as well as for a server that isn't stored.
    EXPECT_EQ(scan.GetExchangeId(QStringLiteral("EXCH01")), -1); // closed: no query at all
    QString value = QStringLiteral("unchanged");
    EXPECT_FALSE(scan.QueryValue(QStringLiteral("Select 1"), value));
    ASSERT_EQ(scan.Open(db.ConnectionString()), 1);
    // Storing a user also stores the server it names, so EXCH01 has id 1 afterwards. The lookup
    // ignores case, and the apostrophe in the name is harmless because it is bound.
    ASSERT_TRUE(scan.ExecuteSQL(QStringLiteral("EXEC InsertUserAddress ?, ?, ?, ?"), {"O'Brien", "ob@corp.example", 0, "EXCH01"}));
    ASSERT_TRUE(scan.ExecuteSQL(QStringLiteral("EXEC InsertUserAddress ?, ?, ?, ?"), {"Second", "2@corp.example", 0, "EXCH01"}));
    EXPECT_EQ(scan.GetExchangeId(QStringLiteral("exch01")), 1);
    EXPECT_EQ(scan.GetExchangeId(QStringLiteral("EXCH09")), -1);
    // Two rows come back, O'Brien and Second. QueryValue overwrites its target row by row, so the
    // last one remains; a caller who wants the first has to sort the other way round.
    ASSERT_TRUE(scan.QueryValue(QStringLiteral("SELECT EXCHANGE_USER_NAME FROM TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO ORDER BY 1"), value));
    EXPECT_EQ(value, QStringLiteral("Second"));
    QString mail = QStringLiteral("unchanged");
    ASSERT_TRUE(scan.GetColumnValue(QStringLiteral("TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO"), QStringLiteral("EXCHANGE_USER_NAME"),
                                    QStringLiteral("EXCHANGE_USER_MAIL_ADDRESS"), QStringLiteral("o'brien"), 1, mail));
    EXPECT_EQ(mail, QStringLiteral("ob@corp.example"));
    // No matching row still counts as success, and the target keeps its old value. The address of
    // the previous lookup is therefore still in it, so the return value doesn't say whether a row
    // was found.
    ASSERT_TRUE(scan.GetColumnValue(QStringLiteral("TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO"), QStringLiteral("EXCHANGE_USER_NAME"),
                                    QStringLiteral("EXCHANGE_USER_MAIL_ADDRESS"), QStringLiteral("nobody"), 1, mail));
    EXPECT_EQ(mail, QStringLiteral("ob@corp.example"));
}

} // namespace
