/*
 * Reads naming contexts, mail users, mail groups and group members from a directory over ADSI,
 * binding with the caller's user name and password. The context readers supply the names and paths
 * that searches start from. The user listing runs one search and binds again to each hit for its
 * attributes, while both group listings share one recursive walk and differ in what they do with a
 * group. The loops watch the global cancel flag, and a cancel ends them early without counting as
 * a failure, so a caller that must tell a partial list from a full one has to check the flag
 * itself.
 */
#include "reports/usage/DirectoryRoutines.h"

#include "data/CancelFlag.h"
#include "platform/directory/Adsi.h"
#include "platform/directory/DistinguishedName.h"

namespace {

const QString kInsufficient = QStringLiteral("Parameters are insufficient");

HRESULT Open(const QString& path, const QString& user, const QString& password, IADs** object)
{
    // An empty user name binds as the running user; otherwise both are passed unchanged.
    return ADsOpenObject(path, user, user.isEmpty() ? QString() : password, ADS_SECURE_AUTHENTICATION, object);
}

// The two failure texts come from the caller, so each public reader reports in its own words. The
// value is assigned only on success and otherwise stays as the caller left it.
bool ReadRootDseValue(CErrorInfo& error, const QString& server, const QString& user, const QString& password,
                      const QString& attribute, const QString& bindFailure, const QString& readFailure, QString& value)
{
    if (server.isEmpty()) {
        error.SetMessage(kInsufficient);
        return false;
    }
    AdsPtr<IADs> root;
    if (FAILED(Open(BuildLdapPath(server, QStringLiteral("rootDSE")), user, password, &root))) {
        error.SetMessage(bindFailure);
        return false;
    }
    VARIANT v;
    if (FAILED(root->Get(attribute, &v))) {
        error.SetMessage(readFailure);
        return false;
    }
    value = v.bstrVal;
    return true;
}

// A value that is not a single string, such as an array, gives an empty text instead of an error.
QString TextOf(const VARIANT& v) { return v.vt == VT_BSTR ? v.bstrVal : QString(); }

// The server part of a container path, for binding its members on the same server.
QString ServerOf(const QString& path)
{
    LdapPath p;
    return ParseLdapPath(path, &p) ? p.server : QString();
}

// Walks the children of a container depth first; takes each mail-enabled group.
template <class Take>
bool WalkMailGroups(const QString& path, const QString& user, const QString& password, const Take& take)
{
    // False means that this container could not be bound or enumerated, or that fetching a batch
    // failed.
    AdsPtr<IADs> container;
    if (FAILED(Open(path, user, password, &container)))
        return false;
    IEnumVARIANT* children = nullptr;
    if (FAILED(ADsBuildEnumerator(container.get(), &children)))
        return false;
    bool ok = true;
    constexpr ULONG kBatch = 260;
    std::vector<VARIANT> batch(kBatch);
    while (!g_bCancelRequested) {
        ULONG fetched = 0;
        // S_FALSE means fewer items came than were asked for, and these still have to be handled,
        // so the end test stands after the loop over the batch. With 300 children the first call
        // gives 260 and the second gives 40 with S_FALSE.
        const HRESULT hr = ADsEnumerateNext(children, kBatch, batch.data(), &fetched);
        if (FAILED(hr)) {
            ok = false;
            break;
        }
        for (ULONG i = 0; i < fetched && !g_bCancelRequested; ++i) {
            // The pointer is borrowed from the batch entry and is released when that entry is
            // cleared below, so take must not keep it.
            IADs* child = V_DISPATCH(&batch[i]);
            if (!child)
                continue;
            QString childPath, name, cls;
            child->get_ADsPath(&childPath);
            child->get_Name(&name);
            child->get_Class(&cls);
            VARIANT mail;
            // A group without a mail attribute fails the Get and is passed over. The relative name
            // carries its prefix, so mid(3) turns "CN=Sales" into "Sales".
            if ((cls == QLatin1String("group") || cls == QLatin1String("msExchDynamicDistributionList")) &&
                SUCCEEDED(child->Get(QStringLiteral("mail"), &mail)))
                take(child, name.mid(3), TextOf(mail));
            // The walk goes into each child whatever its class. The result is dropped on purpose
            // of the walk going on: a leaf or an unreadable branch does not fail the containers
            // above it.
            WalkMailGroups(childPath, user, password, take);
        }
        // Clears all fetched entries, also those that a cancel kept from being handled, since each
        // holds a reference.
        for (ULONG i = 0; i < fetched; ++i)
            VariantClear(&batch[i]);
        if (hr == S_FALSE)
            break;
    }
    ADsFreeEnumerator(children);
    return ok;
}

} // namespace

