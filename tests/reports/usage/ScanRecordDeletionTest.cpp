// The deletion of scan records on a small database: the two modes at the edges of a period,
// the tables each leaves alone, and the rollback when one statement fails.

#include "../../platform/sqlserver/EmbeddedTestDatabase.h"

#include "data/MorvikODBCRecordSet.h"
#include "reports/usage/ScanRecordDeletion.h"

#include <gtest/gtest.h>

namespace {

// Fills a small database with rows of two servers, calls DeleteScanRecords and compares what is
// left with what was there. Mode 1 takes a server's records whatever their date, mode 2 the log
// rows of a period. SetUp gives each test the same rows, and Census turns the tables into one list
// of counts, so a row lost from the wrong table or server shows up. The expected numbers all
// follow from SetUp and change with it.
QString Q(const char* s) { return QString::fromUtf8(s); }

class ScanRecordDeletion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_rs.Open(m_db.ConnectionString(), 15, 30)) << m_rs.GetLastError().toStdString();
        // The database hands out the ids, and the rows below use 1 for EX1 and 2 for EX2, so the
        // order of these two inserts matters.
        Run("INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES ('EX1')");
        Run("INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES ('EX2')");
        Run("INSERT INTO TOLVANE_TBL_SCAN_INFO VALUES ('2010-05-05 10:00:00', 1, 'TOLVANE', 'EX1')");
        Run("INSERT INTO TOLVANE_TBL_HOST (HOST_NAME) VALUES ('EX1')");
        Run("INSERT INTO TOLVANE_TBL_HOST (HOST_NAME) VALUES ('EX2')");
        // Log rows of EX1 on both sides of both edges of 1 to 3 May, and one of EX2 inside.
        const char* stamps[] = {"2010-04-30 23:59:59.997", "2010-05-01 00:00:00.000", "2010-05-03 23:59:59.500",
                                "2010-05-04 00:00:00.000"};
        // Runs on across both servers, 0 to 3 for EX1 and 4 for EX2, so no two log rows share a
        // message id or user id.
        int n = 0;
        for (int server : {1, 2}) {
            for (const char* stamp : stamps) {
                // Compares pointers, not texts, which works because stamp is copied from this very
                // array. EX2 gets only the row of 1 May, inside the period, which a deletion that
                // forgot the server would take.
                if (server == 2 && stamp != stamps[1])
                    continue;
                m_rs.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_MESSAGE_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, "
                                  "SCAN_LOG_ENTRY_DATE, SCAN_LOG_ENTRY_TIME, SCAN_LOG_RECIP_ADD_ID, SCAN_LOG_EVENT_ID, "
                                  "SCAN_LOG_MSG_ID, SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_SENDER_ADD_ID) "
                                  "VALUES (?, 1, ?, ?, ?, 1027, ?, ?, 1)"),
                                {server, Q(stamp), Q(stamp), n, QString::number(n), Q(stamp)});
                m_rs.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_IIS_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, OWA_ACCESS_DATE_TIME, "
                                  "OWA_CLIENT_IP_ID, OWA_SERVER_IP_ID, OWA_USER_NAME_ID, OWA_ACCESS_URl_STEAM_ID, "
                                  "OWA_METHOD) VALUES (?, 1, ?, 1, 1, ?, 1, 'GET')"),
                                {server, Q(stamp), n});
                ++n;
            }
            // Outside the loop over the stamps: each server gets one row in each of these four
            // tables.
            m_rs.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO (EXCHANGE_ID, EXCHANGE_USER_NAME, "
                              "EXCHANGE_USER_MAIL_ADDRESS, IS_EXCHANGE_GROUP_MAIL_ADDRESS) VALUES (?, 'u', 'u@x', 0)"),
                            {server});
            m_rs.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_INFO_STORE_SIZE_INFO VALUES (?, 1, 10, 20)"), {server});
            m_rs.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO VALUES (?, 1, 'u', 5, 1)"), {server});
            m_rs.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO VALUES (?, 1, 's', 'g', 1, 1, 1, 1)"),
                            {server});
        }
        // The inserts above do not stop on an error, so the counts are checked here; a test on
        // empty tables would prove nothing.
        ASSERT_EQ(Count("TOLVANE_TBL_MESSAGE_LOG_FILE_INFO", 1), 4);
        ASSERT_EQ(Count("TOLVANE_TBL_IIS_LOG_FILE_INFO", 2), 1);
    }

    // A failed ASSERT leaves only this helper, and the caller goes on to its next line; a failure
    // during SetUp still keeps the test body from running.
    void Run(const char* sql) { ASSERT_TRUE(m_rs.ExecuteSQL(Q(sql))) << m_rs.GetLastError().toStdString(); }
    int Count(const char* table, int exchangeId)
    {
        // A table name cannot be a bound parameter, so it is put into the text; the id is bound.
        return m_rs.GetRecordCount(Q("SELECT * FROM %1 WHERE EXCHANGE_ID = ?").arg(Q(table)), {exchangeId});
    }
    int Rows(const char* sql) { return m_rs.GetRecordCount(Q(sql)); }
    QStringList Stamps(const char* table, const char* column)
    {
        QStringList out;
        // The column fills %1 in both places. Sorting makes the result comparable with a fixed
        // list.
        m_rs.QueryColumn(Q("SELECT %1 FROM %2 WHERE EXCHANGE_ID = 1 ORDER BY %1").arg(Q(column), Q(table)), out);
        return out;
    }
    // The rows of every table, server by server, and the host and scan rows.
    QList<int> Census()
    {
        // Table t, counted from 0, has EX1 at index 2t and EX2 at 2t + 1, which fills 0 to 11.
        // Hosts, scans and servers follow at 12, 13 and 14. The tests rely on these positions.
        QList<int> out;
        for (const char* t : {"TOLVANE_TBL_MESSAGE_LOG_FILE_INFO", "TOLVANE_TBL_IIS_LOG_FILE_INFO",
                              "TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO", "TOLVANE_TBL_INFO_STORE_SIZE_INFO",
                              "TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO", "TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO"})
            out << Count(t, 1) << Count(t, 2);
        out << Rows("SELECT * FROM TOLVANE_TBL_HOST") << Rows("SELECT * FROM TOLVANE_TBL_SCAN_INFO")
            << Rows("SELECT * FROM TOLVANE_TBL_EXCHANGE");
        return out;
    }
    static QDateTime At(int y, int m, int d, int h, int min, int s) { return QDateTime(QDate(y, m, d), QTime(h, min, s)); }

    // Declared before the record set, so it is destroyed after it and outlives the connection.
    EmbeddedTestDatabase m_db;
    CMorvikODBCRecordSet m_rs;
};

} // namespace

