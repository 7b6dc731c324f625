// The ADSI stand-in over both directories: the same calls give the same answers from slapd
// and from the LDIF export it was seeded from.

#include "platform/directory/Adsi.h"
#include "platform/directory/AttributeSyntax.h"
#include "platform/directory/DirectoryTestEnv.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/directory/LdapDirectory.h"
#include "platform/win/SystemErrors.h"

#include <gtest/gtest.h>

using namespace dirtest;

namespace {

// Checks the directory calls as a caller uses them: binding by path, reading typed properties,
// searching, listing children, and the codes that failures return. The tests of the Adsi class run
// against each directory backend with the same expectations, so a difference between the backends
// shows as a failure. The tests after them use a dead port or LDIF files and need no running
// server. A search has a fixed order, which Column keeps in one place: set the preferences,
// execute, fetch rows until there are no more, then close the handle.
QString Q(const char* s) { return QString::fromUtf8(s); }

// The first values of one column over all rows of a search.
QStringList Column(IDirectorySearch* search, const QString& filter, const QString& attribute,
                   QList<ADS_SEARCHPREF_INFO> prefs = {MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_SUBTREE)},
                   HRESULT* result = nullptr)
{
    // The preferences must be set before the search is executed. A caller's own list replaces the
    // default one entirely, so it has to name the scope again if it wants the whole subtree.
    QStringList out;
    EXPECT_EQ(search->SetSearchPreference(prefs.data(), static_cast<DWORD>(prefs.size())), S_OK);
    ADS_SEARCH_HANDLE h = nullptr;
    HRESULT hr = search->ExecuteSearch(filter, {attribute}, &h);
    // Stored before the early return, so that a caller can examine the code of a search that
    // failed.
    if (result)
        *result = hr;
    if (FAILED(hr))
        return out;
    // GetNextRow also moves to the first row, so no GetFirstRow is needed. The loop ends at any
    // other code, and the check after it tells the normal end from an error.
    while ((hr = search->GetNextRow(h)) == S_OK) {
        ADS_SEARCH_COLUMN col;
        // A row without the attribute adds nothing, so the list can be shorter than the number of
        // rows found. Of several values only the first is taken.
        if (search->GetColumn(h, attribute, &col) == S_OK)
            out << col.pADsValues.first().CaseIgnoreString;
        search->FreeColumn(&col);
    }
    EXPECT_EQ(hr, S_ADS_NOMORE_ROWS);
    search->CloseSearchHandle(h);
    return out;
}

} // namespace

// These tests take the server's address from Server() or Path() instead of writing it out, so the
// same body runs on every backend.
class Adsi : public OverBackends {};
TSN_DIRECTORY_BACKENDS(Adsi);

TEST_P(Adsi, RootDseNamesTheNamingContexts)
{
    AdsPtr<IADs> root;
    ASSERT_EQ(ADsOpenObject(Path(Q("rootDSE")), kAdmin, kAdminPassword, ADS_SECURE_AUTHENTICATION, &root), S_OK);
    VARIANT v;
    // Naming contexts are compared as DNs, not as plain text, because the same DN can be written
    // with different case or blanks.
    ASSERT_EQ(root->Get(Q("configurationNamingContext"), &v), S_OK);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_TRUE(DnEqual(v.bstrVal, kConfig)) << v.bstrVal.toStdString();
    ASSERT_EQ(root->Get(Q("defaultNamingContext"), &v), S_OK);
    EXPECT_TRUE(DnEqual(v.bstrVal, kDomain));
    // A missing attribute is reported by its own code, not by an empty value.
    EXPECT_EQ(root->Get(Q("noSuchAttribute"), &v), E_ADS_PROPERTY_NOT_FOUND);

    // "LDAP://server" alone is the domain's root.
    AdsPtr<IADs> domain;
    ASSERT_EQ(ADsOpenObject(QStringLiteral("LDAP://") + Server(), kAdmin, kAdminPassword, ADS_SECURE_AUTHENTICATION,
                            &domain), S_OK);
    QString cls;
    domain->get_Class(&cls);
    EXPECT_EQ(cls, Q("domainDNS"));
}

