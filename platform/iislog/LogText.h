#pragma once
// Text of the servers' log files. Logs are written as UTF-8 by newer servers and in the
// server's ANSI code page (Windows-1252 in practice) by older ones, sometimes mixed in one
// file, so each line is decoded on its own: UTF-8 where it is valid, else Windows-1252.

#include "platform/win/CodePage.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>
#include <QTime>

// One line's bytes (no line end) as text.
QString DecodeLogLine(const char* data, qsizetype size);
inline QString DecodeLogLine(const QByteArray& bytes)
{
    return DecodeLogLine(bytes.constData(), bytes.size());
}

// Reads a log file line by line. Line ends (LF, CR LF, and a lone CR) are removed; the last
// line counts even without its line end.
class CLogLineReader
{
public:
    CLogLineReader() = default;
    bool Open(const QString& path);
    void Close() { m_file.close(); }
    bool IsOpen() const { return m_file.isOpen(); }
    // The next line's bytes; false at the end of the file or on a read error (see HasError).
    bool ReadLine(QByteArray& line);
    bool HasError() const { return m_bError; }
    QString ErrorText() const { return m_file.errorString(); }
    QFileDevice::FileError Error() const { return m_file.error(); }

private:
    bool Fill();
    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_bEof = false;
    bool m_bError = false;
};

// Dates and times as the logs write them, in fixed forms (never the user's locale):
// "yyyy-m-d" or "yyyy/m/d", and "m-d-yyyy", "m/d/yyyy" or "m/d/yy" (a first number above 31
// is the year); "h:m:s" with optional fractions of a second.
// Invalid when the text is anything else.
QDate ParseLogDate(const QString& text);
QTime ParseLogTime(const QString& text);
