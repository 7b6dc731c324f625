#include "scan/ScanJob.h"

#include "data/ConnectionStrings.h"
#include "data/MailboxSession.h"
#include "data/ServerSettings.h"
#include "platform/directory/DirectoryBackend.h"
#include "platform/mapi/SaslLogin.h"
#include "platform/win/CRuntime.h"
#include "platform/win/ErrorText.h"
#include "platform/win/ServerPaths.h"
#include "platform/win/UncPath.h"
#include "scan/IisLogScanner.h"
#include "scan/ScanDatabase.h"
#include "scan/ScanFiles.h"
#include "scan/ScanFlags.h"
#include "scan/ScanLock.h"
#include "scan/ScanServices.h"
#include "scan/ScanStatements.h"
#include "scan/ScanTime.h"
#include "scan/ServerSettingsReader.h"
#include "scan/TrackingLogScanner.h"

namespace {

const QString kUserAddressKey = QStringLiteral("TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO");
const QString kStoreSizeKey = QStringLiteral("TOLVANE_TBL_EXCHANGE_INFORMATION_STORE_SIZE_INFO");
const QString kMailboxSizeKey = QStringLiteral("TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO");

// The rows of the store step: one entry per store in each list.
struct StoreSizeTable
{
    QStringList names, totals, kinds, groups, limit1, limit2, limit3, edb, stm;
};

// Size rows the database refused: one failure of the scan for all of them, with the first reason
// (a table that is gone refuses every row alike).
struct RefusedRows
{
    qsizetype count = 0;
    QString firstReason;
    void Add(const QString& reason)
    {
        if (count++ == 0)
            firstReason = reason.trimmed();
    }
    void Report(QStringList& failures, qsizetype of, const QString& what) const
    {
        if (count > 0)
            failures.append(QStringLiteral("The sizes of %1 of %2 %3 could not be stored: %4")
                                .arg(count)
                                .arg(of)
                                .arg(what, firstReason));
    }
};

// The size of a store file, read without its contents. A share mounted below the shares root
// is the first choice; a file that is not found there (an empty mount point, the mount of
// another folder) is looked for once more on the server's share itself, as the account, the
// way a second open under the Exchange account reaches it. When that fails as well, the
// mount's answer stands: the mount is where the administrator said the server's files are.
DWORD StoreFileSize(const QString& storedPath, const ShareAccount& account, qint64* size)
{
    const DWORD code = ScanFileSize(storedPath, account, size);
    const QString host = CurrentScanServer();
    if (code == 0 || !UnmountedSharePath(storedPath, host).isEmpty())
        return code; // read, or read on the share already
    const QString share = ServerUncPath(storedPath, host);
    if (share.isEmpty())
        return code; // a file of this computer
    ShareEntry entry;
    if (StatShareEntry(share, account, &entry) != 0 || entry.isFolder)
        return code;
    *size = entry.size;
    return 0;
}

} // namespace

ScanResult CScanJob::DatabaseFailure(const QString& error)
{
    AppendLog(error);
    ScheduleLog(error);
    return ScanResult::Failed(error);
}

QString CScanJob::ScanConnectString(const QString& server, const QString& database, bool sqlLogin, const QString& login,
                                    const QString& password)
{
    return BuildDatabaseConnectionString(server, sqlLogin, login, password, database);
}

ScanResult CScanJob::ConnectScanDatabase(IScanDatabase* db, const QString& server, const QString& database, bool sqlLogin,
                                         const QString& login, const QString& password)
{
    if (IsScanStopped())
        return ScanResult::Stopped();
    if (db == nullptr)
        return ScanResult::Failed(QStringLiteral("The database layer is not available."));
    if (const SqlResult opened = db->Open(ScanConnectString(server, database, sqlLogin, login, password));
        !opened.Succeeded())
        return ScanResult::Failed(opened.text);
    return ScanResult::Done();
}

