// Our own PDF writer: the file's structure with one and three pages and with an image, the
// drawing operators, and the table layout with a measurer of fixed advance.

#include "ExportTestSupport.h"

#include "export/JpegWriter.h"
#include "export/ZentrikPdf.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A document of the given number of pages, each with one text line.
QByteArray Document(const QString& path, int pages, const QString& image = QString())
{
    // WriteFirstPageHeader opens page 1 itself and Close ends the last page, so the pages between
    // are made by the loop: none for pages = 1, two EndPage/NewPage pairs for pages = 3. The bytes
    // are read only after Close, when the cross-reference table and trailer are in the file.
    CZentrikPdfParser pdf;
    // EXPECT rather than ASSERT, because the fatal macros return without a value and so compile
    // only in void functions; the same holds for WriteJpeg.
    EXPECT_TRUE(pdf.Create(path));
    pdf.WriteFirstPageHeader(QStringLiteral("Title"), QStringLiteral("PC1"), QStringLiteral("admin"),
                             QStringLiteral("EX1"), QStringLiteral("CORP"), QStringLiteral("6/5/2012  09:07:03 AM"),
                             image, 550, 250);
    for (int p = 1; p < pages; ++p) {
        pdf.EndPage();
        pdf.NewPage();
    }
    EXPECT_TRUE(pdf.Close());
    return ReadAll(path);
}

// Saves the picture through a 24-bit DIB at quality 100 and hands the path back, so that a call
// can stand where an image path is wanted.
QString WriteJpeg(const QString& path, const QImage& image)
{
    const QByteArray dib = MakeDib(image, 24);
    QString error;
    EXPECT_EQ(WriteBitmapAsJpeg(&dib, 100, path, &error), kJpegWritten);
    return path;
}

} // namespace

TEST(OwnPdf, OnePageDocumentStructure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("one.pdf"));
    const QByteArray pdf = Document(path, 1);
    EXPECT_TRUE(pdf.startsWith("%PDF-1.4\n5 0 obj\r\n<< /Type /Font\r\n/Subtype /Type1\r\n/BaseFont /Times-Roman\r\n"
                               "/Encoding /WinAnsiEncoding\r\n>>endobj\r\n"));
    EXPECT_TRUE(pdf.contains("/BaseFont /Symbol\r\n>>endobj"));
    EXPECT_EQ(CheckPdfStructure(pdf), QString());
    // Objects 0 to 20 are listed, hence 21 entries. The text searched for is 10 bytes long and
    // every entry takes 20, so entry n starts at xref + 10 + 20 * n.
    const qsizetype xref = pdf.indexOf("xref\n0 21\n");
    ASSERT_GT(xref, 0);
    const auto entry = [&](int n) { return pdf.mid(xref + 10 + 20 * n, 20); };
    // A free entry ends in a blank and a line feed, a used one in CR LF. Both come to 20 bytes,
    // which readers rely on to reach an entry by its number.
    for (const int free : {0, 2, 4})
        EXPECT_EQ(entry(free), QByteArray("0000000000 65535 f \n"));
    // Object 5 is the first one written, straight after the 9 bytes of "%PDF-1.4\n", so its offset
    // is 9.
    EXPECT_EQ(entry(5), QByteArray("0000000009 00000 n\r\n"));
    EXPECT_TRUE(pdf.contains("trailer\r\n<<\r\n/Size 21\r\n/Root 1 0 R \r\n>>\r\nstartxref\r\n"));
    EXPECT_TRUE(pdf.endsWith("\r\n%%EOF\n"));
    EXPECT_TRUE(pdf.contains("/MediaBox [ 0 0 715 792 ]"));
    EXPECT_TRUE(pdf.contains("BT\r\n351 40 Td\r\n(Page - 1) Tj\r\nET\r\n"));
    EXPECT_TRUE(pdf.contains("(Report : Title Created on : 6/5/2012  09:07:03 AM) Tj"));
    EXPECT_EQ(PdfPageCount(path), 1);
}

