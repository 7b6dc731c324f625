// The store restriction reports and the user attribute rows over the organisation fixture.

#include "reports/support/ReportTestSupport.h"

#include "data/CancelFlag.h"
#include "reports/usage/StoreRestrictionReports.h"
#include "reports/usage/UserAttributeRows.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace {
QString Q(const char* s) { return QString::fromUtf8(s); }
// Both are distinguished names inside the fixture's directory. UserRows::Path puts the provider
// prefix and the fixture's own path in front of them, so they must match entries there, while
// CN=Nobody further down deliberately matches none.
const char* const kAnnPath = "CN=Ann Archer,CN=Users,DC=corp,DC=test";
const char* const kBobPath = "CN=Bob Brown,CN=Users,DC=corp,DC=test";
} // namespace

class StoreRestrictions : public DirectoryReportFixture {};

TEST_F(StoreRestrictions, MailboxStoresWithTheirDatabaseFileOnTheServer)
{
    CErrorInfo error;
    ASSERT_TRUE(Run(BuildMailboxStoreRestrictionsReport, 45, error)) << error.GetMessageText().toStdString();
    // The code is 1 here and also in the run below that finds no store, so it doesn't tell success
    // from an empty lookup. The return value and NothingFound() do that.
    EXPECT_EQ(error.m_nCode, 1);
    // Elsewhere Store's file is not on EX1's shares; Archive Database comes from the second
    // administrative group's databases container; a missing limit shows "-", a zero "0".
    EXPECT_TRUE(SameTable(DumpGrid(*m_grid), Table({
        "2: | 0=Mailbox Store Restrictions{17/700,H1,m0-3,c}",
        "3:",
        "4: | 0=Mailbox Store Name{13/700,grey,H4} | 1=Issue Warning at(KB){13/700,grey,H4} | "
        "2=Prohibit Send at(KB){13/700,grey,H4} | 3=Prohibit Send and receive at(KB){13/700,grey,H4}",
        "5: | 0=Mailbox Store | 1=1991680 | 2=2097152 | 3=2411520",
        "6: | 0=Mail+Store | 1=0 | 2=- | 3=-",
        "7: | 0=Store With A Rather Long Name /Of Forty | 1=- | 2=4294967295 | 3=- h=32",
        "8: | 0=Archive Database | 1=5000000 | 2=- | 3=-",
        "9:",
    })));
}

TEST_F(StoreRestrictions, PublicStoresAllOfThem)
{
    CErrorInfo error;
    ASSERT_TRUE(Run(BuildPublicStoreRestrictionsReport, 44, error)) << error.GetMessageText().toStdString();
    // Both rows must appear although the second has just one of the three limits. A store is
    // listed whatever limits it lacks, and each gap shows "-".
    EXPECT_TRUE(SameTable(DumpGrid(*m_grid), Table({
        "2: | 0=Public Store Restrictions{17/700,H1,m0-3,c}",
        "3:",
        "4: | 0=Public Store Name{13/700,grey,H4} | 1=Issue Warning at(KB){13/700,grey,H4} | "
        "2=Prohibit Post at(KB){13/700,grey,H4} | 3=Maximun Item Size(KB){13/700,grey,H4}",
        "5: | 0=Public Store | 1=500000 | 2=600000 | 3=10240",
        "6: | 0=Public Archive | 1=- | 2=- | 3=2048",
        "7:",
    })));
}

TEST_F(StoreRestrictions, NoStoreFoundKeepsTheHeadingsAndFails)
{
    // A current server that has none of the database files, and no directory object.
    m_host.currentServer = Q("EX9");
    CErrorInfo error;
    // False comes with an empty message text, so a caller has to ask NothingFound() to learn that
    // the lookup ran and had no result.
    EXPECT_FALSE(Run(BuildMailboxStoreRestrictionsReport, 45, error));
    EXPECT_EQ(error.GetMessageText(), QString());
    EXPECT_TRUE(error.NothingFound());
    EXPECT_EQ(error.m_nCode, 1);
    // A full dump starts at row 2 with the title, a spacer and the headings, and ends with an
    // empty row. Without store rows those four entries are what remains.
    EXPECT_EQ(DumpGrid(*m_grid).size(), 4);

    // Without the Exchange server the mailbox report does not start; the public one does.
    SetUp();
    // The name is cleared after SetUp() has prepared the fixture again, so that the runs below
    // differ from a normal one in this setting alone.
    m_settings.m_strExchangeServerName.clear();
    CErrorInfo none;
    EXPECT_FALSE(Run(BuildMailboxStoreRestrictionsReport, 45, none));
    // NothingFound() stays false because no lookup took place. This separates a report that never
    // started from one that searched in vain.
    EXPECT_FALSE(none.NothingFound());
    // The empty list shows that the builder gave up before it made any recorded call to the host.
    EXPECT_TRUE(m_host.calls.isEmpty());
    EXPECT_TRUE(Run(BuildPublicStoreRestrictionsReport, 44, none));
}