bool GetConfigurationNamingContext(CErrorInfo& error, const QString& server, const QString& user,
                                   const QString& password, QString& namingContext)
{
    return ReadRootDseValue(error, server, user, password, QStringLiteral("configurationNamingContext"),
                            QStringLiteral("Unable to bind with Domain Controller"),
                            QStringLiteral("Unable to get configuration naming context"), namingContext);
}

// Gives a full LDAP path ready for binding, whereas the configuration reader above gives the bare
// distinguished name.
bool GetDefaultNamingContextPath(CErrorInfo& error, const QString& server, const QString& user, const QString& password,
                                 QString& path)
{
    QString nc;
    if (!ReadRootDseValue(error, server, user, password, QStringLiteral("defaultNamingContext"),
                          QStringLiteral("Unable to bind with server"),
                          QStringLiteral("Unable to bind with default naming context"), nc))
        return false;
    path = BuildLdapPath(server, nc);
    return true;
}

bool SearchObjectsByCategory(CErrorInfo& error, const QString& basePath, const QString& user, const QString& password,
                             const QString& category, QStringList& names)
{
    // Only this check sets a message; the later failures return false and leave error untouched.
    if (basePath.isEmpty() || category.isEmpty()) {
        error.SetMessage(kInsufficient);
        return false;
    }
    AdsPtr<IADs> base;
    if (Open(basePath, user, password, &base) != S_OK)
        return false;
    ADS_SEARCHPREF_INFO scope = MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_SUBTREE);
    if (base->SetSearchPreference(&scope, 1) != S_OK)
        return false;
    ADS_SEARCH_HANDLE h = nullptr;
    // The category is escaped so that characters with a meaning in LDAP filters, such as
    // parentheses, stay part of the value.
    if (FAILED(base->ExecuteSearch(QStringLiteral("(objectCategory=%1)").arg(EscapeFilterValue(category)),
                                   {QStringLiteral("cn")}, &h)))
        return false;
    AppendFirstValues(base.get(), h, QStringLiteral("cn"), names, [] { return g_bCancelRequested != 0; });
    base->CloseSearchHandle(h);
    return true;
}

int ReadMailUserAttributes(CErrorInfo& error, const QString& dn, const QString& server, const QString& user,
                           const QString& password, QString& name, QString& mail, QString& nickname, QString& path)
{
    // Set before the bind, so the path is filled even when 0 is returned.
    path = BuildLdapPath(server, dn);
    AdsPtr<IADs> object;
    const HRESULT hr = Open(path, user, password, &object);
    if (FAILED(hr)) {
        error.SetMessage(hr == E_ADS_PROPERTY_NOT_FOUND ? QString() : QStringLiteral("Unable to bind with User Mailbox"));
        return 0;
    }
    VARIANT v;
    // Display type 10 is left out with no message. An object that lacks the attribute goes on as a
    // normal user.
    if (SUCCEEDED(object->Get(QStringLiteral("msExchRecipientDisplayType"), &v)) && v.vt == VT_I4 && v.lVal == 10)
        return 0;
    name = SUCCEEDED(object->Get(QStringLiteral("cn"), &v)) ? TextOf(v) : QString();
    // Unlike the name, mail and nickname keep their incoming text when the attribute is missing,
    // so callers should pass empty strings.
    if (SUCCEEDED(object->Get(QStringLiteral("mail"), &v)))
        mail = TextOf(v);
    if (SUCCEEDED(object->Get(QStringLiteral("mailNickname"), &v)))
        nickname = TextOf(v);
    return 1;
}

