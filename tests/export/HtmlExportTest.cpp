// HTML: the page writer's encodings and header block, the grid pages against golden files,
// and what a browser-like reader makes of them.

#include "ExportTestSupport.h"

#include "export/ExportWriters.h"
#include "export/HtmlPage.h"
#include "platform/win/Utf16Text.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// The page written by one call on an open page object.
template <typename Write>
QByteArray PageOf(Write write, const ReportHeader* header = nullptr)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.html"));
    CCreateHtmlPage page;
    // The function returns a value, so the ASSERT macros, which return nothing, cannot be used
    // here; a failure is recorded and the function goes on.
    EXPECT_EQ(page.OpenFile(path, QStringLiteral("T"), QStringLiteral("Software : X"), QStringLiteral("C\nD")), 1);
    // The page is handed a pointer, so the header must live until the write call is done. Tests
    // that do not write the header block leave it null.
    page.SetReportHeader(header);
    write(page);
    // The bytes are read after Close, when everything written has reached the file. Opening adds
    // nothing of its own, so the result is exactly what the one call wrote.
    EXPECT_TRUE(page.Close());
    return ReadAll(path);
}

// Lets Qt's HTML reader decode the page, so checks can use the text as shown instead of the
// references in the file.
QString PlainText(const QByteArray& html)
{
    QTextDocument doc;
    doc.setHtml(QString::fromLatin1(html));
    return doc.toPlainText();
}

} // namespace

TEST(HtmlPage, EveryUnitBecomesAReference)
{
    // Even plain letters become numeric references: "A" is 65 and "<" is 60.
    EXPECT_EQ(CCreateHtmlPage::EncodeHtmlText(QStringLiteral("A<")), QStringLiteral("&#65;&#60;"));
    EXPECT_EQ(CCreateHtmlPage::EncodeHtmlText(QString::fromUtf16(u"\u00E9")), QStringLiteral("&#233;"));
    // The encoding goes by UTF-16 unit, not by character. U+1F600 is the pair D83D DE00, so it
    // yields two references, 55357 and 56832.
    EXPECT_EQ(CCreateHtmlPage::EncodeHtmlText(QString::fromUtf16(u"\U0001F600")), QStringLiteral("&#55357;&#56832;"));
    EXPECT_EQ(CCreateHtmlPage::EncodeHtmlText(QString()), QString());
    // The second encoder leaves ordinary letters alone and replaces markup characters and double
    // quotes by named references.
    EXPECT_EQ(CCreateHtmlPage::EscapeHtmlText(QStringLiteral("a<b>&\"c\"")), QStringLiteral("a&lt;b&gt;&amp;&quot;c&quot;"));
}

// Compares the markup byte for byte, spacing included, so any change to the writer's output shows
// up here even if a browser would display it the same way.
TEST(HtmlPage, RowsHeadersAndPictureCells)
{
    const QByteArray tabs(7, '\t');
    const QByteArray row = PageOf([](CCreateHtmlPage& p) { p.WriteTableRow({QStringLiteral("a"), QString()}, 0, QString()); });
    const QByteArray opening = "<td width=\"\" align=\"left\">" + tabs + "<font face=\"Arial\"" + tabs + "size=\"2\">";
    // The null second cell still gets a full cell, filled with blanks, so later cells would stay
    // in their columns.
    EXPECT_EQ(row, "\r\n<tr>\r\n" + opening + "&#97;</font></td>" + opening + "       </font></td></tr>\r\n");

    // Code 1 writes an empty row: neither the text nor the width "9" leaves a trace.
    EXPECT_EQ(PageOf([](CCreateHtmlPage& p) { p.WriteTableRow({QStringLiteral("a")}, 1, QStringLiteral("9")); }),
              QByteArray("\r\n<tr>\r\n</tr>\r\n"));
    // Code 4 differs from the plain row of code 0 in two ways: a grey background and font size 3
    // instead of 2.
    const QByteArray grey = PageOf([](CCreateHtmlPage& p) { p.WriteTableRow({QStringLiteral("a")}, 4, QStringLiteral("9")); });
    EXPECT_TRUE(grey.contains("<td BGCOLOR=\"#C0C0C0\" width=\"9\" align=\"left\">" + tabs + "<font face=\"Arial\"" +
                              tabs + "size=\"3\">&#97;"));

    const QByteArray header = PageOf([](CCreateHtmlPage& p) {
        p.WriteTableHeader({QStringLiteral("Size")}, {QStringLiteral("220")}, true, 42);
    });
    EXPECT_EQ(header, "\r\n\r\n\r\n\r\n<table align=\"center\" border=\"1 id=\"table1\" bordercolorlight=\"#000080\"style="
                      "\"border-collapse: collapse\"bordercolordark=\"#000080\" >\r\n<tr>\r\n<td width=220align=\"left\" "
                      "bgcolor=\"#FFFFCC\"><font face=\"Arial\" size=\"2\"><b>Size</b></font></td>\r\n</tr>\r\n");

    // The sizes are passed on as given, unit included, into the style of the picture.
    const QByteArray picture = PageOf([](CCreateHtmlPage& p) {
        p.WriteImageRow(QStringLiteral("./Image/1.bmp"), QStringLiteral("850px"), QStringLiteral("360px"));
    });
    EXPECT_EQ(picture, "\r\n<tr>\r\n<td width=0 bgcolor=\"#ffffcc\"><font face=\"Arial\" size=\"2\"><b><IMG style=\"WIDTH: "
                       "850px; HEIGHT: 360px\" src=\"./Image/1.bmp\"align=\"center\"></b></font></td></tr>\r\n\r\n\r\n\r\n\r\n");
}

