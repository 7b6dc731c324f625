/*
 * Checks how the settings stored for one server become a ServerSettings record, and how store
 * entries and scan parameters then change that record. The tests write a text file into a test
 * home and call ReadServerSettings, which finds the file through the global g_strExchangeServer
 * and hands the domain back through the global g_strDomainName. Both globals therefore have to be
 * set before a read and emptied after it. The store arrays of a record run in parallel, one index
 * for one store, while the STM files form a list of their own.
 */
#include "data/ServerSettings.h"
#include "app/CurrentServer.h"
#include "app/TessarinApp.h"
#include "data/Encryption.h"
#include "scan/ServerSettingsReader.h"
#include "platform/win/Utf16Text.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace {

// The 21 fixed lines of a settings file as the wizard writes them.
QStringList FixedLines()
{
    CEncryption e;
    // The position in this list is the meaning of a line, so the tests change lines by zero-based
    // index: 2, 7 and 12 are flags, 5 is the domain, 10 the SQL mode. Two passwords go through
    // ScrambleForStorage and the SQL one through Crypt, so one read covers both stored forms. The
    // timeouts " 30" and "-5x" must come out as 30 and -5.
    return {"pdc01", "dc02", "true", "CORP\\admin", ScrambleForStorage("dompw"), "corp.example", "EXCH01", "false",
            "CORP\\exadmin", ScrambleForStorage("ag"), "2", "(embedded)", "true", "sa", e.Crypt("sqlpw"), "Tessarin",
            " 30", "-5x", "\\\\EXCH01\\logs$\\tracking", "\\\\EXCH01\\w3svc1", "/o=Corp/ou=Admin/cn=Recipients/cn=exadmin"};
}

class ReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_strExchangeServer = QStringLiteral("EXCH01");
        // A marker value: a test can tell a domain that was left alone from one that was
        // overwritten with an empty text.
        g_strDomainName = QStringLiteral("before");
    }
    void TearDown() override
    {
        g_strExchangeServer.clear();
        g_strDomainName.clear();
    }
    void WriteSettings(const QStringList& lines, const QString& server = QStringLiteral("EXCH01"))
    {
        // The file name is the server name plus ".bin", and the last line gets its line feed like
        // the others.
        home.WriteFile(server + QStringLiteral(".bin"), EncodeUtf16Le(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')));
    }
    TestHome home;
    ServerSettings s;
};

} // namespace

TEST_F(ReaderTest, ReadsTheFixedLinesAndTheStoreLines)
{
    // A store record is path, name, group, type and three limits. The third entry has one "/" too
    // many: only the first six separate, so the last limit becomes "-/extra".
    WriteSettings(FixedLines() + QStringList{"EDB_\\\\EXCH01\\d$\\a.edb/Mailbox Store/First SG/1/100/200/300",
                                             "STM_\\\\EXCH01\\d$\\a.stm",
                                             "EDB_\\\\EXCH01\\d$\\p.edb/Public/First SG/0/-/-/-/extra",
                                             "", "EDB_ignored/after/the/blank/line/x/y"});
    ASSERT_TRUE(ReadServerSettings(s));
    EXPECT_TRUE(s.m_bLoaded);
    EXPECT_EQ(s.GetPdcName(), QStringLiteral("pdc01"));
    EXPECT_EQ(s.GetDirectoryServer(), QStringLiteral("dc02"));
    EXPECT_TRUE(s.m_bUseCurrentDomainCredential);
    EXPECT_EQ(s.GetDomainUserPassword(), QStringLiteral("dompw"));
    EXPECT_EQ(g_strDomainName, QStringLiteral("corp.example"));
    EXPECT_FALSE(s.m_bUseCurrentExchangeCredential);
    EXPECT_EQ(s.GetExchangeUserPassword(), QStringLiteral("ag")); // escaped form
    EXPECT_EQ(s.m_nSqlAuthMode, 2);
    EXPECT_TRUE(s.m_bSqlAuthentication);
    EXPECT_EQ(s.GetSqlPassword(), QStringLiteral("sqlpw"));        // old form
    EXPECT_EQ(s.m_nLoginTimeout, 30);
    EXPECT_EQ(s.m_nQueryTimeout, -5);
    EXPECT_EQ(s.GetIisLogFolder(), QStringLiteral("\\\\EXCH01\\w3svc1"));
    EXPECT_EQ(s.GetExchangeUserDn(), QStringLiteral("/o=Corp/ou=Admin/cn=Recipients/cn=exadmin"));
    // Two EDB lines and one STM line: two stores and one STM file; the blank line ends them.
    EXPECT_EQ(s.m_arrEdbFiles, (QStringList{"\\\\EXCH01\\d$\\a.edb", "\\\\EXCH01\\d$\\p.edb"}));
    EXPECT_EQ(s.m_arrStmFiles, (QStringList{"\\\\EXCH01\\d$\\a.stm"}));
    EXPECT_EQ(s.m_arrStoreNames, (QStringList{"Mailbox Store", "Public"}));
    EXPECT_EQ(s.m_arrStoreTypes, (QStringList{"1", "0"}));
    EXPECT_EQ(s.m_arrStorageGroups, (QStringList{"First SG", "First SG"}));
    EXPECT_EQ(s.m_arrStoreLimit3, (QStringList{"300", "-/extra"}));
}

