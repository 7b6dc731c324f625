#include "scan/TrackingLogScanner.h"

#include "platform/iislog/LogText.h"
#include "platform/win/CRuntime.h"
#include "platform/win/CodePage.h"
#include "platform/win/ErrorText.h"
#include "scan/ScanDatabase.h"
#include "scan/ScanFiles.h"
#include "scan/ScanFlags.h"
#include "scan/ScanServices.h"
#include "scan/ScanStatements.h"
#include "scan/ScanTime.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

using Text = std::string_view;

constexpr Text kUnknown = "<Unknown>";
constexpr Text kSubmission = "1027";
constexpr Text kTransfer = "1019";
constexpr Text kDelivery = "1028";

bool IsStoredEvent(Text id)
{
    return id == kSubmission || id == kTransfer || id == kDelivery;
}

// A text made in out from a QString (the rare value beyond ASCII that Qt's rules decide).
Text Kept(std::string& out, const QString& text)
{
    out = text.toStdString();
    return out;
}

// The place of a UTF-8 text's byte as the index of a character of its QString.
qsizetype CharacterIndex(Text text, size_t byte)
{
    qsizetype n = 0;
    for (size_t i = 0; i < byte; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80)
            n += c >= 0xF0 ? 2 : 1; // beyond the first plane: two characters
    }
    return n;
}

