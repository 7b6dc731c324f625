#pragma once
// Text of the servers' log files. Logs are written as UTF-8 by newer servers and in the
// server's ANSI code page (Windows-1252 in practice) by older ones, sometimes mixed in one
// file, so each line is decoded on its own: UTF-8 where it is valid, else Windows-1252.

#include "platform/win/CodePage.h"
#include "platform/win/SmbShare.h"

#include <QByteArray>
#include <memory>
#include <string_view>
#include <QDate>
#include <QString>
#include <QTime>

// One line's bytes (no line end) as text.
QString DecodeLogLine(const char* data, qsizetype size);
inline QString DecodeLogLine(const QByteArray& bytes)
{
    return DecodeLogLine(bytes.constData(), bytes.size());
}
inline QString DecodeLogLine(std::string_view bytes)
{
    return DecodeLogLine(bytes.data(), qsizetype(bytes.size()));
}
// The same text as UTF-8: the bytes themselves when they are ASCII or UTF-8, else their
// Windows-1252 reading written into scratch.
std::string_view DecodedUtf8(std::string_view bytes, QByteArray& scratch);

// Reads a log file line by line, in time linear in its size. Line ends (LF, CR LF, and a lone
// CR) are removed; the last line counts even without its line end. NUL bytes (the padding a
// crashed writer leaves) are dropped from the lines. A line longer than kMaxLineBytes is never
// held: it is passed over and reported as too long.
class CLogLineReader
{
public:
    static constexpr qsizetype kMaxLineBytes = qsizetype(1) << 20;
    enum class Result
    {
        Line,    // a line
        TooLong, // a line longer than kMaxLineBytes, passed over
        End,
        Error,   // a read failed (ErrorCode())
    };

    CLogLineReader() = default;
    ~CLogLineReader();
    CLogLineReader(const CLogLineReader&) = delete;
    CLogLineReader& operator=(const CLogLineReader&) = delete;

    // Opens without blocking and refuses what is not a regular file (a pipe, a socket, a
    // device, a folder), so that no open or read can wait for a writer.
    bool Open(const QString& path);
    // Opens a file of a share that no one mounted ("\\host\share\rest") as the account.
    bool OpenShare(const QString& uncPath, const ShareAccount& account);
    void Close();
    bool IsOpen() const { return m_fd >= 0 || m_share; }
    // The next line; the view holds until the next call.
    Result Next(std::string_view& line);
    // The next line that is not too long (too-long ones are counted); false at the end or on
    // a read error (see HasError).
    bool ReadLine(QByteArray& line);

    bool HasError() const { return m_errno != 0 || m_bNotRegular; }
    // The errno of the failed open or read; 0 for a file that is not a regular one.
    int ErrorCode() const { return m_errno; }
    bool IsNotRegularFile() const { return m_bNotRegular; }
    // The system's text of the failure ("Error:30-..."), or the refusal of an irregular file.
    QString ErrorText() const;
    // The number (from 1) of the line last returned, too-long lines counted.
    qint64 LineNumber() const { return m_nLine; }
    qint64 TooLongLines() const { return m_nTooLong; }

private:
    void Reset(); // closes, and forgets the last file's failures and counts
    void Start();
    bool Fill();

    int m_fd = -1;
    std::unique_ptr<CShareFile> m_share;
    DWORD m_dwShareError = 0; // the share's answer to a failed open or read
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_capacity = 0;
    qsizetype m_begin = 0; // start of the line being read
    qsizetype m_scan = 0;  // where the search for its end goes on
    qsizetype m_end = 0;   // end of the bytes read
    bool m_bEof = false;
    bool m_bSkipping = false; // inside a line that is too long
    bool m_bNotRegular = false;
    int m_errno = 0;
    qint64 m_nLine = 0;
    qint64 m_nTooLong = 0;
};

// Lines of a log that could not be read (too long, or not of the layout): how many, and the
// number of the first, for the scan's log.
struct RefusedLines
{
    qint64 count = 0;
    qint64 first = 0;
    void Add(qint64 line)
    {
        if (count++ == 0)
            first = line;
    }
};

// Dates and times as the logs write them, in fixed forms (never the user's locale):
// "yyyy-m-d" or "yyyy/m/d", and "m-d-yyyy", "m/d/yyyy" or "m/d/yy" (a first number above 31
// is the year); "h:m:s" with optional fractions of a second.
// Invalid when the text is anything else.
QDate ParseLogDate(const QString& text);
QTime ParseLogTime(const QString& text);
// The same read from a log's bytes (a byte above ASCII is no digit nor separator of either).
QDate ParseLogDate(QLatin1StringView text);
QTime ParseLogTime(QLatin1StringView text);
// The forms the servers write, read without the general reading above: "yyyy-mm-dd" (a valid
// day, its year above 31) as days since 1970-01-01, and "hh:mm:ss" (a valid time) as the
// second of the day; false for any other text, which the general reading decides.
bool ReadFixedLogDay(std::string_view text, qint64& days);
bool ReadFixedLogTime(std::string_view text, int& second);