TEST_F(ScanRecordDeletion, APeriodTakesTheLogRowsOfWholeDaysAndNothingElse)
{
    const QList<int> before = Census();
    CErrorInfo error;
    // As the dialog passes them: the start day at 00:00:00, the end day at 23:59:59.
    ASSERT_EQ(DeleteScanRecords(error, 2, At(2010, 5, 1, 0, 0, 0), At(2010, 5, 3, 23, 59, 59), &m_rs, Q("EX1")), 1)
        << error.GetMessageText().toStdString();
    // Of EX1's four stamps only the two outside the period stay.
    const QStringList kept = {Q("2010-04-30 23:59:59.997"), Q("2010-05-04 00:00:00.000")};
    EXPECT_EQ(Stamps("TOLVANE_TBL_MESSAGE_LOG_FILE_INFO", "SCAN_LOG_ENTRY_DATE"), kept);
    EXPECT_EQ(Stamps("TOLVANE_TBL_IIS_LOG_FILE_INFO", "OWA_ACCESS_DATE_TIME"), kept);
    QList<int> expected = before;
    expected[0] = 2; // EX1's message rows
    expected[2] = 2; // EX1's web-mail rows
    // Comparing the whole list also shows that EX2's row of 1 May and the tables without log rows
    // were left alone.
    EXPECT_EQ(Census(), expected);
}