// The text less its last n characters (all of it gone when it is shorter).
Text DropLast(Text text, size_t n, CLineTexts& texts)
{
    const size_t tail = std::min(text.size(), 4 * n);
    if (IsAsciiText(text.substr(text.size() - tail)))
        return text.substr(0, text.size() - std::min(text.size(), n));
    const QString t = FromUtf8(text);
    return Kept(texts.Next(), t.left(qMax<qsizetype>(0, t.size() - qsizetype(n))));
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// Qt's comparisons with case ignored, which fold beyond ASCII too.
bool EqualsIgnoringCase(Text text, Text word)
{
    if (!IsAsciiText(text))
        return FromUtf8(text).compare(FromUtf8(word), Qt::CaseInsensitive) == 0;
    if (text.size() != word.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (AsciiLower(text[i]) != AsciiLower(word[i]))
            return false;
    }
    return true;
}

bool StartsIgnoringCase(Text text, Text prefix)
{
    if (!IsAsciiText(text) || !IsAsciiText(prefix))
        return FromUtf8(text).startsWith(FromUtf8(prefix), Qt::CaseInsensitive);
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// A field's number as WcsToLong reads it; plain digits (nearly every field) without a text.
qint64 FieldNumber(Text text)
{
    if (!text.empty() && text.size() <= 9) {
        qint64 value = 0;
        for (const char c : text) {
            if (c < '0' || c > '9')
                return WcsToLong(FromUtf8(text));
            value = value * 10 + (c - '0');
        }
        return value;
    }
    return WcsToLong(FromUtf8(text));
}

// The fields of a message-tracking row that a log's columns fill; Skipped: a column that is
// neither stored nor shown, Shown: one shown only.
enum class Field
{
    Skipped,
    Shown,
    Date,
    Time,
    ClientHost,
    ServerHost,
    Recipients,
    EventId,
    MessageId,
    Priority,
    TotalBytes,
    RecipientCount,
    Origination,
    Encryption,
    Subject,
    Sender
};

// A column's text into its field of the row: texts as they are, numbers as WcsToLong reads
// them.
void Put(MessageLogValues& row, Field field, Text f)
{
    switch (field) {
    case Field::Date: row.date = f; break;
    case Field::Time: row.time = f; break;
    case Field::ClientHost: row.clientHost = f; break;
    case Field::ServerHost: row.serverHost = f; break;
    case Field::Recipients: row.recipient = f; break;
    case Field::EventId: row.eventId = FieldNumber(f); break;
    case Field::MessageId: row.messageId = f; break;
    case Field::Priority: row.priority = FieldNumber(f); break;
    case Field::TotalBytes: row.totalBytes = FieldNumber(f); break;
    case Field::RecipientCount: row.recipientCount = FieldNumber(f); break;
    case Field::Origination: row.origination = f; break;
    case Field::Encryption: row.encryption = FieldNumber(f); break;
    case Field::Subject: row.subject = f; break;
    case Field::Sender: row.sender = f; break;
    case Field::Skipped:
    case Field::Shown: break;
    }
}

// The classic layout's columns in their order; a line has every one of them, and the columns
// past them are shown only.
constexpr Field kClassicColumns[] = {
    Field::Date,        Field::Time,         Field::Skipped,  Field::ClientHost,     Field::Skipped,
    Field::ServerHost,  Field::Skipped,      Field::Recipients, Field::EventId,      Field::MessageId,
    Field::Priority,    Field::Skipped,      Field::TotalBytes, Field::RecipientCount, Field::Origination,
    Field::Encryption,  Field::Skipped,      Field::Skipped,  Field::Subject,        Field::Sender};

} // namespace

CMessageTrackingLogScanner::CMessageTrackingLogScanner() = default;

QString CMessageTrackingLogScanner::LogFilePath(const QString& fileName) const
{
    return m_strLogFolder + QLatin1Char('\\') + fileName;
}

ScanResult CMessageTrackingLogScanner::ScanFolder(IScanDatabase* db, int scanId, int scanType, const QString& fromDate,
                                            int exchangeId)
{
    if (IsScanStopped())
        return ScanResult::Stopped();
    m_bContinueAfterFailedFile = 1;
    m_status.SetSink(m_pSink);
    m_sentMessages.Clear();
    m_strDatabaseError.clear();

    int error = -1;
    const ScanServices& services = GetScanServices();
    const int generation = services.getExchangeGeneration ? services.getExchangeGeneration(error) : 0;
    if (error != -1) {
        QString text;
        FormatSystemError(text, static_cast<DWORD>(error));
        AppendLogLine(m_pSink, text + QStringLiteral("\r\n"));
        m_arrFailures.append(QStringLiteral("The server's generation could not be read: ") + text.trimmed());
        return ScanResult::Failed(m_arrFailures.constLast());
    }
    if (generation == 1)
        m_bGen1Format = 1;
    else if (generation == 2)
        m_bGen2Format = 1;

    // A folder that is missing (an unmounted share, a wrong path) or is a file holds rows the
    // scan cannot read: that is a failure, not an empty folder. The other steps still run.
    if (scanType == 1 || scanType == 2) {
        if (const DWORD folderError = FolderAccessError(m_strLogFolder, m_shareAccount)) {
            QString text;
            FormatSystemError(text, folderError);
            Fail(QStringLiteral("The message-tracking log folder %1 cannot be read: %2").arg(m_strLogFolder, text.trimmed()));
            SetProgressPos(m_pSink, 100);
            return ScanResult::Done();
        }
    }

    QStringList files;
    if (scanType == 1) {
        ListLogFiles(files, scanType, QString());
    } else if (scanType == 2) {
        QString fromFile;
        MakeFromFileName(fromDate, fromFile);
        ListLogFiles(files, scanType, fromFile);
    }

    ScanResult result;
    const qsizetype count = files.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (IsScanStopped())
            break;
        SetProgressPos(m_pSink, static_cast<int>(i * 100 / count));
        if (files.at(i).isEmpty())
            continue;
        // A file that fails has said why, in its own words.
        if (!ReadLogFile(files.at(i), db, scanId, exchangeId) && m_bContinueAfterFailedFile == 0) {
            result = ScanResult::Failed(m_arrFailures.isEmpty() ? QString() : m_arrFailures.constLast());
            break;
        }
    }
    SetProgressPos(m_pSink, 100);
    return result;
}