TEST_P(Adsi, ObjectValuesAreTyped)
{
    AdsPtr<IADs> admin;
    ASSERT_EQ(ADsOpenObject(Path(kAdminDn), kAdmin, kAdminPassword, ADS_SECURE_AUTHENTICATION, &admin), S_OK);
    QString text;
    // The name is the first part of the DN together with its "CN=", and the parent is a full path
    // that can be bound again, not a bare DN.
    admin->get_Name(&text);
    EXPECT_EQ(text, Q("CN=Administrator"));
    admin->get_Parent(&text);
    EXPECT_EQ(text, Path(Q("CN=Users,DC=tolvane,DC=test")));
    admin->get_Class(&text);
    EXPECT_EQ(text, Q("user"));

    VARIANT v;
    // The attribute's syntax decides the type of the variant, so a caller must read the field that
    // goes with vt: lVal for this integer, llVal for the next one, which does not fit into 32
    // bits.
    ASSERT_EQ(admin->Get(Q("userAccountControl"), &v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 512);
    ASSERT_EQ(admin->Get(Q("pwdLastSet"), &v), S_OK);
    EXPECT_EQ(v.vt, VT_I8);
    EXPECT_EQ(v.llVal, 130069552290000000LL);
    ASSERT_EQ(admin->Get(Q("whenCreated"), &v), S_OK);
    EXPECT_EQ(v.vt, VT_DATE);
    // The time is delivered in UTC; showing it in local time is left to the caller.
    EXPECT_EQ(v.date, QDateTime(QDate(2013, 3, 5), QTime(14, 7, 9), Qt::UTC));
    ASSERT_EQ(admin->Get(Q("objectGUID"), &v), S_OK);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);
    // A GUID stores its first three groups with the low byte first, so its text does not follow
    // the order of the bytes.
    EXPECT_EQ(FormatGuid(v.bytes), Q("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    ASSERT_EQ(admin->Get(Q("objectClass"), &v), S_OK);
    // An attribute with several values comes as an array of variants. The type and the length are
    // asserted because the last element is read next. That element is the most specific class, the
    // one get_Class returned above.
    ASSERT_EQ(v.vt, VT_ARRAY | VT_VARIANT);
    ASSERT_EQ(v.array.size(), 4u);
    EXPECT_EQ(v.array.back().bstrVal, Q("user"));
    ASSERT_EQ(admin->Get(Q("distinguishedName"), &v), S_OK);
    EXPECT_TRUE(DnEqual(v.bstrVal, kAdminDn));
    // Passwords are never read back.
    EXPECT_EQ(admin->Get(Q("userPassword"), &v), E_ADS_PROPERTY_NOT_FOUND);
}

TEST_P(Adsi, SearchesUseShortCategoryNamesAndReturnEveryRow)
{
    AdsPtr<IADs> root;
    // Bound at the domain's root so that the searches below reach the whole domain.
    ASSERT_EQ(ADsOpenObject(QStringLiteral("LDAP://") + Server(), kAdmin, kAdminPassword, ADS_SECURE_AUTHENTICATION,
                            &root), S_OK);
    // 66 mailbox users: more than the server hands out in one answer (20) or one page.
    const QStringList users =
        Column(root.get(), Q("(&(mailnickname=*)(objectCategory=person)(objectClass=user))"), Q("cn"),
               {MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_SUBTREE),
                MakeIntegerPreference(ADS_SEARCHPREF_PAGESIZE, 100000000)});
    EXPECT_EQ(users.size(), 66);
    // The rows come in the directory's order, not sorted by name: Christopher would follow the
    // bulk users in the alphabet, yet Bulk User 60 is last.
    EXPECT_EQ(users.first(), Q("Administrator"));
    EXPECT_EQ(users.last(), Q("Bulk User 60"));
    EXPECT_TRUE(users.contains(Q("Christopher Maximilian Longname")));
    // Eve Evans does not match the filter and must not appear among the mailbox users.
    EXPECT_FALSE(users.contains(Q("Eve Evans")));

    // The directory keeps objectCategory as the DN of a schema class, so the short name in the
    // filter has to be matched to that DN.
    const QStringList stores = Column(root.get(), Q("(objectCategory=msExchPrivateMDB)"), Q("cn"));
    // The cn is a plain value, so the comma in "Sales, Store" carries no backslash here, unlike in
    // a DN.
    EXPECT_EQ(stores, QStringList({Q("Mailbox Database"), Q("Sales, Store"), Q("Archive Database")}));
    // A single condition is accepted without its outer parentheses.
    EXPECT_EQ(Column(root.get(), Q("objectCategory=msExchExchangeServer"), Q("cn")), QStringList{Q("EXCH1")});

    // A size limit and a sort order.
    const QStringList sorted =
        Column(root.get(), Q("(&(objectCategory=person)(cn=Bulk User 0*))"), Q("cn"),
               {MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_SUBTREE), [] {
                    // Sort keys have a field of their own, which the helper for integer
                    // preferences does not fill, so this preference is built by hand.
                    ADS_SEARCHPREF_INFO sort;
                    sort.dwSearchPref = ADS_SEARCHPREF_SORT_ON;
                    sort.sortKeys = {ADS_SORTKEY{Q("cn"), true}};
                    return sort;
                }(), MakeIntegerPreference(ADS_SEARCHPREF_SIZE_LIMIT, 3)});
    // The key asks for descending order. The limit of 3 leaves the highest names, 09 to 07, so the
    // sorting happens before the rows are cut off. Column also checks that a search stopped by the
    // limit ends with the normal code for no more rows.
    EXPECT_EQ(sorted, QStringList({Q("Bulk User 09"), Q("Bulk User 08"), Q("Bulk User 07")}));

    // One level below the domain: its containers, not their content.
    const QStringList top = Column(root.get(), Q("(objectClass=*)"), Q("name"),
                                   {MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_ONELEVEL)});
    EXPECT_TRUE(top.isEmpty()); // the containers carry no "name" in the fixture
    // The same scope does find the units, so the empty list above comes from the missing attribute
    // and not from the scope.
    EXPECT_EQ(Column(root.get(), Q("(objectClass=organizationalUnit)"), Q("ou"),
                     {MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_ONELEVEL)}),
              QStringList({Q("Domain Controllers"), Q("Bulk")}));
}