bool EnumerateMailUsers(CErrorInfo& error, const QString& server, const QString& user, const QString& password,
                        QStringList& names, QStringList& mails, QStringList& nicknames, QStringList& paths,
                        const DirectoryUserFilter* filter)
{
    AdsPtr<IADs> root;
    if (FAILED(Open(BuildLdapPath(server, QString()), user, password, &root))) {
        error.SetMessage(QStringLiteral("Unable to bind with Information Store"));
        return false;
    }
    // Setting a page size turns on paged searching, which lets the results run past the server's
    // limit for a single answer.
    ADS_SEARCHPREF_INFO pageSize = MakeIntegerPreference(ADS_SEARCHPREF_PAGESIZE, 100000000);
    root->SetSearchPreference(&pageSize, 1);
    ADS_SEARCH_HANDLE h = nullptr;
    // Computer accounts also carry the user class in Active Directory; the test for an empty mail
    // below drops those without an address.
    if (FAILED(root->ExecuteSearch(QStringLiteral("(&(objectClass=user))"), {QStringLiteral("*"), QStringLiteral("cn")},
                                   &h)))
        return false;
    while (!g_bCancelRequested && root->GetNextRow(h) == S_OK) {
        ADS_SEARCH_COLUMN col;
        if (root->GetColumn(h, QStringLiteral("distinguishedName"), &col) != S_OK)
            continue;
        // The text is taken out before FreeColumn releases the values behind it.
        const QString dn = FormatAdsValue(&col.pADsValues.first());
        root->FreeColumn(&col);
        QString name, mail, nickname, path;
        // A user that cannot be read is skipped and the listing still returns true, though its
        // message may remain in error. Judge success by the return value.
        if (ReadMailUserAttributes(error, dn, server, user, password, name, mail, nickname, path) != 1 || mail.isEmpty())
            continue;
        int index = 0;
        if (filter && !filter->m_bAllUsers && !FindStringInArray(filter->m_arrUserNames, name, index))
            continue;
        // The four lists are parallel: one index means the same user in each, so they must grow
        // together.
        names << name;
        mails << mail;
        nicknames << nickname;
        paths << path;
    }
    root->CloseSearchHandle(h);
    return true;
}

bool EnumerateMailGroups(CErrorInfo&, const QString& containerPath, const QString& user, const QString& password,
                         QStringList& groups)
{
    return WalkMailGroups(containerPath, user, password,
                          [&groups](IADs*, const QString& name, const QString&) { groups << name; });
}

bool EnumerateGroupMembers(CErrorInfo& error, const QString& containerPath, const QString& user,
                           const QString& password, NameList& list)
{
    // Member names are plain distinguished names without a server, so the container's server is
    // reused to bind them.
    const QString server = ServerOf(containerPath);
    return WalkMailGroups(containerPath, user, password, [&](IADs* group, const QString& name, const QString& mail) {
        auto* node = new NameListNode;
        node->m_strName = name;
        node->m_strMail = mail;
        VARIANT members;
        if (SUCCEEDED(group->Get(QStringLiteral("member"), &members))) {
            // ADSI gives a lone value as a plain string and several as an array: one member
            // arrives as VT_BSTR, three as an array of variants. A group without members fails the
            // Get and is still listed, with empty member lists.
            if (members.vt == VT_BSTR) {
                ReadMemberAddresses(error, server, members.bstrVal, user, password, node->m_arrMemberAliases,
                                    node->m_arrMemberMails);
            } else if (members.vt == (VT_ARRAY | VT_VARIANT)) {
                for (const VARIANT& m : members.array)
                    if (m.vt == VT_BSTR)
                        ReadMemberAddresses(error, server, m.bstrVal, user, password, node->m_arrMemberAliases,
                                            node->m_arrMemberMails);
            }
        }
        list.Append(node);
    });
}

int ReadMemberAddresses(CErrorInfo&, const QString& server, const QString& memberDn, const QString& user,
                        const QString& password, QStringList& nicknames, QStringList& mails)
{
    AdsPtr<IADs> member;
    if (FAILED(Open(BuildLdapPath(server, memberDn), user, password, &member)))
        return 1;
    VARIANT mail, nickname;
    // Both attributes must be present before either is added, which keeps the two lists paired. A
    // member with mail but no nickname appears in neither, and a nested group adds its own
    // address, not those of its members.
    if (SUCCEEDED(member->Get(QStringLiteral("mail"), &mail)) &&
        SUCCEEDED(member->Get(QStringLiteral("mailNickname"), &nickname))) {
        mails << TextOf(mail);
        nicknames << TextOf(nickname);
    }
    return 1;
}
