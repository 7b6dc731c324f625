/*
 * Builds the choices of servers and databases by merging or falling back between sources. One
 * browse call to the ODBC driver yields a text from which the braces after a key are cut out and
 * then split into names. The server list adds up its sources, so a failed browse costs only the
 * driver's share; the database list comes from the first source that answers. A driver diagnostic
 * is kept in m_strError along the way, even when a later source then succeeds.
 */
#include "data/SQLInfoEnumerator.h"

#include "data/MorvikODBCRecordSet.h"
#include "data/SqlServerBrowser.h"
#include "platform/sqlserver/ConnectionString.h"
#include "platform/sqlserver/EmbeddedEngine.h"
#include "platform/sqlserver/SqlEngine.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Registry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace {

// The SQL Server driver's connection option for integrated security.
constexpr SQLINTEGER kIntegratedSecurityOption = 1203;
// Counted in characters, as the wide ODBC call expects, not in bytes.
constexpr int kBrowseBufferChars = 4824;

// SQL_NEED_DATA and SQL_NO_DATA count as no success here, so a browse that asks for more
// attributes is not judged by this test.
bool Succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Keeps the order of arrival and the first spelling: after "SRV1", the name " srv1 " adds nothing.
// Blank names are dropped, so callers need not filter them.
void AddUnique(QStringList& list, const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return;
    for (const QString& x : list) {
        if (x.compare(n, Qt::CaseInsensitive) == 0)
            return;
    }
    list.append(n);
}

// The stock configuration file ships two examples ("egServer50", "egServer73") that name no
// real server; they are not offered.
bool IsSampleFreeTdsEntry(const QString& name)
{
    return name.startsWith(QLatin1String("egServer"), Qt::CaseInsensitive);
}

} // namespace

CSQLInfoEnumerator::CSQLInfoEnumerator() = default;

CSQLInfoEnumerator::~CSQLInfoEnumerator()
{
    m_arrServers.clear();
    m_arrDatabases.clear();
    m_arrLanguages.clear();
}

// The list is emptied even when false is returned for a blank text. Text made of separators alone
// gives true with an empty list.
bool CSQLInfoEnumerator::ParseBrowseList(const QString& text, QStringList& list, const QString& separator)
{
    QString rest = text.trimmed();
    list.clear();
    if (rest.isEmpty())
        return false;
    // A closing separator is added so that the last item ends like the others and indexOf in the
    // loop always finds one: "a, b" becomes "a, b," and gives "a" and "b".
    if (!rest.endsWith(separator))
        rest += separator;
    while (!rest.isEmpty()) {
        const int at = int(rest.indexOf(separator));
        const QString item = rest.left(at).trimmed();
        if (!item.isEmpty())
            list.append(item);
        rest = rest.mid(at + separator.size());
    }
    return true;
}

// Each false return leaves list as it was; empty braces give true and an empty list. For
// "SERVER:Server={A,B}" with the key "SERVER:", the equals sign is at 13, the text between the
// braces is "A,B" and the list becomes A and B.
bool CSQLInfoEnumerator::ParseBrowseResult(const QString& result, const QString& key, QStringList& list)
{
    const int keyAt = int(result.indexOf(key));
    if (keyAt < 0)
        return false;
    const int equals = int(result.indexOf(QLatin1Char('='), keyAt));
    if (equals < 0)
        return false;
    // Only letters, digits and colons may stand between the key and the equals sign; otherwise
    // that sign belongs to a later entry, whose values would be taken for this key's.
    for (int i = keyAt; i < equals; ++i) {
        const QChar c = result[i];
        if (!c.isLetterOrNumber() && c != QLatin1Char(':'))
            return false;
    }
    const QString value = result.mid(equals + 1);
    const int open = int(value.indexOf(QLatin1Char('{')));
    if (open < 0)
        return false;
    const QString afterOpen = value.mid(open + 1);
    const int close = int(afterOpen.indexOf(QLatin1Char('}')));
    if (close < 0)
        return false;
    QStringList parsed;
    ParseBrowseList(afterOpen.left(close), parsed, QStringLiteral(","));
    list = parsed;
    return true;
}

// Must run before the connection handle is freed, since the diagnostic records belong to it. Only
// the first record is read, and when there is none m_strError keeps its earlier text.
void CSQLInfoEnumerator::SetDiagError(void* connection)
{
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR text[1025] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRecW(SQL_HANDLE_DBC, static_cast<SQLHDBC>(connection), 1, state, &native, text,
                                        1024, &length);
    if (!Succeeded(rc))
        return;
    const QString st = QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5);
    // The driver reports the full message length even when it had to cut the text, so the length
    // is capped at what the buffer holds.
    const QString msg = QString::fromUtf16(reinterpret_cast<const char16_t*>(text), std::min<int>(length, 1024));
    m_strError = QStringLiteral("SQLSTATE: %1 ErrMsg: %2").arg(st, msg).trimmed();
    // A driver that cannot browse (IM001, not supported) is no fault of the user's: the
    // lists then come from the network and the configuration without a word.
    if (m_bShowDiagnostics && st != QLatin1String("IM001"))
        ShowProductMessage(m_strError, MB_ICONERROR);
}