TEST_P(Adsi, ColumnsOfARow)
{
    AdsPtr<IADs> users;
    ASSERT_EQ(ADsOpenObject(Path(Q("CN=Users,DC=tolvane,DC=test")), kAdmin, kAdminPassword, ADS_SECURE_AUTHENTICATION,
                            &users), S_OK);
    ADS_SEARCHPREF_INFO scope = MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_SUBTREE);
    ASSERT_EQ(users->SetSearchPreference(&scope, 1), S_OK);
    ADS_SEARCH_HANDLE h = nullptr;
    // The column list names what the rows will carry. ADsPath is not an attribute stored with the
    // entry but the path composed for it, and it can be asked for like the others.
    ASSERT_EQ(users->ExecuteSearch(Q("(sAMAccountName=aarcher)"), {Q("cn"), Q("ADsPath"), Q("distinguishedName"),
                                                                   Q("userAccountControl"), Q("mail")}, &h), S_OK);
    ASSERT_EQ(users->GetFirstRow(h), S_OK);
    ADS_SEARCH_COLUMN col;
    ASSERT_EQ(users->GetColumn(h, Q("ADsPath"), &col), S_OK);
    EXPECT_EQ(col.pADsValues.first().CaseIgnoreString, Path(Q("CN=Alice Archer,CN=Users,DC=tolvane,DC=test")));
    // Columns are found without regard to case; the search asked for this one as
    // "distinguishedName".
    ASSERT_EQ(users->GetColumn(h, Q("DISTINGUISHEDNAME"), &col), S_OK);
    EXPECT_EQ(col.dwADsType, ADSTYPE_DN_STRING);
    ASSERT_EQ(users->GetColumn(h, Q("userAccountControl"), &col), S_OK);
    EXPECT_EQ(col.dwADsType, ADSTYPE_INTEGER);
    EXPECT_EQ(col.pADsValues.first().Integer, 512u);
    EXPECT_EQ(users->GetColumn(h, Q("sn"), &col), E_ADS_COLUMN_NOT_SET); // not asked for
    QStringList names;
    QString name;
    // Neither the order nor the case of the names is fixed, so they are lowered and sorted before
    // comparing. All five requested columns are named, ADsPath included.
    while (users->GetNextColumnName(h, &name) == S_OK)
        names << name.toLower();
    names.sort();
    EXPECT_EQ(names, QStringList({Q("adspath"), Q("cn"), Q("distinguishedname"), Q("mail"), Q("useraccountcontrol")}));
    // One account matches the filter, so the step after the first row already reports the end.
    EXPECT_EQ(users->GetNextRow(h), S_ADS_NOMORE_ROWS);
    users->CloseSearchHandle(h);
}