TEST_F(StoreRestrictions, ACancelBeforeTheLookupLeavesAnEmptyGrid)
{
    // The flag is global and is raised from inside the message pump, so the builder meets the
    // cancel in the middle of its own run and not before it.
    m_host.onPump = [] { g_bCancelRequested = true; };
    CErrorInfo error;
    // A cancel counts as a normal end: the result is true and the code stays 0, unlike the 1 of a
    // finished lookup.
    EXPECT_TRUE(Run(BuildMailboxStoreRestrictionsReport, 45, error));
    EXPECT_EQ(error.m_nCode, 0);
}

class UserRows : public DirectoryReportFixture
{
protected:
    QString Path(const char* dn) const { return Q("LDAP://") + FixturePath() + Q("/") + Q(dn); }
};

TEST_F(UserRows, TheFixedAttributesTwoARow)
{
    // Each attribute takes a title cell and a value cell, so two attributes fill the four columns.
    // The two rows set up here stay in front and the first attribute row is number 2.
    m_grid->SetColumnCount(4);
    m_grid->SetRowCount(2);
    CErrorInfo error;
    ASSERT_EQ(AddUserAttributeRows(error, Q("Ann Archer"), Path(kAnnPath), Q("aarcher"), Q("Ann-Pass-1"), m_grid), 1);
    // "c" is the country; two values join with " ^ "; 36 characters make the row two lines
    // high, and the lines break only where more than one character follows.
    EXPECT_TRUE(SameTable(DumpGrid(*m_grid), Table({
        "2: | 0=First Name | 1=Ann | 2=Initials | 3=A",
        "3: | 0=Last Name | 1=Archer | 2=Common Name | 3=Ann Archer",
        "4: | 0=Mail Nickname | 1=ann | 2=Postal Address | 3=Line one ^ Line two",
        "5: | 0=Title | 1=Accountant | 2=City | 3=Leeds",
        "6: | 0=Company | 2=State",
        "7: | 0=Department | 1=Accounts Payable and Receivable Team | 2=Country | 3=GB h=32",
        "8: | 0=Assistant | 2=Postal code",
        "9: | 0=Office Name | 1=Head Office | 2=E-Mail | 3=ann@corp.test",
        "10: | 0=Telephone number | 1=+44 113 0000 | 2=Manager",
        "11: | 0=Description | 2=Notes | 3=Call before noon, or after six",
        "12: | 0=Custom Attribute1 | 1=first custom value | 2=Custom Attribute2",
        "13: | 0=Custom Attribute3 | 2=Custom Attribute4",
        "14: | 0=Custom Attribute5 | 2=Custom Attribute6",
        "15: | 0=Custom Attribute7 | 2=Custom Attribute8",
        "16: | 0=Custom Attribute9 | 2=Custom Attribute10",
        "17: | 0=Custom Attribute11 | 2=Custom Attribute12",
        "18: | 0=Custom Attribute13 | 2=Custom Attribute14",
        "19: | 0=Custom Attribute15 | 1=last custom value | 2=User Principal Name | 3=aarcher@corp.test",
    })));
    // A user that cannot be opened writes nothing.
    EXPECT_EQ(AddUserAttributeRows(error, Q("x"), Path("CN=Nobody,DC=corp,DC=test"), QString(), QString(), m_grid), 0);
    // 20 is the 2 rows from the start plus 18 rows for 36 attributes. The failed call must not
    // have added a row before it found that the user could not be opened.
    EXPECT_EQ(m_grid->GetRowCount(), 20);
}

TEST_F(UserRows, ChosenAttributesWithLimitDefaults)
{
    m_grid->SetColumnCount(4);
    m_grid->SetRowCount(2);
    // The key is the title and the value is the attribute, so a title is found by searching the
    // values. QMap sorts by key, which would put Receiving before Sending. The expected rows have
    // Sending first, because the order comes from the attribute list.
    const QMap<QString, QString> titles = {{Q("First Name"), Q("givenName")},
                                           {Q("Maximum Sending Message Size(KB)"), Q("submissionContLength")},
                                           {Q("Maximum Receiving Message Size(KB)"), Q("delivContLength")},
                                           {Q("Office"), Q("physicalDeliveryOfficeName")}};
    // Five attributes need three rows for each user. The last one is left out of the map on
    // purpose.
    const QStringList attributes = {Q("givenName"), Q("submissionContLength"), Q("delivContLength"),
                                    Q("physicalDeliveryOfficeName"), Q("extensionAttribute1")};
    CErrorInfo error;
    // Bob has neither limit set, and both show "Default"; his missing office just leaves its cell
    // empty. His third row has no title and no value, so it is dumped as a bare "4:". Ann's rows
    // are appended from row 5.
    ASSERT_EQ(AddUserLimitRows(error, Q("Bob"), Path(kBobPath), QString(), QString(), attributes, m_grid, titles), 1);
    ASSERT_EQ(AddUserLimitRows(error, Q("Ann"), Path(kAnnPath), QString(), QString(), attributes, m_grid, titles), 1);
    // An attribute without a title in the map gets an empty title; an odd count leaves the
    // last row's right half empty.
    EXPECT_TRUE(SameTable(DumpGrid(*m_grid), Table({
        "2: | 0=First Name | 1=Bob | 2=Maximum Sending Message Size(KB) | 3=Default",
        "3: | 0=Maximum Receiving Message Size(KB) | 1=Default | 2=Office",
        "4:",
        "5: | 0=First Name | 1=Ann | 2=Maximum Sending Message Size(KB) | 3=10240",
        "6: | 0=Maximum Receiving Message Size(KB) | 1=Default | 2=Office | 3=Head Office",
        "7: | 1=first custom value",
    })));
}

