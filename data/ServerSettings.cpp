/*
 * Reads the stored server settings from their line format and converts store records between text
 * and lists. Each store is one index across seven parallel lists, so the routines here add or fill
 * all seven together; the STM files form a separate list. Records that hold only a path can
 * afterwards be completed from another settings object that knows the same file. The connection
 * part is finally handed to the main frame.
 */
#include "data/ServerSettings.h"

#include "data/Encryption.h"
#include "data/FrameServices.h"
#include "platform/win/CRuntime.h"
#include "platform/win/Utf16Text.h"

// The timeouts, m_bLoaded and the store lists are not touched; ClearStoreLists empties the lists.
void ServerSettings::Clear()
{
    for (QString* s : {&m_strDomainUserName, &m_strDomainUserPassword, &m_strDomainName, &m_strExchangeUserName,
                       &m_strExchangeUserPassword, &m_strExchangeServerName, &m_strSqlServerName, &m_strSqlLogin,
                       &m_strSqlPassword, &m_strDatabaseName, &m_strTrackingLogFolder, &m_strIisLogFolder,
                       &m_strExchangeUserDn, &m_strDirectoryServer, &m_strPdcName})
        s->clear();
    m_bUseCurrentDomainCredential = true;
    m_bUseCurrentExchangeCredential = true;
    m_nSqlAuthMode = 1;
    m_bSqlAuthentication = false;
}

namespace {

// The lines of a UTF-16LE file without byte-order mark, each ended by a line feed; a
// carriage return stays part of its line. Reads past the end give empty lines.
class Utf16Lines
{
public:
    explicit Utf16Lines(const QByteArray& bytes) : m_text(DecodeUtf16Le(bytes)) {}
    bool AtEnd() const { return m_pos >= m_text.size(); }
    QString Next()
    {
        if (AtEnd())
            return QString();
        qsizetype lf = m_text.indexOf(QChar(0x0A), m_pos);
        // A last line without a line feed runs to the end of the text. For "a", line feed, "b" the
        // size is 3: the second call takes lf as 3, returns "b" and sets m_pos to 4, which AtEnd
        // accepts as the end.
        if (lf < 0)
            lf = m_text.size();
        const QString line = m_text.mid(m_pos, lf - m_pos);
        m_pos = lf + 1;
        return line;
    }

private:
    QString m_text;
    qsizetype m_pos = 0;
};

} // namespace

void ClearStoreLists(ServerSettings& s)
{
    for (QStringList* l : {&s.m_arrEdbFiles, &s.m_arrStmFiles, &s.m_arrStoreNames, &s.m_arrStoreTypes, &s.m_arrStorageGroups,
                           &s.m_arrStoreLimit1, &s.m_arrStoreLimit2, &s.m_arrStoreLimit3})
        l->clear();
}

void AppendStoreEntry(ServerSettings& s, const QString& entry)
{
    // A store record has seven fields: six end at the next "/", the seventh is the rest. An
    // entry with fewer separators is a store file's path alone, as older scan schedules hold
    // it; the store's other fields are then unknown.
    QString fields[7];
    // "a/b/c" has two separators and is taken whole as a path. With six or more, the fields are
    // path, name, storage group, type and three limits, and any further "/" stays in the last
    // limit.
    if (entry.count(QLatin1Char('/')) < 6) {
        fields[0] = entry;
    } else {
        QString rest = entry;
        for (int f = 0; f < 6; ++f) {
            const qsizetype slash = rest.indexOf(QLatin1Char('/'));
            fields[f] = rest.left(slash);
            rest = rest.mid(slash + 1);
        }
        fields[6] = rest;
    }
    s.m_arrEdbFiles.append(fields[0]);
    s.m_arrStoreNames.append(fields[1]);
    s.m_arrStorageGroups.append(fields[2]);
    s.m_arrStoreTypes.append(fields[3]);
    s.m_arrStoreLimit1.append(fields[4]);
    s.m_arrStoreLimit2.append(fields[5]);
    s.m_arrStoreLimit3.append(fields[6]);
}

// The other fields must number six, or AppendStoreEntry would take the joined text for a bare
// path.
QString JoinStoreEntry(const QString& edbPath, const QStringList& otherFields)
{
    // A "/" in the path would be read back as the end of the first field, so such a path is
    // written alone, without its other fields.
    if (edbPath.contains(QLatin1Char('/')))
        return edbPath;
    return (QStringList{edbPath} + otherFields).join(QLatin1Char('/'));
}

// value() gives an empty string past a list's end, so a shorter list yields an empty field and the
// count of separators stays at six.
QString StoreEntryOf(const ServerSettings& s, qsizetype i)
{
    return JoinStoreEntry(s.m_arrEdbFiles.value(i),
                          {s.m_arrStoreNames.value(i), s.m_arrStorageGroups.value(i), s.m_arrStoreTypes.value(i),
                           s.m_arrStoreLimit1.value(i), s.m_arrStoreLimit2.value(i), s.m_arrStoreLimit3.value(i)});
}