TEST_F(ReaderTest, FlagsAndModesAreExact)
{
    QStringList lines = FixedLines();
    // Only the exact text "true" sets a flag; other capitals or a trailing space give false.
    lines[2] = "True";
    lines[7] = "TRUE";
    lines[12] = "true ";
    // With its trailing space this is not mode 1, and the reader falls back to mode 2, as it does
    // when the line is absent.
    lines[10] = "1 ";
    lines[5] = "";
    WriteSettings(lines);
    ASSERT_TRUE(ReadServerSettings(s));
    EXPECT_FALSE(s.m_bUseCurrentDomainCredential);
    EXPECT_FALSE(s.m_bUseCurrentExchangeCredential);
    EXPECT_FALSE(s.m_bSqlAuthentication);
    EXPECT_EQ(s.m_nSqlAuthMode, 2);
    EXPECT_EQ(g_strDomainName, QStringLiteral("before")); // an empty line 6 keeps the domain
}

TEST_F(ReaderTest, ShortFilesAndOddStoreLines)
{
    // Lines beyond the end of the file read as empty texts and a zero timeout, and the read still
    // succeeds.
    WriteSettings({"pdc", "dc"});
    ASSERT_TRUE(ReadServerSettings(s));
    EXPECT_EQ(s.GetSqlServerName(), QString());
    EXPECT_EQ(s.m_nLoginTimeout, 0);
    EXPECT_EQ(s.m_nSqlAuthMode, 2);
    EXPECT_TRUE(s.m_arrEdbFiles.isEmpty());

    // A store is a record of seven fields or, as older scan schedules hold it, an EDB path
    // alone; an entry with fewer than six "/" is taken for a path.
    ServerSettings t;
    for (const char* entry : {"D:\\mdbdata\\priv1.edb", "path/name"})
        AppendStoreEntry(t, QString::fromUtf8(entry));
    EXPECT_EQ(t.m_arrEdbFiles, (QStringList{"D:\\mdbdata\\priv1.edb", "path/name"}));
    // The other arrays get an empty text for a bare path, which keeps their indexes in step with
    // m_arrEdbFiles.
    EXPECT_EQ(t.m_arrStoreNames, (QStringList{"", ""}));
    EXPECT_EQ(t.m_arrStoreTypes, (QStringList{"", ""}));
    EXPECT_EQ(t.m_arrStoreLimit3, (QStringList{"", ""}));
    // Such a store takes the rest of its record from the settings file's store of that path.
    ServerSettings known;
    // The path differs from the one in t only in its capitals: stores are matched regardless of
    // case, and t keeps its own spelling.
    AppendStoreEntry(known, QStringLiteral("d:\\MDBDATA\\priv1.edb/Mailbox Store/First SG/1/100/200/300"));
    CompleteStoreRecords(t, known);
    EXPECT_EQ(StoreEntryOf(t, 0), QStringLiteral("D:\\mdbdata\\priv1.edb/Mailbox Store/First SG/1/100/200/300"));
    EXPECT_EQ(StoreEntryOf(t, 1), QStringLiteral("path/name")); // reads back as the same path
}

TEST_F(ReaderTest, AMissingFileLeavesTheRecordAsItWas)
{
    WriteSettings(FixedLines());
    ASSERT_TRUE(ReadServerSettings(s));
    // No file exists for this server, so the read fails before it touches the values loaded above.
    g_strExchangeServer = QStringLiteral("EXCH02");
    EXPECT_FALSE(ReadServerSettings(s));
    EXPECT_EQ(s.GetPdcName(), QStringLiteral("pdc01"));
    ServerSettings fresh;
    EXPECT_FALSE(ReadServerSettings(fresh));
    EXPECT_FALSE(fresh.m_bLoaded);
}

TEST_F(ReaderTest, ScanParametersReplaceTheStoresAndClearKeepsThem)
{
    // SetScanParameters has no argument for the timeout, so this value has to survive the call.
    s.m_nLoginTimeout = 77;
    SetScanParameters(s, false, "u", "p", "corp", "EXCH01", true, "eu", "ep", 0, "(embedded)", true, "sa", "sp", "db",
                      "\\\\EXCH01\\t", "\\\\EXCH01\\w", {"a.edb/S1/SG/1/-/-/-", "b.edb/S2/SG/0/1/2/3"}, {"a.stm"},
                      "/o=x", "pdc", "dc");
    EXPECT_TRUE(s.m_bLoaded);
    EXPECT_EQ(s.m_nSqlAuthMode, 0);
    EXPECT_EQ(s.m_nLoginTimeout, 77);
    EXPECT_EQ(s.m_arrStoreNames, (QStringList{"S1", "S2"}));
    EXPECT_EQ(s.m_arrStmFiles, QStringList{"a.stm"});
    s.Clear();
    EXPECT_TRUE(s.m_bUseCurrentDomainCredential);
    EXPECT_TRUE(s.m_bUseCurrentExchangeCredential);
    EXPECT_FALSE(s.m_bSqlAuthentication);
    // Clear sets mode 1, not the 2 that the reader falls back to, and leaves the loaded flag and
    // the stores in place.
    EXPECT_EQ(s.m_nSqlAuthMode, 1);
    EXPECT_TRUE(s.m_bLoaded);
    EXPECT_EQ(s.GetPdcName(), QString());
    EXPECT_EQ(s.m_arrStoreNames.size(), 2);
}