bool CSQLInfoEnumerator::BrowseConnect(const QString& connectText, const QString& key, QStringList& list, int moreInfo)
{
    SQLHENV env = SQL_NULL_HENV;
    m_nRetCode = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    if (!Succeeded(m_nRetCode))
        return false;
    // ODBC requires the version to be set before a connection handle can be allocated from the
    // environment.
    m_nRetCode = SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!Succeeded(m_nRetCode)) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return false;
    }
    SQLHDBC dbc = SQL_NULL_HDBC;
    m_nRetCode = SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!Succeeded(m_nRetCode)) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return false;
    }
    if (moreInfo != 0)
        SQLSetConnectAttrW(dbc, kIntegratedSecurityOption, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), SQL_IS_UINTEGER);
    // The mapped text needs a variable of its own: utf16() points into it, and the driver reads it
    // during the call.
    const QString mapped = MapSqlServerDriver(connectText);
    // One element more than the driver is told of, all zero, so that reading the text without a
    // length finds an end even when nothing was written.
    std::vector<SQLWCHAR> out(size_t(kBrowseBufferChars) + 1, 0);
    SQLSMALLINT outLength = 0;
    m_nRetCode = SQLBrowseConnectW(dbc, const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(mapped.utf16())),
                                   SQL_NTS, out.data(), kBrowseBufferChars, &outLength);
    // This includes SQL_NEED_DATA, the usual answer of a browse step that lists choices; the
    // result text is therefore parsed whatever the code was.
    if (m_nRetCode != SQL_SUCCESS)
        SetDiagError(dbc);
    const QString result = QString::fromUtf16(reinterpret_cast<const char16_t*>(out.data()));
    const bool found = ParseBrowseResult(result, key, list);
    if (m_nRetCode == SQL_SUCCESS)
        SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return found;
}

// The caller's list is replaced, not extended. The result says only that the list has an entry,
// and the embedded server's name counts as one.
bool CSQLInfoEnumerator::EnumerateServers(QStringList& servers)
{
    QStringList found;
    const bool browsed = BrowseConnect(QStringLiteral("Driver={SQL Server}"), QStringLiteral("SERVER:"), found, 0);
    QStringList all;
    // Added first so that it heads the list; a later source that gives the same name cannot move
    // it.
    AddUnique(all, EmbeddedServerName());
    if (browsed) {
        for (const QString& s : found)
            AddUnique(all, s);
    }
    for (const QString& s : DiscoverSqlServerInstances(ConfiguredSqlBrowserTarget()))
        AddUnique(all, s);
    for (const QString& s : ConfiguredSqlServers())
        AddUnique(all, s);
    servers = all;
    return !servers.isEmpty();
}

bool CSQLInfoEnumerator::EnumerateDatabases(const QString& server, const QString& user, const QString& password,
                                            int moreInfo)
{
    if (IsEmbeddedServerName(server)) {
        m_arrDatabases = ListEmbeddedDatabases();
        return true;
    }
    using OdbcConnectionString::QuoteValue;
    // The three-value form of arg replaces all markers in one pass, so a password that contains
    // "%1" is not filled in a second time.
    const QString text = QStringLiteral("Driver={SQL Server};SERVER=%1;UID=%2;PWD=%3")
                             .arg(QuoteValue(server), QuoteValue(user), QuoteValue(password));
    // A failed browse leaves m_arrDatabases untouched, and so does a failure of the fallback
    // below, which reads into its own list first.
    if (BrowseConnect(text, QStringLiteral("DATABASE:"), m_arrDatabases, moreInfo))
        return true;
    // The driver offers no browsing: read the server's own list.
    CMorvikODBCRecordSet db;
    QStringList names;
    if (!db.ListDatabases(server, moreInfo != 0 ? 1 : 0, user, password, names)) {
        // A browse diagnostic already held takes precedence over the fallback's error.
        if (m_strError.isEmpty())
            m_strError = db.GetLastError();
        return false;
    }
    m_arrDatabases = names;
    return true;
}

QStringList ConfiguredSqlServers()
{
    QStringList servers;
    const QString setting = GetRegistryString(SettingsRegistryKey(), QStringLiteral("SqlServers"));
    for (const QString& s : setting.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        AddUnique(servers, s);
    QStringList files;
    const QString env = qEnvironmentVariable("FREETDSCONF");
    if (!env.isEmpty())
        files.append(env);
    files.append(QDir::homePath() + QStringLiteral("/.freetds.conf"));
    files.append(QStringLiteral("/etc/freetds/freetds.conf"));
    // Every file that opens is read, not just the first; one that does not open is skipped. Names
    // found earlier keep their place.
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            // A section header must fill the whole trimmed line. "[global]" holds general settings
            // and names no server; "[]" gives an empty name, which AddUnique drops.
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                const QString name = line.mid(1, line.size() - 2).trimmed();
                if (name.compare(QLatin1String("global"), Qt::CaseInsensitive) != 0 && !IsSampleFreeTdsEntry(name))
                    AddUnique(servers, name);
            }
        }
    }
    return servers;
}
