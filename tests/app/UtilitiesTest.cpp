/*
 * Pins the exact results of the helper functions, mostly with tables of inputs and expected texts:
 * sizes, date ranges, field splitting, error messages, a name read from a settings file and a
 * linked list. Several helpers take an output string, and the tests read the result from the
 * return value. The message sink, the last ADs error and g_strExchangeServer are shared by the
 * whole process, so the tests that change them reset them before they end.
 */
#include "app/TessarinApp.h"
#include "app/Utilities.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Utf16Text.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// The time defaults to midnight, so Day(2013, 4, 1) is the first second after a range that ends on
// 3-31-2013.
SYSTEMTIME Day(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    SYSTEMTIME t;
    t.wYear = y; t.wMonth = m; t.wDay = d; t.wHour = hh; t.wMinute = mm; t.wSecond = ss;
    return t;
}
} // namespace

TEST(Utilities, FormatByteSize)
{
    struct Case { const char* in; const char* out; };
    // Empty text counts as zero, and "  42x" is read past the blanks and up to the x. KB starts at
    // 1024 and is the largest unit: 5368709120 / 1024 stays 5242880.00 KB.
    const Case cases[] = {{"1023", "1023.00 Bytes"}, {"1024", "1.00 KB"}, {"1536", "1.50 KB"}, {"", "0.00 Bytes"},
                          {"1536.9", "1.50 KB"}, {"  42x", "42.00 Bytes"}, {"5368709120", "5242880.00 KB"}};
    for (const Case& c : cases) {
        QString out;
        EXPECT_EQ(FormatByteSize(out, QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    }
    // Rounded as QString::asprintf rounds the exact quotient, for every size up to a few hundred
    // kilobytes, below zero and around the largest sizes a double holds exactly.
    std::vector<long long> sizes;
    for (long long b = -3000; b < 400000; ++b)
        sizes.push_back(b);
    for (long long b : {1LL << 52, (1LL << 52) + 1, (1LL << 53) + 3, -(1LL << 52) - 7, 9007199254740993LL})
        sizes.push_back(b);
    for (long long b : sizes) {
        // The size becomes a double before it is divided, so the expected text carries that
        // rounding too: 9007199254740993 (2^53 + 1) turns into 9007199254740992. Negative sizes
        // lie below 1024 and stay in Bytes.
        const double d = double(b);
        const QString expected =
            d >= 1024.0 ? QString::asprintf("%.2f KB", d / 1024.0) : QString::asprintf("%.2f Bytes", d);
        QString out;
        // Stops at the first mismatch; a wrong rounding could otherwise report many thousands of
        // sizes.
        ASSERT_EQ(FormatByteSize(out, QString::number(b)), expected) << b;
    }
}

TEST(Utilities, IsDateInRangeCoversWholeDaysAndRefusesBadDates)
{
    struct Case { const char* from; const char* to; SYSTEMTIME t; bool in; };
    // Dates are month-day-year. The last day counts up to 23:59:59, and an empty or impossible
    // date such as 2-30-2013 makes the answer false even for a time before the end of the range.
    const Case cases[] = {
        {"3-1-2013", "3-31-2013", Day(2013, 3, 1), true},
        {"3-1-2013", "3-31-2013", Day(2013, 3, 31, 23, 59, 59), true},
        {"3-1-2013", "3-31-2013", Day(2013, 4, 1), false},
        {"2-1-2012", "2-29-2012", Day(2012, 2, 29, 12), true},
        {"", "3-31-2013", Day(2013, 3, 5), false},
        {"2-30-2013", "3-31-2013", Day(2013, 3, 5), false},
        {"12-31-2012", "1-1-2013", Day(2013, 1, 1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDateInRange(QString::fromLatin1(c.from), QString::fromLatin1(c.to), c.t), c.in) << c.from << " " << c.to;
}

TEST(Utilities, StringHelpers)
{
    EXPECT_EQ(CountSubstring(QStringLiteral("a;b;c"), QStringLiteral(";")), 2);
    // Matches may overlap: "aa" is found at 0, 1 and 2. An empty pattern matches before each
    // character and at the end, so "abc" gives 4.
    EXPECT_EQ(CountSubstring(QStringLiteral("aaaa"), QStringLiteral("aa")), 3);
    EXPECT_EQ(CountSubstring(QStringLiteral("abc"), QString()), 4);
    QString out;
    // Fields count from 1 and keep their separator. A last field without one is not a field, so
    // number 3 of "a;b;c" gives the text NULL, as do zero and negative numbers.
    EXPECT_EQ(ExtractNthField(out, QStringLiteral("a;b;c;"), 1, QStringLiteral(";")), QStringLiteral("a;"));
    EXPECT_EQ(ExtractNthField(out, QStringLiteral("a;b;c;"), 3, QStringLiteral(";")), QStringLiteral("c;"));
    EXPECT_EQ(ExtractNthField(out, QStringLiteral("a;b;c"), 3, QStringLiteral(";")), QStringLiteral("NULL"));
    EXPECT_EQ(ExtractNthField(out, QStringLiteral("a;b;c;"), 0, QStringLiteral(";")), QStringLiteral("NULL"));
    EXPECT_EQ(ExtractNthField(out, QStringLiteral("a;b;c;"), -2, QStringLiteral(";")), QStringLiteral("NULL"));
    int index = -1;
    // The comparison minds the case, and a miss leaves index as it was. With duplicates the first
    // position is given.
    EXPECT_FALSE(FindStringInArray({QStringLiteral("server")}, QStringLiteral("Server"), index));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(FindStringInArray({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")}, QStringLiteral("b"), index));
    EXPECT_EQ(index, 1);
    QString date;
    // Day before month here, unlike the range dates, with no leading zeros and two blanks before
    // the time.
    EXPECT_EQ(FormatDateDMY(Day(2013, 3, 5, 14, 7, 9), date), QStringLiteral("5-3-2013  14:7:9"));
}

TEST(Utilities, ErrorTexts)
{
    QString out;
    EXPECT_EQ(FormatSystemError(out, 5), QStringLiteral("Error:5-Access is denied.\r\n"));
    EXPECT_TRUE(FormatSystemError(out, 987654).startsWith(QStringLiteral("Error:987654-")));
    EXPECT_EQ(GetAdsErrorName(out, static_cast<HRESULT>(0x80005000)), QStringLiteral("E_ADS_BAD_PATHNAME"));
    EXPECT_EQ(GetAdsErrorName(out, static_cast<HRESULT>(0x80005010)), QStringLiteral("E_ADS_COLUMN_NOT_SET"));
    EXPECT_EQ(GetAdsErrorName(out, static_cast<HRESULT>(0x80005014)), QStringLiteral("E_ADS_INVALID_FILTER"));
    // A code without a name gives an empty text, and so does a Win32 error wrapped in an HRESULT
    // (5 becomes 0x80070005), which is not an ADSI code.
    EXPECT_EQ(GetAdsErrorName(out, static_cast<HRESULT>(0x80005011)), QString());
    EXPECT_EQ(GetAdsErrorName(out, HResultFromWin32(5)), QString());

    // Cleared first, so that an error left by an earlier test cannot add its extended text to the
    // messages below.
    ADsSetLastError(0, QString(), QString());
    std::vector<QString> shown;
    // The sink holds a reference to shown and must be replaced before that goes out of scope. This
    // is done ahead of the ASSERT, which could leave the test early.
    SetMessageSink([&](const MessageRequest& r) { shown.push_back(r.text); return IDOK; });
    // Each call takes another path: an unknown facility is shown as its hexadecimal code, a Win32
    // code as the system's text, and an ADSI code by name with the last ADs error behind it.
    ShowAdsError(static_cast<HRESULT>(0x80041309), QStringLiteral("x"));      // another facility
    ShowAdsError(HResultFromWin32(5), QStringLiteral(" while binding"));
    ADsSetLastError(49, QStringLiteral("invalid credentials"), QStringLiteral("LDAP Provider"));
    ShowAdsError(static_cast<HRESULT>(0x8000500D), QString());
    ShowSystemError(2, QStringLiteral("Reading the log."));
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
    ADsSetLastError(0, QString(), QString());
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], QStringLiteral("80041309x"));
    EXPECT_EQ(shown[1], QStringLiteral("Access is denied.\r\n while binding"));
    EXPECT_EQ(shown[2], QStringLiteral("E_ADS_PROPERTY_NOT_FOUND  -- Extended Error --- LDAP Provider : invalid credentials"));
    EXPECT_EQ(shown[3], QStringLiteral("Error:2-The system cannot find the file specified.\r\nReading the log."));
}

TEST(Utilities, DirectoryServerNameComesFromLineTwo)
{
    TestHome home;
    g_strExchangeServer = QStringLiteral("EXCH01");
    QString name = QStringLiteral("kept");
    // No EXCH01.bin exists yet, so the name passed in must survive the call.
    ReadDirectoryServerName(name);
    EXPECT_EQ(name, QStringLiteral("kept"));
    const QString text = QStringLiteral("pdc\ndc02\ntrue\n");
    home.WriteFile(QStringLiteral("EXCH01.bin"), EncodeUtf16Le(text));
    EXPECT_EQ(ReadDirectoryServerName(name), 1);
    EXPECT_EQ(name, QStringLiteral("dc02"));
    g_strExchangeServer.clear();
}

TEST(Utilities, NameListOwnsItsNodes)
{
    NameList list;
    for (int i = 0; i < 3; ++i) {
        auto* n = new NameListNode;
        n->m_strName = QString::number(i);
        // The nodes are not deleted here: the list takes them over. Append adds at the tail, so
        // "0" stays the head and "2" ends as the tail.
        list.Append(n);
    }
    EXPECT_EQ(list.m_pHead->m_strName, QStringLiteral("0"));
    EXPECT_EQ(list.m_pTail->m_strName, QStringLiteral("2"));
    list.RemoveAll();
    EXPECT_EQ(list.m_pHead, nullptr);
}