TEST(HtmlPage, ReportHeaderFiltersByWhatIsSet)
{
    // The cases go through the filter combinations. "Not available" appears just where period,
    // users and filter are all empty, and a part that is not set leaves no label behind. User
    // names come out as numeric references, the filter text with named ones, so "<i>" can never
    // act as markup.
    const struct {
        const char* period;
        const char* users;
        const char* filter;
        const char* present[3];
        const char* absent[3];
    } cases[] = {
        {"All records", "", "", {"FILTERS: </span>", "Date: All records</span>", nullptr},
         {"User:", "Query Filter:", "##"}},
        {"", "", "", {"FILTERS: Not available</span>", nullptr, nullptr}, {"Date:", "User:", "##"}},
        {"", "Ann,Bob", "", {"User: &#65;&#110;&#110;&#44;&#66;&#111;&#98;</span>", "FILTERS: </span>", nullptr},
         {"Date:", "##", nullptr}},
        {"1-5-2013 to 1-31-2013", "x", "Subject = '<i>'",
         {"Date: 1-5-2013 to 1-31-2013", "#FFFFFF\"> Subject = '&lt;i&gt;'</span>", "Reviewed date: "},
         {"Query Filter:", "<i>", nullptr}},
    };
    for (const auto& c : cases) {
        ReportHeader h;
        h.m_strTitle = QStringLiteral("Title");
        h.m_strPeriod = QString::fromLatin1(c.period);
        h.m_strUsers = QString::fromLatin1(c.users);
        h.m_strFilterDetail = QString::fromLatin1(c.filter);
        // The header is a local of this loop, which is enough because PageOf finishes with the
        // page before it returns.
        const QByteArray page = PageOf([](CCreateHtmlPage& p) { p.WriteReportHeader(); }, &h);
        for (const char* s : c.present)
            if (s) {
                EXPECT_TRUE(page.contains(s)) << c.period << "|" << c.users << ": " << s;
            }
        for (const char* s : c.absent)
            if (s) {
                EXPECT_FALSE(page.contains(s)) << c.period << "|" << c.users << ": " << s;
            }
        // The creation text's LF reaches the file as CR LF.
        EXPECT_TRUE(page.contains("C\r\nD"));
    }
}

TEST(HtmlPage, ReopeningEmptiesThePageAndAFailedOpenWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.html"));
    // Both passes write to the same path. A single "line" in the file afterwards proves that the
    // second opening emptied it instead of appending.
    for (int i = 0; i < 2; ++i) {
        CCreateHtmlPage page;
        ASSERT_EQ(page.OpenFile(path, QStringLiteral("T"), QString(), QString()), 1);
        page.WriteLine(QStringLiteral("line"));
        ASSERT_TRUE(page.Close());
    }
    EXPECT_EQ(ReadAll(path), QByteArray("line\r\n"));
    CCreateHtmlPage page;
    // The folder "none" does not exist. After the failed open the page object can still be used:
    // it gives the error text, and a write returns false.
    EXPECT_EQ(page.OpenFile(dir.filePath(QStringLiteral("none/p.html")), QString(), QString(), QString()), 0);
    EXPECT_EQ(page.ErrorText(), QStringLiteral("Unable to open file."));
    EXPECT_FALSE(page.WriteLine(QStringLiteral("x")));
}