void CMessageTrackingLogScanner::ListLogFiles(QStringList& list, int scanType, const QString& fromFileName)
{
    QStringList skipped;
    const QStringList names = ListFolderFileNames(m_strLogFolder, m_shareAccount, &skipped);
    for (const QString& name : std::as_const(skipped))
        ReportScanLine(m_pSink, QStringLiteral("Passed over %1: it is not a regular file.").arg(LogFilePath(name)));
    if (scanType == 1) {
        list.append(names);
        return;
    }
    if (scanType != 2)
        return;
    const std::int32_t from = WcsToLong(fromFileName);
    const bool classic = m_bGen1Format == 0 && m_bGen2Format == 0;
    for (const QString& name : names) {
        std::int32_t day = 0;
        if (classic) {
            day = WcsToLong(name);
        } else {
            day = WcsToLong(name.mid(6, 8));
            if (day == 0)
                day = WcsToLong(name.mid(m_bGen2Format != 0 ? 8 : 7, 8));
        }
        if (day != 0 && day >= from)
            list.append(name);
    }
}

bool CMessageTrackingLogScanner::MakeFromFileName(const QString& dateText, QString& out)
{
    if (IsScanStopped() || dateText.isEmpty())
        return false;
    out = LogFileDayText(dateText).left(10).remove(QLatin1Char('-')) + QStringLiteral(".log");
    return true;
}

void CMessageTrackingLogScanner::Fail(const QString& text)
{
    ReportScanLine(m_pSink, text);
    m_arrFailures.append(text);
}

void CMessageTrackingLogScanner::ReadFailure(const QString& path, const CLogLineReader& reader)
{
    Fail(QStringLiteral("The message-tracking log %1 could not be read after line %2: %3")
             .arg(path, QString::number(reader.LineNumber()), reader.ErrorText()));
}

bool CMessageTrackingLogScanner::ReadLogFile(const QString& fileName, IScanDatabase* db, int scanId, int exchangeId)
{
    if (fileName.isEmpty())
        return false;
    m_bLastWasSubmission = false;
    m_bFieldsLayout = false;
    m_serverName = CurrentScanServer().toStdString();
    m_attendant = (m_strServerName + QStringLiteral("-sa")).toStdString();
    const QString path = LogFilePath(fileName);
    AppendLogLine(m_pSink, QStringLiteral("Retrieving Details of ") + path + QStringLiteral("\r\n"));

    CLogLineReader reader;
    if (!OpenScanLog(reader, path, m_shareAccount)) {
        // Its rows would be missing without a word: the file is passed over, and the scan
        // fails when it ends.
        Fail(QStringLiteral("The message-tracking log %1 could not be opened: %2").arg(path, reader.ErrorText()));
        return true;
    }

    // The header is the first line that is not blank.
    std::string_view bytes;
    CLogLineReader::Result r;
    do {
        r = reader.Next(bytes);
    } while (r == CLogLineReader::Result::Line && DecodeLogLine(bytes).trimmed().isEmpty());
    if (r == CLogLineReader::Result::End)
        return true; // an empty file holds no rows
    if (r == CLogLineReader::Result::Error) {
        ReadFailure(path, reader);
        return true;
    }
    const QString first = r == CLogLineReader::Result::Line ? DecodeLogLine(bytes).trimmed() : QString();
    const bool header = first == QLatin1String("# Message Tracking Log File") ||
                        first.contains(QLatin1String("#Software: Microsoft Exchange Server"));
    if (!header) {
        Fail(QStringLiteral("The file %1 is not a message-tracking log.").arg(path));
        return false;
    }
    if (first == QLatin1String("#Software: Microsoft Exchange Server") && m_bGen2Format == 0)
        m_bGen1Format = 1;
    const bool delimited = m_bGen1Format != 0 || m_bGen2Format != 0;

    bool result = true;
    bool insertFailed = false;
    RefusedLines refused;
    {
        CScanBatch batch(db);
        m_pBatch = &batch;
        MessageLogValues row;
        while (!IsScanStopped()) {
            r = reader.Next(bytes);
            if (r == CLogLineReader::Result::TooLong) {
                refused.Add(reader.LineNumber());
                continue;
            }
            if (r != CLogLineReader::Result::Line)
                break;
            if (bytes.empty())
                continue;
            if (bytes.front() == '#') {
                if (delimited)
                    TakeFieldsLine(DecodeLogLine(bytes));
                continue;
            }
            const std::string_view line = DecodedUtf8(bytes, m_lineUtf8);
            m_lineTexts.Reset();
            row = MessageLogValues();
            LineRead read;
            if (m_bGen2Format != 0)
                read = ParseGen2Line(db, line, row, exchangeId);
            else if (m_bGen1Format != 0)
                read = ParseGen1Line(db, line, row, exchangeId);
            else
                read = ParseClassicLine(db, line, row, exchangeId);
            if (IsScanStopped())
                break;
            if (read != LineRead::Row) {
                if (read == LineRead::Unreadable)
                    refused.Add(reader.LineNumber());
                continue;
            }
            if (delimited && IsSentAgain(row))
                continue;
            if (!LocalTimes(row)) {
                refused.Add(reader.LineNumber());
                continue;
            }
            row.scanId = scanId;
            row.serverName = m_serverName;
            bool closeFile = false;
            if (!InsertEachRecipient(row, db, closeFile)) {
                result = false;
                insertFailed = true;
            }
            if (closeFile)
                break;
        }
        m_pBatch = nullptr;
        // Rows that their commit lost are rows not stored.
        if (SqlResult committed = batch.Finish(); !committed.Succeeded()) {
            m_strDatabaseError = std::move(committed.text);
            result = false;
            insertFailed = true;
        }
    }
    if (refused.count > 0)
        ReportScanLine(m_pSink, QStringLiteral("%1 lines of %2 could not be read; the first is line %3.")
                                    .arg(QString::number(refused.count), path, QString::number(refused.first)));
    if (insertFailed)
        Fail(QStringLiteral("Rows of the message-tracking log %1 could not be stored: %2").arg(path, m_strDatabaseError));
    if (reader.HasError()) {
        // The rows read before the failure stay; the next file is read all the same.
        ReadFailure(path, reader);
        return true;
    }
    return result;
}