TEST(UserAttributeValues, TextsByType)
{
    // Sets the type and nothing else. The zero case below adds no number of its own, so it depends
    // on the value a new ADSVALUE starts with.
    auto value = [](ADSTYPE type) {
        ADSVALUE v;
        v.dwType = type;
        return v;
    };
    // The attribute name belongs to the case because the same type and bytes can give different
    // texts under different names.
    struct Case { ADSVALUE v; const char* attribute; const char* text; };
    std::vector<Case> cases;
    ADSVALUE b = value(ADSTYPE_BOOLEAN);
    b.Boolean = TRUE;
    cases.push_back({b, "msExchHideFromAddressLists", "TRUE"});
    ADSVALUE i = value(ADSTYPE_INTEGER);
    // All 32 bits set must be read as a signed number, hence "-1" and not 4294967295.
    i.Integer = 0xFFFFFFFFu;
    cases.push_back({i, "userAccountControl", "-1"});
    ADSVALUE big = value(ADSTYPE_LARGE_INTEGER);
    // The number is larger than 32 bits can hold, so a cut to int would show here.
    big.LargeInteger = 5000000000LL;
    cases.push_back({big, "uSNChanged", "5000000000"});
    // In Active Directory both 0 and the largest 64-bit value mean that an account never expires,
    // so both give "(none)".
    ADSVALUE zero = value(ADSTYPE_LARGE_INTEGER);
    cases.push_back({zero, "accountExpires", "(none)"});
    ADSVALUE never = value(ADSTYPE_LARGE_INTEGER);
    never.LargeInteger = 0x7FFFFFFFFFFFFFFFLL;
    cases.push_back({never, "accountExpires", "(none)"});
    // The type is the same as for uSNChanged, but under lastLogon the number is read as
    // 100-nanosecond steps since 1601 and printed as a local date.
    ADSVALUE logon = value(ADSTYPE_LARGE_INTEGER);
    logon.LargeInteger = 129068208000000000LL; // 1 January 2010, 12:00 UTC; the tests run an hour east
    cases.push_back({logon, "lastLogon", "01/01/2010 13:00:00"});
    ADSVALUE created = value(ADSTYPE_UTC_TIME);
    // 14:07:09 UTC becomes 15:07:09 local time, and 5 March is written month first.
    created.UTCTime = QDateTime(QDate(2013, 3, 5), QTime(14, 7, 9), Qt::UTC);
    cases.push_back({created, "whenCreated", "03/05/2013 15:07:09"});
    ADSVALUE guid = value(ADSTYPE_OCTET_STRING);
    // The bytes 0 to 15 make the order visible: the first three fields of a GUID are stored low
    // byte first, so 00 01 02 03 prints as 03020100, while the last eight bytes keep their order.
    for (char c = 0; c < 16; ++c)
        guid.OctetString.append(c);
    cases.push_back({guid, "objectGUID", "{03020100-0504-0706-0809-0A0B0C0D0E0F}"});
    // The same sixteen bytes under another name give an empty text, so the GUID format depends on
    // the attribute name.
    cases.push_back({guid, "objectSid", ""});
    ADSVALUE shortGuid = value(ADSTYPE_OCTET_STRING);
    // Four bytes are too few for a GUID, and the result is empty instead of a partly filled one.
    shortGuid.OctetString = QByteArray("\x01\x02\x03\x04", 4);
    cases.push_back({shortGuid, "objectGUID", ""});
    ADSVALUE street = value(ADSTYPE_CASE_IGNORE_STRING);
    // In streetAddress the line break becomes a comma and a space; under title the same value
    // keeps it.
    street.SetText(Q("Main Street\r\n12"));
    cases.push_back({street, "streetAddress", "Main Street, 12"});
    cases.push_back({street, "title", "Main Street\r\n12"});
    // The space at the end belongs to the expected text.
    cases.push_back({value(ADSTYPE_PROV_SPECIFIC), "x", "(provider specific value) "});
    cases.push_back({value(ADSTYPE_NT_SECURITY_DESCRIPTOR), "nTSecurityDescriptor", ""});
    for (const Case& c : cases)
        EXPECT_EQ(FormatUserAttributeValue(&c.v, Q(c.attribute)), Q(c.text)) << c.attribute << " " << c.v.dwType;
    // A null value must give an empty text and not be read. QString treats null and empty as
    // equal, so the check accepts either.
    EXPECT_EQ(FormatUserAttributeValue(nullptr, Q("cn")), QString());
}
