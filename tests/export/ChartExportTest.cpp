// Chart reports and the dashboard in Word, HTML and PDF, on fixture pictures.

#include "ExportTestSupport.h"

#include "export/ChartCatalogue.h"
#include "export/ExportWriters.h"
#include "export/HtmlPage.h"
#include "export/JpegWriter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes the pictures as the report views do: BMP for Word and HTML, JPEG for PDF.
void WritePictures(const QString& folder, const QStringList& numbers, int width = 550, int height = 250)
{
    // Creates missing parent folders too, which the dashboard page's dash/Image needs.
    QDir().mkpath(folder);
    int i = 0;
    for (const QString& n : numbers) {
        // The colour shifts with each picture, from (40, 90, 200) to (190, 90, 75) for the sixth,
        // so the tiles of a dashboard can be told apart by eye. The seventh starts over.
        const QImage picture = FixturePicture(width, height, qRgb(40 + 30 * (i % 6), 90, 200 - 25 * (i % 6)));
        ++i;
        // A failed ASSERT leaves this helper only; the calling test runs on and fails later at the
        // missing picture.
        ASSERT_TRUE(picture.save(folder + u'/' + n + QStringLiteral(".bmp"), "BMP"));
        const QByteArray dib = MakeDib(picture, 24);
        QString error;
        ASSERT_EQ(WriteBitmapAsJpeg(&dib, 100, folder + u'/' + n + QStringLiteral(".jpg"), &error), kJpegWritten);
    }
}

// One picture per dashboard tile. Tests remove a number from a copy of this list to get a tile
// without a picture.
const QStringList kDashboardPictures = {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103"),
                                        QStringLiteral("104"), QStringLiteral("105"), QStringLiteral("106")};

// The angle brackets in the second row test escaping: PDF text must show them as they are, while
// HTML must encode them.
ChartDataList ComparisonList()
{
    ChartDataList list;
    list.rows = {{QStringLiteral("Sent"), QStringLiteral("120"), QStringLiteral("3.50")},
                 {QStringLiteral("Received <all>"), QStringLiteral("80"), QStringLiteral("1.25")}};
    return list;
}

// The "-" makes pdftotext write to standard output, which is what RunTool hands back.
QString PdfText(const QString& path)
{
    return RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
}

} // namespace

TEST(ChartPdf, PageCountsOfReportsAndTheDashboard)
{
    QTemporaryDir dir;
    WritePictures(dir.path(), {QStringLiteral("17"), QStringLiteral("18"), QStringLiteral("19"), QStringLiteral("20")},
                  550, 200);
    WritePictures(dir.path(), kDashboardPictures, 550, 250);
    const ExportContext ctx = FixtureContext(dir.path());
    const ChartDataList list = ComparisonList();
    // Report 7 has no pictures of its own and still fills a page.
    const struct { int id; int pages; } cases[] = {{7, 1}, {33, 3}, {57, 4}};
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("chart%1.pdf").arg(c.id));
        // The first argument holds the no-data flags of the report's charts; an empty list marks
        // none. The result is 1 for a written file and 0 for a failure.
        ASSERT_EQ(WriteChartReportPdf({}, path, c.id, &list, ctx), 1) << c.id;
        EXPECT_EQ(PdfPageCount(path), c.pages) << c.id;
        KeepForPerson(path, QStringLiteral("chart%1.pdf").arg(c.id));
    }
    const QString comparison = PdfText(dir.filePath(QStringLiteral("chart33.pdf")));
    for (const char* s : {"Traffic Comparison by Type", "Action", "Number of messages", "Received <all>", "3.50",
                          "FILTERS:", "6-1-2012, 6-30-2012", "Ann,Bob", "Generated on:"})
        EXPECT_TRUE(comparison.contains(QString::fromLatin1(s))) << s;
    const QString dashboard = PdfText(dir.filePath(QStringLiteral("chart57.pdf")));
    EXPECT_TRUE(dashboard.contains(QStringLiteral("Dash View")));
    EXPECT_TRUE(dashboard.contains(QStringLiteral("PC1"))); // the computer's name in upper case
    EXPECT_TRUE(dashboard.contains(QStringLiteral("Top 5 OWA Users by Usage Count")));
    // All six pictures exist here, so the mark must not turn up anywhere.
    EXPECT_FALSE(dashboard.contains(QStringLiteral("(No Data Found)")));
    // Renders the pages at 50 dpi for a person to look at; the test does not check the images.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                                        dir.filePath(QStringLiteral("chart33.pdf")),
                                        ExportOutputFolder() + QStringLiteral("chart33-page")});
}