ScanResult CScanJob::GetCurrentScanTime(QDateTime& time)
{
    if (IsScanStopped())
        return ScanResult::Stopped();
    const QDateTime now = QDateTime::currentDateTime();
    time = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return time.isValid() ? ScanResult::Done() : ScanResult::Failed(QStringLiteral("Failed to get current scan time."));
}

ScanResult CScanJob::Run(int scanType, ServerSettings* settings)
{
    ScanResult result = RunLocked(scanType, settings);
    if (!g_bStopScan)
        m_sink.ScanEnded(result); // a stopped scan reports no further
    return result;
}

ScanResult CScanJob::RunLocked(int scanType, ServerSettings* settings)
{
    m_arrFailures.clear();
    m_dwLastFileError = 0;
    m_pServerSettings = settings;
    if (settings == nullptr)
        return ScanResult::Failed(QStringLiteral("No server settings."));
    const ServerSettings s = *settings; // the run works on its own copy

    // Two scans of one database at once would both store the day's scan and store-size rows.
    CScanLock lock(s.GetSqlServerName(), s.GetDatabaseName());
    const bool locked = lock.Acquire([] { return IsScanStopped(); }, [this] {
        const QString text = QStringLiteral("Another scan of this database is running; waiting for it to end.");
        AppendLog(text + QStringLiteral("\r\n"), true);
        ScheduleLog(text);
    });
    if (!locked) {
        if (!lock.ErrorText().isEmpty()) {
            AppendLog(lock.ErrorText() + QStringLiteral("\r\n"), true);
            ScheduleLog(lock.ErrorText());
        }
        return IsScanStopped() ? ScanResult::Stopped() : ScanResult::Failed(lock.ErrorText());
    }

    ScanResult result = RunScanSteps(scanType, s);
    if (IsScanStopped())
        return ScanResult::Stopped();
    if (!m_arrFailures.isEmpty()) {
        // Steps that failed and were passed over: the scan is not a success, and says why.
        AppendLog(QStringLiteral("Scanning finished, but these steps failed:\r\n"), true);
        ScheduleLog(QStringLiteral("Scanning finished, but these steps failed:"));
        for (const QString& failure : std::as_const(m_arrFailures)) {
            AppendLog(failure + QStringLiteral("\r\n"), true);
            ScheduleLog(failure);
        }
        // The line the run is judged by (the schedule's tooltip, the line before the log's
        // last) names where the scan first went wrong, not the last step to suffer for it.
        if (m_arrFailures.size() > 1) {
            const QString first = QStringLiteral("%1 steps failed; the first: %2")
                                      .arg(QString::number(m_arrFailures.size()), m_arrFailures.constFirst());
            AppendLog(first + QStringLiteral("\r\n"), true);
            ScheduleLog(first);
        }
        if (result.Succeeded())
            result = ScanResult::Failed(m_arrFailures.join(QLatin1Char('\n')));
    }
    return result;
}

