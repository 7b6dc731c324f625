/*
 * Fills the test database with the rows the size reports read. SetUp opens the connection and adds
 * the two servers, and the Add methods then send their inserts through Run over the same record
 * set. Scans and addresses must be added first, because AddScan and AddAddress return the ids that
 * the store, mailbox and traffic rows refer to.
 */
#include "StoreScanFixture.h"

void StoreScanFixture::SetUp()
{
    // A failed assertion in SetUp makes GoogleTest skip the test body, so no test runs without a
    // connection.
    ASSERT_TRUE(m_rs.Open(m_db.ConnectionString(), 15, 30)) << m_rs.GetLastError().toStdString();
    // The tests use 1 as the id of EX1, so EX1 has to be inserted before EX2.
    Run(QStringLiteral("INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES ('EX1')"));
    Run(QStringLiteral("INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES ('EX2')"));
}

void StoreScanFixture::Run(const QString& sql, const SqlParams& params)
{
    // ASSERT_TRUE leaves Run alone, not its caller. After a failed insert the Add method carries
    // on, with the failure recorded.
    ASSERT_TRUE(m_rs.ExecuteSQL(sql, params)) << m_rs.GetLastError().toStdString();
}

int StoreScanFixture::AddScan(const QString& server, const QString& when)
{
    Run(QStringLiteral("INSERT INTO TOLVANE_TBL_SCAN_INFO (SCAN_DATE, SCAN_TYPE, DOAMIN_NAME, SERVER_NAME) "
                       "VALUES (?, 1, 'TOLVANE', ?)"),
        {when, server});
    QStringList ids;
    // The highest id is taken as the row just inserted, which holds while ids rise and nothing
    // else writes to the table. With no row the result is 0.
    m_rs.QueryColumn(QStringLiteral("SELECT MAX(SCAN_ID) FROM TOLVANE_TBL_SCAN_INFO"), ids);
    return ids.value(0).toInt();
}

void StoreScanFixture::AddStore(int exchangeId, int scanId, const QString& name, const QString& group, qint64 size,
                                int type, qint64 edb, qint64 stm)
{
    // The tests give type 0 to the stores they expect in the public store report and 1 to the
    // others.
    Run(QStringLiteral("INSERT INTO TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO (EXCHANGE_ID, SCAN_ID, INFO_STORE_NAME, "
                       "INFO_STORE_GROUP, INFO_STORE_SIZE, INFO_STORE_TYPE, INFO_STORE_EDBSIZE, INFO_STORE_STMSIZE) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {exchangeId, scanId, name, group, size, type, edb, stm});
}

void StoreScanFixture::AddMailbox(int exchangeId, int scanId, const QString& name, qint64 size)
{
    Run(QStringLiteral("INSERT INTO TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO (EXCHANGE_ID, SCAN_ID, MAIL_BOX_NAME, "
                       "MAIL_BOX_SIZE, MAIL_BOX_FOLDER_COUNT) VALUES (?, ?, ?, ?, 1)"),
        {exchangeId, scanId, name, size});
}

void StoreScanFixture::AddUser(int exchangeId, const QString& name)
{
    Run(QStringLiteral("INSERT INTO TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO (EXCHANGE_ID, EXCHANGE_USER_NAME, "
                       "EXCHANGE_USER_MAIL_ADDRESS, IS_EXCHANGE_GROUP_MAIL_ADDRESS) VALUES (?, ?, ?, 0)"),
        {exchangeId, name, name + QStringLiteral("@tolvane.test")});
}

int StoreScanFixture::AddAddress(int exchangeId, const QString& address)
{
    Run(QStringLiteral("INSERT INTO TOLVANE_TBL_SENDER_ADDRESS (EXCHANGE_ID, SENDER_ADDRESS) VALUES (?, ?)"),
        {exchangeId, address});
    QStringList ids;
    m_rs.QueryColumn(QStringLiteral("SELECT MAX(SENDER_ID) FROM TOLVANE_TBL_SENDER_ADDRESS"), ids);
    return ids.value(0).toInt();
}

void StoreScanFixture::AddTraffic(int exchangeId, int scanId, int sender, int recipient, int event, int count,
                                  qint64 bytes)
{
    for (int i = 0; i < count; ++i) {
        // The counter runs on across calls, so message ids stay unique: 3 messages and then 2 give
        // msg-1 to msg-5.
        const QString id = QStringLiteral("msg-%1").arg(++m_rows);
        Run(QStringLiteral("INSERT INTO TOLVANE_TBL_MESSAGE_LOG_FILE_INFO (EXCHANGE_ID, SCAN_ID, SCAN_LOG_ENTRY_DATE, "
                           "SCAN_LOG_ENTRY_TIME, SCAN_LOG_RECIP_ADD_ID, SCAN_LOG_EVENT_ID, SCAN_LOG_MSG_ID, "
                           "SCAN_LOG_TOTAL_BYTES, SCAN_LOG_ORIGINATION_TIME, SCAN_LOG_SENDER_ADD_ID) "
                           "VALUES (?, ?, '2010-05-01 10:00:00', '2010-05-01 10:00:00', ?, ?, ?, ?, "
                           "'2010-05-01 10:00:00', ?)"),
            {exchangeId, scanId, recipient, event, id, bytes, sender});
    }
}