TEST_P(Adsi, NamesWithSpecialCharactersAreEscaped)
{
    AdsPtr<IADs> users;
    ASSERT_EQ(ADsOpenObject(Path(Q("CN=Users,DC=tolvane,DC=test")), kAdmin, kAdminPassword, ADS_SECURE_AUTHENTICATION,
                            &users), S_OK);
    // Parentheses belong to the filter's syntax, so a name that contains them must be escaped
    // before it is put into the text.
    EXPECT_EQ(Column(users.get(), QStringLiteral("(sAMAccountName=%1)").arg(EscapeFilterValue(Q("dana(temp)"))),
                     Q("cn")),
              QStringList{Q("Dana \"D\" Doe (Temp)")});
    // An escaped star is an ordinary character. Unescaped, "dana*" would match dana(temp);
    // escaped, it matches no account.
    EXPECT_TRUE(Column(users.get(), QStringLiteral("(sAMAccountName=%1)").arg(EscapeFilterValue(Q("dana*"))), Q("cn"))
                    .isEmpty());
    HRESULT hr = S_OK;
    // The unescaped name breaks the nesting of the parentheses. The default preferences are
    // written out only to reach the last parameter, which returns the code.
    Column(users.get(), Q("(sAMAccountName=dana(temp))"), Q("cn"),
           {MakeIntegerPreference(ADS_SEARCHPREF_SEARCH_SCOPE, ADS_SCOPE_SUBTREE)}, &hr);
    EXPECT_EQ(hr, E_ADS_INVALID_FILTER);

    // A DN composed with escaping, and one written with stray blanks, both bind.
    AdsPtr<IADs> dana;
    // Values in a DN follow other escaping rules than values in a filter, hence a function of its
    // own; here the quotation marks need it.
    EXPECT_EQ(ADsOpenObject(Path(QStringLiteral("CN=%1,CN=Users,DC=tolvane,DC=test").arg(EscapeDnValue(Q("Dana \"D\" Doe (Temp)")))),
                            kAdmin, kAdminPassword, ADS_SECURE_AUTHENTICATION, &dana), S_OK);
    AdsPtr<IADs> group;
    EXPECT_EQ(ADsOpenObject(Path(Q("CN=First Storage Group,CN=InformationStore , CN = EXCH1,CN=Servers,"
                                   "CN=First Administrative Group,CN=Administrative Groups,CN=Tolvane,"
                                   "CN=Microsoft Exchange,CN=Services,CN=Configuration,DC=tolvane,DC=test")),
                            kAdmin, kAdminPassword, ADS_SECURE_AUTHENTICATION, &group), S_OK);
    AdsPtr<IADs> store;
    ASSERT_EQ(ADsOpenObject(Path(Q("CN=Sales\\, Store,CN=Second Storage Group,CN=InformationStore,CN=EXCH1,CN=Servers,"
                                   "CN=First Administrative Group,CN=Administrative Groups,CN=Tolvane,"
                                   "CN=Microsoft Exchange,CN=Services,CN=Configuration,DC=tolvane,DC=test")),
                            kAdmin, kAdminPassword, ADS_SECURE_AUTHENTICATION, &store), S_OK);
    QString name;
    store->get_Name(&name);
    // The name keeps the backslash before the comma, so it can be put in front of a parent's DN as
    // it is. The cn of the same store, read by the search above, has none.
    EXPECT_EQ(name, Q("CN=Sales\\, Store"));
}