ScanResult CScanJob::RunScanSteps(int scanType, const ServerSettings& s)
{
    ScanResult result;
    // A share of the server that is not mounted is opened as the Exchange account.
    m_shareAccount = {s.GetExchangeUserName(), s.m_strDomainName, s.GetExchangeUserPassword()};
    std::unique_ptr<IScanDatabase> db = CreateScanDatabase();
    ScheduleLog(QStringLiteral("Log on sql server"));
    if (ScanResult connected = ConnectScanDatabase(db.get(), s.GetSqlServerName(), s.GetDatabaseName(),
                                                   s.m_bSqlAuthentication, s.GetSqlLogin(), s.GetSqlPassword());
        !connected) {
        if (!connected.text.isEmpty())
            DatabaseFailure(connected.text);
        return connected;
    }

    ScheduleLog(QStringLiteral("Get last scan info"));
    QString lastScan;
    if (const SqlResult read = db->QueryValue(ScanSql::kLastScan, {CurrentScanServer()}, lastScan); !read.Succeeded()) {
        lastScan.clear();
        if (!read.text.isEmpty())
            return DatabaseFailure(read.text);
    }

    ScheduleLog(QStringLiteral("Get current scan time."));
    QDateTime scanTime;
    if (ScanResult timed = GetCurrentScanTime(scanTime); !timed) {
        ScheduleLog(QStringLiteral("Failed to get current scan time."));
        return timed;
    }

    if (scanType == 2 && m_bFromLastScan) {
        ScheduleLog(QStringLiteral("Check for incremental scan."));
        const QDate lastDay = ParseScanDay(lastScan.left(10));
        if (lastDay.isValid() && scanTime.date() < lastDay) {
            const QString text = QStringLiteral("Please select From date greater than last scan date.");
            m_sink.Inform(text);
            return ScanResult::Failed(text);
        }
    }

    QString domain = s.m_strDomainName;
    TakeDirectoryError();
    if (domain.isEmpty() && GetScanServices().getDomainShortName)
        GetScanServices().getDomainShortName(domain);
    const QVariantList scanInfo{scanTime, scanType, domain, s.GetExchangeServerName()};
    if (domain.isEmpty()) {
        const QString text = QStringLiteral("Error: The general network error. Domain not available.");
        AppendLog(text + QStringLiteral("\r\n"));
        ScheduleLog(text);
        // The directory's reason, when it gave one (a server that did not answer, say).
        if (const QString why = TakeDirectoryError(); !why.isEmpty()) {
            AppendLog(why + QStringLiteral("\r\n"));
            ScheduleLog(why);
        }
        return ScanResult::Failed(text);
    }

    ScheduleLog(QStringLiteral("Insert scan info."));
    int scanId = 0;
    if (const SqlResult inserted = InsertScanInfo(db.get(), scanInfo, scanId); inserted.Succeeded()) {
        ServerSettings withDomain = s;
        withDomain.m_strDomainName = domain;
        TakeDirectoryError();
        result = ScanGroupAddresses(db.get(), withDomain);
        if (!result && !IsScanStopped()) {
            const QString why = TakeDirectoryError();
            m_arrFailures.append(why.isEmpty() ? QStringLiteral("The mail-enabled groups could not be stored.")
                                               : QStringLiteral("The mail-enabled groups could not be read: ") + why);
        }
    } else {
        m_arrFailures.append(QStringLiteral("The scan's own row could not be stored: ") + inserted.text);
    }
    if (IsScanStopped())
        return ScanResult::Stopped();

    // The mailbox users come before the logs, which name many of them by their X.500
    // address or alias: a row stores its sender as it was read, and a later scan cannot
    // mend it, so the first scan must know the users as well as any later one does.
    if (ScanResult users = ScanMailboxUsers(db.get(), s); !users)
        return users;

    const qsizetype failuresBeforeLogs = m_arrFailures.size();
    if (!s.m_strTrackingLogFolder.isEmpty()) {
        // A server not yet in the database goes on with -1, as does a query tried on no
        // connection (it has no text to give).
        int exchangeId = -1;
        if (const SqlResult found = db->GetExchangeId(CurrentScanServer(), exchangeId);
            !found.Succeeded() && !found.text.isEmpty())
            return DatabaseFailure(found.text);
        result = ScanMessageTrackingLogs(db.get(), s.m_strTrackingLogFolder, s.GetExchangeServerName(), scanTime, lastScan,
                                         scanId, scanType, exchangeId);
        ScheduleLog(QStringLiteral("Insert Msg log file info."));
        if (!result)
            return result;
    }
    if (IsScanStopped())
        return ScanResult::Stopped();

    if (!s.GetIisLogFolder().isEmpty()) {
        result = ScanIisLogs(db.get(), s.GetIisLogFolder(), s.GetExchangeServerName(), scanTime, lastScan, scanId, scanType);
        ScheduleLog(QStringLiteral("Insert IIS log file info."));
        if (!result)
            return result;
    }
    // Every log was read: the next incremental scan may start from this one.
    if (scanId != 0 && m_arrFailures.size() == failuresBeforeLogs && !IsScanStopped()) {
        if (const SqlResult completed = db->ExecuteSQL(ScanSql::kCompleteScan, {scanType, scanId}); !completed.Succeeded())
            m_arrFailures.append(QStringLiteral("The scan could not be marked as complete: ") + completed.text);
    }
    // The indexes a first scan leaves for its end are built here, where their failure (a full
    // disk, say) is the scan's to report; its rows stay, and the next scan builds them.
    if (!IsScanStopped()) {
        if (const SqlResult finished = db->FinishScan(); !finished.Succeeded())
            m_arrFailures.append(QStringLiteral("The indexes of the scanned rows could not be built (the next scan "
                                                "builds them): ") + finished.text);
    }

    if (ScanResult stores = ScanStoreSizes(db.get(), s, scanId); !stores)
        return stores;
    if (ScanResult mailboxes = ScanMailboxes(db.get(), s, scanId); !mailboxes)
        return mailboxes;

    return result;
}

