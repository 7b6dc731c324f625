#pragma once
// The web-mail (IIS) log scanner: reads the web server's logs of the server being scanned,
// leaves out requests that are not web-mail reads (style sheets and images, repeated requests,
// requests without a user) and stores every other request as one row.

#include "platform/sqlserver/ScanRowWriter.h"
#include "platform/win/SmbShare.h"
#include "scan/ScanSink.h"

#include <QDate>
#include <QString>
#include <QStringList>

class IScanDatabase;
class CScanBatch;

class CIisLogScanner
{
public:
    CIisLogScanner() = default;

    // Scan type 1 reads every file, 2 those dated on or after the from date, any other none.
    // Failed when a file failed (m_arrFailures says why; DatabaseFailed() when the database
    // refused its rows, which ends the folder).
    ScanResult ScanFolder(IScanDatabase* db, int scanId, int scanType, const QString& fromDate);
    // Paths (folder + "\" + name, as stored) in name order with case ignored. An incremental
    // list holds the logs that may hold requests of the from-file name's day or later, named
    // with "u_" or without: by the days their names cover, a size-rolled log by its last change.
    void ListLogFiles(const QString& folder, int scanType, const QString& fromFileName, QStringList& list);
    // "yyyy-mm-dd..." -> "exyymmdd.log", with "u_" in front for the newer folder layout.
    bool MakeFromFileName(const QString& dateText, QString& out);
    bool ReadLogFile(const QString& path, IScanDatabase* db, int scanId);
    // The values of one request, in small letters. A value the log does not have is passed
    // as empty text (0 for the byte counts).
    bool InsertRecord(IScanDatabase* db, const WebAccessValues& values);

    QString m_strLogFolder;
    // Opens the folder's share when no one mounted it.
    ShareAccount m_shareAccount;
    int m_bUtf8FileNames = 0;
    // Where the scanner reports its files, progress and failures; none: it reports nothing.
    IScanSink* m_pSink = nullptr;

    // What went wrong, one line each, for the scan's result.
    QStringList m_arrFailures;
    long long m_nRowsStored = 0;
    // A row was refused by the database (the rest of the folder is then left unread), and the
    // database's text of it.
    bool DatabaseFailed() const { return m_bDatabaseFailed; }
    const QString& DatabaseError() const { return m_strDatabaseError; }

private:
    // A failure that the scan reports (log box, schedule log) and ends failed with.
    void Fail(const QString& text);
    // Rows of the file that the database refused (the rest of the folder is left unread); false.
    bool DatabaseFailure(const QString& path);

    CStatusFeed m_status;
    bool m_bDatabaseFailed = false;
    QString m_strDatabaseError;
    // An incremental scan stores the requests of this UTC day and later only: a log that covers
    // a week, a month or its size's worth holds older ones too.
    QDate m_firstDay;
    CScanBatch* m_pBatch = nullptr;
};
