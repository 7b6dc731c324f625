#include "scan/IisLogScanner.h"

#include "platform/iislog/IisLogNames.h"
#include "platform/iislog/IisLogReader.h"
#include "platform/win/CodePage.h"
#include "platform/win/ErrorText.h"
#include "scan/ScanDatabase.h"
#include "scan/ScanFiles.h"
#include "scan/ScanFlags.h"
#include "scan/ScanServices.h"
#include "scan/ScanStatements.h"
#include "scan/ScanTime.h"

#include <cstring>

namespace {

// The columns the scanner reads, looked up again when the log names its columns anew.
struct IisColumns
{
    int version = -1;
    int stem = -1, query = -1, cookie = -1, user = -1, clientIp = -1, bytesIn = -1, bytesOut = -1, method = -1,
        serverIp = -1, serverName = -1;

    void Refresh(const CIisLogReader& r)
    {
        if (version == r.LayoutVersion())
            return;
        version = r.LayoutVersion();
        stem = r.FieldIndex(QStringLiteral("cs-uri-stem"));
        query = r.FieldIndex(QStringLiteral("cs-uri-query"));
        cookie = r.FieldIndex(QStringLiteral("cs(Cookie)"));
        user = r.FieldIndex(QStringLiteral("cs-username"));
        clientIp = r.FieldIndex(QStringLiteral("c-ip"));
        bytesIn = r.FieldIndex(QStringLiteral("cs-bytes"));
        bytesOut = r.FieldIndex(QStringLiteral("sc-bytes"));
        method = r.FieldIndex(QStringLiteral("cs-method"));
        serverIp = r.FieldIndex(QStringLiteral("s-ip"));
        serverName = r.FieldIndex(QStringLiteral("s-computername"));
    }
};

// A value's text (UTF-8) in small letters, as the scan stores it, written into out.
std::string_view Lowered(std::string_view text, QByteArray& out)
{
    out.resize(qsizetype(text.size()));
    if (!LowerAscii(text, out.data()))
        out = FromUtf8(text).toLower().toUtf8();
    return BytesView(out);
}

// A byte count as a 32-bit number; 0 when it is missing or no such number.
qint64 ByteCount(const std::optional<std::string_view>& v)
{
    if (!v)
        return 0;
    // Plain digits that fit are read here; anything else as the text's own reading does.
    if (!v->empty() && v->size() <= 9) {
        qint64 n = 0;
        bool digits = true;
        for (const char c : *v) {
            digits = digits && c >= '0' && c <= '9';
            n = n * 10 + (c - '0');
        }
        if (digits)
            return n;
    }
    bool ok = false;
    const qint32 n = DecodeLogLine(*v).toInt(&ok);
    return ok ? n : 0;
}

// The request's local date and time as "y-m-d h:m:s" (no leading zeros) into out; empty when
// the record has none. W3C logs write UTC.
std::string_view AccessTime(const CIisLogReader& r, std::string& out)
{
    const bool utc = r.GetLayout() != CIisLogReader::Layout::Native;
    std::string_view dateText, timeText;
    if (r.DateAndTimeTexts(dateText, timeText) && LocalDateTimeText(dateText, timeText, utc, out))
        return out;
    QDate date;
    QTime time;
    if (!r.DateAndTime(date, time))
        return {};
    LocalDateTimeText(date, time, utc, out);
    return out;
}

// Where one file's values are written, so that a request allocates nothing.
struct RequestBuffers
{
    QByteArray stemText, cookieText, resource;
    QByteArray stem, clientIp, method, serverIp, serverName, lowResource, user;
    std::string cookieSeen, resourceSeen, accessTime;
};

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// The UTC day of a request; invalid when the record has no date and time.
QDate RequestDay(const CIisLogReader& r)
{
    QDate date;
    QTime time;
    if (!r.DateAndTime(date, time))
        return QDate();
    if (r.GetLayout() != CIisLogReader::Layout::Native)
        return date;
    return QDateTime(date, time, Qt::LocalTime).toUTC().date();
}

} // namespace