SqlResult CScanJob::InsertScanInfo(IScanDatabase* db, const QVariantList& values, int& scanId)
{
    const QDateTime time = values.value(0).toDateTime();
    const int scanType = values.value(1).toInt();
    const QString domain = values.value(2).toString();
    const QString server = values.value(3).toString();

    if (scanType == 1) {
        // A second full scan on the same day takes the place of the first.
        const QDate today = time.date();
        QList<QStringList> rows;
        if (SqlResult read = db->QueryRows(ScanSql::kFullScansOfServer, {domain, server}, rows); !read.Succeeded())
            return read;
        for (const QStringList& row : std::as_const(rows)) {
            const QDate day = ParseScanDay(row.value(1).section(QLatin1Char(' '), 0, 0));
            if (today.isValid() && day.isValid() && day == today) {
                scanId = static_cast<int>(WcsToLong(row.value(0)));
                return db->ExecuteSQL(ScanSql::kUpdateScanDate, {time, scanId});
            }
        }
    }
    QString newId;
    // Negated until the scan has read its logs (ScanSql::kLastScan).
    if (SqlResult inserted = db->QueryValue(ScanSql::kInsertScanInfo, {time, -scanType, domain, server}, newId);
        !inserted.Succeeded())
        return inserted;
    if (!newId.isEmpty()) {
        scanId = static_cast<int>(WcsToLong(newId));
        return SqlResult::Done();
    }
    // A database that does not answer the new id: the largest one, read right after.
    QList<QStringList> rows;
    if (SqlResult read = db->QueryRows(ScanSql::kMaxScanId, {}, rows); !read.Succeeded())
        return read;
    if (!rows.isEmpty())
        scanId = static_cast<int>(WcsToLong(rows.constLast().value(0)));
    return SqlResult::Done();
}

SqlResult CScanJob::InsertScanRow(IScanDatabase* db, const QString& tableKey, const QVariantList& values)
{
    if (IsScanStopped())
        return SqlResult::Failed(QString());
    QVariantList params;
    QString sql;
    if (tableKey == kUserAddressKey) {
        sql = ScanSql::kInsertUserAddress;
        params = {values.value(0).toString(), values.value(1).toString(), static_cast<int>(WcsToLong(values.value(2).toString()))};
    } else if (tableKey == kStoreSizeKey) {
        sql = ScanSql::kInsertInfoStoreSize;
        params = {static_cast<int>(WcsToLong(values.value(0).toString())),
                  static_cast<qlonglong>(WcsToInt64(values.value(1).toString())),
                  static_cast<qlonglong>(WcsToInt64(values.value(2).toString()))};
    } else if (tableKey == kMailboxSizeKey) {
        sql = ScanSql::kInsertMailBoxSize;
        params = {static_cast<int>(WcsToLong(values.value(0).toString())), values.value(1).toString(),
                  static_cast<qlonglong>(WcsToInt64(values.value(2).toString())),
                  static_cast<qlonglong>(WcsToInt64(values.value(3).toString()))};
    } else {
        return SqlResult::Failed(QString());
    }
    params.append(CurrentScanServer());
    return db->ExecuteSQL(sql, params);
}