TEST(ChartPdf, MissingPicturesAndTheNoDataMark)
{
    QTemporaryDir dir;
    WritePictures(dir.path(), {QStringLiteral("1")});
    QStringList tiles = kDashboardPictures;
    tiles.removeAll(QStringLiteral("105"));
    WritePictures(dir.path(), tiles);
    // This has to follow WritePictures, which would otherwise write a good 106.jpg over it. Its
    // BMP twin stays intact, but the PDF takes the JPEG.
    QFile broken(dir.filePath(QStringLiteral("106.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a jpeg");
    broken.close();
    const ExportContext ctx = FixtureContext(dir.path());

    // Report 6 without its second picture, marked as without data: the page keeps the first
    // and says so. Unmarked, a missing picture fails the export.
    const QString six = dir.filePath(QStringLiteral("six.pdf"));
    ASSERT_EQ(WriteChartReportPdf({1, 0}, six, 6, nullptr, ctx), 1);
    EXPECT_EQ(PdfPageCount(six), 2);
    EXPECT_TRUE(PdfText(six).contains(QStringLiteral("Message split by delivery time(No Data Found)")));
    // Same report and same files as above; just the flag is gone, and that alone turns success
    // into failure. The path is reused, so the text of the first export has to be read before this
    // call.
    EXPECT_EQ(WriteChartReportPdf({0, 0}, six, 6, nullptr, ctx), 0);

    // The dashboard without 105 marks that tile; an unreadable 106 leaves its place empty.
    const QString dash = dir.filePath(QStringLiteral("dash.pdf"));
    ASSERT_EQ(WriteChartReportPdf({}, dash, 57, nullptr, ctx), 1);
    // The page count equals that of the complete dashboard, so missing tiles do not pull the
    // others onto fewer pages.
    EXPECT_EQ(PdfPageCount(dash), 4);
    const QString text = PdfText(dash);
    EXPECT_TRUE(text.contains(QStringLiteral("Information Store by EDB and STM Size(No Data Found)")));
    // The line break straight after the title shows that no mark follows it.
    EXPECT_TRUE(text.contains(QStringLiteral("Top 5 Senders by Number of Messages\n")));

    EXPECT_EQ(WriteChartReportPdf({}, dir.filePath(QStringLiteral("no/x.pdf")), 6, nullptr, ctx), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no/x.pdf"))));
}

TEST(ChartPdf, UsersTextLines)
{
    const auto sizes = [](const QStringList& lines) {
        QList<qsizetype> s;
        for (const QString& l : lines)
            s << l.size();
        return s;
    };
    // The first line takes 105 characters and later ones 106, so 300 characters split into 105 +
    // 106 + 89.
    EXPECT_EQ(sizes(SplitTextForPdf(QString(150, u'a'))), (QList<qsizetype>{105, 45}));
    EXPECT_EQ(sizes(SplitTextForPdf(QString(300, u'a'))), (QList<qsizetype>{105, 106, 89}));
    QString many;
    // Adds ten characters a round up to 6000. Fifty full lines would hold 105 + 49 * 106 = 5299,
    // so the text overruns the limit of 50 lines.
    while (many.size() < 6000)
        many += QStringLiteral("abcdefghi,");
    const QStringList lines = SplitTextForPdf(many);
    ASSERT_EQ(lines.size(), 50);
    EXPECT_EQ(lines[48], many.mid(105 + 47 * 106, 106).left(many.mid(105 + 47 * 106, 106).lastIndexOf(u',')));
    EXPECT_EQ(lines[49], QStringLiteral("..."));
}

TEST(ChartRtf, ReportsWithPicturesTablesAndTheDashboard)
{
    QTemporaryDir dir;
    WritePictures(dir.path(), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("42")});
    QStringList tiles = kDashboardPictures;
    tiles.removeAll(QStringLiteral("103"));
    WritePictures(dir.path(), tiles);
    const ExportContext ctx = FixtureContext(dir.path());

    const QString six = dir.filePath(QStringLiteral("six.doc"));
    // Both pictures are present and both are embedded; the flag by itself adds the mark to the
    // title.
    ASSERT_TRUE(WriteChartReportRtf({1, 0}, six, 6, nullptr, nullptr, ctx));
    const QByteArray sixRtf = ReadAll(six);
    RtfReadBack back = ReadRtf(sixRtf);
    EXPECT_TRUE(back.balanced);
    EXPECT_EQ(back.pictures, 2);
    EXPECT_TRUE(back.text.contains(QStringLiteral("Message split by delivery time(No Data Found)")));
    KeepForPerson(six, QStringLiteral("chart6.doc"));

    VariantTable grid({QStringLiteral("Mailbox"), QStringLiteral("Size (MB)")});
    // A float is written to Word with two decimals, 2.50, whereas the HTML table further down
    // shows the same value as 2.5.
    grid.rows.append({QStringLiteral("Ann"), QVariant(2.5f)});
    grid.rows.append({QStringLiteral("Bob"), QVariant(12)});
    const QString size = dir.filePath(QStringLiteral("size.doc"));
    ASSERT_TRUE(WriteChartReportRtf({}, size, 42, nullptr, &grid, ctx));
    const QByteArray sizeRtf = ReadAll(size);
    back = ReadRtf(sizeRtf);
    EXPECT_TRUE(back.balanced);
    // The heading row counts as a row, so two data rows make three.
    EXPECT_EQ(back.rows, 3);
    EXPECT_TRUE(back.text.contains(QStringLiteral("2.50")));
    // In RTF, cellx gives the right edge of a cell, not its width, in twentieths of a point. The
    // table starts 500 to the left of the margin, and its cells end at 4000 and 8000.
    EXPECT_TRUE(sizeRtf.contains("\\trleft-500") && sizeRtf.contains("\\cellx4000") && sizeRtf.contains("\\cellx8000"));
    EXPECT_TRUE(sizeRtf.endsWith("\\row\\pard\r\n\\par}")); // closed once, by the table

    const ChartDataList list = ComparisonList();
    const QString comparison = dir.filePath(QStringLiteral("cmp.doc"));
    ASSERT_TRUE(WriteChartReportRtf({}, comparison, 33, &list, nullptr, ctx));
    const QByteArray cmpRtf = ReadAll(comparison);
    EXPECT_EQ(ReadRtf(cmpRtf).rows, 3);
    // The closing sequence may occur once only, because a second one would end the document before
    // its remaining content.
    EXPECT_EQ(cmpRtf.count("\\par}"), 1);
    EXPECT_TRUE(cmpRtf.contains("\\cellx2500") && cmpRtf.contains("\\cellx6500") && cmpRtf.contains("\\cellx9000"));

    const QString dash = dir.filePath(QStringLiteral("dash.doc"));
    ASSERT_TRUE(WriteChartReportRtf({}, dash, 57, nullptr, nullptr, ctx));
    const QByteArray dashRtf = ReadAll(dash);
    // Only the first 6000 bytes are held against the golden file; the read-back below covers the
    // document as a whole.
    EXPECT_TRUE(MatchesGolden(dashRtf.left(6000),
                              QStringLiteral("dashboard-start.doc")));
    back = ReadRtf(dashRtf);
    // Six tiles less the removed 103, whose title carries the mark instead.
    EXPECT_EQ(back.pictures, 5);
    EXPECT_TRUE(back.text.contains(QStringLiteral("Top 5 Mailboxes by Size(No Data Found)")));
    EXPECT_TRUE(back.text.contains(QStringLiteral("\t\tTop 5 Senders by Number of Messages")));
    EXPECT_TRUE(back.text.contains(QStringLiteral("Generated on: PC1")));
    KeepForPerson(dash, QStringLiteral("dashboard.doc"));

    // A chart id without a chart: the start and the information block only.
    const QString nine = dir.filePath(QStringLiteral("nine.doc"));
    ASSERT_TRUE(WriteChartReportRtf({}, nine, 9, nullptr, nullptr, ctx));
    EXPECT_EQ(ReadRtf(ReadAll(nine)).pictures, 0);
}

TEST(ChartHtml, PicturesBySizeAndRunModeAndTheDataTables)
{
    QTemporaryDir dir;
    // Not const, because the test switches the same context to a scheduled run halfway through.
    ExportContext ctx = FixtureContext(dir.path());
    // The page shows each picture at its own size; one whose size cannot be read at the size
    // of its chart and run.
    WritePictures(dir.path(), {QStringLiteral("1"), QStringLiteral("2")}, 640, 280);
    WritePictures(dir.path(), {QStringLiteral("11")}, 800, 300);
    WritePictures(dir.path(), {QStringLiteral("17"), QStringLiteral("18"), QStringLiteral("19"), QStringLiteral("20")});
    // Truncates the good 2.bmp written above, so this must come after WritePictures.
    QFile broken(dir.filePath(QStringLiteral("2.bmp")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("BM not a picture");
    broken.close();
    const QString path = dir.filePath(QStringLiteral("six.html"));
    ASSERT_TRUE(WriteChartReportHtml({1, 0}, path, 6, nullptr, nullptr, ctx));
    QByteArray page = ReadAll(path);
    EXPECT_TRUE(MatchesGolden(page, QStringLiteral("chart6.html")));
    // The title is written as numeric character references; 77, 101 and 115 are the letters M, e
    // and s.
    EXPECT_TRUE(page.contains("<title>&#77;&#101;&#115;"));
    EXPECT_TRUE(page.contains(">Message split by delivery time(No Data Found)<span"));
    // Picture 1 is shown at its real size, whereas the unreadable 2.bmp falls back to 850 by 360.
    // In an ordinary run the page refers to pictures in its Image subfolder.
    EXPECT_TRUE(page.contains("WIDTH: 640px; HEIGHT: 280px\" src=\"./Image/1.bmp\""));
    EXPECT_TRUE(page.contains("WIDTH: 850px; HEIGHT: 360px\" src=\"./Image/2.bmp\""));
    EXPECT_TRUE(page.endsWith("</table>\r\n<p align=\"center\">&nbsp;</p><p align=\"center\">&nbsp;</p></body></html>\r\n"));

    // In a scheduled run the references lose the folder: the page names 11.bmp directly, as if it
    // lay beside it.
    ctx.scheduledReportRun = true;
    ASSERT_TRUE(WriteChartReportHtml({}, path, 27, nullptr, nullptr, ctx));
    page = ReadAll(path);
    EXPECT_TRUE(page.contains("WIDTH: 800px; HEIGHT: 300px\" src=\"11.bmp\""));
    EXPECT_FALSE(page.contains("(No Data Found)"));

    const ChartDataList list = ComparisonList();
    ASSERT_TRUE(WriteChartReportHtml({}, path, 33, &list, nullptr, ctx));
    page = ReadAll(path);
    // The comparison report shows pictures 17 to 20, one IMG tag for each.
    EXPECT_EQ(page.count("<IMG "), 4);
    EXPECT_TRUE(page.contains(CCreateHtmlPage::EncodeHtmlText(QStringLiteral("Received <all>")).toLatin1()));

    VariantTable grid({QStringLiteral("Store"), QStringLiteral("Size")});
    grid.rows.append({QStringLiteral("First"), QVariant(2.5f)});
    ASSERT_TRUE(WriteChartReportHtml({}, path, 42, nullptr, &grid, ctx));
    page = ReadAll(path);
    EXPECT_TRUE(page.contains("<table align=\"center\" border=\"1 id="));
    EXPECT_TRUE(page.contains("<td width=150align="));
    // The codes spell 2.5, and the font tag closing right behind them shows that no second decimal
    // follows.
    EXPECT_TRUE(page.contains("&#50;&#46;&#53;</font>"));
}

TEST(ChartHtml, DashboardLooksForItsPicturesBesideThePage)
{
    QTemporaryDir dir;
    WritePictures(dir.filePath(QStringLiteral("dash/Image")), {QStringLiteral("101")});
    const QString path = dir.filePath(QStringLiteral("dash/dash.html"));
    // The context is given no picture folder, so 101.bmp can be found only through the page's own
    // path: dash/dash.html leads to dash/Image.
    ASSERT_TRUE(WriteChartReportHtml({}, path, 57, nullptr, nullptr, FixtureContext()));
    const QByteArray page = ReadAll(path);
    // The tiles without a picture say so, and the page refers only to the one picture there.
    EXPECT_EQ(page.count("(No Data Found)"), 5);
    EXPECT_TRUE(page.contains("&emsp;Top 5 Senders by Number of Messages<span"));
    EXPECT_EQ(page.count("<IMG "), 1);
    EXPECT_TRUE(page.contains("WIDTH: 550px; HEIGHT: 250px\" src=\"./Image/101.bmp\""));
    EXPECT_TRUE(page.contains("Dash View"));
    EXPECT_TRUE(page.endsWith("</table>\r\n<p align=\"center\">&nbsp;</p><p align=\"center\">&nbsp;</p></body></html>\r\n"));
    // The folder none does not exist, and the export fails instead of creating it.
    EXPECT_FALSE(WriteChartReportHtml({}, dir.filePath(QStringLiteral("none/d.html")), 57, nullptr, nullptr,
                                      FixtureContext()));
    // The kept copy repeats the page's folder layout, so that its ./Image/101.bmp reference still
    // works there.
    QDir().mkpath(ExportOutputFolder() + QStringLiteral("dash/Image"));
    KeepForPerson(path, QStringLiteral("dash/dash.html"));
    KeepForPerson(dir.filePath(QStringLiteral("dash/Image/101.bmp")), QStringLiteral("dash/Image/101.bmp"));
}

// A mailed chart page goes with the pictures its page refers to, no more and no fewer; a chart
// the view saved no picture of (it had no data) is not referred to.
TEST(ChartHtml, MailedPicturesAreThoseThePageRefersTo)
{
    QTemporaryDir dir;
    ExportContext ctx = FixtureContext(dir.path());
    ctx.scheduledReportRun = true;
    const ChartDataList list = ComparisonList();
    const QRegularExpression source(QStringLiteral("src=\"([^\"]*)\""));
    // Writes the report over the same p.html each time and returns the src values in page order.
    // Both no-data flags are set for every call, so a change in the references can come only from
    // the picture files. EXPECT is used because a fatal assertion cannot stand in a lambda that
    // returns a value.
    const auto referredBy = [&](int id) {
        const QString path = dir.filePath(QStringLiteral("p.html"));
        EXPECT_TRUE(WriteChartReportHtml({1, 1}, path, id, &list, nullptr, ctx)) << id;
        QStringList referred;
        for (auto it = source.globalMatch(QString::fromLatin1(ReadAll(path))); it.hasNext();)
            referred << it.next().captured(1);
        return referred;
    };
    for (const int id : {6, 8, 11, 12, 13, 24, 27, 28, 29, 33, 34, 35, 36, 37, 41, 42, 43}) {
        // No picture of this report exists yet, so nothing may be referred to. Pictures of earlier
        // ids stay in the folder, so this also fails if two of the listed reports share a picture.
        EXPECT_EQ(referredBy(id), QStringList()) << id;
        QStringList numbers;
        for (const QString& file : ChartHtmlPictureFiles(id))
            numbers << file.chopped(4);
        WritePictures(dir.path(), numbers);
        // The lists are compared in order, so the file list must follow the sequence of pictures
        // on the page.
        EXPECT_EQ(referredBy(id), ChartHtmlPictureFiles(id)) << id;
    }
    // The loop only compares the two routines with each other; these fixed names would catch both
    // being wrong in the same way.
    EXPECT_EQ(ChartHtmlPictureFiles(33), (QStringList{QStringLiteral("17.bmp"), QStringLiteral("18.bmp"),
                                                      QStringLiteral("19.bmp"), QStringLiteral("20.bmp")}));
    EXPECT_TRUE(ChartHtmlPictureFiles(7).isEmpty());
}