TEST_P(Adsi, ChildrenAreEnumeratedInBatches)
{
    AdsPtr<IADs> users;
    ASSERT_EQ(ADsOpenObject(Path(Q("CN=Users,DC=tolvane,DC=test")), kAdmin, kAdminPassword, ADS_SECURE_AUTHENTICATION,
                            &users), S_OK);
    IEnumVARIANT* e = nullptr;
    ASSERT_EQ(ADsBuildEnumerator(users.get(), &e), S_OK);
    QStringList names;
    VARIANT batch[4];
    ULONG fetched = 0;
    HRESULT hr;
    int batches = 0;
    do {
        // S_OK means that all four places were filled, S_FALSE that fewer were. The last call can
        // still bring some items, so they are handled before the loop tests the code.
        hr = ADsEnumerateNext(e, 4, batch, &fetched);
        ASSERT_TRUE(hr == S_OK || hr == S_FALSE);
        ++batches;
        for (ULONG i = 0; i < fetched; ++i) {
            ASSERT_EQ(batch[i].vt, VT_DISPATCH);
            IADs* child = nullptr;
            // QueryInterface adds a reference of its own. It is given back by Release, and
            // VariantClear then gives back the one held by the variant; leaving out either would
            // keep the child alive.
            ASSERT_EQ(V_DISPATCH(&batch[i])->QueryInterface(IID_IADs, reinterpret_cast<void**>(&child)), S_OK);
            QString n;
            child->get_Name(&n);
            names << n;
            child->Release();
            VariantClear(&batch[i]);
        }
    } while (hr == S_OK);
    ADsFreeEnumerator(e);
    EXPECT_EQ(batches, 4); // 12 children: 4, 4, 4 and an empty last batch
    EXPECT_EQ(names.size(), 12);
    EXPECT_EQ(names.first(), Q("CN=Administrator"));
    // As with get_Name on a bound object, the quotation marks in the name are escaped.
    EXPECT_TRUE(names.contains(Q("CN=Dana \\\"D\\\" Doe (Temp)")))
        << names.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(names.last(), Q("CN=Dynamic Sales"));
}

TEST_P(Adsi, FailuresCarryTheCallersCodes)
{
    AdsPtr<IADs> obj;
    EXPECT_EQ(ADsOpenObject(Path(Q("CN=Nobody,CN=Users,DC=tolvane,DC=test")), kAdmin, kAdminPassword,
                            ADS_SECURE_AUTHENTICATION, &obj), HRESULT_DS_NO_SUCH_OBJECT);
    // A wrong password and an unknown account give the same code, so a caller cannot tell the two
    // apart.
    EXPECT_EQ(ADsOpenObject(Path(Q("rootDSE")), kAdmin, Q("wrong"), ADS_SECURE_AUTHENTICATION, &obj),
              HRESULT_LOGON_FAILURE);
    // The text for the code ends with a line break, as the system's messages do; callers that show
    // it in a line must expect that.
    EXPECT_EQ(SystemErrorText(0x52E), Q("The user name or password is incorrect.\r\n"));
    EXPECT_EQ(ADsOpenObject(Path(Q("rootDSE")), Q("nosuchuser"), Q("whatever"), ADS_SECURE_AUTHENTICATION, &obj),
              HRESULT_LOGON_FAILURE);
    // The part after the server has no "=" and cannot be a DN, so the path itself is refused, with
    // a code other than the one for a missing object.
    EXPECT_EQ(ADsOpenObject(Q("LDAP://") + Server() + Q("/not a dn"), kAdmin, kAdminPassword, 1, &obj),
              E_ADS_BAD_PATHNAME);
    // The DN of the account binds too (over TLS on the server).
    EXPECT_EQ(ADsOpenObject(Path(Q("rootDSE")), kAdminDn, kAdminPassword, ADS_SECURE_AUTHENTICATION, &obj), S_OK);
}

TEST(AdsiErrors, AnEmptyPasswordOrAnUnreachableServerFailsWithTheirTexts)
{
    TestHome home;
    // A port with no server behind it.
    const QString down = QStringLiteral("127.0.0.1:1");
    AdsPtr<IADs> obj;
    // The empty password is refused before anything is sent: the dead server is never asked.
    EXPECT_EQ(ADsOpenObject(QStringLiteral("LDAP://%1/rootDSE").arg(down), kAdmin, QString(), 1, &obj),
              HRESULT_LOGON_FAILURE);
    // With a password the server is contacted, and the same dead address now gives the code for a
    // server that is down.
    EXPECT_EQ(ADsOpenObject(QStringLiteral("LDAP://%1/rootDSE").arg(down), kAdmin, kAdminPassword, 1, &obj),
              HRESULT_DS_SERVER_DOWN);
    EXPECT_EQ(SystemErrorText(0x203A), Q("The server is not operational.\r\n"));
    // Binding without an account reports the same code, also when the path names no object.
    EXPECT_EQ(ADsGetObject(QStringLiteral("LDAP://%1").arg(down), &obj), HRESULT_DS_SERVER_DOWN);
    // No server at all for a serverless path.
    EXPECT_EQ(ADsGetObject(Q("LDAP://CN=Users,DC=tolvane,DC=test"), &obj), HRESULT_NO_SUCH_DOMAIN);
}

