// DN, path and filter texts, value typing and the offline directory's file handling.

#include "platform/directory/AttributeSyntax.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/directory/LdapFilter.h"
#include "platform/directory/LdifDirectory.h"

#include <gtest/gtest.h>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

} // namespace

TEST(DistinguishedName, ParsesLenientlyAndEscapesWhenComposing)
{
    // Spaces around commas and equals signs go, but the case of the attribute type stays. The hex
    // pairs C3 A9 are joined into one UTF-8 character. An escaped space at the end belongs to the
    // value and must stay escaped, or the next parse would trim it.
    struct Case { const char* in; const char* normalized; };
    const Case cases[] = {
        {"CN=First Storage Group,CN=InformationStore , CN = EXCH1,CN=Servers",
         "CN=First Storage Group,CN=InformationStore,CN=EXCH1,CN=Servers"},
        {"CN=Sales\\, Store,CN=SG", "CN=Sales\\, Store,CN=SG"},
        {"CN=Dana \\\"D\\\" Doe (Temp),DC=x", "CN=Dana \\\"D\\\" Doe (Temp),DC=x"},
        {"cn=\"quoted, value\",dc=x", "cn=quoted\\, value,dc=x"},
        {"CN=Caf\\C3\\A9,DC=x", "CN=Caf\xC3\xA9,DC=x"},
        {"CN=trailing\\ ,DC=x", "CN=trailing\\ ,DC=x"},
        {"OU=a+CN=b,DC=x", "OU=a+CN=b,DC=x"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeDn(Q(c.in)), Q(c.normalized)) << c.in;
    // Refused are a type without a value, a comma with nothing after it, an empty type and a
    // backslash at the very end. The null list asks only whether the text parses.
    for (const char* bad : {"CN", "CN=a,", "=a", "CN=a\\"})
        EXPECT_FALSE(ParseDn(Q(bad), nullptr)) << bad;

    // An escaped comma and its hex form 2C are the same character, so DNs are equal by their
    // parsed values, not by their texts.
    EXPECT_TRUE(DnEqual(Q("cn=Sales\\, Store , DC=X"), Q("CN=sales\\2C store,dc=x")));
    // The parent begins after the first unescaped comma; a cut at the comma in the name would
    // leave " Store,CN=SG,DC=x".
    EXPECT_EQ(ParentDn(Q("CN=Sales\\, Store,CN=SG,DC=x")), Q("CN=SG,DC=x"));
    EXPECT_EQ(FirstRdnText(Q("CN=Sales\\, Store,CN=SG")), Q("CN=Sales\\, Store"));
    EXPECT_EQ(FirstRdnValue(Q("CN=Sales\\, Store,CN=SG")), Q("Sales, Store"));
    EXPECT_TRUE(DnIsUnder(Q("CN=a,CN=Users,DC=x"), Q("cn=users,dc=x")));
    EXPECT_FALSE(DnIsUnder(Q("CN=a,CN=MoreUsers,DC=x"), Q("CN=Users,DC=x")));

    EXPECT_EQ(EscapeDnValue(Q("a,b+c\"d\\e<f>g;h=i")), Q("a\\,b\\+c\\\"d\\\\e\\<f\\>g\\;h\\=i"));
    // A number sign needs its backslash at the start and a space at either end; the space inside
    // stays as it is.
    EXPECT_EQ(EscapeDnValue(Q("#lead trail ")), Q("\\#lead trail\\ "));
    EXPECT_EQ(EscapeDnValue(Q(" x")), Q("\\ x"));
    // Composing and parsing give the value back, whatever it holds.
    for (const char* v : {"Sales, Store", "a\"b", " both ", "x=y+z", "#1"}) {
        // A component is itself a list, since a plus sign can join several pairs. The parse is
        // asserted because first() must not be called on an empty list.
        QList<Rdn> rdns;
        ASSERT_TRUE(ParseDn(QStringLiteral("CN=") + EscapeDnValue(Q(v)) + QStringLiteral(",DC=x"), &rdns)) << v;
        EXPECT_EQ(rdns.first().first().value, Q(v));
    }
}

TEST(DistinguishedName, FilterValuesAreEscaped)
{
    // Each special character becomes a backslash and two hex digits: "(" is character 0x28 and
    // gives \28. Unescaped, it would change the structure of the filter.
    EXPECT_EQ(EscapeFilterValue(Q("dana(temp)*\\")), Q("dana\\28temp\\29\\2a\\5c"));
    EXPECT_EQ(EscapeFilterValue(QString(QChar(0))), Q("\\00"));
    EXPECT_EQ(EscapeFilterValue(Q("plain name")), Q("plain name"));
}

TEST(DistinguishedName, LdapPaths)
{
    struct Case { const char* path; bool ok; const char* server; const char* dn; bool rootDse; };
    // The server does not simply end at the first slash: an export's path runs to its .ldif
    // ending, in either case, with slashes and spaces included. A first part that is itself a DN
    // leaves the server empty.
    const Case cases[] = {
        {"LDAP://dc1/DC=tolvane,DC=test", true, "dc1", "DC=tolvane,DC=test", false},
        {"LDAP://dc1:636/rootDSE", true, "dc1:636", "", true},
        {"ldap://dc1", true, "dc1", "", false},
        {"LDAP://CN=Users,DC=x", true, "", "CN=Users,DC=x", false},
        {"LDAP:///data/ex port.ldif/CN=Users,DC=x", true, "/data/ex port.ldif", "CN=Users,DC=x", false},
        {"LDAP://exports/dir.LDIF", true, "exports/dir.LDIF", "", false},
        {"LDAP://dc1/CN=a\\/b,DC=x", true, "dc1", "CN=a/b,DC=x", false},
        {"LDAP://dc1/not a dn", false, "", "", false},
        {"GC://dc1", false, "", "", false},
    };
    for (const Case& c : cases) {
        LdapPath p;
        ASSERT_EQ(ParseLdapPath(Q(c.path), &p), c.ok) << c.path;
        if (!c.ok)
            continue;
        EXPECT_EQ(p.server, Q(c.server)) << c.path;
        EXPECT_EQ(p.dn, Q(c.dn)) << c.path;
        EXPECT_EQ(p.rootDse, c.rootDse) << c.path;
    }
    // Building reverses the parse: the slash in a name is escaped again, and an empty server takes
    // its separating slash with it.
    EXPECT_EQ(BuildLdapPath(Q("dc1"), Q("CN=a/b,DC=x")), Q("LDAP://dc1/CN=a\\/b,DC=x"));
    EXPECT_EQ(BuildLdapPath(Q(""), Q("CN=a,DC=x")), Q("LDAP://CN=a,DC=x"));
}

TEST(LdapFilter, ParsesAndMatchesAsADomainControllerDoes)
{
    DirEntry e;
    e.dn = Q("CN=Dana \\\"D\\\" Doe (Temp),CN=Users,DC=x");
    e.attributes = {
        {Q("objectClass"), {"top", "person", "organizationalPerson", "user"}},
        {Q("objectCategory"), {"CN=Person,CN=Schema,CN=Configuration,DC=x"}},
        {Q("cn"), {"Dana \"D\" Doe (Temp)"}},
        {Q("sAMAccountName"), {"dana(temp)"}},
        {Q("mailNickname"), {"dana(temp)"}},
        {Q("userAccountControl"), {"66050"}},
        {Q("member"), {"CN=Some One,CN=Users,DC=x"}},
    };
    struct Case { const char* filter; bool match; };
    // The short names person and user both lead to the category CN=Person. An escaped star is a
    // plain character, so dana\2a finds nothing while dana* does. Rule 803 wants all the given
    // bits, rule 804 at least one: 66050 is 65536 + 512 + 2, so 16 fails under 803, while 18 (16 +
    // 2) holds under 804 through the 2.
    const Case cases[] = {
        {"(&(mailnickname=*)(objectCategory=person)(objectClass=user))", true},
        {"(objectCategory=user)", true},
        {"(objectCategory=group)", false},
        {"(objectCategory=CN=Person,CN=Schema,CN=Configuration,DC=x)", true},
        {"(sAMAccountName=dana\\28temp\\29)", true},
        {"(sAMAccountName=DANA\\28TEMP\\29)", true},
        {"(sAMAccountName=dana\\2a)", false},
        {"(sAMAccountName=dana*)", true},
        {"(cn=*\"D\"*)", true},
        {"(cn=Dana*Temp*)", true},
        {"(cn=*Doe)", false},
        {"(!(mail=*))", true},
        {"(|(mail=*)(cn=nobody))", false},
        {"(userAccountControl>=66000)", true},
        {"(userAccountControl<=512)", false},
        {"(userAccountControl:1.2.840.113556.1.4.803:=2)", true},
        {"(userAccountControl:1.2.840.113556.1.4.803:=16)", false},
        {"(userAccountControl:1.2.840.113556.1.4.804:=18)", true},
        {"(member=cn=some one, cn=users,dc=X)", true},
        {"objectClass=user", true},
    };
    for (const Case& c : cases) {
        FilterNode node;
        ASSERT_TRUE(ParseLdapFilter(Q(c.filter), &node)) << c.filter;
        EXPECT_EQ(FilterMatches(node, e), c.match) << c.filter;
    }
    for (const char* bad : {"(cn=a", "(&)", "(cn=a(b)", "(cn=\\zz)", "((cn=a))", "(=a)", "(cn=a)(cn=b)"})
        EXPECT_FALSE(ParseLdapFilter(Q(bad), nullptr)) << bad;
}

TEST(AttributeSyntax, ValuesAreTypedByTheirSyntax)
{
    // The first three fields are stored little-endian, so 33 22 11 00 reads as 00112233; the last
    // eight bytes keep their order.
    const QByteArray guid = QByteArray::fromHex("33221100554477668899aabbccddeeff");
    EXPECT_EQ(FormatGuid(guid), Q("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    EXPECT_EQ(FormatGuid(QByteArray::fromHex("01")), Q("{00000001-0000-0000-0000-000000000000}"));

    struct Case { const char* attribute; const char* raw; VARTYPE vt; };
    // The attribute's name picks the type, and the value can still change it: 5000000000 does not
    // fit 32 bits and becomes VT_I8, and a text that is no number stays a string instead of
    // turning into 0.
    const Case cases[] = {
        {"userAccountControl", "512", VT_I4},
        {"groupType", "-2147483646", VT_I4},
        {"pwdLastSet", "130069552290000000", VT_I8},
        {"mDBStorageQuota", "5000000000", VT_I8}, // an integer beyond 32 bits is a large integer
        {"whenCreated", "20130305140709.0Z", VT_DATE},
        {"isCriticalSystemObject", "TRUE", VT_BOOL},
        {"objectGUID", "\x01\x02", VT_ARRAY | VT_UI1},
        {"cn", "Alice", VT_BSTR},
        {"member", "CN=a,DC=x", VT_BSTR},
        {"userAccountControl", "not a number", VT_BSTR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeVariantValue(Q(c.attribute), QByteArray(c.raw)).vt, c.vt) << c.attribute << " " << c.raw;
    EXPECT_EQ(MakeVariantValue(Q("groupType"), "-2147483646").lVal, -2147483646);
    EXPECT_EQ(MakeVariantValue(Q("isCriticalSystemObject"), "TRUE").boolVal, VARIANT_TRUE);
    EXPECT_EQ(MakeAdsValue(Q("member"), "CN=a,DC=x").dwType, ADSTYPE_DN_STRING);

    const QDateTime created = ParseDirectoryTime(Q("20130305140709.0Z"));
    EXPECT_EQ(created, QDateTime(QDate(2013, 3, 5), QTime(14, 7, 9), Qt::UTC));
    EXPECT_EQ(ParseDirectoryTime(Q("130305140709Z")), created);
    EXPECT_FALSE(ParseDirectoryTime(Q("2013-03-05")).isValid());
    // The count is in steps of 100 nanoseconds from 1601: the 134774 days to 1970 times
    // 864000000000 steps a day give this number.
    EXPECT_EQ(LargeIntegerToDateTime(116444736000000000LL), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    // Zero and the largest 64-bit value give an invalid time, not a date in 1601 or in the far
    // future.
    EXPECT_FALSE(LargeIntegerToDateTime(0).isValid());
    EXPECT_FALSE(LargeIntegerToDateTime(0x7FFFFFFFFFFFFFFFLL).isValid());
}

TEST(LdifDirectory, ReadsExportsAndDerivesTheRootDse)
{
    QString error;
    // A line that begins with a space continues the one before it and loses that space, so "one"
    // and " two" give "onetwo". The double colon marks a base64 value. The comment and the version
    // line make no entry, which leaves three.
    const QByteArray folded = "# comment\n"
                              "version: 1\n"
                              "\n"
                              "dn: DC=corp,DC=example\n"
                              "changetype: add\n"
                              "objectClass: domainDNS\n"
                              "\n"
                              "dn: CN=Configuration,DC=corp,DC=example\n"
                              "objectClass: configuration\n"
                              "\n"
                              "dn: CN=Long Name,DC=corp,\n"
                              " DC=example\n"
                              "cn:: TG9uZyBOYW1l\n"
                              "description: one\n"
                              " two\n";
    auto data = CLdifData::Parse(folded, &error);
    ASSERT_TRUE(data) << error.toStdString();
    ASSERT_EQ(data->m_entries.size(), 3);
    EXPECT_EQ(data->m_entries[2].dn, Q("CN=Long Name,DC=corp,DC=example"));
    EXPECT_EQ(data->m_entries[2].FirstText(Q("cn")), Q("Long Name"));
    EXPECT_EQ(data->m_entries[2].FirstText(Q("description")), Q("onetwo"));
    EXPECT_EQ(data->m_rootDse.FirstText(Q("defaultNamingContext")), Q("DC=corp,DC=example"));
    EXPECT_EQ(data->m_rootDse.FirstText(Q("configurationNamingContext")), Q("CN=Configuration,DC=corp,DC=example"));
    // The text has no schema entry; this name is built by putting CN=Schema before the
    // configuration context.
    EXPECT_EQ(data->m_rootDse.FirstText(Q("schemaNamingContext")), Q("CN=Schema,CN=Configuration,DC=corp,DC=example"));

    // An export that carries its rootDSE keeps it.
    data = CLdifData::Parse("dn:\nconfigurationNamingContext: CN=Elsewhere,DC=y\n\ndn: DC=y\nobjectClass: top\n", &error);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->m_rootDse.FirstText(Q("configurationNamingContext")), Q("CN=Elsewhere,DC=y"));
    EXPECT_TRUE(data->m_rootDse.FirstText(Q("defaultNamingContext")).isEmpty());

    // In order: an attribute before any dn line, a name that is no DN, the same entry twice with
    // only the case differing, and a line without a colon.
    for (const char* bad : {"objectClass: top\n", "dn: not a dn\n", "dn: DC=a\n\ndn: dc=A\n", "dn: DC=a\nnocolon\n"}) {
        // Cleared for each text, so that a message left by the one before cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(CLdifData::Parse(bad, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}