ScanResult CIisLogScanner::ScanFolder(IScanDatabase* db, int scanId, int scanType, const QString& fromDate)
{
    if (IsScanStopped())
        return ScanResult::Stopped();
    m_status.SetSink(m_pSink);
    int error = -1;
    const ScanServices& services = GetScanServices();
    const int generation = services.getExchangeGeneration ? services.getExchangeGeneration(error) : 0;
    if ((generation == 1 || generation == 2) && error == -1)
        m_bUtf8FileNames = 1;

    if (scanType == 1 || scanType == 2) {
        if (const DWORD folderError = FolderAccessError(m_strLogFolder, m_shareAccount)) {
            QString text;
            FormatSystemError(text, folderError);
            Fail(QStringLiteral("The web-mail log folder %1 cannot be read: %2").arg(m_strLogFolder, text.trimmed()));
            return ScanResult::Done();
        }
    }

    QStringList paths;
    m_firstDay = QDate();
    if (scanType == 1) {
        ListLogFiles(m_strLogFolder, scanType, QString(), paths);
    } else if (scanType == 2) {
        QString fromFile;
        MakeFromFileName(fromDate, fromFile);
        m_firstDay = ReadIisLogName(fromFile).day;
        ListLogFiles(m_strLogFolder, scanType, fromFile, paths);
    }
    if (paths.isEmpty())
        return ScanResult::Done();

    ScanResult result;
    const qsizetype count = paths.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (IsScanStopped())
            break;
        SetProgressPos(m_pSink, static_cast<int>(i * 100 / count));
        AppendLogLine(m_pSink, QStringLiteral("Retrieving Details of ") + paths.at(i) + QStringLiteral("\r\n"));
        if (!ReadLogFile(paths.at(i), db, scanId)) {
            AppendLogLine(m_pSink, QStringLiteral("Retrieving Details of ") + paths.at(i) + QStringLiteral(" Failed \r\n"));
            result = ScanResult::Failed(m_arrFailures.isEmpty() ? QString() : m_arrFailures.constLast());
            // A file that cannot be read costs its own rows; a database that refuses rows
            // refuses the next file's as well.
            if (m_bDatabaseFailed || IsScanStopped())
                break;
        }
    }
    SetProgressPos(m_pSink, 100);
    return result;
}

bool CIisLogScanner::MakeFromFileName(const QString& dateText, QString& out)
{
    if (IsScanStopped() || dateText.isEmpty())
        return false;
    const QString digits = LogFileDayText(dateText).mid(2).remove(QLatin1Char('-'));
    out = QStringLiteral("ex") + digits.left(6) + QStringLiteral(".log");
    if (m_bUtf8FileNames == 1)
        out.prepend(QStringLiteral("u_"));
    return true;
}

void CIisLogScanner::ListLogFiles(const QString& folder, int scanType, const QString& fromFileName, QStringList& list)
{
    QStringList skipped;
    const QStringList names = ListFolderFileNames(folder, m_shareAccount, &skipped);
    for (const QString& name : std::as_const(skipped))
        ReportScanLine(m_pSink, QStringLiteral("Passed over %1: it is not a regular file.").arg(folder + QLatin1Char('\\') + name));
    if (scanType != 1 && scanType != 2)
        return;
    // Without a from day (the first scan) every file is read.
    const QDate from = scanType == 2 ? ReadIisLogName(fromFileName).day : QDate();
    const QDateTime fromMoment(from, QTime(0, 0), Qt::UTC);
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('\\') + name;
        if (from.isValid()) {
            const IisLogName n = ReadIisLogName(name);
            if (n.kind == IisLogName::Kind::Other)
                continue;
            if (n.kind == IisLogName::Kind::Dated && n.lastDay < from)
                continue;
            QDateTime changed;
            if (n.kind == IisLogName::Kind::SizeRolled && ScanFileChangeTime(path, m_shareAccount, &changed) == 0 &&
                changed < fromMoment)
                continue;
        }
        list.append(path);
    }
}

