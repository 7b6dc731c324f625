// Member lists handed out in ranges, as a domain controller hands out more values than its
// limit: the LDIF export with a range size does the same, and every way of reading a group
// sees all of its members.

#include "platform/directory/Adsi.h"
#include "platform/directory/LdifDirectory.h"
#include "platform/directory/RangedValues.h"
#include "platform/win/Registry.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

const QString kGroup = QStringLiteral("CN=Everyone,CN=Users,DC=big,DC=test");

// The number is padded to four digits, so 7 gives "Member 0007". The export and the expected lists
// both take their names from here and cannot drift apart.
QString MemberDn(int i)
{
    return QStringLiteral("CN=Member %1,CN=Users,DC=big,DC=test").arg(i, 4, 10, QLatin1Char('0'));
}

// A domain with one group of `members` members (the member entries themselves are not needed).
QByteArray LargeGroupExport(int members)
{
    // A blank line ends an entry. The group comes last and is left open, so the member lines added
    // in the loop belong to it.
    QByteArray ldif = "dn: DC=big,DC=test\nobjectClass: domainDNS\n\n"
                      "dn: CN=Users,DC=big,DC=test\nobjectClass: container\ncn: Users\n\n";
    ldif += "dn: " + kGroup.toUtf8() + "\nobjectClass: top\nobjectClass: group\ncn: Everyone\n";
    for (int i = 1; i <= members; ++i)
        ldif += "member: " + MemberDn(i).toUtf8() + "\n";
    return ldif;
}

// Keeps the order of the array, so a comparison with AllMembers also finds values that are
// swapped, repeated or lost where two ranges meet.
QStringList Texts(const VARIANT& v)
{
    QStringList out;
    for (const VARIANT& m : v.array)
        out << m.bstrVal;
    return out;
}

QStringList AllMembers(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << MemberDn(i);
    return out;
}

} // namespace

TEST(ValueRanges, NamesWithARangeOption)
{
    struct Case { const char* name; bool ok; const char* attribute; int first; int last; };
    // Both bounds count from 0 and are included, so 3-3 is one value. An open end, written as a
    // star, is read as -1. A range that runs backwards, a bound that is no number and another
    // option such as binary are not ranges.
    const Case cases[] = {
        {"member;range=0-1499", true, "member", 0, 1499},
        {"member;Range=1500-*", true, "member", 1500, -1},
        {"memberOf;range=3-3", true, "memberOf", 3, 3},
        {"member", false, "", 0, 0},
        {"member;range=5-2", false, "", 0, 0},
        {"member;range=a-*", false, "", 0, 0},
        {"member;binary", false, "", 0, 0},
    };
    for (const Case& c : cases) {
        ValueRange r;
        ASSERT_EQ(ParseValueRange(Q(c.name), &r), c.ok) << c.name;
        if (!c.ok)
            continue;
        EXPECT_EQ(r.attribute, Q(c.attribute)) << c.name;
        EXPECT_EQ(r.first, c.first) << c.name;
        EXPECT_EQ(r.last, c.last) << c.name;
        // The name built from the parts must be the one that was parsed; case is ignored because
        // the table has both "range" and "Range".
        EXPECT_EQ(ValueRangeName(r.attribute, r.first, r.last).toLower(), Q(c.name).toLower());
    }
}