bool CMessageTrackingLogScanner::IsSentAgain(const MessageLogValues& row)
{
    // A message submitted from a mailbox is logged as received from the store, then received
    // and sent over SMTP by each server on its way out; one from outside is received over SMTP
    // before its deliveries. Its first such line counts it as sent, whatever the seconds of
    // the others. Deliveries (1028) are each a receipt and all stay.
    if (row.eventId != 1027 || row.messageId.empty())
        return false;
    m_sentKey.assign(row.messageId).append(1, '\n');
    for (const char c : row.sender)
        m_sentKey.append(1, AsciiLower(c));
    return !m_sentMessages.Insert(std::hash<std::string>{}(m_sentKey));
}

bool CMessageTrackingLogScanner::InsertEachRecipient(MessageLogValues& row, IScanDatabase* db, bool& closeFile)
{
    // One row per recipient of the list; empty places of the list (";;", a ";" at either end)
    // name nobody.
    QVarLengthArray<Text, 8> recipients;
    const Text list = row.recipient;
    for (size_t begin = 0; begin <= list.size();) {
        const size_t end = std::min(list.find(';', begin), list.size());
        if (end > begin)
            recipients.append(list.substr(begin, end - begin));
        begin = end + 1;
    }
    if (!recipients.isEmpty())
        row.recipient = recipients.at(0);
    if (!InsertRecord(row, db)) {
        closeFile = true;
        return false;
    }
    bool ok = true;
    for (qsizetype k = 1; k < recipients.size() && !IsScanStopped(); ++k) {
        row.recipient = recipients.at(k);
        if (!InsertRecord(row, db))
            ok = false;
    }
    return ok;
}

