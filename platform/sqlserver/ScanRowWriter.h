#pragma once
// The rows of a scan as the insert procedures take them, for an engine that writes them
// straight into its tables (the embedded one, whose connection is also an IScanRowWriter);
// the other engines take the procedure calls.

#include <QString>
#include <QStringList>

// The values of one message-tracking row as InsertMSGLogInfo takes them.
struct MessageLogValues
{
    qint64 scanId = 0;
    QString date, time, clientHost, serverHost, recipient;
    qint64 eventId = 0;
    QString messageId;
    qint64 priority = 0, totalBytes = 0, recipientCount = 0;
    QString origination;
    qint64 encryption = 0;
    QString subject, sender, serverName;
};

class IScanRowWriter
{
public:
    virtual ~IScanRowWriter() = default;
    // The effect of InsertMSGLogInfo; throws SqlError as the procedure does ("Violation of
    // PRIMARY KEY constraint ..." for a row that is stored already).
    virtual void InsertMessageLog(const MessageLogValues& values) = 0;
    // The effect of InsertIISLog on its texts, the server being scanned last.
    virtual void InsertWebAccess(const QStringList& values) = 0;
    // Commits the rows written so far.
    virtual void CommitRows() = 0;
};
