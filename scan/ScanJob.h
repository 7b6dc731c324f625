#pragma once
// The scan of one server: its own database connection, the scan's row, the mail-enabled
// groups and users, the message-tracking and web-mail logs, the store files and the mailbox
// sizes, in that order. It knows no window: what it has to say (log lines, status, progress,
// the outcome) goes to the sink it is given. The scan dialog runs it on its worker and shows
// what it reports; a scheduled scan runs it with its schedule log as the sink.

#include "platform/sqlserver/SqlEngine.h"
#include "platform/win/SmbShare.h"
#include "platform/win/WinTypes.h"
#include "scan/MailboxUserAddresses.h"
#include "scan/ScanResult.h"
#include "scan/ScanSink.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

class IScanDatabase;
struct ServerSettings;

class CScanJob
{
public:
    explicit CScanJob(IScanSink& sink) : m_sink(sink) {}

    // The whole scan. Done only when every step did its work; a scan with failures that were
    // passed over is Failed, its text the failures, one a line.
    ScanResult Run(int scanType, ServerSettings* settings);

    // The steps of the scan.
    ScanResult GetCurrentScanTime(QDateTime& time);
    ScanResult ConnectScanDatabase(IScanDatabase* db, const QString& server, const QString& database, bool sqlLogin,
                                   const QString& login, const QString& password);
    SqlResult InsertScanInfo(IScanDatabase* db, const QVariantList& values, int& scanId);
    // Fails without a text when the scan was stopped or the table is none of the scan's.
    SqlResult InsertScanRow(IScanDatabase* db, const QString& tableKey, const QVariantList& values);
    // Fails without a text only when the scan was stopped; a store's refused row is a failure of
    // the scan, not of this step.
    SqlResult InsertInfoStoreSizes(IScanDatabase* db, int scanId, const QStringList& names, const QStringList& groups,
                                   const QStringList& totals, const QStringList& kinds, const QStringList& edbSizes,
                                   const QStringList& stmSizes);
    ScanResult ScanGroupAddresses(IScanDatabase* db, const ServerSettings& settings);
    bool EnumerateGroups(QString domain, const QString& user, const QString& password, QStringList& mails,
                         QStringList& names);
    ScanResult ScanMessageTrackingLogs(IScanDatabase* db, const QString& folder, const QString& server,
                                       const QDateTime& scanTime, QString dateText, int scanId, int scanType,
                                       int exchangeId);
    ScanResult ScanIisLogs(IScanDatabase* db, const QString& folder, const QString& server, const QDateTime& scanTime,
                           QString dateText, int scanId, int scanType);
    // Store files and their rows.
    ScanResult ScanStoreSizes(IScanDatabase* db, const ServerSettings& settings, int scanId);
    // Mail-enabled users: their address rows, and their addresses for the message-tracking logs.
    ScanResult ScanMailboxUsers(IScanDatabase* db, const ServerSettings& settings);
    // The sizes of the mailboxes of the users listed.
    ScanResult ScanMailboxes(IScanDatabase* db, const ServerSettings& settings, int scanId);

    // The connection string of the scan's own connection.
    static QString ScanConnectString(const QString& server, const QString& database, bool sqlLogin,
                                     const QString& login, const QString& password);

    // An incremental scan from the last scan, or from the from date ("yyyy-mm-dd").
    BYTE m_bFromLastScan = 1;
    QString m_strFromDate;

    // What failed in the scan, one line each; a scan with failures does not count as successful.
    QStringList m_arrFailures;
    // The account the scan opens the server's unmounted shares with (the Exchange account).
    ShareAccount m_shareAccount;

private:
    // The scan under the database's scan lock.
    ScanResult RunLocked(int scanType, ServerSettings* settings);
    ScanResult RunScanSteps(int scanType, const ServerSettings& settings);
    void AppendLog(const QString& text, bool scroll = false) { m_sink.AppendLog(text, scroll); }
    void SetStatusText(const QString& text) { m_sink.SetStatusText(text); }
    void SetProgress(int position) { m_sink.SetProgress(position); }
    void ScheduleLog(const QString& text) { m_sink.WriteRunLog(text); }
    // A database failure that ends the scan: the log box and the schedule log give its reason.
    ScanResult DatabaseFailure(const QString& error);
    // Reads one store file's size into the total; the size text is empty when it cannot be read.
    QString ReadStoreFileSize(const QString& path, const ShareAccount& account, long long& total);

    IScanSink& m_sink;
    // The settings the scan was started with (their directory server names the groups' one).
    const ServerSettings* m_pServerSettings = nullptr;
    unsigned m_dwLastFileError = 0;
    // The mailbox users the scan listed: names and legacyExchangeDN values, in directory order,
    // and their mail addresses by X.500 address and alias.
    QStringList m_arrUserNames;
    QStringList m_arrUserDns;
    CMailboxUserAddresses m_userAddresses;
};