TEST(HtmlExport, GridPagesGoldenAndAsABrowserShowsThem)
{
    QTemporaryDir dir;
    const ExportContext ctx = FixtureContext();
    const QString analysis = dir.filePath(QStringLiteral("analysis.html"));
    ASSERT_EQ(WriteAnalysisGridHtml({}, analysis, FixtureAnalysisGrid(), 1, ctx), 1);
    const QByteArray a = ReadAll(analysis);
    // The golden file fixes the exact bytes; the checks after it say which properties matter, and
    // they still hold the page to them when the golden file is written anew.
    EXPECT_TRUE(MatchesGolden(a, QStringLiteral("analysis.html")));
    // The page stops after its last table row, with no closing tags behind it.
    EXPECT_TRUE(a.endsWith("</tr>\r\n"));
    const QString shown = PlainText(a);
    EXPECT_TRUE(shown.contains(QStringLiteral("Hi, <b>you</b> & me"))); // markup of a mail shows as text
    EXPECT_TRUE(shown.contains(QStringLiteral("Details of mail(s) sent by 'ann@corp.test'")));
    EXPECT_TRUE(shown.contains(QStringLiteral("6/5/2012 2:07:03 PM")));

    const QString builtin = dir.filePath(QStringLiteral("builtin.html"));
    ASSERT_EQ(WriteBuiltinGridHtml({}, builtin, *FixtureBuiltinGrid(), 16, ctx), 1);
    const QByteArray b = ReadAll(builtin);
    EXPECT_TRUE(MatchesGolden(b, QStringLiteral("builtin.html")));
    EXPECT_TRUE(b.contains("\r\n<tr>\r\n</tr>\r\n")); // the title row (marker 1) writes no cells
    EXPECT_TRUE(b.contains("<td width=\"200\" align=\"left\">"));
    // A cell text with "<", "&" and braces must come back unchanged once the references are
    // decoded.
    EXPECT_TRUE(PlainText(b).contains(QStringLiteral("x < y & {z}")));
    KeepForPerson(analysis, QStringLiteral("analysis.html"));
    KeepForPerson(builtin, QStringLiteral("builtin.html"));
}

TEST(HtmlExport, UnknownReportAndMailboxFolders)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.html"));
    // Report 0 has no title and no column widths, but the page is still written: the title element
    // is empty and the header cells get width 0.
    ASSERT_EQ(WriteBuiltinGridHtml({}, path, *MakeGrid({{QStringLiteral("a")}}), 0, FixtureContext()), 1);
    const QByteArray page = ReadAll(path);
    EXPECT_TRUE(page.contains("<title></title>"));
    EXPECT_TRUE(page.contains("<td width=0align="));

    // For report 51 the EntryID column is left out of the page. The second write uses the same
    // path and replaces the first page, so the check sees this grid alone.
    VariantTable grid({QStringLiteral("From"), QStringLiteral("EntryID")});
    grid.rows.append({QStringLiteral("a"), QStringLiteral("00AB")});
    ASSERT_EQ(WriteAnalysisGridHtml({}, path, grid, 51, FixtureContext()), 1);
    EXPECT_FALSE(ReadAll(path).contains("EntryID"));
    // A missing folder gives 0 here, the same failure value as the page's own OpenFile.
    EXPECT_EQ(WriteAnalysisGridHtml({}, dir.filePath(QStringLiteral("no/p.html")), grid, 51, FixtureContext()), 0);
}

// Report 16's totals caption is a section heading: every format keeps it.
TEST(GridExport, TotalsCaptionOfReportSixteenInEveryFormat)
{
    QTemporaryDir dir;
    // One grid goes through all four writers, so a caption missing from one format points to that
    // writer and not to the input.
    const auto grid = FixtureBuiltinGrid();
    const ExportContext ctx = FixtureContext();
    const QString caption = QStringLiteral("Total Size per Mailbox");
    const QString html = dir.filePath(QStringLiteral("g.html"));
    const QString doc = dir.filePath(QStringLiteral("g.doc"));
    const QString csv = dir.filePath(QStringLiteral("g.csv"));
    const QString pdf = dir.filePath(QStringLiteral("g.pdf"));
    ASSERT_EQ(WriteBuiltinGridHtml({}, html, *grid, 16, ctx), 1);
    ASSERT_TRUE(WriteBuiltinGridRtf({}, doc, *grid, 16, ctx));
    ASSERT_EQ(WriteBuiltinGridCsv({}, csv, *grid, 16, ctx), 1);
    ASSERT_EQ(WriteBuiltinGridPdf({}, pdf, *grid, 16, ctx), 1);
    EXPECT_TRUE(PlainText(ReadAll(html)).contains(caption));
    EXPECT_TRUE(ReadRtf(ReadAll(doc)).text.contains(caption));
    // The first two bytes are the UTF-16LE byte order mark; they are skipped so that decoding
    // starts at the text.
    EXPECT_TRUE(DecodeUtf16Le(ReadAll(csv).mid(2)).contains(caption));
    // The "-" sends the text to standard output, which is what RunTool returns.
    EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(caption));
}
