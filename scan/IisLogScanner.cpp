#include "scan/IisLogScanner.h"

#include "platform/iislog/IisLogReader.h"
#include "platform/win/ErrorText.h"
#include "platform/win/CRuntime.h"
#include "scan/ScanDatabase.h"
#include "scan/ScanFiles.h"
#include "scan/ScanFlags.h"
#include "scan/ScanServices.h"
#include "scan/ScanStatements.h"
#include "scan/ScanTime.h"

namespace {

// The columns the scanner reads, looked up again when the log names its columns anew.
struct IisColumns
{
    int version = -1;
    int stem, query, cookie, user, clientIp, bytesIn, bytesOut, method, serverIp, serverName;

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

QString ByteCount(const std::optional<QString>& v)
{
    bool ok = false;
    const qint32 n = v ? v->toInt(&ok) : 0;
    return QString::number(ok ? n : 0);
}

} // namespace

bool CIisLogScanner::ScanFolder(IScanDatabase* db, int scanId, int scanType, const QString& fromDate)
{
    if (IsScanStopped())
        return false;
    m_status.SetLabel(m_pStatusLabel);
    int error = -1;
    const ScanServices& services = GetScanServices();
    const int generation = services.getExchangeGeneration ? services.getExchangeGeneration(error) : 0;
    if ((generation == 1 || generation == 2) && error == -1)
        m_bUtf8FileNames = 1;

    if (scanType == 1 || scanType == 2) {
        if (const DWORD folderError = FolderAccessError(m_strLogFolder)) {
            QString text;
            FormatSystemError(text, folderError);
            Fail(QStringLiteral("The web-mail log folder %1 cannot be read: %2").arg(m_strLogFolder, text.trimmed()));
            return true;
        }
    }

    QStringList paths;
    if (scanType == 1) {
        ListLogFiles(m_strLogFolder, scanType, QString(), paths);
    } else if (scanType == 2) {
        QString fromFile;
        MakeFromFileName(fromDate, fromFile);
        ListLogFiles(m_strLogFolder, scanType, fromFile, paths);
    }
    if (paths.isEmpty())
        return true;

    bool result = true;
    const qsizetype count = paths.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (IsScanStopped())
            break;
        SetProgressPos(m_pProgressBar, static_cast<int>(i * 100 / count));
        AppendLogLine(m_pLogBox, QStringLiteral("Retrieving Details of ") + paths.at(i) + QStringLiteral("\r\n"));
        if (!ReadLogFile(paths.at(i), db, scanId)) {
            AppendLogLine(m_pLogBox, QStringLiteral("Retrieving Details of ") + paths.at(i) + QStringLiteral(" Failed \r\n"));
            result = false;
            // A file that cannot be read costs its own rows; a database that refuses rows
            // refuses the next file's as well.
            if (m_bDatabaseFailed || IsScanStopped())
                break;
        }
    }
    SetProgressPos(m_pProgressBar, 100);
    return result;
}

bool CIisLogScanner::MakeFromFileName(const QString& dateText, QString& out)
{
    if (IsScanStopped() || dateText.isEmpty())
        return false;
    const QString digits = dateText.mid(2).remove(QLatin1Char('-'));
    out = QStringLiteral("ex") + digits.left(6) + QStringLiteral(".log");
    if (m_bUtf8FileNames == 1)
        out.prepend(QStringLiteral("u_"));
    return true;
}

void CIisLogScanner::ListLogFiles(const QString& folder, int scanType, const QString& fromFileName, QStringList& list)
{
    QStringList skipped;
    const QStringList names = ListFolderFileNames(LocalScanPath(folder), &skipped);
    for (const QString& name : std::as_const(skipped))
        ReportScanLine(m_pLogBox, QStringLiteral("Passed over %1: it is not a regular file.").arg(folder + QLatin1Char('\\') + name));
    const int skip = m_bUtf8FileNames == 1 ? 4 : 2;
    const std::int32_t from = WcsToLong(fromFileName.mid(skip));
    for (const QString& name : names) {
        if (scanType == 2 && WcsToLong(name.mid(skip)) < from)
            continue;
        if (scanType == 1 || scanType == 2)
            list.append(folder + QLatin1Char('\\') + name);
    }
}