TEST(AdsiOffline, ServerlessPathsAndRelativeExports)
{
    TestHome home;
    // A small export of two entries, parted by a blank line as LDIF requires: the root and one
    // user below it.
    home.WriteFile(Q("exports/dir.ldif"), "dn: DC=corp\nobjectClass: domainDNS\n\n"
                                          "dn: CN=Someone,DC=corp\nobjectClass: user\ncn: Someone\n");
    AdsPtr<IADs> obj;
    // The file's path stands where a server's name would. It is relative and uses a backslash, so
    // the slash after it still marks where the DN begins.
    ASSERT_EQ(ADsGetObject(Q("LDAP://exports\\dir.ldif/CN=Someone,DC=corp"), &obj), S_OK);
    // From here on a path without a server is answered by this file. The setting outlasts the
    // call, so it is set back further down.
    SetDefaultDirectoryServer(Q("exports/dir.ldif"));
    EXPECT_EQ(ADsGetObject(Q("LDAP://CN=Someone,DC=corp"), &obj), S_OK);
    QString path;
    obj->get_ADsPath(&path);
    // The object reports the path as it was asked for; the default server is not written into it.
    EXPECT_EQ(path, Q("LDAP://CN=Someone,DC=corp"));
    SetDefaultDirectoryServer(QString());
    // A file that is not LDIF fails with the reason in the extended error.
    home.WriteFile(Q("broken.ldif"), "this is not ldif\n");
    // Windows error 13, invalid data, wrapped as an HRESULT.
    EXPECT_EQ(ADsGetObject(Q("LDAP://broken.ldif/rootDSE"), &obj), HResultFromWin32(13));
    QString text;
    // The code alone does not say which file was at fault; the extended error's text names it. The
    // two null arguments are results this test does not want.
    ADsGetLastError(nullptr, &text, nullptr);
    EXPECT_TRUE(text.contains(Q("broken.ldif"))) << text.toStdString();
}

TEST(AdsiOffline, TheExportAnswersForItsDomainControllers)
{
    TestHome home;
    // Here the default server comes from the registry setting instead of the call used in the test
    // above.
    WriteRegistryString(SettingsRegistryKey(), Q("DefaultDirectoryServer"), FixturePath());
    struct Case { const char* server; bool reached; };
    // A controller is recognised by its short or its full name, in any case. Being listed in the
    // export as a computer is not enough.
    const Case cases[] = {
        {"DC1", true}, {"dc2", true}, {"dc1.tolvane.test", true}, {"DC2.TOLVANE.TEST", true},
        {"EXCH1", false}, // a computer of the export, but no controller
    };
    for (const Case& c : cases) {
        AdsPtr<IADs> root;
        const HRESULT hr = ADsOpenObject(Q("LDAP://") + Q(c.server) + Q("/rootDSE"), kAdmin, kAdminPassword,
                                         ADS_SECURE_AUTHENTICATION, &root);
        // Compares only whether the bind succeeded, so the code of the failure is left open.
        EXPECT_EQ(SUCCEEDED(hr), c.reached) << c.server;
    }
    // An account whose entry holds no password cannot be checked by the export, and it says so.
    EXPECT_EQ(UncheckedPasswordNotice(Q("DC1"), kAdmin), QString());
    // The account is given with its domain in front. The notice must state the reason and also
    // name the export that answered.
    const QString notice = UncheckedPasswordNotice(Q("DC1"), Q("TOLVANE\\bbrown"));
    EXPECT_TRUE(notice.contains(Q("cannot check a password")) && notice.contains(FixturePath())) << notice.toStdString();
}
