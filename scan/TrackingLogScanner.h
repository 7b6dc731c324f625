#pragma once
// The message-tracking log scanner: reads the tracking log files of the server being scanned
// and stores each message event of interest, one row per recipient. Three line layouts: the
// classic tab-separated one and two comma-separated ones of later server generations.

#include "platform/sqlserver/ScanRowWriter.h"
#include "platform/win/SmbShare.h"
#include "scan/DigestSet.h"
#include "scan/MailboxUserAddresses.h"
#include "scan/ScanSink.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

class CLogLineReader;
class IScanDatabase;
class CScanBatch;

// Texts that a line's values are made of when they are not bytes of the line itself (a field
// unquoted, an address found, a time converted). They are kept line after line, so that once
// the first lines were read, reading one allocates nothing.
class CLineTexts
{
public:
    void Reset() { m_used = 0; }
    // An empty text of its own until the next Reset.
    std::string& Next()
    {
        if (m_used == m_texts.size())
            m_texts.emplace_back();
        std::string& text = m_texts[m_used++];
        text.clear();
        return text;
    }

private:
    std::deque<std::string> m_texts; // never moves what it holds
    size_t m_used = 0;
};

class CMessageTrackingLogScanner
{
public:
    CMessageTrackingLogScanner();

    // Scan type 1 reads every file, 2 those dated on or after the from date, any other none.
    // Done also when files failed and were passed over (m_arrFailures lists them); Failed when
    // the scan cannot go on.
    ScanResult ScanFolder(IScanDatabase* db, int scanId, int scanType, const QString& fromDate, int exchangeId);
    // File names of the folder (no folder part), in name order with case ignored.
    void ListLogFiles(QStringList& list, int scanType, const QString& fromFileName);
    // "yyyy-mm-dd..." -> "yyyymmdd.log"; false when stopped or the text is empty.
    bool MakeFromFileName(const QString& dateText, QString& out);
    bool ReadLogFile(const QString& fileName, IScanDatabase* db, int scanId, int exchangeId);
    // One row of the line, its recipient one of the line's.
    bool InsertRecord(const MessageLogValues& row, IScanDatabase* db);

    // What a parser made of a line: its row, nothing by a rule (an event or address that is
    // not stored), or nothing because the line is not of its layout.
    enum class LineRead
    {
        Row,
        Dropped,
        Unreadable
    };
    // The lines' UTF-8 (see DecodedUtf8) into the row's fields; its texts are views of the
    // line or of the scanner's texts of the line, its times as the log writes them (see
    // LocalTimes), its recipient the line's list of them.
    LineRead ParseClassicLine(IScanDatabase* db, std::string_view line, MessageLogValues& row, int exchangeId);
    LineRead ParseGen1Line(IScanDatabase* db, std::string_view line, MessageLogValues& row, int exchangeId);
    LineRead ParseGen2Line(IScanDatabase* db, std::string_view line, MessageLogValues& row, int exchangeId);
    // The event id of a newer layout's event name; empty for an event that is not stored.
    static std::string_view MapEventName(std::string_view word);
    bool ResolveAddress(IScanDatabase* db, std::string_view address, std::string_view& out, int exchangeId);
    bool LookupUserAddress(IScanDatabase* db, std::string_view value, std::string_view& out, int exchangeId);

    // The fields of a comma-separated line, unquoted as CSV is; the separator is the comma
    // when the line has more than 19 of them outside quotes, else the tab.
    static QStringList SplitDelimitedLine(const QString& line);

    QString m_strLogFolder;
    // Opens the folder's share when no one mounted it.
    ShareAccount m_shareAccount;
    QString m_strServerName;
    // The directory's mailbox users, whose X.500 addresses and aliases become their mail
    // addresses; none: only the user-address rows are asked.
    const CMailboxUserAddresses* m_pUserAddresses = nullptr;
    int m_bGen1Format = 0;
    int m_bGen2Format = 0;
    // Where the scanner reports its files, progress and failures; none: it reports nothing.
    IScanSink* m_pSink = nullptr;
    int m_bContinueAfterFailedFile = 1;

    // What went wrong during the scan, one line each, for the scan's result.
    QStringList m_arrFailures;
    // Rows stored and address queries sent (for the scan's log and the benchmark).
    long long m_nRowsStored = 0;
    long long m_nLookups = 0;
    // The database's text of the latest write, commit or look-up it refused; empty when none was.
    const QString& DatabaseError() const { return m_strDatabaseError; }

private:
    QString m_strDatabaseError;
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

    LineRead ParseDelimitedLine(IScanDatabase* db, std::string_view line, MessageLogValues& row, int exchangeId,
                                bool gen2);
    // The row's UTC times as the local ones stored, in texts of the line; false when one of
    // them falls on a day the stored form cannot hold (the line is then refused, as a line
    // that does not read is: stored, it would carry the no-date mark instead).
    bool LocalTimes(MessageLogValues& row);
    // The address rules shared by the parsers; false drops the line.
    bool TakeAddress(IScanDatabase* db, std::string_view& field, int exchangeId, bool delimited);
    // Notes a value taken from the line; ShowLastItem, at the line's end, shows the last one
    // noted when the status label is due for a change.
    void ShowItem(std::string_view value);
    void ShowLastItem();
    QString LogFilePath(const QString& fileName) const;
    bool InsertEachRecipient(MessageLogValues& row, IScanDatabase* db, bool& closeFile);
    // Whether a sent row (1027) of a comma-separated line is one of a message already counted
    // as sent in this scan; notes the message when it is not.
    bool IsSentAgain(const MessageLogValues& row);

    // Look-ups of this scan, in UTF-8: value -> address found (empty when none). The
    // user-address table does not change while the logs are read, so each distinct value is
    // asked for once.
    QHash<QByteArray, QByteArray> m_byMail;
    QHash<QByteArray, QByteArray> m_byName;
    // Whether the last classic event was a submission (1027), for the transfer event after it.
    bool m_bLastWasSubmission = false;
    // The messages (message id and sender) counted as sent in this scan, by a 64-bit digest:
    // the newer servers log one message as received and sent at each step of its way out.
    CDigestSet m_sentMessages;
    std::string m_sentKey;
    // The line's UTF-8 when its bytes are not, and the texts made of it.
    QByteArray m_lineUtf8;
    CLineTexts m_lineTexts;
    std::string m_serverName; // the server being scanned, in UTF-8
    std::string m_attendant;  // the start of its system attendant's addresses
    CStatusFeed m_status;
    std::string_view m_lastItem; // into the line being parsed
    CScanBatch* m_pBatch = nullptr;
    DelimitedLayout m_layout;
    bool m_bFieldsLayout = false;
};
