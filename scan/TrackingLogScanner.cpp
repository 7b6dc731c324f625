#include "scan/TrackingLogScanner.h"

#include "platform/win/ErrorText.h"
#include "platform/iislog/LogText.h"
#include "platform/win/CRuntime.h"
#include "scan/ScanDatabase.h"
#include "scan/ScanFiles.h"
#include "scan/ScanFlags.h"
#include "scan/ScanServices.h"
#include "scan/ScanStatements.h"
#include "scan/ScanTime.h"

#include <QVarLengthArray>

namespace {

const QString kUnknown = QStringLiteral("<Unknown>");

bool IsStoredEvent(const QString& id)
{
    return id == QLatin1String("1027") || id == QLatin1String("1019") || id == QLatin1String("1028");
}

// The text less its last n characters (all of it gone when it is shorter).
QString DropLast(const QString& text, qsizetype n)
{
    return text.left(qMax<qsizetype>(0, text.size() - n));
}

QString FailureText(unsigned code)
{
    if (code == 0 || code == 10053)
        return QStringLiteral("Error: The general network error.");
    QString text;
    return FormatSystemError(text, code);
}

} // namespace

CMessageTrackingLogScanner::CMessageTrackingLogScanner() = default;

QString CMessageTrackingLogScanner::LogFilePath(const QString& fileName) const
{
    return m_strLogFolder + QLatin1Char('\\') + fileName;
}