// The two footer lines (the product line and the report line) are drawn in light grey, 193.
TEST(OwnPdf, TheFooterLinesAreLightGrey)
{
    QTemporaryDir dir;
    const QByteArray pdf = Document(dir.filePath(QStringLiteral("grey.pdf")), 1);
    // 193 / 255 = 0.756863. Each search starts where the last one hit, so the order is checked as
    // well: the colour is set first, then the product line is drawn, then the report line.
    const qsizetype grey = pdf.indexOf("0.756863 0.756863 0.756863  rg \r\n");
    ASSERT_GT(grey, 0);
    const qsizetype product = pdf.indexOf("(Tolvane Tessarin - ", grey);
    EXPECT_GT(product, grey);
    EXPECT_GT(pdf.indexOf("(Report : Title Created on :", grey), product);
}

TEST(OwnPdf, ThreePagesAndAnImageOnTheFirst)
{
    QTemporaryDir dir;
    const QString jpeg = WriteJpeg(dir.filePath(QStringLiteral("14.jpg")), FixturePicture(550, 250));
    const QString path = dir.filePath(QStringLiteral("three.pdf"));
    const QByteArray pdf = Document(path, 3, jpeg);
    EXPECT_EQ(CheckPdfStructure(pdf), QString());
    // The picture takes object 21 on the first page, so the second page becomes object 22 and the
    // third 24.
    EXPECT_TRUE(pdf.contains("/Kids [ 19 0 R 22 0 R 24 0 R ]\r\n/Count 3 \r\n"));
    // One hit in the whole file: the later pages do not list the picture among their resources.
    EXPECT_EQ(pdf.count("/XObject << /Im0 21 0 R >>"), 1);
    EXPECT_TRUE(pdf.contains("21 0 obj\r\n<<\r\n/Length "));
    EXPECT_TRUE(pdf.contains("/Width 550\r\n/Height 250\r\n"));
    // The matrix stretches the unit square of the image to 550 by 250 points with its lower left
    // corner at (15, 215); q and Q keep that scaling away from whatever is drawn next.
    EXPECT_TRUE(pdf.contains("\n\tq\n\t\t\t\t\t 550 0 0 250 15 215 cm\n\t\t\t\t\t /Im0 Do\n\t\t\t\t\t Q\n"));
    EXPECT_EQ(PdfPageCount(path), 3);
}

// A file that is no JPEG and a path with no file must end alike: the document is still complete
// with both pages, and neither a resource entry nor a drawing operator refers to an image that was
// not stored.
TEST(OwnPdf, AnUnreadablePictureGivesAPageWithoutIt)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    for (const QString& image : {broken, dir.filePath(QStringLiteral("missing.jpg"))}) {
        const QString path = dir.filePath(QStringLiteral("p.pdf"));
        const QByteArray pdf = Document(path, 2, image);
        EXPECT_EQ(CheckPdfStructure(pdf), QString());
        EXPECT_FALSE(pdf.contains("/XObject"));
        EXPECT_FALSE(pdf.contains("/Im0 Do"));
        EXPECT_EQ(PdfPageCount(path), 2);
    }
}

TEST(OwnPdf, TextOperatorsEscapeAndHexForm)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.pdf"));
    CZentrikPdfParser pdf;
    ASSERT_TRUE(pdf.Create(path));
    pdf.WriteFirstPageHeader(QString(), QString(), QString(), QString(), QString(), QString(), QString(), 0, 0);
    // The baseline is set by hand so that the expected coordinates are known. DrawText leaves m_nY
    // alone: the first and the third text both come out at 500, the Unicode one a point higher at
    // 501.
    pdf.m_nY = 500;
    pdf.DrawText(QStringLiteral("a(b)\\c"), 80);
    pdf.DrawText(QString::fromUtf16(u"A\u03A9"), 80, true);
    pdf.DrawText(QString(), 80);
    // Lines and rectangles count y down from the top of the 792-point page, while m_nY counts up
    // from the bottom. So 100 is written as 792 - 100 = 692, and the rectangle from 72 to 73
    // starts at 792 - 73 = 719 with height 1.
    pdf.DrawLine(80, 100, 635, 100);
    EXPECT_EQ(pdf.FillRect(80, 72, 635, 73, 0, 0, 255), QByteArray("0 w\r\n\r\n0.000000 0.000000 1.000000 rg\r\n80 719 555 1 re f\r\n"));
    ASSERT_TRUE(pdf.Close());
    const QByteArray bytes = ReadAll(path);
    EXPECT_TRUE(bytes.contains("BT\r\n80 500 Td\r\n(a\\(b\\)\\\\c) Tj\r\nET\r\n"));
    // Beyond Windows-1252 the text goes out in the embedded Unicode font's glyph numbers.
    EXPECT_TRUE(bytes.contains("BT\r\n80 501 Td\r\n/FU1 "));
    // Glyph numbers are not characters, so reading the text back shows that the file also maps
    // them to Unicode.
    EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).contains(QString::fromUtf16(u"A\u03A9")));
    EXPECT_EQ(CheckPdfStructure(bytes), QString());
    EXPECT_TRUE(bytes.contains("BT\r\n80 500 Td\r\n() Tj\r\nET\r\n"));
    EXPECT_TRUE(bytes.contains("0 w\r\n0.803922 0.803922 0.803922 RG\r\n80 692 m\r\n635 692 l\r\nS\r\n"));
    EXPECT_EQ(CZentrikPdfParser::GetFontResource(QStringLiteral("Helvetica-Bold")), QStringLiteral("/F6"));
    EXPECT_EQ(CZentrikPdfParser::GetFontResource(QStringLiteral("Arial")), QStringLiteral("/F2"));
}