TEST_F(ScanRecordDeletion, AllRecordsOfTheServerKeepItsScanHistory)
{
    CErrorInfo error;
    // Mode 1 accepts null dates; mode 2 refuses a null start, as the refusals below show.
    ASSERT_EQ(DeleteScanRecords(error, 1, QDateTime(), QDateTime(), &m_rs, Q("EX1")), 1)
        << error.GetMessageText().toStdString();
    // Every table empty for EX1, EX2 untouched, EX1's host row gone, scans and servers kept.
    EXPECT_EQ(Census(), (QList<int>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 2}));
    QStringList hosts;
    m_rs.QueryColumn(Q("SELECT HOST_NAME FROM TOLVANE_TBL_HOST"), hosts);
    EXPECT_EQ(hosts, QStringList{Q("EX2")});

    // A server the database does not know removes only its host row, by name.
    ASSERT_EQ(DeleteScanRecords(error, 1, QDateTime(), QDateTime(), &m_rs, Q("EX2")), 1);
    EXPECT_EQ(Rows("SELECT * FROM TOLVANE_TBL_HOST"), 0);
}

TEST_F(ScanRecordDeletion, RefusalsDeleteNothing)
{
    const QList<int> before = Census();
    struct Case { int mode; QDateTime from, to; const char* text; };
    // Modes other than 1 and 2 find nothing to delete. A null start date gets the same text as a
    // start after the end.
    const Case cases[] = {
        {0, {}, {}, "No records found to delete."},
        {3, {}, {}, "No records found to delete."},
        {2, At(2010, 5, 3, 0, 0, 0), At(2010, 5, 1, 23, 59, 59),
         "Please select valid date range. End date can not be lesser then the Start date."},
        {2, QDateTime(), At(2010, 5, 1, 23, 59, 59),
         "Please select valid date range. End date can not be lesser then the Start date."},
    };
    for (const Case& c : cases) {
        CErrorInfo error;
        EXPECT_EQ(DeleteScanRecords(error, c.mode, c.from, c.to, &m_rs, Q("EX1")), 0) << c.mode;
        EXPECT_EQ(error.GetMessageText(), Q(c.text));
    }
    CErrorInfo error;
    EXPECT_EQ(DeleteScanRecords(error, 1, {}, {}, nullptr, Q("EX1")), 0);
    EXPECT_EQ(error.GetMessageText(), Q("Null value."));
    CMorvikODBCRecordSet closed;
    // Set by hand on a record set that was never opened, to show that its own last error is what
    // reaches the caller.
    closed.SetLastError(Q("not connected"));
    EXPECT_EQ(DeleteScanRecords(error, 1, {}, {}, &closed, Q("EX1")), 0);
    EXPECT_EQ(error.GetMessageText(), Q("not connected"));
    EXPECT_EQ(Census(), before);
}

TEST_F(ScanRecordDeletion, AFailingStatementUndoesTheWholeDeletion)
{
    // The fourth table is gone: its statement fails after three have run.
    Run("DROP TABLE TOLVANE_TBL_INFO_STORE_SIZE_INFO");
    // Counted one by one because Census would also query the dropped table. The first three are
    // the tables whose rows had already been deleted when the statement failed.
    const QList<int> before = {Count("TOLVANE_TBL_MESSAGE_LOG_FILE_INFO", 1), Count("TOLVANE_TBL_IIS_LOG_FILE_INFO", 1),
                               Count("TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO", 1), Rows("SELECT * FROM TOLVANE_TBL_HOST")};
    CErrorInfo error;
    EXPECT_EQ(DeleteScanRecords(error, 1, {}, {}, &m_rs, Q("EX1")), 0);
    // The wording is the database's own, so only the table's name is looked for, in either case.
    EXPECT_TRUE(error.GetMessageText().contains(Q("TOLVANE_TBL_INFO_STORE_SIZE_INFO"), Qt::CaseInsensitive))
        << error.GetMessageText().toStdString();
    EXPECT_EQ((QList<int>{Count("TOLVANE_TBL_MESSAGE_LOG_FILE_INFO", 1), Count("TOLVANE_TBL_IIS_LOG_FILE_INFO", 1),
                          Count("TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO", 1), Rows("SELECT * FROM TOLVANE_TBL_HOST")}),
              before);
    // The connection is usable afterwards: the next deletion runs.
    EXPECT_EQ(DeleteScanRecords(error, 2, At(2010, 5, 1, 0, 0, 0), At(2010, 5, 3, 23, 59, 59), &m_rs, Q("EX1")), 1)
        << error.GetMessageText().toStdString();
}