bool CMessageTrackingLogScanner::ScanFolder(IScanDatabase* db, int scanId, int scanType, const QString& fromDate,
                                            int exchangeId)
{
    if (IsScanStopped())
        return false;
    m_bContinueAfterFailedFile = 1;
    m_status.SetLabel(m_pStatusLabel);

    int error = -1;
    const ScanServices& services = GetScanServices();
    const int generation = services.getExchangeGeneration ? services.getExchangeGeneration(error) : 0;
    if (error != -1) {
        QString text;
        FormatSystemError(text, static_cast<DWORD>(error));
        AppendLogLine(m_pLogBox, text + QStringLiteral("\r\n"));
        m_arrFailures.append(QStringLiteral("The server's generation could not be read: ") + text.trimmed());
        return false;
    }
    if (generation == 1)
        m_bGen1Format = 1;
    else if (generation == 2)
        m_bGen2Format = 1;

    // A folder that is missing (an unmounted share, a wrong path) or is a file holds rows the
    // scan cannot read: that is a failure, not an empty folder. The other steps still run.
    if (scanType == 1 || scanType == 2) {
        if (const DWORD folderError = FolderAccessError(m_strLogFolder)) {
            QString text;
            FormatSystemError(text, folderError);
            Fail(QStringLiteral("The message-tracking log folder %1 cannot be read: %2").arg(m_strLogFolder, text.trimmed()));
            SetProgressPos(m_pProgressBar, 100);
            return true;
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

    bool result = true;
    const qsizetype count = files.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (IsScanStopped())
            break;
        SetProgressPos(m_pProgressBar, static_cast<int>(i * 100 / count));
        if (files.at(i).isEmpty())
            continue;
        if (!ReadLogFile(files.at(i), db, scanId, exchangeId)) {
            AppendLogLine(m_pLogBox, FailureText(m_dwLastError) + QStringLiteral("\r\n"));
            if (m_bContinueAfterFailedFile == 0) {
                result = false;
                break;
            }
        }
    }
    SetProgressPos(m_pProgressBar, 100);
    return result;
}

void CMessageTrackingLogScanner::ListLogFiles(QStringList& list, int scanType, const QString& fromFileName)
{
    QStringList skipped;
    const QStringList names = ListFolderFileNames(LocalScanPath(m_strLogFolder), &skipped);
    for (const QString& name : std::as_const(skipped))
        ReportScanLine(m_pLogBox, QStringLiteral("Passed over %1: it is not a regular file.").arg(LogFilePath(name)));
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
    out = dateText.left(10).remove(QLatin1Char('-')) + QStringLiteral(".log");
    return true;
}

void CMessageTrackingLogScanner::Fail(const QString& text)
{
    ReportScanLine(m_pLogBox, text);
    m_arrFailures.append(text);
}

void CMessageTrackingLogScanner::ReadFailure(const QString& path, const CLogLineReader& reader)
{
    Fail(QStringLiteral("The message-tracking log %1 could not be read after line %2: %3")
             .arg(path, QString::number(reader.LineNumber()), reader.ErrorText()));
}

bool CMessageTrackingLogScanner::ReadLogFile(const QString& fileName, IScanDatabase* db, int scanId, int exchangeId)
{
    m_dwLastError = 0;
    if (fileName.isEmpty())
        return false;
    m_strLastEvent.clear();
    m_bFieldsLayout = false;
    const QString path = LogFilePath(fileName);
    AppendLogLine(m_pLogBox, QStringLiteral("Retrieving Details of ") + path + QStringLiteral("\r\n"));

    CLogLineReader reader;
    if (!reader.Open(LocalScanPath(path))) {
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
    if (!header)
        return false;
    if (first == QLatin1String("#Software: Microsoft Exchange Server") && m_bGen2Format == 0)
        m_bGen1Format = 1;
    const bool delimited = m_bGen1Format != 0 || m_bGen2Format != 0;

    bool result = true;
    bool insertFailed = false;
    RefusedLines refused;
    {
        CScanBatch batch(db);
        m_pBatch = &batch;
        QStringList values;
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
            const QString line = DecodeLogLine(bytes);
            values.clear();
            m_bLineDropped = false;
            if (m_bGen2Format != 0)
                ParseGen2Line(db, line, values, exchangeId);
            else if (m_bGen1Format != 0)
                ParseGen1Line(db, line, values, exchangeId);
            else
                ParseClassicLine(db, line, values, exchangeId);
            if (IsScanStopped())
                break;
            if (values.size() < 14) {
                // Dropped by a rule (an event or address not stored) or not of the layout.
                if (!m_bLineDropped)
                    refused.Add(reader.LineNumber());
                continue;
            }
            bool closeFile = false;
            if (!InsertEachRecipient(values, db, scanId, closeFile)) {
                result = false;
                insertFailed = true;
            }
            if (closeFile)
                break;
        }
        m_pBatch = nullptr;
    }
    if (refused.count > 0)
        ReportScanLine(m_pLogBox, QStringLiteral("%1 lines of %2 could not be read; the first is line %3.")
                                      .arg(QString::number(refused.count), path, QString::number(refused.first)));
    if (insertFailed) {
        const QString reason = db != nullptr ? db->GetLastError() : QString();
        m_arrFailures.append(QStringLiteral("Rows of the message-tracking log %1 could not be stored: %2").arg(path, reason));
    }
    if (reader.HasError()) {
        // The rows read before the failure stay; the next file is read all the same.
        ReadFailure(path, reader);
        return true;
    }
    return result;
}

bool CMessageTrackingLogScanner::InsertEachRecipient(TrackingRow& row, IScanDatabase* db, int scanId, bool& closeFile)
{
    // One row per recipient of the list; empty places of the list (";;", a ";" at either end)
    // name nobody.
    const QStringList recipients = row.at(4).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (recipients.size() <= 1) {
        if (recipients.size() == 1)
            row[4] = recipients.at(0);
        if (!InsertRecord(row, db, scanId)) {
            closeFile = true;
            return false;
        }
        return true;
    }
    row[4] = recipients.at(0);
    if (!InsertRecord(row, db, scanId)) {
        closeFile = true;
        return false;
    }
    bool ok = true;
    for (qsizetype k = 1; k < recipients.size() && !IsScanStopped(); ++k) {
        row[4] = recipients.at(k);
        if (!InsertRecord(row, db, scanId))
            ok = false;
    }
    return ok;
}

bool CMessageTrackingLogScanner::InsertRecord(const TrackingRow& row, IScanDatabase* db, int scanId)
{
    if (IsScanStopped() || db == nullptr)
        return false;
    const bool classic = m_bGen1Format == 0 && m_bGen2Format == 0;
    QString date = row.at(0);
    QString time;
    QString origination;
    if (classic) {
        time = DropLast(row.at(1), 3); // "0:0:16 GMT"
        origination = DropLast(row.at(10), 3);
    } else {
        time = DropLast(row.at(1), 5); // "05:03:02.123Z"
        origination = DropLast(row.at(10), 5).replace(QLatin1Char('T'), QLatin1Char(' '));
    }
    // Date and time of the line are one UTC instant: converted together they keep the local
    // day right around midnight and daylight-saving changes.
    QString localDate;
    QString localTime;
    if (ConvertUtcDateAndTime(date, time, localDate, localTime)) {
        date = localDate;
        time = localTime;
    }
    QString localOrigination;
    if (ConvertUtcDateTime(origination, localOrigination))
        origination = localOrigination;

    MessageLogValues v;
    v.scanId = scanId;
    v.date = date;
    v.time = time;
    v.clientHost = row.at(2);
    v.serverHost = row.at(3);
    v.recipient = row.at(4);
    v.eventId = WcsToLong(row.at(5));
    v.messageId = row.at(6);
    v.priority = WcsToLong(row.at(7));
    v.totalBytes = WcsToLong(row.at(8));
    v.recipientCount = WcsToLong(row.at(9));
    v.origination = origination;
    v.encryption = WcsToLong(row.at(11));
    v.subject = row.at(12);
    v.sender = row.at(13);
    v.serverName = CurrentScanServer();
    if (!db->InsertMessageLog(v))
        return false;
    ++m_nRowsStored;
    if (m_pBatch != nullptr)
        m_pBatch->RowWritten();
    return true;
}

bool CMessageTrackingLogScanner::ConvertUtcDateTime(const QString& text, QString& out)
{
    if (IsScanStopped())
        return false;
    out = UtcToLocalDateTimeText(text);
    out.replace(QLatin1Char('\''), QLatin1Char(' '));
    return !out.isEmpty();
}

void CMessageTrackingLogScanner::ShowItem(const QString& value)
{
    if (m_status.IsDue())
        m_status.Show(QStringLiteral("Found Item '") + value + QLatin1Char('\''));
}

bool CMessageTrackingLogScanner::TakeAddress(IScanDatabase* db, QString& field, int exchangeId, bool delimited)
{
    if (delimited && field.isEmpty())
        field = kUnknown;
    QString resolved;
    if (ResolveAddress(db, field, resolved, exchangeId))
        field = resolved;
    if (field == QLatin1String("microsoft system attendant"))
        return false;
    if (field.startsWith(m_strServerName + QStringLiteral("-sa"), Qt::CaseInsensitive))
        return false;
    return true;
}

void CMessageTrackingLogScanner::ParseClassicLine(IScanDatabase* db, const QString& line, QStringList& values,
                                                  int exchangeId)
{
    if (IsScanStopped())
        return;
    if (!line.contains(QLatin1Char('\t')))
        return;
    QStringList fields = line.split(QLatin1Char('\t'));
    // Every field is followed by a tab; a last field that lacks it is still a field.
    if (fields.constLast().isEmpty())
        fields.removeLast();
    for (qsizetype k = 0; k < fields.size(); ++k) {
        QString f = fields.at(k);
        switch (k) {
        case 2: case 4: case 6: case 11: case 16: case 17:
            continue;
        case 7:
        case 19:
            if (!TakeAddress(db, f, exchangeId, false) || IsScanStopped()) {
                values.clear();
                m_bLineDropped = true;
                return;
            }
            break;
        case 8:
            if (f == QLatin1String("1027"))
                m_strLastEvent = QStringLiteral("1027");
            if (f == QLatin1String("1019")) {
                if (m_strLastEvent != QLatin1String("1027"))
                    f = QStringLiteral("1027");
                m_strLastEvent.clear();
            }
            if (!IsStoredEvent(f)) {
                values.clear();
                m_bLineDropped = true;
                return;
            }
            break;
        case 14:
            if (f.isEmpty() || f == QLatin1String("-"))
                f = values.value(0) + QLatin1Char(' ') + values.value(1);
            break;
        case 18:
            if (f == QLatin1String("-"))
                f.clear();
            break;
        default:
            break;
        }
        values.append(f);
        ShowItem(f);
    }
}

void CMessageTrackingLogScanner::ParseGen1Line(IScanDatabase* db, const QString& line, QStringList& values, int exchangeId)
{
    ParseDelimitedLine(db, line, values, exchangeId, false);
}

void CMessageTrackingLogScanner::ParseGen2Line(IScanDatabase* db, const QString& line, QStringList& values, int exchangeId)
{
    ParseDelimitedLine(db, line, values, exchangeId, true);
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
void SplitFields(const QString& line, QChar sep, FieldSpans& spans)
{
    spans.clear();
    const qsizetype n = line.size();
    const QChar* d = line.constData();
    qsizetype i = 0;
    for (;;) {
        FieldSpan f;
        qsizetype close = -1;
        if (i < n && d[i] == QLatin1Char('"')) {
            for (qsizetype k = i + 1; k < n; ++k) {
                if (d[k] != QLatin1Char('"'))
                    continue;
                if (k + 1 < n && d[k + 1] == QLatin1Char('"')) {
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
        while (i < n && d[i] != sep)
            ++i;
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
void FindFields(const QString& line, FieldSpans& spans)
{
    SplitFields(line, QLatin1Char(','), spans);
    if (spans.size() - 1 <= 19)
        SplitFields(line, QLatin1Char('\t'), spans);
}

QString FieldText(const QString& line, const FieldSpan& f)
{
    if (f.tailBegin < 0)
        return line.mid(f.begin, f.end - f.begin);
    QString text = line.mid(f.begin, f.tailBegin - f.begin).replace(QLatin1String("\"\""), QLatin1String("\""));
    if (f.tailBegin < f.end)
        text += QStringView(line).mid(f.tailBegin + 1, f.end - f.tailBegin - 1);
    return text;
}

// The names of the kept columns in a "#Fields:" line, in the order of the layout's members.
const char* const kFieldNames[] = {"date-time",        "client-hostname", "server-hostname", "event-id",
                                   "message-id",       "recipient-address", "total-bytes",  "recipient-count",
                                   "message-subject",  "sender-address",  "message-info"};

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
            if (names.at(k).trimmed().compare(QLatin1String(kFieldNames[role]), Qt::CaseInsensitive) == 0) {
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
    FieldSpans spans;
    FindFields(line, spans);
    QStringList fields;
    fields.reserve(spans.size());
    for (const FieldSpan& f : spans)
        fields.append(FieldText(line, f));
    return fields;
}

void CMessageTrackingLogScanner::ParseDelimitedLine(IScanDatabase* db, const QString& line, QStringList& values,
                                                    int exchangeId, bool gen2)
{
    if (IsScanStopped())
        return;
    const qsizetype marker = line.indexOf(QLatin1String("#Fields:"));
    if (marker >= 0 && marker < 15) {
        m_bLineDropped = true;
        return;
    }
    FieldSpans fields;
    FindFields(line, fields);
    if (fields.size() < 13)
        return;

    const DelimitedLayout layout = m_bFieldsLayout ? m_layout : DefaultLayout();
    QString dateValue;
    QString timeValue;
    values.reserve(14);
    for (int role = 0; role < kRoles; ++role) {
        const int k = layout.column[role];
        if (k < 0 || k >= fields.size())
            break; // the line lacks the column: not of the layout
        QString f = FieldText(line, fields.at(k));
        switch (role) {
        case kDateTime: {
            const qsizetype t = f.indexOf(QLatin1Char('T'));
            dateValue = t < 0 ? f : f.left(t);
            timeValue = t < 0 ? QString() : f.mid(t).remove(QLatin1Char('T'));
            values.append(dateValue);
            ShowItem(dateValue);
            values.append(timeValue);
            ShowItem(timeValue);
            continue;
        }
        case kEvent: {
            QString id;
            MapEventName(f, id);
            if (!IsStoredEvent(id)) {
                values.clear();
                m_bLineDropped = true;
                return;
            }
            f = id;
            break;
        }
        case kRecipient:
        case kSender:
            if (!TakeAddress(db, f, exchangeId, true) || IsScanStopped()) {
                values.clear();
                m_bLineDropped = true;
                return;
            }
            break;
        case kOrigination: {
            const qsizetype z = f.indexOf(QLatin1Char('Z'));
            const bool stamp = z >= 0 && (!gen2 || f.indexOf(QLatin1Char(';')) == 24);
            f = stamp ? f.left(z + 1) : dateValue + QLatin1Char(' ') + timeValue;
            break;
        }
        case kSubject:
            if (f == QLatin1String("-"))
                f.clear();
            break;
        default:
            break;
        }
        values.append(f);
        ShowItem(f);
    }
    if (values.size() >= 12)
        ReorderFields(values);
}

void CMessageTrackingLogScanner::MapEventName(const QString& word, QString& out)
{
    if (word.compare(QLatin1String("RECEIVE"), Qt::CaseInsensitive) == 0 ||
        word.compare(QLatin1String("SEND"), Qt::CaseInsensitive) == 0)
        out = QStringLiteral("1027");
    else if (word.compare(QLatin1String("DELIVER"), Qt::CaseInsensitive) == 0)
        out = QStringLiteral("1028");
}

void CMessageTrackingLogScanner::ReorderFields(QStringList& values)
{
    if (values.size() < 12)
        return;
    // In: date, time, client, server, event, message id, recipient, bytes, count, subject,
    // sender, origination.
    static const QString kZero = QStringLiteral("0");
    QStringList out;
    out.reserve(14);
    for (const int k : {0, 1, 2, 3, 6, 4, 5, -1, 7, 8, 11, -1, 9, 10})
        out.append(k < 0 ? kZero : std::move(values[k]));
    values = std::move(out);
}

bool CMessageTrackingLogScanner::ResolveAddress(IScanDatabase* db, const QString& address, QString& out, int exchangeId)
{
    if (IsScanStopped())
        return false;
    const qsizetype slash = address.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        // A directory name: its last part less "/cn=", in small letters.
        const QString tail = address.mid(slash).mid(4).toLower();
        out = tail;
        LookupUserAddress(db, tail, out, exchangeId);
    } else if (!address.contains(QLatin1Char('@'))) {
        LookupUserAddress(db, address, out, exchangeId);
    }
    return !out.isEmpty();
}

bool CMessageTrackingLogScanner::LookupUserAddress(IScanDatabase* db, const QString& value, QString& out, int exchangeId)
{
    if (value.isEmpty() || db == nullptr)
        return false;
    const bool byMail = value.indexOf(QLatin1Char('@')) >= 1;
    QHash<QString, QString>& cache = byMail ? m_byMail : m_byName;
    const auto it = cache.constFind(value);
    if (it != cache.constEnd()) {
        if (!it->isEmpty())
            out = *it;
        return true;
    }
    ++m_nLookups;
    QString found;
    const bool ran = db->GetColumnValue(ScanSql::kUserAddressTable, byMail ? ScanSql::kUserMailColumn : ScanSql::kUserNameColumn,
                                        byMail ? ScanSql::kUserNameColumn : ScanSql::kUserMailColumn, value, exchangeId, found);
    if (!ran)
        return false; // a failed query finds nothing, and is asked again next time
    cache.insert(value, found);
    if (!found.isEmpty())
        out = found;
    return true;
}
