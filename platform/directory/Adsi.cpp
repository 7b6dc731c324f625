/*
 * Opens directory objects by LDAP path and lets callers read, enumerate and search them with
 * ADSI-style calls, whether a network server or an LDIF export answers. ADsOpenObject parses the
 * path, gets a backend from OpenDirectoryBackend and wraps it with one entry in a
 * reference-counted IADs. Backends are shared through a table of weak pointers under a mutex, so a
 * session lives as long as some object holds it. A search goes from SetSearchPreference to
 * ExecuteSearch, then GetNextRow before GetColumn, and ends with CloseSearchHandle. Failures
 * return an HRESULT, and several also leave a text for TakeDirectoryError.
 */
#include "platform/directory/Adsi.h"

#include "platform/directory/AttributeSyntax.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/directory/LdapDirectory.h"
#include "platform/directory/LdapFilter.h"
#include "platform/directory/LdifDirectory.h"
#include "platform/directory/RangedValues.h"
#include "platform/win/HostAliases.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/Registry.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>

#include <algorithm>

// --- entries, preferences, errors -----------------------------------------------------------

const DirAttribute* DirEntry::Find(const QString& name) const
{
    // Attribute names ignore case in LDAP. The pointer leads into this entry's own list, so it
    // must not be kept after the entry is changed or gone.
    for (const DirAttribute& a : attributes)
        if (a.name.compare(name, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

QString DirEntry::FirstText(const QString& name) const
{
    const DirAttribute* a = Find(name);
    // A missing attribute and one without values both give an empty string; callers that must tell
    // them apart use Find.
    return (a && !a->values.isEmpty()) ? QString::fromUtf8(a->values.first()) : QString();
}

ADS_SEARCHPREF_INFO MakeIntegerPreference(ADS_SEARCHPREF_ENUM pref, DWORD value)
{
    ADS_SEARCHPREF_INFO info;
    info.dwSearchPref = pref;
    info.vValue.dwType = ADSTYPE_INTEGER;
    info.vValue.Integer = value;
    return info;
}

ADS_SEARCHPREF_INFO MakeBooleanPreference(ADS_SEARCHPREF_ENUM pref, bool value)
{
    ADS_SEARCHPREF_INFO info;
    info.dwSearchPref = pref;
    info.vValue.dwType = ADSTYPE_BOOLEAN;
    info.vValue.Boolean = value ? TRUE : FALSE;
    return info;
}

void SetDirectoryError(DWORD code, const QString& text, const QString& provider)
{
    ADsSetLastError(code, text, provider);
}

// Reads the last error text and clears it, so that the same failure is not reported again after a
// later call.
QString TakeDirectoryError()
{
    QString text;
    ADsGetLastError(nullptr, &text, nullptr);
    ADsSetLastError(0, QString(), QString());
    return text;
}

namespace {

QMutex g_defaultMutex;
QString g_defaultServer;

} // namespace

QString DefaultDirectoryServer()
{
    {
        // The lock covers only the variable; the registry is read after it is released. A server
        // set by SetDefaultDirectoryServer wins, and setting an empty one brings the registry
        // value back.
        QMutexLocker lock(&g_defaultMutex);
        if (!g_defaultServer.isEmpty())
            return g_defaultServer;
    }
    return GetRegistryString(SettingsRegistryKey(), QStringLiteral("DefaultDirectoryServer"));
}

void SetDefaultDirectoryServer(const QString& server)
{
    QMutexLocker lock(&g_defaultMutex);
    g_defaultServer = server;
}

QString LdifFileOfServer(const QString& server)
{
    QString s = server.trimmed();
    // An ordinary host name ends here, before the disk is touched.
    if (!s.endsWith(QLatin1String(".ldif"), Qt::CaseInsensitive))
        return QString();
    // Comes before the test for a relative path, because Qt takes a backslash as a separator only
    // on Windows. "ad\export.ldif" becomes "ad/export.ldif" and is then looked up below the
    // program's folder.
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(s).isRelative())
        s = GetModuleFolder() + s;
    const QFileInfo info(s);
    return info.isFile() ? info.absoluteFilePath() : QString();
}

// --- shared sessions -------------------------------------------------------------------------

namespace {

// Sessions are shared while someone holds them, as ADSI shares its connections. The key
// carries a salted hash of the password, never the password.
QByteArray SessionKey(const QString& server, const QString& user, const QString& password, DWORD flags)
{
    // Made once per process from the system's random source, so keys match within one run and are
    // of no use in another.
    static const QByteArray salt = [] {
        QByteArray s(32, '\0');
        for (char& c : s)
            c = static_cast<char>(QRandomGenerator::system()->generate() & 0xFF);
        return s;
    }();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(salt);
    h.addData(password.toUtf8());
    // The unit separator keeps neighbouring fields from running together. Only the two flags in
    // the mask separate sessions: flags of 0x23 (secure, SSL, fast bind) are reduced to 0x2, so a
    // fast bind shares the session of a full one. The server ignores case, the user name does not.
    return server.trimmed().toLower().toUtf8() + '\x1f' + user.toUtf8() + '\x1f' + h.result().toHex() + '\x1f' +
           QByteArray::number(flags & (ADS_USE_SSL | ADS_NO_AUTHENTICATION));
}

QMutex g_sessionMutex;
// Guarded by g_sessionMutex. The weak pointers do not keep a session open; an expired one stays as
// a dead entry until the next new session is stored.
QHash<QByteArray, std::weak_ptr<CDirectoryBackend>> g_sessions;

// The LDIF export that answers for a server name: the name is its path (directly or through
// the program's host names), or names a domain controller of the default directory's export.
// Empty when a server on the network answers.
QString ExportOfServer(const QString& server)
{
    const QString direct = LdifFileOfServer(server);
    if (!direct.isEmpty())
        return direct;
    // Applies only when the default directory is itself an export; otherwise the server is left to
    // the network.
    const QString fallback = LdifFileOfServer(ResolveHostAlias(DefaultDirectoryServer()));
    if (fallback.isEmpty())
        return QString();
    QString error;
    const auto data = CLdifData::Cached(fallback, &error);
    // An export that cannot be read counts as not naming the server. Its error text is dropped
    // here, since this is only a question of who answers.
    return data && data->NamesDomainController(server) ? fallback : QString();
}

HRESULT OpenLdifBackend(const QString& ldif, const QString& user, const QString& password,
                        std::shared_ptr<CLdifBackend>* backend)
{
    QString error;
    auto data = CLdifData::Cached(ldif, &error);
    if (!data) {
        SetDirectoryError(13, ldif + QStringLiteral(": ") + error, QStringLiteral("LDIF Provider"));
        return HResultFromWin32(13);
    }
    auto opened = std::make_shared<CLdifBackend>(data);
    // Without a user the export is opened with no account check, which UncheckedPasswordNotice
    // relies on. On any failure the caller's pointer is left as it was.
    if (!user.isEmpty()) {
        const HRESULT hr = opened->CheckAccount(user, password);
        if (FAILED(hr))
            return hr;
    }
    *backend = opened;
    return S_OK;
}

} // namespace

// Returns a text only when an export answers for the server and PasswordCheckable does not confirm
// the account. An empty string means that a network server answers or that the export can check
// the password.
QString UncheckedPasswordNotice(const QString& serverName, const QString& user)
{
    const QString ldif = ExportOfServer(ResolveHostAlias(serverName));
    if (ldif.isEmpty())
        return QString();
    std::shared_ptr<CLdifBackend> backend;
    if (SUCCEEDED(OpenLdifBackend(ldif, QString(), QString(), &backend)) && backend->PasswordCheckable(user))
        return QString();
    return QStringLiteral("The directory is the LDIF export %1, which holds no password of %2: an export cannot check "
                          "a password, so the password was not checked.")
        .arg(ldif, user.trimmed());
}

HRESULT OpenDirectoryBackend(const QString& serverName, const QString& user, const QString& password, DWORD flags,
                             std::shared_ptr<CDirectoryBackend>* backend)
{
    // A controller's short name reaches it through the program's host names, when it has one.
    const QString server = ResolveHostAlias(serverName);
    // Many LDAP servers accept a simple bind with a name and no password as an anonymous one and
    // report success, so a missing password would look like a correct one.
    if (!user.isEmpty() && password.isEmpty()) {
        SetDirectoryError(49, QStringLiteral("An account without a password is not bound."));
        return HRESULT_LOGON_FAILURE;
    }
    const QByteArray key = SessionKey(server, user, password, flags);
    {
        // Held only for the lookup, so a slow connection does not block other threads. Two threads
        // may therefore open the same session at once; the later one takes the place in the table
        // and both stay usable for their holders.
        QMutexLocker lock(&g_sessionMutex);
        // lock() gives null both for an unknown key and for a session whose last holder has gone.
        // A hit needs no new password check, because the password's hash is part of the key.
        if (auto existing = g_sessions.value(key).lock()) {
            *backend = existing;
            return S_OK;
        }
    }
    std::shared_ptr<CDirectoryBackend> opened;
    const QString ldif = ExportOfServer(server);
    if (!ldif.isEmpty()) {
        std::shared_ptr<CLdifBackend> ldifBackend;
        const HRESULT hr = OpenLdifBackend(ldif, user, password, &ldifBackend);
        if (FAILED(hr))
            return hr;
        opened = ldifBackend;
    } else {
        const HRESULT hr = OpenLdapBackend(server, user, password, flags, &opened);
        if (FAILED(hr))
            return hr;
    }
    // Wrapped before it goes into the table, so that everyone who shares the session gets the
    // wrapped backend.
    opened = WithRangesRead(opened);
    QMutexLocker lock(&g_sessionMutex);
    // erase returns the next iterator; stepping on from an erased one would be invalid.
    for (auto it = g_sessions.begin(); it != g_sessions.end();) // forget sessions that went
        it = it.value().expired() ? g_sessions.erase(it) : std::next(it);
    g_sessions.insert(key, opened);
    *backend = opened;
    return S_OK;
}

// --- searches --------------------------------------------------------------------------------

struct AdsSearch
{
    std::unique_ptr<CDirectoryCursor> cursor;
    // Holds all rows when a sort key is set; GetNextRow then reads from here with sortedNext and
    // no longer from the cursor.
    QList<DirEntry> sorted;
    bool useSorted = false;
    qsizetype sortedNext = 0;
    DirEntry row;
    // True while row holds a row that GetColumn may read.
    bool hasRow = false;
    // Set at the end of the rows, after an error and by AbandonSearch; from then on GetNextRow
    // answers S_ADS_NOMORE_ROWS.
    bool ended = false;
    // The names as the caller gave them, including ADsPath, which is never sent to the backend.
    QStringList requested;
    bool all = false;
    QString server;
    QStringList columnNames;
    // The position of GetNextColumnName in columnNames; each new row sets it back to 0.
    qsizetype columnNext = 0;
};

namespace {

bool Requested(const AdsSearch* s, const QString& name)
{
    if (s->all)
        return true;
    for (const QString& r : s->requested)
        if (r.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsAdsPath(const QString& name) { return name.compare(QLatin1String("ADsPath"), Qt::CaseInsensitive) == 0; }
bool IsDnName(const QString& name)
{
    return name.compare(QLatin1String("distinguishedName"), Qt::CaseInsensitive) == 0;
}

// The values of an attribute of an entry, with the DN standing in for a missing
// distinguishedName.
QList<QByteArray> EntryValues(const DirEntry& e, const QString& name, QString* storedName)
{
    // The attribute's own spelling is handed back through storedName, so conversion uses the
    // entry's name whatever case the caller wrote.
    if (const DirAttribute* a = e.Find(name)) {
        if (storedName)
            *storedName = a->name;
        return a->values;
    }
    if (IsDnName(name) && !e.dn.isEmpty()) {
        if (storedName)
            *storedName = QStringLiteral("distinguishedName");
        return {e.dn.toUtf8()};
    }
    return {};
}

// Orders two entries by the first value of the attribute; a result below 0 puts a first.
int CompareForSort(const DirEntry& a, const DirEntry& b, const QString& attribute)
{
    const QList<QByteArray> va = EntryValues(a, attribute, nullptr);
    const QList<QByteArray> vb = EntryValues(b, attribute, nullptr);
    // Two missing values are equal. The order is turned round as a whole for a reverse sort, so
    // entries without the attribute come first there.
    if (va.isEmpty() || vb.isEmpty())
        return va.isEmpty() == vb.isEmpty() ? 0 : (va.isEmpty() ? 1 : -1); // missing values last
    bool okA = false, okB = false;
    const qint64 na = va.first().toLongLong(&okA);
    const qint64 nb = vb.first().toLongLong(&okB);
    // Numbers are compared as numbers, so "9" comes before "10"; as text it would come after. If
    // either value is not a whole number, both are compared as text.
    if (okA && okB)
        return na < nb ? -1 : (na > nb ? 1 : 0);
    return QString::fromUtf8(va.first()).compare(QString::fromUtf8(vb.first()), Qt::CaseInsensitive);
}

} // namespace

// --- IADs --------------------------------------------------------------------------------------

IADs::IADs(std::shared_ptr<CDirectoryBackend> backend, QString server, DirEntry entry, bool rootDse)
    : m_backend(std::move(backend)), m_server(std::move(server)), m_entry(std::move(entry)), m_rootDse(rootDse)
{
    m_preferences.base = m_entry.dn;
}

IADs::~IADs() = default;

// One class serves all the interfaces, so the requested ID is not looked at. The caller gets a
// counted reference and must release it.
HRESULT IADs::QueryInterface(AdsIid, void** object)
{
    if (!object)
        return E_POINTER;
    AddRef();
    *object = this;
    return S_OK;
}

namespace {

HRESULT HandOut(QString* out, const QString& value)
{
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

} // namespace

HRESULT IADs::get_Name(QString* name)
{
    return HandOut(name, m_rootDse ? QString() : FirstRdnText(m_entry.dn));
}

HRESULT IADs::get_Class(QString* name)
{
    const DirAttribute* a = m_entry.Find(QStringLiteral("objectClass"));
    // Active Directory lists the classes from the most general to the most specific: of top,
    // person, organizationalPerson and user, the last one names the object's class.
    return HandOut(name, (a && !a->values.isEmpty()) ? QString::fromUtf8(a->values.last()) : QString());
}

HRESULT IADs::get_ADsPath(QString* path)
{
    // m_server is the server as written in the path. An object opened through the default server
    // has none, and its path is built without one.
    return HandOut(path, BuildLdapPath(m_server, m_rootDse ? QStringLiteral("rootDSE") : m_entry.dn));
}

HRESULT IADs::get_Parent(QString* path)
{
    return HandOut(path, BuildLdapPath(m_server, m_rootDse ? QString() : ParentDn(m_entry.dn)));
}

HRESULT IADs::get_GUID(QString* guid)
{
    if (!guid)
        return E_POINTER;
    const DirAttribute* a = m_entry.Find(QStringLiteral("objectGUID"));
    if (!a || a->values.isEmpty())
        return E_ADS_PROPERTY_NOT_FOUND;
    *guid = QString::fromLatin1(a->values.first().toHex());
    return S_OK;
}

// Gives a single value as it is and several as an array, so callers must look at vt before they
// read. GetEx gives an array even for one value.
HRESULT IADs::Get(const QString& name, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    VARIANT all;
    const HRESULT hr = GetEx(name, &all);
    if (FAILED(hr))
        return hr;
    if (all.array.size() == 1)
        *value = all.array.front(); // a single value as such
    else
        *value = all;
    return S_OK;
}

HRESULT IADs::GetEx(const QString& name, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    QString stored;
    const QList<QByteArray> values = EntryValues(m_entry, name, &stored);
    // An attribute without values is reported like a missing one, so a successful call has at
    // least one value.
    if (values.isEmpty())
        return E_ADS_PROPERTY_NOT_FOUND;
    VARIANT v;
    v.vt = VT_ARRAY | VT_VARIANT;
    for (const QByteArray& raw : values)
        v.array.push_back(MakeVariantValue(stored, raw));
    *value = v;
    return S_OK;
}

// Reads the object's attributes again from the directory. ADsOpenObject also uses it to find out
// whether the object exists.
HRESULT IADs::GetInfo()
{
    if (m_rootDse)
        return m_backend->ReadRootDse(&m_entry);
    DirSearchRequest r;
    r.base = m_entry.dn;
    r.scope = ADS_SCOPE_BASE;
    r.attributes = {QStringLiteral("*")};
    std::unique_ptr<CDirectoryCursor> cursor;
    HRESULT hr = m_backend->Search(r, &cursor);
    if (FAILED(hr))
        return hr;
    // Read into a local entry first, so a failed refresh leaves the old attributes in place.
    DirEntry e;
    hr = cursor->Next(&e);
    // The end of the rows is a success code, so FAILED alone would let it through. A base search
    // without a row means that the object is not there.
    if (hr != S_OK)
        return FAILED(hr) ? hr : HRESULT_DS_NO_SUCH_OBJECT;
    m_entry = e;
    return S_OK;
}

// Judges each preference by itself: a refused one keeps its old setting while the others take
// effect. The result for refusals, S_ADS_ERRORSOCCURRED, is a success code, so a caller that tests
// only FAILED has to look at dwStatus as well.
HRESULT IADs::SetSearchPreference(ADS_SEARCHPREF_INFO* preferences, DWORD count)
{
    if (!preferences && count)
        return E_POINTER;
    bool refused = false;
    for (DWORD i = 0; i < count; ++i) {
        ADS_SEARCHPREF_INFO& p = preferences[i];
        p.dwStatus = ADS_STATUS_S_OK;
        const bool isInt = p.vValue.dwType == ADSTYPE_INTEGER;
        const bool isBool = p.vValue.dwType == ADSTYPE_BOOLEAN;
        // A value of 0x80000000 or more turns negative here. The scope test refuses it, and the
        // limits below take it as 0.
        const int n = static_cast<int>(p.vValue.Integer);
        switch (p.dwSearchPref) {
        case ADS_SEARCHPREF_SEARCH_SCOPE:
            if (!isInt || n < 0 || n > 2)
                p.dwStatus = ADS_STATUS_INVALID_SEARCHPREFVALUE;
            else
                m_preferences.scope = n;
            break;
        case ADS_SEARCHPREF_SIZE_LIMIT:
        case ADS_SEARCHPREF_TIME_LIMIT:
        case ADS_SEARCHPREF_TIMEOUT:
        case ADS_SEARCHPREF_PAGESIZE:
        case ADS_SEARCHPREF_PAGED_TIME_LIMIT:
        case ADS_SEARCHPREF_DEREF_ALIASES:
        case ADS_SEARCHPREF_CHASE_REFERRALS:
            if (!isInt) {
                p.dwStatus = ADS_STATUS_INVALID_SEARCHPREFVALUE;
                break;
            }
            // Values beyond int range (100000000 pages and more) mean "as large as allowed".
            if (p.dwSearchPref == ADS_SEARCHPREF_SIZE_LIMIT)
                m_preferences.sizeLimit = qMax(0, n);
            else if (p.dwSearchPref == ADS_SEARCHPREF_TIME_LIMIT)
                m_preferences.timeLimit = qMax(0, n);
            else if (p.dwSearchPref == ADS_SEARCHPREF_TIMEOUT)
                m_preferences.timeout = qMax(0, n);
            else if (p.dwSearchPref == ADS_SEARCHPREF_PAGESIZE)
                m_preferences.pageSize = qMax(0, n);
            else if (p.dwSearchPref == ADS_SEARCHPREF_DEREF_ALIASES)
                m_preferences.derefAliases = n != 0;
            break; // referrals are never chased, paged time limits are the server's
        case ADS_SEARCHPREF_ATTRIBTYPES_ONLY:
            if (!isBool)
                p.dwStatus = ADS_STATUS_INVALID_SEARCHPREFVALUE;
            else
                m_preferences.attributesOnly = p.vValue.Boolean != FALSE;
            break;
        case ADS_SEARCHPREF_ASYNCHRONOUS:
        case ADS_SEARCHPREF_CACHE_RESULTS:
            if (!isBool)
                p.dwStatus = ADS_STATUS_INVALID_SEARCHPREFVALUE;
            break; // rows are fetched page by page either way
        case ADS_SEARCHPREF_SORT_ON:
            // The list replaces the earlier one, so an empty list switches sorting off again. The
            // type of the value is not checked.
            m_sortKeys = p.sortKeys;
            break;
        default:
            p.dwStatus = ADS_STATUS_INVALID_SEARCHPREF;
        }
        if (p.dwStatus != ADS_STATUS_S_OK)
            refused = true;
    }
    return refused ? S_ADS_ERRORSOCCURRED : S_OK;
}

// Starts a search below this object with the stored preferences. On success the caller owns the
// handle and must give it to CloseSearchHandle; on failure the handle is null.
HRESULT IADs::ExecuteSearch(const QString& filter, const QStringList& attributes, ADS_SEARCH_HANDLE* handle)
{
    if (!handle)
        return E_POINTER;
    *handle = nullptr;
    const QString text = CanonicalFilterText(filter);
    // A filter that does not parse is turned away before the backend is asked.
    if (!ParseLdapFilter(text, nullptr)) {
        SetDirectoryError(87, QStringLiteral("The search filter cannot be recognized: ") + filter);
        return E_ADS_INVALID_FILTER;
    }
    // Held by a unique_ptr so that each early return below frees it; it is released to the caller
    // only at the end.
    auto search = std::make_unique<AdsSearch>();
    search->server = m_server;
    search->requested = attributes;
    search->all = attributes.isEmpty() || attributes.contains(QStringLiteral("*"));
    // A copy, so changes for this one search do not touch the object's preferences.
    DirSearchRequest r = m_preferences;
    r.base = m_rootDse ? QString() : m_entry.dn;
    r.filter = text;
    // ADsPath is not an attribute of the directory: GetColumn builds it from the server and the
    // row's DN.
    for (const QString& a : attributes)
        if (!IsAdsPath(a))
            r.attributes.append(a);
    // An empty list would ask for all attributes, the opposite of what a caller of ADsPath alone
    // wants.
    if (r.attributes.isEmpty() && !attributes.isEmpty())
        r.attributes = {QStringLiteral("1.1")}; // only ADsPath: no attribute from the server
    // With a limit of 10 the server would stop at any ten entries, not at the first ten in sorted
    // order.
    if (!m_sortKeys.isEmpty())
        r.sizeLimit = 0; // the limit applies to the sorted rows
    HRESULT hr = m_backend->Search(r, &search->cursor);
    if (FAILED(hr))
        return hr;
    if (!m_sortKeys.isEmpty()) {
        DirEntry e;
        // Sorting needs every row, so the whole result is read here and held in memory before the
        // first row is handed out.
        while ((hr = search->cursor->Next(&e)) == S_OK)
            search->sorted.append(e);
        if (FAILED(hr))
            return hr;
        // Only the first key is used. The sort is stable, so entries with equal values keep the
        // order in which they arrived.
        const ADS_SORTKEY key = m_sortKeys.first();
        std::stable_sort(search->sorted.begin(), search->sorted.end(), [&key](const DirEntry& a, const DirEntry& b) {
            const int c = CompareForSort(a, b, key.pszAttrType);
            return key.fReverseorder ? c > 0 : c < 0;
        });
        // A limit of 0 means none. With a limit of 100 and 250 rows, the first 100 in sorted order
        // stay.
        if (m_preferences.sizeLimit > 0 && search->sorted.size() > m_preferences.sizeLimit)
            search->sorted.resize(m_preferences.sizeLimit);
        search->useSorted = true;
    }
    *handle = search.release();
    return S_OK;
}

HRESULT IADs::GetFirstRow(ADS_SEARCH_HANDLE handle)
{
    // Does not go back to the start: it moves on by one row like GetNextRow, so it gives the first
    // row only on a fresh handle.
    return GetNextRow(handle);
}

HRESULT IADs::GetNextRow(ADS_SEARCH_HANDLE s)
{
    if (!s)
        return E_ADS_BAD_PARAMETER;
    // Cleared before anything can fail, so that GetColumn does not answer with the previous row
    // after the end or an error.
    s->hasRow = false;
    s->columnNames.clear();
    s->columnNext = 0;
    if (s->ended)
        return S_ADS_NOMORE_ROWS;
    HRESULT hr = S_OK;
    if (s->useSorted) {
        if (s->sortedNext >= s->sorted.size())
            hr = S_ADS_NOMORE_ROWS;
        else
            s->row = s->sorted[s->sortedNext++];
    } else {
        hr = s->cursor->Next(&s->row);
    }
    // An error is returned once; later calls answer S_ADS_NOMORE_ROWS.
    if (hr != S_OK) {
        s->ended = true;
        return hr;
    }
    s->hasRow = true;
    for (const DirAttribute& a : s->row.attributes)
        s->columnNames << a.name;
    // Listed although the row lacks the attribute, because EntryValues then supplies the row's DN
    // and GetColumn succeeds.
    if (Requested(s, QStringLiteral("distinguishedName")) && !s->row.Find(QStringLiteral("distinguishedName")))
        s->columnNames << QStringLiteral("distinguishedName");
    for (const QString& r : s->requested)
        if (IsAdsPath(r))
            s->columnNames << r;
    return S_OK;
}

// Copies one attribute of the current row. The column is emptied first, so after
// E_ADS_COLUMN_NOT_SET it holds no values of an earlier call.
HRESULT IADs::GetColumn(ADS_SEARCH_HANDLE s, const QString& name, ADS_SEARCH_COLUMN* column)
{
    if (!s || !column)
        return E_ADS_BAD_PARAMETER;
    *column = ADS_SEARCH_COLUMN();
    if (!s->hasRow)
        return E_ADS_COLUMN_NOT_SET;
    column->pszAttrName = name;
    if (IsAdsPath(name)) {
        bool asked = false; // ADsPath is a column only when it was asked for by name
        for (const QString& r : s->requested)
            asked = asked || IsAdsPath(r);
        if (!asked)
            return E_ADS_COLUMN_NOT_SET;
        ADSVALUE v;
        v.dwType = ADSTYPE_CASE_IGNORE_STRING;
        v.SetText(BuildLdapPath(s->server, s->row.dn));
        column->pADsValues.append(v);
    } else {
        // An attribute that was not asked for is refused even when the backend delivered it.
        if (!Requested(s, name))
            return E_ADS_COLUMN_NOT_SET;
        QString stored;
        const QList<QByteArray> values = EntryValues(s->row, name, &stored);
        if (values.isEmpty())
            return E_ADS_COLUMN_NOT_SET;
        for (const QByteArray& raw : values)
            column->pADsValues.append(MakeAdsValue(stored, raw));
    }
    // Both branches leave at least one value, so first() is valid. The type of the first value
    // stands for the whole column.
    column->dwADsType = column->pADsValues.first().dwType;
    column->dwNumValues = static_cast<DWORD>(column->pADsValues.size());
    return S_OK;
}

HRESULT IADs::GetNextColumnName(ADS_SEARCH_HANDLE s, QString* name)
{
    if (!s || !name)
        return E_ADS_BAD_PARAMETER;
    if (s->columnNext >= s->columnNames.size())
        return S_ADS_NOMORE_COLUMNS;
    *name = s->columnNames[s->columnNext++];
    return S_OK;
}

HRESULT IADs::FreeColumn(ADS_SEARCH_COLUMN* column)
{
    if (!column)
        return E_ADS_BAD_PARAMETER;
    *column = ADS_SEARCH_COLUMN();
    return S_OK;
}

HRESULT IADs::CloseSearchHandle(ADS_SEARCH_HANDLE handle)
{
    if (!handle)
        return E_ADS_BAD_PARAMETER;
    // Frees the cursor and any sorted rows as well, so the handle must not be used again.
    delete handle;
    return S_OK;
}

HRESULT IADs::AbandonSearch(ADS_SEARCH_HANDLE handle)
{
    if (!handle)
        return E_ADS_BAD_PARAMETER;
    // Only stops further rows. The current row stays readable, and the handle must still be
    // closed.
    handle->ended = true;
    return S_OK;
}

// Enumerates the direct children with all their attributes. The search preferences of the object
// do not apply here.
HRESULT IADs::get__NewEnum(IEnumVARIANT** enumerator)
{
    if (!enumerator)
        return E_POINTER;
    *enumerator = nullptr;
    DirSearchRequest r;
    r.base = m_entry.dn;
    r.scope = ADS_SCOPE_ONELEVEL;
    r.attributes = {QStringLiteral("*")};
    std::unique_ptr<CDirectoryCursor> cursor;
    const HRESULT hr = m_backend->Search(r, &cursor);
    if (FAILED(hr))
        return hr;
    *enumerator = new IEnumVARIANT(this, std::move(cursor));
    return S_OK;
}

// --- enumeration --------------------------------------------------------------------------------

IEnumVARIANT::IEnumVARIANT(IADs* container, std::unique_ptr<CDirectoryCursor> cursor)
    : m_container(container), m_cursor(std::move(cursor))
{
    // Keeps the container alive while the enumerator uses its backend and server; the destructor
    // gives the reference back.
    m_container->AddRef();
}

IEnumVARIANT::~IEnumVARIANT()
{
    m_container->Release();
}

// Fills up to count variants. S_OK means all were filled and S_FALSE that the children ran out:
// with 3 left and a count of 5, fetched is 3. After an error fetched still tells how many variants
// hold an object.
HRESULT IEnumVARIANT::Next(ULONG count, VARIANT* variants, ULONG* fetched)
{
    ULONG n = 0;
    while (n < count && !m_end) {
        DirEntry e;
        const HRESULT hr = m_cursor->Next(&e);
        if (hr == S_ADS_NOMORE_ROWS) {
            // Remembered so that a later call does not ask the cursor again after its end.
            m_end = true;
            break;
        }
        if (FAILED(hr)) {
            if (fetched)
                *fetched = n;
            return hr;
        }
        VARIANT& v = variants[n++];
        // Frees what the slot held from an earlier round, so callers can reuse the same array; the
        // slots must be initialized before the first call.
        VariantClear(&v);
        v.vt = VT_DISPATCH;
        // The new object's first reference belongs to the variant. Its entry comes from the search
        // with all attributes, so no GetInfo is needed.
        v.pdispVal = new IADs(m_container->Backend(), m_container->Server(), e, false);
    }
    if (fetched)
        *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

HRESULT ADsBuildEnumerator(IADsContainer* container, IEnumVARIANT** enumerator)
{
    if (!container)
        return E_POINTER;
    return container->get__NewEnum(enumerator);
}

HRESULT ADsEnumerateNext(IEnumVARIANT* enumerator, ULONG count, VARIANT* variants, ULONG* fetched)
{
    if (!enumerator)
        return E_POINTER;
    return enumerator->Next(count, variants, fetched);
}

HRESULT ADsFreeEnumerator(IEnumVARIANT* enumerator)
{
    if (!enumerator)
        return E_POINTER;
    enumerator->Release();
    return S_OK;
}

// --- helpers of the callers ------------------------------------------------------------------

void AppendFirstValues(IDirectorySearch* search, ADS_SEARCH_HANDLE handle, const QString& attribute, QStringList& out,
                       const std::function<bool()>& stop)
{
    // stop is asked before each row is fetched, so no row is taken from the search and lost. An
    // error ends the loop just as the last row does, and the values gathered so far stay in out.
    while (!(stop && stop()) && search->GetNextRow(handle) == S_OK) {
        ADS_SEARCH_COLUMN col;
        // A row without the attribute adds nothing, so out may be shorter than the number of rows
        // and its positions do not match theirs.
        if (search->GetColumn(handle, attribute, &col) == S_OK)
            out << col.pADsValues.first().CaseIgnoreString;
        search->FreeColumn(&col);
    }
}

HRESULT SetMailboxSearchPreferences(IDirectorySearch* search)
{
    ADS_SEARCHPREF_INFO prefs[] = {
        MakeIntegerPreference(ADS_SEARCHPREF_TIMEOUT, 120),
        MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_SUBTREE),
        MakeIntegerPreference(ADS_SEARCHPREF_PAGESIZE, 100000000),
        MakeBooleanPreference(ADS_SEARCHPREF_CACHE_RESULTS, true),
        MakeBooleanPreference(ADS_SEARCHPREF_ASYNCHRONOUS, true),
    };
    // The count must equal the number of entries above. The last two are accepted by
    // SetSearchPreference but change nothing.
    return search->SetSearchPreference(prefs, 5);
}

// --- opening objects ------------------------------------------------------------------------------

HRESULT ADsOpenObject(const QString& path, const QString& user, const QString& password, DWORD flags, IADs** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    LdapPath p;
    if (!ParseLdapPath(path, &p)) {
        SetDirectoryError(34, QStringLiteral("Not a directory path: ") + path);
        return E_ADS_BAD_PATHNAME;
    }
    // The default server is used only for the connection; the object gets p.server, so its paths
    // stay without a server when the given path had none.
    const QString server = p.server.isEmpty() ? DefaultDirectoryServer() : p.server;
    if (server.trimmed().isEmpty()) {
        SetDirectoryError(1355, QStringLiteral("No directory server is known for ") + path);
        return HRESULT_NO_SUCH_DOMAIN;
    }
    std::shared_ptr<CDirectoryBackend> backend;
    HRESULT hr = OpenDirectoryBackend(server, user, password, flags, &backend);
    if (FAILED(hr))
        return hr;
    DirEntry entry;
    if (p.rootDse) {
        hr = backend->ReadRootDse(&entry);
        if (FAILED(hr))
            return hr;
        *object = new IADs(backend, p.server, entry, true);
        return S_OK;
    }
    QString dn = p.dn;
    // A path that names only a server means the root of its domain, which the server tells in its
    // rootDSE, for example "DC=example,DC=com".
    if (!p.hasDn) {
        DirEntry root;
        hr = backend->ReadRootDse(&root);
        if (FAILED(hr))
            return hr;
        dn = root.FirstText(QStringLiteral("defaultNamingContext"));
        if (dn.isEmpty()) {
            SetDirectoryError(32, QStringLiteral("The server names no default naming context."));
            return HRESULT_DS_NO_SUCH_OBJECT;
        }
    }
    entry.dn = NormalizeDn(dn);
    auto* obj = new IADs(backend, p.server, entry, false);
    // A fast bind skips the read: the object has only its DN until GetInfo is called, and a DN
    // that does not exist shows up only on later use.
    if (!(flags & ADS_FAST_BIND)) {
        hr = obj->GetInfo();
        if (FAILED(hr)) {
            // Gives up the only reference, so the object is deleted and the caller keeps the null
            // pointer set at the start.
            obj->Release();
            return hr;
        }
    }
    *object = obj;
    return S_OK;
}

// The form for callers that ask for an interface. The ID is ignored, since one class serves them
// all, and the caller owns the returned reference.
HRESULT ADsOpenObject(const QString& path, const QString& user, const QString& password, DWORD flags, AdsIid,
                      void** object)
{
    if (!object)
        return E_POINTER;
    // A typed local is needed because the other overload takes an IADs**; when it fails, the null
    // it leaves here is what the caller receives.
    IADs* obj = nullptr;
    const HRESULT hr = ADsOpenObject(path, user, password, flags, &obj);
    *object = obj;
    return hr;
}

HRESULT ADsGetObject(const QString& path, IADs** object)
{
    // User and password are both empty, so the refusal of an account without a password does not
    // apply.
    return ADsOpenObject(path, QString(), QString(), ADS_SECURE_AUTHENTICATION, object);
}

HRESULT ADsGetObject(const QString& path, AdsIid iid, void** object)
{
    return ADsOpenObject(path, QString(), QString(), ADS_SECURE_AUTHENTICATION, iid, object);
}
