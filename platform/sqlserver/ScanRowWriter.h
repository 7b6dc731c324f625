#pragma once
// The rows of a scan as the insert procedures take them, for an engine that writes them
// straight into its tables (the embedded one, whose connection gives its IScanRowWriter);
// the other engines take the procedure calls.

#include <QString>
#include <QStringList>

#include <string_view>

// The values of one message-tracking row as InsertMSGLogInfo takes them: its texts as UTF-8
// (views that hold for the call), its numbers as numbers.
struct MessageLogValues
{
    qint64 scanId = 0;
    std::string_view date, time, clientHost, serverHost, recipient;
    qint64 eventId = 0;
    std::string_view messageId;
    qint64 priority = 0, totalBytes = 0, recipientCount = 0;
    std::string_view origination;
    qint64 encryption = 0;
    std::string_view subject, sender, serverName;
};

// The values of one web-mail row as InsertIISLog takes them: its texts as UTF-8 (views that
// hold for the call), its numbers as numbers, the server being scanned last.
struct WebAccessValues
{
    qint64 scanId = 0;
    std::string_view uriStem, accessTime, clientIp;
    qint64 bytesRequested = 0, bytesSent = 0;
    std::string_view method, serverIp, iisServerName, resource, userName, serverName;
};

class IScanRowWriter
{
public:
    virtual ~IScanRowWriter() = default;
    // The effect of InsertMSGLogInfo; throws SqlError as the procedure does (SQLSTATE 23000
    // with error 2627 for a row that is stored already).
    virtual void InsertMessageLog(const MessageLogValues& values) = 0;
    // The effect of InsertIISLog.
    virtual void InsertWebAccess(const WebAccessValues& values) = 0;
    // Commits the rows written so far.
    virtual void CommitRows() = 0;
    // Commits them and builds what the scan left for its end (the indexes of the tables it
    // filled from empty); throws SqlError when that fails, and what is left stays for the next
    // scan to build.
    virtual void FinishScan() = 0;
    // The directory's name of the user with this mail address (byMail), or his mail address
    // for a name; the last of several, unchanged when none. The rows written so far stay in
    // their batch.
    virtual void UserAddress(qint64 exchangeId, bool byMail, const QString& address, QString& value) = 0;
};