TEST(OwnPdf, WrappingCountsLinesByTheRowsShare)
{
    const FixedAdvanceMeasurer eight(8);
    CZentrikPdfParser pdf;
    // The parser holds a plain pointer to the measurer, which is therefore declared first and
    // outlives it. Wrapping needs no open file, so Create is not called here.
    pdf.m_pMeasurer = &eight;
    // Seven cells share 860 pixels: 122 each, so a cell of 16 characters (128 px) wraps.
    QStringList row(7, QStringLiteral("x"));
    EXPECT_EQ(pdf.CountRowLines(row), 1);
    row[3] = QString(16, u'w');
    EXPECT_EQ(pdf.CountRowLines(row), 2);
    EXPECT_EQ(pdf.CountRowLines({}), 1); // an empty row never divides by zero
    // Lines end at blanks, which neither line keeps; only a word wider than the width is cut
    // between characters. Lines past a cell's end are empty.
    const struct
    {
        const char* text;
        // In pixels at 8 per character: 120 holds 15 characters, 48 holds 6 and 32 holds 4. A
        // width of 4 holds none, yet each line still takes one character.
        int width;
        QStringList lines;
    } cuts[] = {
        {"First Storage Group", 120, {QStringLiteral("First Storage"), QStringLiteral("Group")}},
        {"Mailbox Store (EX01)", 120, {QStringLiteral("Mailbox Store"), QStringLiteral("(EX01)")}},
        {"Smith  John   Ann", 48, {QStringLiteral("Smith"), QStringLiteral("John"), QStringLiteral("Ann")}},
        {"a  b c", 32, {QStringLiteral("a  b"), QStringLiteral("c")}},
        {"abcdefghij", 32, {QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij")}},
        {"ab cdefghijkl m", 32,
         {QStringLiteral("ab"), QStringLiteral("cdef"), QStringLiteral("ghij"), QStringLiteral("kl m")}},
        {"  abcdef", 32, {QStringLiteral("  ab"), QStringLiteral("cdef")}},
        {"abc", 4, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}, // never loops
    };
    for (const auto& c : cuts) {
        QStringList lines;
        // The loop asks for one line more than expected, and that one must come back empty.
        for (int i = 0; i <= c.lines.size(); ++i)
            lines << pdf.FitTextToWidth(QString::fromLatin1(c.text), i, c.width);
        EXPECT_EQ(lines, c.lines + QStringList{QString()}) << c.text;
    }
    QStringList line;
    // Index 1 is the second line: 60 - 53 leaves 7 characters, and the short cell has nothing left
    // to show.
    pdf.GetRowLine({QString(60, u'a'), QStringLiteral("b")}, 1, line, -1); // 430 pixels: 53 characters
    EXPECT_EQ(line, (QStringList{QString(7, u'a'), QString()}));
}

TEST(OwnPdf, HeaderRowsAndPageBreaks)
{
    QTemporaryDir dir;
    const FixedAdvanceMeasurer eight(8);
    const QString path = dir.filePath(QStringLiteral("layout.pdf"));
    CZentrikPdfParser pdf;
    pdf.m_pMeasurer = &eight;
    ASSERT_TRUE(pdf.Create(path));
    pdf.WriteFirstPageHeader(QStringLiteral("T"), {}, {}, {}, {}, {}, {}, 0, 0);
    EXPECT_EQ(pdf.m_nY, 622);
    const int before = pdf.m_nY;
    pdf.WriteTableHeader({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    EXPECT_EQ(pdf.m_nY, before - 44);
    pdf.WriteTableRow({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    EXPECT_EQ(pdf.m_nY, before - 59);
    // A row of one long cell wraps into lines 10 points apart with a 15-point last step.
    pdf.WriteTableRow({QString(40, u'x'), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("w")});
    // Four cells share 860 pixels, 215 each or 26 characters, so 40 characters make two lines: 10
    // points after the first and 15 after the last.
    EXPECT_EQ(pdf.m_nY, before - 59 - 10 - 15);
    // The row that raises m_nPageCount is itself the first on page 2, so m_nY then stands exactly
    // one row step below the top margin of 712.
    while (pdf.m_nPageCount == 1)
        pdf.WriteTableRow({QStringLiteral("r"), QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("u")});
    EXPECT_EQ(pdf.m_nY, 712 - 15); // the first row of the new page starts at the top margin
    ASSERT_TRUE(pdf.Close());
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(CheckPdfStructure(bytes), QString());
    // The header: the outer box and the inner fill, 20 points below the baseline.
    EXPECT_TRUE(bytes.contains("0.792157 0.854902 0.890196 rg\r\n80 592 555 20 re f\r\n"));
    // The inner fill is the outer box drawn in by one point on each side, which leaves a border of
    // the darker colour.
    EXPECT_TRUE(bytes.contains("0.894118 0.929412 0.945098 rg\r\n81 593 553 18 re f\r\n"));
    EXPECT_TRUE(bytes.contains("BT\r\n81 596 Td\r\n(A) Tj\r\nET\r\n"));
    // The first row of page 2 gets a top rule 15 points above its baseline.
    EXPECT_TRUE(bytes.contains("80 727 m\r\n635 727 l\r\nS\r\n"));
    EXPECT_EQ(PdfPageCount(path), 2);
}

TEST(OwnPdf, FilterValuesWrapAt640PixelsAndLongOnesFollowThePicture)
{
    QTemporaryDir dir;
    const FixedAdvanceMeasurer ten(10);
    const QString jpeg = WriteJpeg(dir.filePath(QStringLiteral("p.jpg")), FixturePicture(100, 50));
    // At 10 pixels per character a line holds 64. 130 characters split into 64 + 64 + 2 and stay
    // on page 1; 751 would need twelve lines, and the details move to a page of their own after
    // the picture.
    for (const int length : {130, 751}) {
        const QString path = dir.filePath(QStringLiteral("f%1.pdf").arg(length));
        CZentrikPdfParser pdf;
        pdf.m_pMeasurer = &ten;
        ASSERT_TRUE(pdf.Create(path));
        const QStringList labels = {QStringLiteral("User")};
        const QStringList values = {QString(length, u'u')};
        pdf.WriteFirstPageHeader(QStringLiteral("T"), {}, {}, {}, {}, {}, jpeg, 100, 50, &labels, &values);
        const int pages = pdf.m_nPageCount;
        ASSERT_TRUE(pdf.Close());
        const QByteArray bytes = ReadAll(path);
        if (length == 130) {
            // 1300 pixels: three lines of at most 64 characters, 10 points apart.
            EXPECT_EQ(pages, 1);
            EXPECT_TRUE(bytes.contains("BT\r\n160 588 Td\r\n(" + QByteArray(64, 'u') + ") Tj"));
            EXPECT_TRUE(bytes.contains("BT\r\n160 578 Td\r\n(" + QByteArray(64, 'u') + ") Tj"));
            EXPECT_TRUE(bytes.contains("BT\r\n160 568 Td\r\n(uu) Tj"));
        } else {
            EXPECT_EQ(pages, 2); // the details begin at the top of page 2
            EXPECT_TRUE(bytes.contains("BT\r\n80 712 Td\r\n(Filter details: ) Tj"));
        }
    }
}