SqlResult CScanJob::InsertInfoStoreSizes(IScanDatabase* db, int scanId, const QStringList& names,
                                         const QStringList& groups, const QStringList& totals,
                                         const QStringList& kinds, const QStringList& edbSizes,
                                         const QStringList& stmSizes)
{
    if (IsScanStopped())
        return SqlResult::Failed(QString());
    // A store whose row is refused costs that row alone; the scan goes on but does not count
    // as successful.
    RefusedRows refused;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const SqlResult stored = db->ExecuteSQL(
            ScanSql::kInsertInfoStoreNameAndSize,
            {scanId, names.at(i), groups.value(i), static_cast<qlonglong>(WcsToInt64(totals.value(i))),
             static_cast<int>(WcsToLong(kinds.value(i))), static_cast<qlonglong>(WcsToInt64(edbSizes.value(i))),
             static_cast<qlonglong>(WcsToInt64(stmSizes.value(i))), CurrentScanServer()});
        if (!stored.Succeeded())
            refused.Add(stored.text);
    }
    refused.Report(m_arrFailures, names.size(), QStringLiteral("information stores"));
    return SqlResult::Done();
}

bool CScanJob::EnumerateGroups(QString domain, const QString& user, const QString& password,
                                           QStringList& mails, QStringList& names)
{
    const ScanServices& services = GetScanServices();
    if (domain.isEmpty() && (!services.getDomainShortName || !services.getDomainShortName(domain)))
        return false;
    QString directoryServer = m_pServerSettings != nullptr ? m_pServerSettings->GetDirectoryServer() : QString();
    if (directoryServer.isEmpty()) {
        ServerSettings file;
        if (ReadServerSettingsFile(file, ServerSettingsPath(CurrentScanServer())))
            directoryServer = file.GetDirectoryServer();
    }
    if (!services.enumerateGroups)
        return false;
    return services.enumerateGroups(directoryServer, domain, user, password, mails, names);
}

ScanResult CScanJob::ScanGroupAddresses(IScanDatabase* db, const ServerSettings& settings)
{
    AppendLog(QStringLiteral("Preparing to enumerate exchange server mailboxes"), true);
    QStringList mails;
    QStringList names;
    if (!EnumerateGroups(settings.m_strDomainName, settings.GetDomainUserName(), settings.GetDomainUserPassword(), mails, names))
        return ScanResult::Failed(QStringLiteral("The mail-enabled groups could not be read."));
    const qsizetype count = names.size();
    for (qsizetype i = 0; i < count; ++i) {
        AppendLog((i == 0 ? QStringLiteral("\r\nRetrieving Details of ") : QStringLiteral("Retrieving Details of ")) +
                      names.at(i) + QStringLiteral("\r\n"),
                  true);
        SetProgress(static_cast<int>(i * 100 / count));
        SetStatusText(QStringLiteral("Found Item '") + names.at(i) + QLatin1Char('\''));
        if (const SqlResult stored = InsertScanRow(db, kUserAddressKey, {mails.value(i), names.at(i), 1});
            !stored.Succeeded() && !stored.text.isEmpty() && !IsScanStopped())
            return DatabaseFailure(stored.text);
    }
    SetProgress(100);
    return ScanResult::Done();
}

ScanResult CScanJob::ScanMessageTrackingLogs(IScanDatabase* db, const QString& folder, const QString& server,
                                             const QDateTime&, QString dateText, int scanId, int scanType, int exchangeId)
{
    CMessageTrackingLogScanner scanner;
    if (!IsScanStopped() && !folder.isEmpty())
        scanner.m_strLogFolder = folder;
    if (!server.isEmpty())
        scanner.m_strServerName = server;
    scanner.m_pSink = &m_sink;
    scanner.m_shareAccount = m_shareAccount;
    scanner.m_pUserAddresses = &m_userAddresses;
    if (scanType == 2 && !m_bFromLastScan)
        dateText = m_strFromDate;
    const ScanResult read = scanner.ScanFolder(db, scanId, scanType, dateText, exchangeId);
    m_arrFailures.append(scanner.m_arrFailures);
    if (read)
        return read;
    if (!scanner.DatabaseError().isEmpty())
        return DatabaseFailure(scanner.DatabaseError());
    return read;
}