bool CMessageTrackingLogScanner::LocalTimes(MessageLogValues& row)
{
    const bool classic = m_bGen1Format == 0 && m_bGen2Format == 0;
    if (classic) {
        row.time = DropLast(row.time, 3, m_lineTexts); // "0:0:16 GMT"
        row.origination = DropLast(row.origination, 3, m_lineTexts);
    } else {
        row.time = DropLast(row.time, 5, m_lineTexts); // "05:03:02.123Z"
        row.origination = DropLast(row.origination, 5, m_lineTexts);
        if (row.origination.find('T') != Text::npos) {
            std::string& spaced = m_lineTexts.Next();
            spaced.assign(row.origination);
            std::replace(spaced.begin(), spaced.end(), 'T', ' ');
            row.origination = spaced;
        }
    }
    // Date and time of the line are one UTC instant: converted together they keep the local
    // day right around midnight and daylight-saving changes.
    std::string& localDate = m_lineTexts.Next();
    std::string& localTime = m_lineTexts.Next();
    if (ConvertUtcDateAndTime(row.date, row.time, localDate, localTime)) {
        if (!IsStoredDay(localDate))
            return false;
        row.date = localDate;
        row.time = localTime;
    }
    std::string& localOrigination = m_lineTexts.Next();
    if (UtcToLocalDateTimeText(row.origination, localOrigination)) {
        if (!IsStoredDay(localOrigination))
            return false;
        row.origination = localOrigination;
    }
    return true;
}

bool CMessageTrackingLogScanner::InsertRecord(const MessageLogValues& row, IScanDatabase* db)
{
    if (IsScanStopped() || db == nullptr)
        return false;
    if (SqlResult written = db->RowWriter().WriteMessageLog(row); !written.Succeeded()) {
        m_strDatabaseError = std::move(written.text);
        return false;
    }
    ++m_nRowsStored;
    if (m_pBatch != nullptr)
        m_pBatch->RowWritten();
    return true;
}

void CMessageTrackingLogScanner::ShowItem(Text value)
{
    m_lastItem = value;
}

void CMessageTrackingLogScanner::ShowLastItem()
{
    // The label shows each value as it is taken, so between two refreshes the one a person
    // sees is the line's last, not the date that opens every line.
    if (!m_lastItem.empty() && m_status.IsDue())
        m_status.Show(QStringLiteral("Found Item '") + FromUtf8(m_lastItem) + QLatin1Char('\''));
    m_lastItem = Text();
}

bool CMessageTrackingLogScanner::TakeAddress(IScanDatabase* db, Text& field, int exchangeId, bool delimited)
{
    if (delimited && field.empty())
        field = kUnknown;
    Text resolved;
    if (ResolveAddress(db, field, resolved, exchangeId))
        field = resolved;
    if (field == "microsoft system attendant")
        return false;
    if (StartsIgnoringCase(field, m_attendant))
        return false;
    return true;
}

CMessageTrackingLogScanner::LineRead CMessageTrackingLogScanner::ParseClassicLine(IScanDatabase* db, Text line,
                                                                                  MessageLogValues& row, int exchangeId)
{
    m_lastItem = Text();
    if (IsScanStopped())
        return LineRead::Unreadable;
    if (line.find('\t') == Text::npos)
        return LineRead::Unreadable;
    QVarLengthArray<Text, 32> fields;
    for (size_t begin = 0;;) {
        const size_t end = line.find('\t', begin);
        fields.append(line.substr(begin, end == Text::npos ? Text::npos : end - begin));
        if (end == Text::npos)
            break;
        begin = end + 1;
    }
    // Every field is followed by a tab; a last field that lacks it is still a field.
    if (fields.last().empty())
        fields.removeLast();
    constexpr qsizetype kColumns = qsizetype(std::size(kClassicColumns));
    for (qsizetype k = 0; k < fields.size(); ++k) {
        Text f = fields.at(k);
        const Field field = k < kColumns ? kClassicColumns[k] : Field::Shown;
        switch (field) {
        case Field::Skipped:
            continue;
        case Field::Recipients:
        case Field::Sender:
            if (!TakeAddress(db, f, exchangeId, false) || IsScanStopped())
                return LineRead::Dropped;
            break;
        case Field::EventId:
            if (f == kSubmission)
                m_bLastWasSubmission = true;
            if (f == kTransfer) {
                if (!m_bLastWasSubmission)
                    f = kSubmission;
                m_bLastWasSubmission = false;
            }
            if (!IsStoredEvent(f))
                return LineRead::Dropped;
            break;
        case Field::Origination:
            if (f.empty() || f == "-") {
                std::string& stamp = m_lineTexts.Next();
                stamp.append(row.date).append(1, ' ').append(row.time);
                f = stamp;
            }
            break;
        case Field::Subject:
            if (f == "-")
                f = Text();
            break;
        default:
            break;
        }
        Put(row, field, f);
        ShowItem(f);
    }
    ShowLastItem();
    return fields.size() >= kColumns ? LineRead::Row : LineRead::Unreadable;
}