// Only records with neither name nor type are filled, from the first known store with the same
// path; without a match they stay as they are.
void CompleteStoreRecords(ServerSettings& s, const ServerSettings& known)
{
    for (qsizetype i = 0; i < s.m_arrEdbFiles.size(); ++i) {
        if (!s.m_arrStoreNames.value(i).isEmpty() || !s.m_arrStoreTypes.value(i).isEmpty())
            continue;
        // Store paths are Windows paths: letter case does not tell two files apart.
        qsizetype match = -1;
        for (qsizetype j = 0; j < known.m_arrEdbFiles.size() && match < 0; ++j)
            if (known.m_arrEdbFiles.at(j).compare(s.m_arrEdbFiles.at(i), Qt::CaseInsensitive) == 0)
                match = j;
        if (match < 0)
            continue;
        // Writing by index requires these lists to be as long as m_arrEdbFiles, which
        // AppendStoreEntry ensures by adding to all seven. The known lists are read with value()
        // and may be shorter.
        s.m_arrStoreNames[i] = known.m_arrStoreNames.value(match);
        s.m_arrStorageGroups[i] = known.m_arrStorageGroups.value(match);
        s.m_arrStoreTypes[i] = known.m_arrStoreTypes.value(match);
        s.m_arrStoreLimit1[i] = known.m_arrStoreLimit1.value(match);
        s.m_arrStoreLimit2[i] = known.m_arrStoreLimit2.value(match);
        s.m_arrStoreLimit3[i] = known.m_arrStoreLimit3.value(match);
    }
}

// The format has no field names: the order of the Next() calls is the format, and moving one
// shifts every later field. A file that ends early gives empty texts and false flags for the rest,
// yet m_bLoaded is set.
void ParseServerSettings(ServerSettings& s, const QByteArray& bytes)
{
    Utf16Lines lines(bytes);
    s.m_bLoaded = true;
    // Exact match only: "True", or "true" followed by a carriage return, reads as false.
    auto flag = [](const QString& line) { return line == QLatin1String("true"); };
    s.m_strPdcName = lines.Next();
    s.m_strDirectoryServer = lines.Next();
    s.m_bUseCurrentDomainCredential = flag(lines.Next());
    s.m_strDomainUserName = lines.Next();
    s.m_strDomainUserPassword = UnscrambleFromStorage(lines.Next());
    s.m_strDomainName = lines.Next();
    s.m_strExchangeServerName = lines.Next();
    s.m_bUseCurrentExchangeCredential = flag(lines.Next());
    s.m_strExchangeUserName = lines.Next();
    s.m_strExchangeUserPassword = UnscrambleFromStorage(lines.Next());
    // Anything but "1" becomes 2, including the empty line read past the end.
    s.m_nSqlAuthMode = lines.Next() == QLatin1String("1") ? 1 : 2;
    s.m_strSqlServerName = lines.Next();
    s.m_bSqlAuthentication = flag(lines.Next());
    s.m_strSqlLogin = lines.Next();
    s.m_strSqlPassword = UnscrambleFromStorage(lines.Next());
    s.m_strDatabaseName = lines.Next();
    s.m_nLoginTimeout = WcsToLong(lines.Next());
    s.m_nQueryTimeout = WcsToLong(lines.Next());
    s.m_strTrackingLogFolder = lines.Next();
    s.m_strIisLogFolder = lines.Next();
    s.m_strExchangeUserDn = lines.Next();

    // AppendStoreEntry only adds, so without this a second parse would append to the stores of the
    // first.
    ClearStoreLists(s);
    // Both kinds of entry may be mixed. The first line with neither prefix ends the loop, and the
    // empty line that Next() gives past the end guarantees that it stops.
    for (;;) {
        const QString line = lines.Next();
        if (line.startsWith(QLatin1String("EDB_")))
            AppendStoreEntry(s, line.mid(4));
        else if (line.startsWith(QLatin1String("STM_")))
            s.m_arrStmFiles.append(line.mid(4));
        else
            break;
    }
}


// The login choice passed on is m_bSqlAuthentication as 1 or 0; m_nSqlAuthMode is not handed over.
void StoreServerConnection(IMainFrame& frame, const ServerSettings& s)
{
    frame.StoreConnectionSettings(s.GetSqlServerName(), s.m_bSqlAuthentication ? 1 : 0, s.GetSqlLogin(), s.GetSqlPassword(),
                                  s.GetDatabaseName(), s.m_nLoginTimeout, s.m_nQueryTimeout);
}