TEST(ValueRanges, TheExportHandsOutRangesAsADomainControllerDoes)
{
    TestHome home;
    WriteRegistryInt(SettingsRegistryKey(), Q("LdifRangeSize"), 1500);
    QString error;
    CLdifBackend backend(CLdifData::Parse(LargeGroupExport(3000), &error));
    struct Case { const char* asked; const char* handedOut; int count; int firstMember; };
    // Ranges count from 0 and members from 1, so range=1500-* starts at Member 1501. The star in a
    // returned name says that the list ends there: 2000-4000 reaches past the 3000 values and
    // comes back as 2000-* with the 1000 that are left, while 0-1499 tells the reader to ask
    // again.
    const Case cases[] = {
        {"member", "member;range=0-1499", 1500, 1},
        {"member;range=1500-*", "member;range=1500-*", 1500, 1501},
        {"member;range=1000-1999", "member;range=1000-1999", 1000, 1001},
        {"member;range=2000-4000", "member;range=2000-*", 1000, 2001},
        {"member;range=3000-*", nullptr, 0, 0}, // past the last value: nothing
    };
    for (const Case& c : cases) {
        DirSearchRequest r;
        r.base = kGroup;
        // The base scope returns the group alone, so one call of Next is enough.
        r.scope = ADS_SCOPE_BASE;
        r.attributes = {Q(c.asked), Q("cn")};
        std::unique_ptr<CDirectoryCursor> cursor;
        ASSERT_EQ(backend.Search(r, &cursor), S_OK);
        DirEntry e;
        ASSERT_EQ(cursor->Next(&e), S_OK);
        EXPECT_EQ(e.FirstText(Q("cn")), Q("Everyone")); // a single value is never ranged
        // Two attributes are cn and the range. Past the last value only cn is left, as the range
        // is absent, not empty.
        ASSERT_EQ(e.attributes.size(), c.handedOut ? 2 : 1) << c.asked;
        if (!c.handedOut)
            continue;
        // The values are filed under the name with the range that was handed out, which can differ
        // from the one asked for.
        const DirAttribute* ranged = e.Find(Q(c.handedOut));
        ASSERT_NE(ranged, nullptr) << c.asked;
        const DirAttribute& members = *ranged;
        EXPECT_EQ(members.name, Q(c.handedOut));
        EXPECT_EQ(members.values.size(), c.count) << c.asked;
        EXPECT_EQ(QString::fromUtf8(members.values.value(0)), MemberDn(c.firstMember)) << c.asked;
    }
}

TEST(ValueRanges, EveryMemberOfALargeGroupIsRead)
{
    TestHome home;
    const QString path = home.WriteFile(Q("big.ldif"), LargeGroupExport(3000));
    // No ranges, ranges that divide the list, and ranges that do not.
    for (int rangeSize : {0, 1500, 1000, 1499}) {
        // Zero turns ranges off. With 1500 the list comes in two parts and with 1000 in three;
        // 1499 leaves a last part of only 2 values (1499 + 1499 + 2).
        WriteRegistryInt(SettingsRegistryKey(), Q("LdifRangeSize"), rangeSize);
        const QString server = Q("LDAP://") + path + Q("/");
        AdsPtr<IADs> group;
        ASSERT_EQ(ADsOpenObject(server + kGroup, QString(), QString(), ADS_SECURE_AUTHENTICATION, &group), S_OK);
        VARIANT v;
        // The caller asks for plain "member" and gets one array, however many ranges were read to
        // fill it.
        ASSERT_EQ(group->GetEx(Q("member"), &v), S_OK);
        EXPECT_EQ(Texts(v), AllMembers(3000)) << rangeSize;

        // The same through a search's column and through the container's children.
        AdsPtr<IADs> users;
        ASSERT_EQ(ADsOpenObject(server + Q("CN=Users,DC=big,DC=test"), QString(), QString(), ADS_SECURE_AUTHENTICATION,
                                &users), S_OK);
        ADS_SEARCH_HANDLE h = nullptr;
        // The star asks for all attributes without naming member, yet the column must still be
        // found under its plain name and be complete.
        ASSERT_EQ(users->ExecuteSearch(Q("(objectClass=group)"), {Q("*")}, &h), S_OK);
        // The search starts before its first row, so a row has to be fetched before a column can
        // be read.
        ASSERT_EQ(users->GetNextRow(h), S_OK);
        ADS_SEARCH_COLUMN col;
        ASSERT_EQ(users->GetColumn(h, Q("member"), &col), S_OK);
        EXPECT_EQ(col.dwNumValues, 3000u) << rangeSize;
        users->FreeColumn(&col);
        users->CloseSearchHandle(h);

        IEnumVARIANT* children = nullptr;
        ASSERT_EQ(ADsBuildEnumerator(users.get(), &children), S_OK);
        VARIANT child;
        ULONG fetched = 0;
        // The group is the only entry below Users, so the first child is the group.
        ASSERT_EQ(ADsEnumerateNext(children, 1, &child, &fetched), S_OK);
        ASSERT_EQ(child.pdispVal->GetEx(Q("member"), &v), S_OK);
        EXPECT_EQ(v.array.size(), 3000u) << rangeSize;
        // Releases the object held by the variant, so it comes after the last use of pdispVal.
        VariantClear(&child);
        ADsFreeEnumerator(children);
    }
}