ScanResult CScanJob::ScanIisLogs(IScanDatabase* db, const QString& folder, const QString&, const QDateTime&,
                                 QString dateText, int scanId, int scanType)
{
    CIisLogScanner scanner;
    if (!IsScanStopped()) {
        scanner.m_strLogFolder = folder;
        scanner.m_pSink = &m_sink;
        scanner.m_shareAccount = m_shareAccount;
    }
    if (scanType == 2 && !m_bFromLastScan)
        dateText = m_strFromDate;
    const ScanResult read = scanner.ScanFolder(db, scanId, scanType, dateText);
    m_arrFailures.append(scanner.m_arrFailures);
    // A file that failed was passed over (its failure is the scan's); a database that refused
    // rows ends the scan.
    if (!read && scanner.DatabaseFailed() && !scanner.DatabaseError().isEmpty())
        return DatabaseFailure(scanner.DatabaseError());
    return ScanResult::Done();
}

QString CScanJob::ReadStoreFileSize(const QString& path, const ShareAccount& account, long long& total)
{
    // The size from the file system; the file's contents are never read.
    qint64 size = 0;
    const DWORD code = StoreFileSize(path, account, &size);
    if (code == 0) {
        total += size;
        return QString::number(size);
    }
    m_dwLastFileError = code;
    QString text;
    if (code == 0)
        text = QStringLiteral("Error: The general network error.");
    else
        FormatSystemError(text, code);
    AppendLog(text + QStringLiteral("\r\n"), true);
    ScheduleLog(text.trimmed());
    m_arrFailures.append(QStringLiteral("The size of %1 could not be read: %2").arg(path, text.trimmed()));
    return QString();
}