CMessageTrackingLogScanner::LineRead CMessageTrackingLogScanner::ParseGen1Line(IScanDatabase* db, Text line,
                                                                               MessageLogValues& row, int exchangeId)
{
    return ParseDelimitedLine(db, line, row, exchangeId, false);
}

CMessageTrackingLogScanner::LineRead CMessageTrackingLogScanner::ParseGen2Line(IScanDatabase* db, Text line,
                                                                               MessageLogValues& row, int exchangeId)
{
    return ParseDelimitedLine(db, line, row, exchangeId, true);
}

namespace {

// Where one field of a comma-separated line lies: [begin, end) of the line; a quoted field's
// span holds its text between the quotes, doubled quotes still doubled, and the text that
// follows the closing quote up to the separator in [tailBegin, end).
struct FieldSpan
{
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype tailBegin = -1;
};

using FieldSpans = QVarLengthArray<FieldSpan, 32>;

// Splits at sep as CSV does: a field that starts with a double quote runs to its closing quote
// ("" inside standing for one quote); a quote anywhere else, or one that is never closed, is
// text.
void SplitFields(Text line, char sep, FieldSpans& spans)
{
    spans.clear();
    const qsizetype n = qsizetype(line.size());
    const char* d = line.data();
    qsizetype i = 0;
    for (;;) {
        FieldSpan f;
        qsizetype close = -1;
        if (i < n && d[i] == '"') {
            for (qsizetype k = i + 1; k < n; ++k) {
                if (d[k] != '"')
                    continue;
                if (k + 1 < n && d[k + 1] == '"') {
                    ++k;
                    continue;
                }
                close = k;
                break;
            }
        }
        if (close >= 0) {
            f.begin = i + 1;
            f.tailBegin = close;
            i = close;
        } else {
            f.begin = i;
        }
        if (const void* at = i < n ? std::memchr(d + i, sep, size_t(n - i)) : nullptr)
            i = static_cast<const char*>(at) - d;
        else
            i = n;
        f.end = i;
        spans.append(f);
        if (i >= n)
            break;
        ++i; // the separator
        if (i == n) {
            spans.append(FieldSpan{n, n, -1});
            break;
        }
    }
}

// The separator of a line is the comma when it has more than 19 of them outside quotes, else
// the tab.
void FindFields(Text line, FieldSpans& spans)
{
    SplitFields(line, ',', spans);
    if (spans.size() - 1 <= 19)
        SplitFields(line, '\t', spans);
}

// A field's text: the bytes of the line, or for a quoted field its text unquoted in texts.
Text FieldText(Text line, const FieldSpan& f, CLineTexts& texts)
{
    if (f.tailBegin < 0)
        return line.substr(size_t(f.begin), size_t(f.end - f.begin));
    std::string& text = texts.Next();
    for (qsizetype i = f.begin; i < f.tailBegin; ++i) {
        text += line[size_t(i)];
        if (line[size_t(i)] == '"' && i + 1 < f.tailBegin && line[size_t(i) + 1] == '"')
            ++i; // "" stands for one quote
    }
    if (f.tailBegin < f.end)
        text.append(line.substr(size_t(f.tailBegin) + 1, size_t(f.end - f.tailBegin - 1)));
    return text;
}

// The kept columns of a comma-separated line in the order of the layout's members: their names
// in a "#Fields:" line and the fields they fill (the date-time column both date and time).
struct DelimitedColumn
{
    const char* name;
    Field field;
};
constexpr DelimitedColumn kDelimitedColumns[] = {
    {"date-time", Field::Date},          {"client-hostname", Field::ClientHost}, {"server-hostname", Field::ServerHost},
    {"event-id", Field::EventId},        {"message-id", Field::MessageId},       {"recipient-address", Field::Recipients},
    {"total-bytes", Field::TotalBytes},  {"recipient-count", Field::RecipientCount},
    {"message-subject", Field::Subject}, {"sender-address", Field::Sender},      {"message-info", Field::Origination}};

} // namespace