bool CIisLogScanner::ReadLogFile(const QString& path, IScanDatabase* db, int scanId)
{
    if (IsScanStopped())
        return false;
    CIisLogReader reader;
    if (!reader.Open(path, [&](CLogLineReader& r) { return OpenScanLog(r, path, m_shareAccount); })) {
        Fail(reader.ErrorText());
        return false;
    }
    IisColumns col;
    RequestBuffers b;
    // The server being scanned, stored with every row.
    const QByteArray server = CurrentScanServer().toLower().toUtf8();
    bool result = true;
    CScanBatch batch(db);
    m_pBatch = &batch;
    // Requests whose local time the stored date-time cannot hold: refused as a line that does
    // not read is, rather than stored without their date.
    RefusedLines outOfRange;
    // The log's values are matched and cut as bytes: the patterns are ASCII, which UTF-8 and
    // Windows-1252 write as themselves, so the bytes match where the texts would.
    while (!IsScanStopped() && reader.ReadRecord()) {
        col.Refresh(reader);
        WebAccessValues v;
        v.scanId = scanId;
        const std::optional<std::string_view> stem = reader.View(col.stem);
        if (stem) {
            if (Contains(*stem, "/exchweb/"))
                continue;
            if (Contains(*stem, ".") && !Contains(*stem, ".EML"))
                continue;
            if (Contains(*stem, ".jpg"))
                continue;
            const std::string_view stemText = DecodedUtf8(*stem, b.stemText);
            std::string_view s = stemText;
            if (!s.empty() && s.back() == '/')
                s.remove_suffix(1);
            const size_t slash = s.rfind('/');
            const std::string_view name = s.substr(slash == std::string_view::npos ? 0 : slash + 1);
            b.resource.resize(qsizetype(name.size()));
            std::memcpy(b.resource.data(), name.data(), name.size());
            b.resource.replace('+', ' ');
            const std::string_view resource = BytesView(b.resource);
            // Requests repeating the first cookie and resource of the file are one reading.
            const std::optional<std::string_view> cookie = reader.View(col.cookie);
            if (cookie) {
                const std::string_view cookieText = DecodedUtf8(*cookie, b.cookieText);
                if (b.resourceSeen.empty())
                    b.resourceSeen = resource;
                if (cookieText == b.cookieSeen && resource == b.resourceSeen)
                    continue;
                if (b.cookieSeen.empty())
                    b.cookieSeen = cookieText;
            } else if (col.cookie >= 0) {
                b.cookieSeen.clear(); // a record without cookie ("-")
            }
            v.uriStem = Lowered(stemText, b.stem);
            v.resource = Lowered(resource, b.lowResource);
        }
        const std::optional<std::string_view> query = reader.View(col.query);
        if (query && query->empty())
            continue;
        const std::optional<std::string_view> user = reader.View(col.user);
        if (!user || user->empty())
            continue;
        if (m_status.IsDue())
            m_status.Show(QStringLiteral("Found item '") + DecodeLogLine(*user) + QLatin1Char('\''));

        v.accessTime = AccessTime(reader, b.accessTime);
        if (!v.accessTime.empty() && !IsStoredDay(v.accessTime)) {
            outOfRange.Add(reader.RecordLine());
            continue;
        }
        QByteArray scratch;
        const auto lowered = [&reader, &scratch](int column, QByteArray& out) {
            const std::optional<std::string_view> raw = reader.View(column);
            return raw ? Lowered(DecodedUtf8(*raw, scratch), out) : std::string_view();
        };
        v.clientIp = lowered(col.clientIp, b.clientIp);
        v.bytesRequested = ByteCount(reader.View(col.bytesIn));
        v.bytesSent = ByteCount(reader.View(col.bytesOut));
        v.method = lowered(col.method, b.method);
        v.serverIp = lowered(col.serverIp, b.serverIp);
        v.iisServerName = lowered(col.serverName, b.serverName);
        v.userName = lowered(col.user, b.user);
        v.serverName = BytesView(server);
        // Left out only here, so that what is remembered of the older requests (the cookie)
        // is what a full scan remembers.
        if (m_firstDay.isValid()) {
            const QDate day = RequestDay(reader);
            if (day.isValid() && day < m_firstDay)
                continue;
        }
        if (!InsertRecord(db, v)) {
            if (!IsScanStopped())
                result = DatabaseFailure(path);
            break;
        }
    }
    m_pBatch = nullptr;
    // Rows that their commit lost are rows not stored.
    if (const SqlResult committed = batch.Finish(); !committed.Succeeded() && !m_bDatabaseFailed) {
        m_strDatabaseError = committed.text;
        result = DatabaseFailure(path);
    }
    const RefusedLines& refused = reader.Refused();
    if (refused.count > 0)
        ReportScanLine(m_pSink, QStringLiteral("%1 lines of %2 could not be read; the first is line %3. %4")
                                      .arg(QString::number(refused.count), path, QString::number(refused.first),
                                           reader.ExpectedLinesText()));
    if (outOfRange.count > 0)
        ReportScanLine(m_pSink, QStringLiteral("%1 lines of %2 could not be read; the first is line %3.")
                                      .arg(QString::number(outOfRange.count), path, QString::number(outOfRange.first)));
    if (reader.HasError()) {
        Fail(reader.ErrorText());
        return false;
    }
    return result;
}

bool CIisLogScanner::DatabaseFailure(const QString& path)
{
    m_arrFailures.append(QStringLiteral("Rows of the web-mail log %1 could not be stored: %2").arg(path, m_strDatabaseError));
    m_bDatabaseFailed = true;
    return false;
}

void CIisLogScanner::Fail(const QString& text)
{
    ReportScanLine(m_pSink, text);
    m_arrFailures.append(text);
}

bool CIisLogScanner::InsertRecord(IScanDatabase* db, const WebAccessValues& values)
{
    if (IsScanStopped() || db == nullptr)
        return false;
    // Apostrophes stay: values are bound, and O'Brien must still match the directory.
    if (SqlResult written = db->RowWriter().WriteWebAccess(values); !written.Succeeded()) {
        m_strDatabaseError = std::move(written.text);
        return false;
    }
    ++m_nRowsStored;
    if (m_pBatch != nullptr)
        m_pBatch->RowWritten();
    return true;
}