ScanResult CScanJob::ScanStoreSizes(IScanDatabase* db, const ServerSettings& s, int scanId)
{
    StoreSizeTable table;
    const ShareAccount& account = m_shareAccount;
    long long edbTotal = 0;
    long long stmTotal = 0;
    const auto unreachable = [this] { return m_dwLastFileError == 1326 || m_dwLastFileError == 53; };
    const QString unreachableText = QStringLiteral("Failed with error - the network path was not found or logon faliure.");
    const auto announce = [this](const QString& path, const QString& logPrefix, qsizetype i, qsizetype count) {
        SetStatusText(QStringLiteral("Found Item '") + path + QLatin1Char('\''));
        const QString line = QStringLiteral("Retrieving size of ") + path;
        AppendLog(line + QStringLiteral("\r\n"), true);
        SetProgress(static_cast<int>(i * 100 / count));
        ScheduleLog(logPrefix + line);
    };

    const qsizetype edbCount = s.m_arrEdbFiles.size();
    // A store without an EDB path has nothing to measure and is not stored: a nameless row of
    // no size would stand for the server's stores in the storage reports. Its row stays
    // until the streaming files are matched by position, then goes.
    QList<qsizetype> pathless;
    for (qsizetype i = 0; i < edbCount; ++i) {
        if (IsScanStopped())
            break;
        const QString& path = s.m_arrEdbFiles.at(i);
        if (path.trimmed().isEmpty()) {
            const QString line = QStringLiteral("The information store \"%1\" has no EDB file path: it is not stored.")
                                     .arg(s.m_arrStoreNames.value(i));
            AppendLog(line + QStringLiteral("\r\n"), true);
            ScheduleLog(line);
            pathless.prepend(i);
        } else {
            announce(path, QStringLiteral("scan edb. "), i, edbCount);
        }
        const QString size = pathless.contains(i) ? QString() : ReadStoreFileSize(path, account, edbTotal);
        table.names << s.m_arrStoreNames.value(i);
        table.totals << size;
        table.kinds << s.m_arrStoreTypes.value(i);
        table.groups << s.m_arrStorageGroups.value(i);
        table.limit1 << s.m_arrStoreLimit1.value(i);
        table.limit2 << s.m_arrStoreLimit2.value(i);
        table.limit3 << s.m_arrStoreLimit3.value(i);
        table.edb << size;
        table.stm << QStringLiteral("-1");
    }
    if (unreachable()) {
        ScheduleLog(unreachableText);
        AppendLog(unreachableText + QStringLiteral("\r\n"), true);
        return ScanResult::Failed(unreachableText);
    }
    SetProgress(100);
    ScheduleLog(QStringLiteral("Edb scan completed."));

    const qsizetype stmCount = s.m_arrStmFiles.size();
    for (qsizetype i = 0; i < stmCount; ++i) {
        if (IsScanStopped())
            break;
        const QString& path = s.m_arrStmFiles.at(i);
        announce(path, QStringLiteral("scan stm. "), i, stmCount);
        const QString size = ReadStoreFileSize(path, account, stmTotal);
        if (i < table.names.size()) {
            table.stm[i] = size;
            table.totals[i] = QString::number(WcsToInt64(table.totals.at(i)) + WcsToInt64(size));
        } else {
            // More streaming files than stores: a row of its own, without a database file.
            table.names << s.m_arrStoreNames.value(i);
            table.totals << size;
            table.kinds << s.m_arrStoreTypes.value(i);
            table.groups << s.m_arrStorageGroups.value(i);
            table.limit1 << QString();
            table.limit2 << QString();
            table.limit3 << QString();
            table.edb << QString();
            table.stm << size;
        }
    }
    SetProgress(100);
    if (unreachable()) {
        ScheduleLog(unreachableText);
        AppendLog(unreachableText + QStringLiteral("\r\n"), true);
        return ScanResult::Failed(unreachableText);
    }
    ScheduleLog(QStringLiteral("Stm scan completed."));
    for (const qsizetype row : pathless) // last first
        for (QStringList* column : {&table.names, &table.totals, &table.kinds, &table.groups, &table.limit1, &table.limit2,
                                    &table.limit3, &table.edb, &table.stm})
            column->removeAt(row);

    if (const SqlResult stored =
            InsertScanRow(db, kStoreSizeKey, {scanId, QString::number(edbTotal), QString::number(stmTotal)});
        !stored.Succeeded() && !stored.text.isEmpty() && !IsScanStopped())
        return DatabaseFailure(stored.text);
    if (const SqlResult stored =
            InsertInfoStoreSizes(db, scanId, table.names, table.groups, table.totals, table.kinds, table.edb, table.stm);
        !stored.Succeeded() && !stored.text.isEmpty() && !IsScanStopped())
        return DatabaseFailure(stored.text);
    return ScanResult::Done();
}

ScanResult CScanJob::ScanMailboxUsers(IScanDatabase* db, const ServerSettings& settings)
{
    m_arrUserNames.clear();
    m_arrUserDns.clear();
    m_userAddresses.Clear();
    const ScanServices& services = GetScanServices();
    if (!services.enumerateMailboxUsers)
        return ScanResult::Done();
    ScheduleLog(QStringLiteral("Ready to enumerate mailboxes."));
    QStringList names, mails, dns, aliases;
    const int code = services.enumerateMailboxUsers(settings, names, mails, dns, aliases);
    if (code != 0) {
        QString text;
        GetAdsErrorName(text, code);
        if (text.isEmpty())
            text = QStringLiteral("No access to mailboxes.");
        AppendLog(text + QStringLiteral("\r\n"), true);
        ScheduleLog(text);
        g_bStopCredentialPrompt = 1;
        return ScanResult::Failed(text);
    }
    for (qsizetype i = 0; i < names.size(); ++i)
        m_userAddresses.Add(dns.value(i), aliases.value(i), mails.value(i));
    ScheduleLog(QStringLiteral("Retrieving details of mailboxes."));
    const qsizetype count = names.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (IsScanStopped())
            break;
        AppendLog(QStringLiteral("Retrieving Details of ") + names.at(i) + QStringLiteral("\r\n"), true);
        SetProgress(static_cast<int>(i * 100 / count));
        SetStatusText(QStringLiteral("Found Item '") + names.at(i) + QLatin1Char('\''));
        if (const SqlResult stored = InsertScanRow(db, kUserAddressKey, {names.at(i), mails.value(i), 0});
            !stored.Succeeded() && !stored.text.isEmpty() && !IsScanStopped())
            return DatabaseFailure(stored.text);
    }
    SetProgress(100);
    m_arrUserNames = names;
    m_arrUserDns = dns;
    return ScanResult::Done();
}