CMessageTrackingLogScanner::DelimitedLayout CMessageTrackingLogScanner::DefaultLayout() const
{
    const bool gen2 = m_bGen2Format != 0;
    DelimitedLayout l;
    l.column[kDateTime] = 0;
    l.column[kClient] = 2;
    l.column[kServer] = 4;
    l.column[kEvent] = 8;
    l.column[kMessageId] = 10;
    l.column[kRecipient] = gen2 ? 12 : 11;
    l.column[kBytes] = gen2 ? 14 : 13;
    l.column[kCount] = gen2 ? 15 : 14;
    l.column[kSubject] = gen2 ? 18 : 17;
    l.column[kSender] = gen2 ? 19 : 18;
    l.column[kOrigination] = gen2 ? 21 : 20;
    return l;
}

void CMessageTrackingLogScanner::TakeFieldsLine(const QString& line)
{
    static const QString kFields = QStringLiteral("#Fields:");
    if (!line.startsWith(kFields))
        return;
    const QStringList names = line.mid(kFields.size()).trimmed().split(QLatin1Char(','));
    DelimitedLayout l;
    for (int role = 0; role < kRoles; ++role) {
        l.column[role] = -1;
        for (qsizetype k = 0; k < names.size(); ++k) {
            if (names.at(k).trimmed().compare(QLatin1String(kDelimitedColumns[role].name), Qt::CaseInsensitive) == 0) {
                l.column[role] = static_cast<int>(k);
                break;
            }
        }
        // A list that does not name every kept column describes no layout the lines can
        // be read by: the generation's own order stays.
        if (l.column[role] < 0)
            return;
    }
    m_layout = l;
    m_bFieldsLayout = true;
}

QStringList CMessageTrackingLogScanner::SplitDelimitedLine(const QString& line)
{
    const QByteArray utf8 = line.toUtf8();
    FieldSpans spans;
    FindFields(BytesView(utf8), spans);
    CLineTexts texts;
    QStringList fields;
    fields.reserve(spans.size());
    for (const FieldSpan& f : spans)
        fields.append(FromUtf8(FieldText(BytesView(utf8), f, texts)));
    return fields;
}

CMessageTrackingLogScanner::LineRead CMessageTrackingLogScanner::ParseDelimitedLine(IScanDatabase* db, Text line,
                                                                                    MessageLogValues& row,
                                                                                    int exchangeId, bool gen2)
{
    static_assert(std::size(kDelimitedColumns) == size_t(kRoles));
    m_lastItem = Text();
    if (IsScanStopped())
        return LineRead::Unreadable;
    const size_t marker = line.find("#Fields:");
    if (marker != Text::npos && CharacterIndex(line, marker) < 15)
        return LineRead::Dropped;
    FieldSpans fields;
    FindFields(line, fields);
    if (fields.size() < 13)
        return LineRead::Unreadable;

    const DelimitedLayout layout = m_bFieldsLayout ? m_layout : DefaultLayout();
    for (int role = 0; role < kRoles; ++role) {
        const int k = layout.column[role];
        if (k < 0 || k >= fields.size()) {
            ShowLastItem();
            return LineRead::Unreadable; // the line lacks the column: not of the layout
        }
        Text f = FieldText(line, fields.at(k), m_lineTexts);
        const Field field = kDelimitedColumns[role].field;
        switch (field) {
        case Field::Date: {
            const size_t t = f.find('T');
            Text time = t == Text::npos ? Text() : f.substr(t + 1);
            if (time.find('T') != Text::npos) {
                std::string& kept = m_lineTexts.Next();
                std::remove_copy(time.begin(), time.end(), std::back_inserter(kept), 'T');
                time = kept;
            }
            row.date = f.substr(0, t);
            ShowItem(row.date);
            row.time = time;
            ShowItem(row.time);
            continue;
        }
        case Field::EventId: {
            const Text id = MapEventName(f);
            if (!IsStoredEvent(id))
                return LineRead::Dropped;
            f = id;
            break;
        }
        case Field::Recipients:
        case Field::Sender:
            if (!TakeAddress(db, f, exchangeId, true) || IsScanStopped())
                return LineRead::Dropped;
            break;
        case Field::Origination: {
            const size_t z = f.find('Z');
            const size_t semicolon = f.find(';');
            const bool stamp =
                z != Text::npos && (!gen2 || (semicolon != Text::npos && CharacterIndex(f, semicolon) == 24));
            if (stamp) {
                f = f.substr(0, z + 1);
            } else {
                std::string& both = m_lineTexts.Next();
                both.append(row.date).append(1, ' ').append(row.time);
                f = both;
            }
            break;
        }
        case Field::Subject:
            if (f == "-")
                f = Text();
            break;
        default:
            break;
        }
        Put(row, field, f);
        ShowItem(f);
    }
    ShowLastItem();
    return LineRead::Row;
}

