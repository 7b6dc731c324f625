/*
 * Serves directory searches and account checks from an LDIF export held in memory. Parse turns the
 * text into entries, kept in file order, and fills lookup tables that refer to them by index; if
 * the file gave no root entry, one is derived at the end. A search parses its filter, picks
 * candidates through those tables and copies each match through Project, which drops password
 * attributes and can cut long value lists. A cursor then hands the copies out one by one. Parsed
 * data is const and shared, so several backends can go on reading one export while the cache takes
 * up a newer one.
 */
#include "platform/directory/LdifDirectory.h"

#include "platform/directory/DistinguishedName.h"
#include "platform/directory/LdapFilter.h"
#include "platform/directory/RangedValues.h"
#include "platform/win/Registry.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <optional>

namespace {

// Names the attributes that Project leaves out of search results, even when a caller asks for them
// by name. Account checks read the stored entry directly and so still see userPassword.
bool IsHidden(const QString& attribute)
{
    return attribute.compare(QLatin1String("userPassword"), Qt::CaseInsensitive) == 0 ||
           attribute.compare(QLatin1String("unicodePwd"), Qt::CaseInsensitive) == 0;
}

// Collects repeated LDIF lines into one attribute: the first line fixes the spelling of the name,
// and later ones that differ only in case append to it. Values keep their file order, and
// duplicates are not removed.
void AddValue(DirEntry& e, const QString& name, const QByteArray& value)
{
    for (DirAttribute& a : e.attributes) {
        if (a.name.compare(name, Qt::CaseInsensitive) == 0) {
            a.values.append(value);
            return;
        }
    }
    e.attributes.append(DirAttribute{name, {value}});
}

// Only DC= components: the root of a domain naming context.
bool IsDomainDn(const QString& dn)
{
    QList<Rdn> rdns;
    // A DN without components must not count as a domain; the loops below would accept it without
    // testing anything.
    if (!ParseDn(dn, &rdns) || rdns.isEmpty())
        return false;
    for (const Rdn& r : rdns)
        for (const RdnPart& p : r)
            if (p.type.compare(QLatin1String("DC"), Qt::CaseInsensitive) != 0)
                return false;
    return true;
}

// Works out the naming contexts from the finished entry list and its lookup tables, so Parse calls
// it last. A context that cannot be found is left out rather than given as an empty value.
void DeriveRootDse(CLdifData& d)
{
    DirEntry root;
    root.dn = QString();
    QString domain;
    // The shortest DC-only DN wins, since the DN of a child domain contains that of its parent:
    // DC=example,DC=com is taken over DC=eu,DC=example,DC=com. Between DNs of equal length the
    // first in the file stays.
    for (const DirEntry& e : d.m_entries) {
        if (IsDomainDn(e.dn) && (domain.isEmpty() || e.dn.size() < domain.size()))
            domain = e.dn;
    }
    QString config;
    // The DN is taken from the entry found, so it keeps the file's own spelling instead of the one
    // put together here.
    if (!domain.isEmpty() && d.FindEntry(QStringLiteral("CN=Configuration,") + domain))
        config = d.FindEntry(QStringLiteral("CN=Configuration,") + domain)->dn;
    // The configuration may be exported without the domain's own entry, or lie below another
    // domain. Then the first CN=Configuration directly below a DC-only DN is used.
    if (config.isEmpty()) {
        for (const DirEntry& e : d.m_entries) {
            if (FirstRdnText(e.dn).compare(QLatin1String("CN=Configuration"), Qt::CaseInsensitive) == 0 &&
                IsDomainDn(ParentDn(e.dn))) {
                config = e.dn;
                break;
            }
        }
    }
    auto add = [&root](const char* name, const QString& value) {
        if (!value.isEmpty())
            AddValue(root, QString::fromLatin1(name), value.toUtf8());
    };
    add("defaultNamingContext", domain);
    add("rootDomainNamingContext", domain);
    add("configurationNamingContext", config);
    if (!config.isEmpty())
        add("schemaNamingContext", QStringLiteral("CN=Schema,") + config);
    // Both calls add to the same attribute through AddValue, so namingContexts gets two values
    // when both contexts are known.
    add("namingContexts", domain);
    add("namingContexts", config);
    // The host name of the first domain controller, as a controller names itself.
    if (!domain.isEmpty()) {
        // m_children is keyed by the parent's DN, so the controllers are found even if the export
        // has no entry for the OU itself. Only direct children are looked at, in file order.
        const QString key = DnKey(QStringLiteral("OU=Domain Controllers,") + domain);
        for (int i : d.m_children.value(key)) {
            const QString host = d.m_entries[i].FirstText(QStringLiteral("dNSHostName"));
            if (!host.isEmpty()) {
                add("dnsHostName", host);
                break;
            }
        }
    }
    add("supportedLDAPVersion", QStringLiteral("3"));
    add("supportedControl", QStringLiteral("1.2.840.113556.1.4.319"));
    d.m_rootDse = root;
}

// Owns its rows, so it stays valid after the backend and its data are gone. Past the end, Next
// keeps returning S_ADS_NOMORE_ROWS and leaves the caller's entry as it was.
class VectorCursor : public CDirectoryCursor
{
public:
    explicit VectorCursor(QList<DirEntry> rows) : m_rows(std::move(rows)) {}
    HRESULT Next(DirEntry* entry) override
    {
        if (m_next >= m_rows.size())
            return S_ADS_NOMORE_ROWS;
        *entry = m_rows[m_next++];
        return S_OK;
    }

private:
    QList<DirEntry> m_rows;
    qsizetype m_next = 0;
};

// The values of one attribute as a domain controller hands them out: all of them when no
// range is asked for and they fit one answer, else the range asked for (the first one by
// default), at most rangeSize values, named with the range it covers.
DirAttribute HandOut(const DirAttribute& a, const ValueRange* asked, int rangeSize)
{
    const int count = static_cast<int>(a.values.size());
    // A range that was asked for is answered with a range name even when the whole list would fit.
    if (!asked && (rangeSize <= 0 || count <= rangeSize))
        return a;
    // With 3500 values and a rangeSize of 1500: when nothing is asked for, first is 0 and last
    // drops from 3499 to 1499, giving "range=0-1499". When 3000-* is asked for, last stays at
    // 3499, the final index, and the name becomes "range=3000-*", which tells the reader to stop.
    const int first = asked ? asked->first : 0;
    int last = asked && asked->last >= 0 ? asked->last : count - 1;
    if (rangeSize > 0)
        last = qMin(last, first + rangeSize - 1);
    last = qMin(last, count - 1);
    DirAttribute out;
    out.name = ValueRangeName(a.name, first, last == count - 1 ? -1 : last);
    out.values = a.values.mid(first, qMax(0, last - first + 1));
    return out;
}

// Makes the copy a caller receives. An empty attribute list or a "*" selects everything not
// hidden; other names match without regard to case, plain or with a range option. When an
// attribute is named both ways, the range decides which values are handed out.
DirEntry Project(const DirEntry& e, const QStringList& attributes, bool typesOnly, int rangeSize)
{
    DirEntry out;
    out.dn = e.dn;
    bool all = attributes.isEmpty();
    for (const QString& a : attributes)
        if (a == QLatin1String("*"))
            all = true;
    for (const DirAttribute& a : e.attributes) {
        if (IsHidden(a.name))
            continue;
        bool wanted = all;
        std::optional<ValueRange> asked;
        for (const QString& name : attributes) {
            ValueRange range;
            if (name.compare(a.name, Qt::CaseInsensitive) == 0)
                wanted = true;
            else if (ParseValueRange(name, &range) && range.attribute.compare(a.name, Qt::CaseInsensitive) == 0)
                asked = range;
        }
        // Keeps first inside the list before HandOut uses it: 1500-* of an attribute with 1500
        // values has nothing to give. A reader that works through ranges takes the missing
        // attribute as the end of the list.
        if (asked && asked->first >= a.values.size())
            continue; // no value in the range asked for
        if (!wanted && !asked)
            continue;
        if (typesOnly)
            out.attributes.append(DirAttribute{a.name, {}});
        else
            out.attributes.append(HandOut(a, asked ? &*asked : nullptr, rangeSize));
    }
    return out;
}

} // namespace

