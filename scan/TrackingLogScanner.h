#pragma once
// The message-tracking log scanner: reads the tracking log files of the server being scanned
// and stores each message event of interest, one row per recipient. Three line layouts: the
// classic tab-separated one and two comma-separated ones of later server generations.

#include "platform/win/WindowMessages.h"
#include "scan/ScanControls.h"

#include <QHash>
#include <QString>
#include <QStringList>

class CLogLineReader;
class IScanDatabase;
class CScanBatch;

// The 14 slots of one tracking row: date, time, client host, server host, recipient(s), event
// id, message id, priority, total bytes, recipient count, origination time, encryption,
// subject, sender.
using TrackingRow = QStringList;

class CMessageTrackingLogScanner
{
public:
    CMessageTrackingLogScanner();

    // Scan type 1 reads every file, 2 those dated on or after the from date, any other none.
    bool ScanFolder(IScanDatabase* db, int scanId, int scanType, const QString& fromDate, int exchangeId);
    // File names of the folder (no folder part), in name order with case ignored.
    void ListLogFiles(QStringList& list, int scanType, const QString& fromFileName);
    // "yyyy-mm-dd..." -> "yyyymmdd.log"; false when stopped or the text is empty.
    bool MakeFromFileName(const QString& dateText, QString& out);
    bool ReadLogFile(const QString& fileName, IScanDatabase* db, int scanId, int exchangeId);
    bool InsertRecord(const TrackingRow& row, IScanDatabase* db, int scanId);

    // A UTC date-time text as local "y-m-d h:m:s" (no leading zeros); false when it does not read.
    bool ConvertUtcDateTime(const QString& text, QString& out);

    void ParseClassicLine(IScanDatabase* db, const QString& line, QStringList& values, int exchangeId);
    void ParseGen1Line(IScanDatabase* db, const QString& line, QStringList& values, int exchangeId);
    void ParseGen2Line(IScanDatabase* db, const QString& line, QStringList& values, int exchangeId);
    static void MapEventName(const QString& word, QString& out);
    void ReorderFields(QStringList& values);
    bool ResolveAddress(IScanDatabase* db, const QString& address, QString& out, int exchangeId);
    bool LookupUserAddress(IScanDatabase* db, const QString& value, QString& out, int exchangeId);

    // The fields of a comma-separated line, unquoted as CSV is; the separator is the comma
    // when the line has more than 19 of them outside quotes, else the tab.
    static QStringList SplitDelimitedLine(const QString& line);

    QString m_strLogFolder;
    QString m_strServerName;
    int m_bGen1Format = 0;
    int m_bGen2Format = 0;
    QString m_strLastEvent;
    HWND m_pLogBox = nullptr;
    HWND m_pProgressBar = nullptr;
    HWND m_pStatusLabel = nullptr;
    int m_bContinueAfterFailedFile = 1;

    // What went wrong during the scan, one line each, for the scan's result.
    QStringList m_arrFailures;
    // Rows stored and address queries sent (for the scan's log and the benchmark).
    long long m_nRowsStored = 0;
    long long m_nLookups = 0;

private:
    // Where the kept columns of a comma-separated line stand: the generation's own order,
    // or the one a "#Fields:" line of the file names.
    enum Role
    {
        kDateTime,
        kClient,
        kServer,
        kEvent,
        kMessageId,
        kRecipient,
        kBytes,
        kCount,
        kSubject,
        kSender,
        kOrigination,
        kRoles
    };
    struct DelimitedLayout
    {
        int column[kRoles] = {};
    };
    DelimitedLayout DefaultLayout() const;
    void TakeFieldsLine(const QString& line);
    // A failure that the scan reports (log box, schedule log) and ends failed with.
    void Fail(const QString& text);
    void ReadFailure(const QString& path, const CLogLineReader& reader);

    void ParseDelimitedLine(IScanDatabase* db, const QString& line, QStringList& values, int exchangeId, bool gen2);
    // The address rules shared by the parsers; false drops the line.
    bool TakeAddress(IScanDatabase* db, QString& field, int exchangeId, bool delimited);
    void ShowItem(const QString& value);
    QString LogFilePath(const QString& fileName) const;
    bool InsertEachRecipient(TrackingRow& row, IScanDatabase* db, int scanId, bool& closeFile);

    // Look-ups of this scan: value -> address found (empty when none). The user-address table
    // does not change while the logs are read, so each distinct value is asked for once.
    QHash<QString, QString> m_byMail;
    QHash<QString, QString> m_byName;
    CStatusFeed m_status;
    CScanBatch* m_pBatch = nullptr;
    unsigned m_dwLastError = 0;
    DelimitedLayout m_layout;
    bool m_bFieldsLayout = false;
    // Set by a parser that dropped its line by a rule (an event or address not stored), as
    // opposed to a line it could not read.
    bool m_bLineDropped = false;
};