ScanResult CScanJob::ScanMailboxes(IScanDatabase* db, const ServerSettings& settings, int scanId)
{
    const ScanServices& services = GetScanServices();
    // Without an Exchange account the running user's Kerberos ticket logs in to the mailboxes;
    // without either, nothing can: the scan goes on without their sizes, and says why.
    QString notRead;
    if (!services.mailboxSession) {
        notRead = QStringLiteral("Mailbox sizes were not read: mailbox access is not available.");
    } else if (settings.GetExchangeUserName().isEmpty()) {
        const QString problem = KerberosTicketProblem();
        if (!problem.isEmpty())
            notRead = QStringLiteral("Mailbox sizes were not read. ") + KerberosLoginText(problem);
    }
    if (!notRead.isEmpty()) {
        AppendLog(notRead + QStringLiteral("\r\n"), true);
        ScheduleLog(notRead);
        return ScanResult::Done();
    }
    ScheduleLog(QStringLiteral("Creating session."));
    IMailboxSession* session = services.mailboxSession(CurrentScanServer(), settings);
    if (session == nullptr) {
        AppendLog(QStringLiteral("Session Creation failed.\r\n"), true);
        ScheduleLog(QStringLiteral("Session Creation failed."));
        g_bStopCredentialPrompt = 1;
        return ScanResult::Failed(QStringLiteral("Session Creation failed."));
    }
    const QStringList& names = m_arrUserNames;
    const QStringList& dns = m_arrUserDns;
    ScheduleLog(QStringLiteral("Retrieving size of mailboxes."));
    const qsizetype count = names.size();
    RefusedRows refused;
    for (qsizetype i = 0; i < count; ++i) {
        if (IsScanStopped())
            break;
        SetStatusText(QStringLiteral("Found Item '") + names.at(i) + QLatin1Char('\''));
        AppendLog(QStringLiteral("Retrieving size of ") + names.at(i) + QStringLiteral("\r\n"), true);
        SetProgress(static_cast<int>(i * 100 / count));
        MailboxSizeTotals totals;
        const bool opened = session->RunMailboxReport(names.at(i), dns.value(i), MailboxSize, {.totals = &totals});
        // A mailbox refused to the account is passed over; a size that the server's failure
        // leaves unread or incomplete ends the scan, as a failed step does.
        const IMailboxSession::Outcome outcome = session->LastOutcome();
        if (outcome == IMailboxSession::Outcome::Failed) {
            const QString text = QStringLiteral("The size of the mailbox ") + names.at(i) +
                                 QStringLiteral(" could not be read: ") + session->GetErrorText();
            AppendLog(text + QStringLiteral("\r\n"), true);
            ScheduleLog(text);
            return ScanResult::Failed(text);
        }
        if (!opened || outcome == IMailboxSession::Outcome::Refused) {
            AppendLog(QStringLiteral("No Access\r\n"), true);
            ScheduleLog(QStringLiteral("No access to the mailbox ") + names.at(i) + QStringLiteral(": ") + session->GetErrorText());
            continue;
        }
        const SqlResult stored =
            InsertScanRow(db, kMailboxSizeKey,
                          {scanId, names.at(i), QString::number(totals.totalSize), QString::number(totals.folderCount)});
        if (!stored.Succeeded() && !stored.text.isEmpty()) {
            AppendLog(stored.text);
            refused.Add(stored.text);
        }
    }
    SetProgress(100);
    refused.Report(m_arrFailures, count, QStringLiteral("mailboxes"));
    return ScanResult::Done();
}