Text CMessageTrackingLogScanner::MapEventName(Text word)
{
    if (EqualsIgnoringCase(word, "RECEIVE") || EqualsIgnoringCase(word, "SEND"))
        return kSubmission;
    if (EqualsIgnoringCase(word, "DELIVER"))
        return kDelivery;
    return Text();
}

bool CMessageTrackingLogScanner::ResolveAddress(IScanDatabase* db, Text address, Text& out, int exchangeId)
{
    if (IsScanStopped())
        return false;
    const CMailboxUserAddresses* users = m_pUserAddresses;
    const size_t slash = address.rfind('/');
    if (slash != Text::npos) {
        // A directory name: the user whose X.500 address it is; else its last part less
        // "/cn=", in small letters, which names the user by his alias.
        if (users != nullptr && users->MailOfX500(address, out))
            return true;
        const Text last = address.substr(slash);
        std::string& tail = m_lineTexts.Next();
        if (IsAsciiText(last)) {
            if (last.size() > 4)
                tail.assign(last.substr(4));
            std::transform(tail.begin(), tail.end(), tail.begin(), AsciiLower);
        } else {
            Kept(tail, FromUtf8(last).mid(4).toLower());
        }
        out = tail;
        if (users == nullptr || !users->MailOfAlias(tail, out))
            LookupUserAddress(db, tail, out, exchangeId);
    } else if (address.find('@') == Text::npos) {
        // A bare name: a user's alias, or a name of the user-address rows.
        if (users == nullptr || !users->MailOfAlias(address, out))
            LookupUserAddress(db, address, out, exchangeId);
    }
    return !out.empty();
}

bool CMessageTrackingLogScanner::LookupUserAddress(IScanDatabase* db, Text value, Text& out, int exchangeId)
{
    if (value.empty() || db == nullptr)
        return false;
    const size_t at = value.find('@');
    const bool byMail = at != Text::npos && at >= 1;
    QHash<QByteArray, QByteArray>& cache = byMail ? m_byMail : m_byName;
    const auto it = cache.constFind(QByteArray::fromRawData(value.data(), qsizetype(value.size())));
    if (it != cache.constEnd()) {
        // The cache's texts are never changed nor removed while the scanner lives.
        if (!it->isEmpty())
            out = BytesView(*it);
        return true;
    }
    ++m_nLookups;
    QString found;
    if (SqlResult ran = db->RowWriter().UserAddress(byMail, FromUtf8(value), exchangeId, found); !ran.Succeeded()) {
        m_strDatabaseError = std::move(ran.text);
        return false; // a failed query finds nothing, and is asked again next time
    }
    const auto stored = cache.insert(QByteArray(value.data(), qsizetype(value.size())), found.toUtf8());
    if (!found.isEmpty())
        out = BytesView(*stored);
    return true;
}