bool CIisLogScanner::ReadLogFile(const QString& path, IScanDatabase* db, int scanId)
{
    if (IsScanStopped())
        return false;
    CIisLogReader reader;
    if (!reader.Open(LocalScanPath(path))) {
        Fail(reader.ErrorText());
        return false;
    }
    IisColumns col;
    QString cookieSeen;
    QString resourceSeen;
    bool result = true;
    CScanBatch batch(db);
    m_pBatch = &batch;
    while (!IsScanStopped() && reader.ReadRecord()) {
        col.Refresh(reader);
        QString resource;
        const std::optional<QString> stem = reader.Value(col.stem);
        if (stem) {
            if (stem->contains(QLatin1String("/exchweb/")))
                continue;
            if (stem->contains(QLatin1Char('.')) && !stem->contains(QLatin1String(".EML")))
                continue;
            if (stem->contains(QLatin1String(".jpg")))
                continue;
            QString s = *stem;
            if (s.endsWith(QLatin1Char('/')))
                s.chop(1);
            resource = s.mid(s.lastIndexOf(QLatin1Char('/')) + 1).replace(QLatin1Char('+'), QLatin1Char(' '));
            // Requests repeating the first cookie and resource of the file are one reading.
            const std::optional<QString> cookie = reader.Value(col.cookie);
            if (cookie) {
                if (resourceSeen.isEmpty())
                    resourceSeen = resource;
                if (*cookie == cookieSeen && resource == resourceSeen)
                    continue;
                if (cookieSeen.isEmpty())
                    cookieSeen = *cookie;
            } else if (col.cookie >= 0) {
                cookieSeen.clear(); // a record without cookie ("-")
            }
        }
        const std::optional<QString> query = reader.Value(col.query);
        if (query && query->isEmpty())
            continue;
        const std::optional<QString> user = reader.Value(col.user);
        if (!user || user->isEmpty())
            continue;
        if (m_status.IsDue())
            m_status.Show(QStringLiteral("Found item '") + *user + QLatin1Char('\''));

        const QDateTime when = reader.DateTime();
        const QStringList values{QString::number(scanId),
                                 stem.value_or(QString()),
                                 when.isValid() ? FormatPlainDateTime(when.timeSpec() == Qt::UTC ? UtcToLocalWallTime(when) : when)
                                                 : QString(),
                                 reader.Value(col.clientIp).value_or(QString()),
                                 ByteCount(reader.Value(col.bytesIn)),
                                 ByteCount(reader.Value(col.bytesOut)),
                                 reader.Value(col.method).value_or(QString()),
                                 reader.Value(col.serverIp).value_or(QString()),
                                 reader.Value(col.serverName).value_or(QString()),
                                 resource,
                                 *user};
        if (!InsertRecord(db, values)) {
            if (!IsScanStopped()) {
                m_arrFailures.append(QStringLiteral("Rows of the web-mail log %1 could not be stored: %2")
                                         .arg(path, db != nullptr ? db->GetLastError() : QString()));
                m_bDatabaseFailed = true;
                result = false;
            }
            break;
        }
    }
    m_pBatch = nullptr;
    const RefusedLines& refused = reader.Refused();
    if (refused.count > 0)
        ReportScanLine(m_pLogBox, QStringLiteral("%1 lines of %2 could not be read; the first is line %3.")
                                      .arg(QString::number(refused.count), path, QString::number(refused.first)));
    if (reader.HasError()) {
        Fail(reader.ErrorText());
        return false;
    }
    return result;
}

void CIisLogScanner::Fail(const QString& text)
{
    ReportScanLine(m_pLogBox, text);
    m_arrFailures.append(text);
}

bool CIisLogScanner::InsertRecord(IScanDatabase* db, const QStringList& values)
{
    if (IsScanStopped() || db == nullptr)
        return false;
    QStringList params;
    params.reserve(values.size() + 1);
    // Apostrophes stay: values are bound, and O'Brien must still match the directory.
    for (const QString& v : values)
        params.append(v.toLower());
    params.append(CurrentScanServer().toLower());
    if (IsScanStopped())
        return false;
    if (!db->InsertWebAccess(params))
        return false;
    ++m_nRowsStored;
    if (m_pBatch != nullptr)
        m_pBatch->RowWritten();
    return true;
}