// The pointer refers into m_entries and lasts only as long as this object; null means no such
// entry.
const DirEntry* CLdifData::FindEntry(const QString& dn) const
{
    const auto it = m_byKey.constFind(DnKey(dn));
    return it == m_byKey.constEnd() ? nullptr : &m_entries[it.value()];
}

bool CLdifData::NamesDomainController(const QString& name) const
{
    constexpr qint64 kServerTrustAccount = 0x2000;
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return false;
    for (const DirEntry& e : m_entries) {
        // Text that is not a number converts to 0 and so fails the flag test.
        if (!(e.FirstText(QStringLiteral("userAccountControl")).toLongLong() & kServerTrustAccount))
            continue;
        const QString host = e.FirstText(QStringLiteral("dNSHostName"));
        for (const QString& known : {e.FirstText(QStringLiteral("cn")), host, host.section(QLatin1Char('.'), 0, 0)})
            if (!known.isEmpty() && known.compare(wanted, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

// Works in two passes: folded lines are joined first, then records are read line by line, each
// closed by a blank line. A malformed line or a repeated DN gives up the whole file and returns
// null, so no partly filled data gets out. error may be null.
std::shared_ptr<const CLdifData> CLdifData::Parse(const QByteArray& text, QString* error)
{
    auto data = std::make_shared<CLdifData>();
    // Unfold continuation lines (a line starting with one blank continues the one before).
    QList<QByteArray> lines;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Only the first blank belongs to the folding; further ones are part of the value. The
        // rest of a folded comment is dropped.
        if (line.startsWith(' ') && !lines.isEmpty()) {
            if (!lines.last().startsWith('#'))
                lines.last().append(line.mid(1));
            continue;
        }
        lines.append(line);
    }
    lines.append(QByteArray()); // ends the last record
    DirEntry current;
    bool inRecord = false;
    bool haveRootDse = false;
    int lineNo = 0;
    // Files the record read so far. Several blank lines in a row do no harm, because no record is
    // open after the first. An entry with an empty DN becomes the root entry and is kept out of
    // m_entries, so one-level and subtree searches do not return it.
    auto finish = [&]() -> bool {
        if (!inRecord)
            return true;
        inRecord = false;
        if (current.dn.isEmpty()) {
            data->m_rootDse = current;
            haveRootDse = true;
        } else {
            const QString key = DnKey(current.dn);
            if (data->m_byKey.contains(key)) {
                if (error)
                    *error = QStringLiteral("Line %1: the entry %2 appears twice").arg(lineNo).arg(current.dn);
                return false;
            }
            // The size before the append is the index the entry is about to get, so both tables
            // must be filled before m_entries grows. Indexes are stored rather than pointers
            // because growing the list may move its entries. m_keys gains its key in the same step
            // and stays parallel to m_entries.
            data->m_byKey.insert(key, static_cast<int>(data->m_entries.size()));
            data->m_keys.append(key);
            // The parent may come later in the file or be absent from it.
            data->m_children[DnKey(ParentDn(current.dn))].append(static_cast<int>(data->m_entries.size()));
            data->m_entries.append(current);
        }
        current = DirEntry();
        return true;
    };
    for (const QByteArray& line : lines) {
        ++lineNo;
        if (line.trimmed().isEmpty()) {
            if (!finish())
                return nullptr;
            continue;
        }
        // A lone "-" separates the changes in an LDIF modify record and carries no value.
        if (line.startsWith('#') || line == "-")
            continue;
        const qsizetype colon = line.indexOf(':');
        // A colon at position 0 is refused too, as it would leave the attribute without a name.
        if (colon <= 0) {
            if (error)
                *error = QStringLiteral("Line %1: not an LDIF line").arg(lineNo);
            return nullptr;
        }
        QString name = QString::fromUtf8(line.left(colon)).trimmed();
        QByteArray value;
        qsizetype pos = colon + 1;
        // A second colon marks base64: "sn:: U21pdGg=" stores the bytes of "Smith".
        if (pos < line.size() && line[pos] == ':') {
            value = QByteArray::fromBase64(line.mid(pos + 1).trimmed());
        } else if (pos < line.size() && line[pos] == '<') {
            continue; // values from URLs are not read
        } else {
            // Blanks after the colon are skipped, while trailing ones stay part of a plain value.
            while (pos < line.size() && line[pos] == ' ')
                ++pos;
            value = line.mid(pos);
        }
        // Options are cut off, so "member;range=0-1499" and "member;range=1500-*" within one
        // record end up as a single list under "member".
        const qsizetype option = name.indexOf(QLatin1Char(';'));
        if (option > 0)
            name = name.left(option);
        if (!inRecord) {
            // The version line opens no record, so "dn:" may follow it without a blank line.
            // Inside a record the same name is an ordinary attribute.
            if (name.compare(QLatin1String("version"), Qt::CaseInsensitive) == 0)
                continue;
            if (name.compare(QLatin1String("dn"), Qt::CaseInsensitive) != 0) {
                if (error)
                    *error = QStringLiteral("Line %1: a record must begin with \"dn:\"").arg(lineNo);
                return nullptr;
            }
            const QString dn = QString::fromUtf8(value).trimmed();
            if (!ParseDn(dn, nullptr)) {
                if (error)
                    *error = QStringLiteral("Line %1: \"%2\" is not a distinguished name").arg(lineNo).arg(dn);
                return nullptr;
            }
            current.dn = dn;
            inRecord = true;
            continue;
        }
        // The kind of change is ignored; the record's other lines are read as attributes of an
        // entry.
        if (name.compare(QLatin1String("changetype"), Qt::CaseInsensitive) == 0)
            continue;
        AddValue(current, name, value);
    }
    if (!haveRootDse)
        DeriveRootDse(*data);
    return data;
}

std::shared_ptr<const CLdifData> CLdifData::Load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    return Parse(file.readAll(), error);
}

// One cache serves the whole process, keyed by absolute path. The lock is held during the parse,
// so threads asking for the same file do not parse it twice, though a load of another file waits
// as well. Earlier callers share ownership of their data and keep it when a slot is replaced.
std::shared_ptr<const CLdifData> CLdifData::Cached(const QString& path, QString* error)
{
    struct Slot
    {
        QDateTime modified;
        qint64 size = -1;
        std::shared_ptr<const CLdifData> data;
    };
    static QMutex mutex;
    static QHash<QString, Slot> cache;
    const QFileInfo info(path);
    QMutexLocker lock(&mutex);
    Slot& slot = cache[info.absoluteFilePath()];
    if (slot.data && slot.modified == info.lastModified() && slot.size == info.size())
        return slot.data;
    auto data = Load(path, error);
    // A failed load returns null, not the older data, and leaves the slot alone. As long as the
    // slot's time and size differ from the file's, later calls try again.
    if (data) {
        slot.data = data;
        slot.modified = info.lastModified();
        slot.size = info.size();
    }
    return data;
}

HRESULT CLdifBackend::ReadRootDse(DirEntry* entry)
{
    *entry = m_data->m_rootDse;
    return S_OK;
}

// Gathers the matching rows before returning, so the cursor does no further lookups. *cursor is
// set only on success.
HRESULT CLdifBackend::Search(const DirSearchRequest& request, std::unique_ptr<CDirectoryCursor>* cursor)
{
    FilterNode filter;
    if (!ParseLdapFilter(request.filter, &filter))
        return E_ADS_INVALID_FILTER;
    QList<DirEntry> rows;
    // Off by default: an export hands out every value at once unless told to behave as a
    // domain controller with its value limit.
    const int rangeSize = GetRegistryInt(SettingsRegistryKey(), QStringLiteral("LdifRangeSize"), 0);
    // Returns false when the search should stop. With a sizeLimit of 2, the second match makes
    // rows.size() 2, the test 2 < 2 fails and the loop ends, still with S_OK; 0 or less means no
    // limit. Filtering comes before Project because the filter may name attributes the caller did
    // not request.
    auto take = [&](const DirEntry& e) -> bool {
        if (!FilterMatches(filter, e))
            return true;
        rows.append(Project(e, request.attributes, request.attributesOnly, rangeSize));
        return request.sizeLimit <= 0 || rows.size() < request.sizeLimit;
    };
    // The root entry has no key in m_byKey, so a search reaches it only here. With a wider scope,
    // an empty base goes through the ordinary lookup.
    if (request.base.trimmed().isEmpty() && request.scope == ADS_SCOPE_BASE) {
        take(m_data->m_rootDse);
    } else {
        const QString baseKey = DnKey(request.base);
        const auto it = m_data->m_byKey.constFind(baseKey);
        if (it == m_data->m_byKey.constEnd()) {
            SetDirectoryError(32, QStringLiteral("No such object: ") + request.base, ProviderName());
            return HRESULT_DS_NO_SUCH_OBJECT;
        }
        if (request.scope == ADS_SCOPE_BASE) {
            take(m_data->m_entries[it.value()]);
        } else if (request.scope == ADS_SCOPE_ONELEVEL) {
            // A one-level search covers the children but not the base itself.
            for (int i : m_data->m_children.value(baseKey))
                if (!take(m_data->m_entries[i]))
                    break;
        } else {
            // The leading comma makes a match start at a component boundary; the base has no such
            // suffix and is compared separately. This relies on DnKey ending a child's key with a
            // bare comma and the parent's unchanged key.
            const QString suffix = QLatin1Char(',') + baseKey;
            for (qsizetype i = 0; i < m_data->m_entries.size(); ++i) {
                const QString& key = m_data->m_keys[i];
                if (key == baseKey || key.endsWith(suffix))
                    if (!take(m_data->m_entries[i]))
                        break;
            }
        }
    }
    *cursor = std::make_unique<VectorCursor>(std::move(rows));
    return S_OK;
}

const DirEntry* CLdifBackend::FindAccount(const QString& user) const
{
    QString account = user.trimmed();
    // The domain part is dropped without being compared: "CORP\jdoe" is looked up as "jdoe".
    const qsizetype backslash = account.indexOf(QLatin1Char('\\'));
    if (backslash >= 0)
        account = account.mid(backslash + 1);
    // For a name that parses as a DN this lookup is final; no search by account name follows.
    if (account.contains(QLatin1Char('=')) && ParseDn(account, nullptr))
        return m_data->FindEntry(account);
    for (const DirEntry& e : m_data->m_entries) {
        if (e.FirstText(QStringLiteral("sAMAccountName")).compare(account, Qt::CaseInsensitive) == 0 ||
            (!e.FirstText(QStringLiteral("userPrincipalName")).isEmpty() &&
             e.FirstText(QStringLiteral("userPrincipalName")).compare(account, Qt::CaseInsensitive) == 0))
            return &e;
    }
    return nullptr;
}

// Both failures carry LDAP code 49 and the same HRESULT; only the message tells an unknown account
// from a wrong password.
HRESULT CLdifBackend::CheckAccount(const QString& user, const QString& password) const
{
    const DirEntry* found = FindAccount(user);
    if (!found) {
        SetDirectoryError(49, QStringLiteral("The account is not in the directory export."), ProviderName());
        return HRESULT_LOGON_FAILURE;
    }
    const DirAttribute* stored = found->Find(QStringLiteral("userPassword"));
    // userPassword may hold several values, and equality with one of them is enough. The bytes are
    // compared exactly, so case counts.
    if (stored && !stored->values.contains(password.toUtf8())) {
        SetDirectoryError(49, QStringLiteral("Invalid credentials"), ProviderName());
        return HRESULT_LOGON_FAILURE;
    }
    return S_OK;
}

// Also false for an account that is not found, so false alone does not mean that CheckAccount
// would accept the bind.
bool CLdifBackend::PasswordCheckable(const QString& user) const
{
    const DirEntry* found = FindAccount(user);
    return found && found->Find(QStringLiteral("userPassword"));
}
