#pragma once
// Stand-in for the web server's log-reading component: reads the web-server log files in
// which the web-mail requests are recorded, record by record, with the fields by name.
//
// Two layouts are understood, told apart by the file's first line:
//  - W3C extended: "#" directive lines; "#Fields:" names the space-separated columns of the
//    lines after it, and may name other columns further down the same file (a restart with
//    other settings). Times are UTC. "-" stands for a missing value.
//  - the server's own native layout: ", "-separated lines of a fixed column order, local time.
// Field names are the W3C ones ("date", "time", "c-ip", "cs-username", "s-computername",
// "s-ip", "cs-method", "cs-uri-stem", "cs-uri-query", "sc-bytes", "cs-bytes", "cs(Cookie)",
// ...), compared without regard to case; the native layout's columns are offered under the
// same names.

#include "platform/iislog/LogText.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QVarLengthArray>
#include <QString>
#include <functional>
#include <QStringList>
#include <optional>

class CIisLogReader
{
public:
    enum class Layout { Unknown, W3cExtended, Native };

    CIisLogReader() = default;
    // Opens the file and reads up to its first record. False, with ErrorText(), when the file
    // cannot be opened or is not a web-server log.
    bool Open(const QString& path);
    // The same for a log that open starts on the reader (a share that is not mounted, say);
    // path is the name the texts give it.
    bool Open(const QString& path, const std::function<bool(CLogLineReader&)>& open);
    void Close();

    // Moves to the next record. False at the end of the log, or on a read error (ErrorText()
    // is then set). Lines that are no record of the layout (another number of values than
    // the columns, a date or time that does not read, data before any "#Fields:", a line too
    // long to hold) are passed over and counted.
    bool ReadRecord();
    const RefusedLines& Refused() const { return m_refused; }
    // The line number of the current record.
    qint64 RecordLine() const { return m_nRecordLine; }
    // What a record of the file's layout looks like, for the report of refused lines (a
    // tab-separated line of another logging module is not one).
    QString ExpectedLinesText() const;
    bool HasError() const { return !m_strError.isEmpty(); }
    QString ErrorText() const { return m_strError; }
    Layout GetLayout() const { return m_layout; }

    // The column of a field name in the current record's layout, -1 when it has none.
    int FieldIndex(const QString& name) const;
    // A value by column; nullopt when the column is missing from the record or holds "-".
    std::optional<QString> Value(int index) const;
    // The same as the line's bytes (see DecodedUtf8 for their text), valid until the next record.
    std::optional<std::string_view> View(int index) const;
    std::optional<QString> Field(const QString& name) const { return Value(FieldIndex(name)); }
    // A value read as a 32-bit decimal integer; nullopt when missing or not a number.
    std::optional<qint32> IntField(const QString& name) const;
    // The record's date and time ("date" and "time"); UTC for W3C logs, local time for the
    // native layout. Invalid when either is missing or does not read as a date or time.
    QDateTime DateTime() const;
    // The same as its parts; false when it is invalid.
    bool DateAndTime(QDate& date, QTime& time) const;
    // The texts of the two; false when either is missing.
    bool DateAndTimeTexts(std::string_view& date, std::string_view& time) const;

    // Field names of the current record's layout, in column order.
    const QStringList& FieldNames() const { return m_names; }
    // Changes whenever a "#Fields:" line gives the columns anew (callers that keep column
    // numbers look them up again then).
    int LayoutVersion() const { return m_nLayoutVersion; }

private:
    bool ParseDirective(std::string_view line);
    void SetNames(const QStringList& names);
    void SplitW3c(std::string_view line);
    void SplitNative(std::string_view line);
    // Whether the values just split make a record of the layout.
    bool IsRecord() const;

    CLogLineReader m_reader;
    Layout m_layout = Layout::Unknown;
    QStringList m_names;
    // Views of the current line, valid until the next line is read.
    QVarLengthArray<std::string_view, 32> m_values;
    std::string_view m_pending; // first record of a native log, read while telling the layouts apart
    qint64 m_nPendingLine = 0;
    qint64 m_nRecordLine = 0;
    bool m_bHavePending = false;
    RefusedLines m_refused;
    QString m_strError;
    QString m_strPath;
    // Columns looked up often, cached per layout.
    int m_nDate = -1;
    int m_nTime = -1;
    int m_nLayoutVersion = 0;
};
