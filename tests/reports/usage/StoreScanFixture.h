#pragma once
// A small database of two scans of EX1 (and one of EX2) for the dashboard and the store and
// mailbox size reports: stores, mailboxes, users, and traffic and web-mail rows.

#include "../../platform/sqlserver/EmbeddedTestDatabase.h"

#include "data/MorvikODBCRecordSet.h"

#include <QString>
#include <gtest/gtest.h>

class StoreScanFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    void Run(const QString& sql, const SqlParams& params = {});
    // A scan of a server at a date-time "YYYY-MM-DD hh:mm:ss"; its SCAN_ID.
    int AddScan(const QString& server, const QString& when);
    void AddStore(int exchangeId, int scanId, const QString& name, const QString& group, qint64 size, int type,
                  qint64 edb, qint64 stm);
    void AddMailbox(int exchangeId, int scanId, const QString& name, qint64 size);
    void AddUser(int exchangeId, const QString& name);
    // Message-tracking rows: count messages of bytes each from sender to recipient (ids of
    // TOLVANE_TBL_SENDER_ADDRESS), event 1027 (sent) and 1028 (received).
    void AddTraffic(int exchangeId, int scanId, int sender, int recipient, int event, int count, qint64 bytes);
    int AddAddress(int exchangeId, const QString& address);

    EmbeddedTestDatabase m_db;
    CMorvikODBCRecordSet m_rs;
    int m_rows = 0;
};
