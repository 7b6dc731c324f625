// Grid reports and size-chart reports as PDF through our own writer: what a reader finds in
// them, the marker rules of the built-in bodies, the closing text, long filters, and a
// rendered page left for a person to look at.

#include "ExportTestSupport.h"

#include "export/ExportWriters.h"
#include "export/JpegWriter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test writes a report as PDF into a temporary folder and reads it back in two ways.
// DrawnTexts finds the literal strings in the raw bytes, in drawing order, which works as long as
// the content streams stay uncompressed with CR LF after each operator. PdfText, TableWords and
// PdfPageCount go through poppler tools and see what a reader program would extract. The writer's
// return value is asserted before its file is read, so a failed write stops the test at its cause.
// Copies and rendered pages meant for a person go to the output folder, because the temporary one
// vanishes with the test.
QString PdfText(const QString& path)
{
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

// The literal strings drawn, in order, from our writer's uncompressed content.
QStringList DrawnTexts(const QByteArray& pdf)
{
    QStringList texts;
    qsizetype at = 0;
    // The text starts six bytes after the match: a blank, "Td", CR, LF and the opening
    // parenthesis. The bytes " Td", CR LF, "(12,5) Tj", CR LF thus give "12,5".
    while ((at = pdf.indexOf(" Td\r\n(", at)) >= 0) {
        const qsizetype start = at + 6;
        // Searching for the whole ") Tj" with its line break, not for a bare ")", lets a text hold
        // parentheses of its own without being cut short.
        const qsizetype end = pdf.indexOf(") Tj\r\n", start);
        QString text = QString::fromLatin1(pdf.mid(start, end - start));
        // Undoes the escapes of PDF literal strings, so that tests can compare plain text: "Size
        // \(KB\)" comes back as "Size (KB)".
        text.replace(QStringLiteral("\\("), QStringLiteral("(")).replace(QStringLiteral("\\)"), QStringLiteral(")"));
        texts << text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        at = end;
    }
    return texts;
}

// The words a reader extracts from a page between its running head and its foot, where the
// tables stand.
QStringList TableWords(const QString& path, int page)
{
    // With -bbox, pdftotext prints one word element per word with its box. The first capture is
    // the top edge, the second the text, which cannot contain a raw "<" because the output is
    // markup.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    // Giving the same number as first and last page limits the extraction to that single page.
    const QString boxes =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                              QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
    QStringList words;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double top = m.captured(1).toDouble();
        // The tool measures in points from the top of the page downwards, so small values are the
        // running head and large ones the foot. A word at 300 is kept, one at 50 or 760 is
        // dropped.
        if (top > 60 && top < 740)
            words << m.captured(2).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
    return words;
}

} // namespace

// Checks the analysis grid on both levels: the file structure and the extracted text with its
// formatting. A real shows two decimals (1.50), a date with a time uses the 12-hour clock without
// leading zeros, and a date without a time shows the day alone.
TEST(GridPdf, AnalysisGridHoldsTitleRowsAndFilters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("analysis.pdf"));
    ASSERT_EQ(WriteAnalysisGridPdf({}, path, FixtureAnalysisGrid(), 1, FixtureContext()), 1);
    const QByteArray pdf = ReadAll(path);
    EXPECT_EQ(CheckPdfStructure(pdf), QString());
    const QString text = PdfText(path);
    for (const char* s : {"E-Mail Flow by Users - Sent emails", "Filter details:", "6-1-2012 6-30-2012", "Ann,Bob",
                          "Details of mail(s) sent by 'ann@corp.test'", "Recipient", "bob@corp.test",
                          "Hi, <b>you</b> & me", "2048", "1.50", "6/5/2012 2:07:03 PM", "6/4/2013", "Page - 1"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(s))) << s;
    // The row without items writes nothing: two data rows after the header.
    const QStringList drawn = DrawnTexts(pdf);
    // The count compares whole drawn strings, so the 7 inside a time such as 2:07:03 does not add
    // to it.
    EXPECT_EQ(drawn.count(QStringLiteral("7")), 1);

    // A rendered page for a person to look at.
    const QString png = ExportOutputFolder() + QStringLiteral("analysis-page");
    // With -singlefile the tool renders one page and puts no page number in the name. It appends
    // ".png" to the given root itself, which is why the root has no extension here and the check
    // below adds it.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                        QStringLiteral("-singlefile"), path, png});
    // On a machine without pdftoppm no picture can appear, so its absence counts as a failure only
    // where the tool is installed.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
        EXPECT_TRUE(QFile::exists(png + QStringLiteral(".png")));
    }
    KeepForPerson(path, QStringLiteral("analysis.pdf"));
}

TEST(GridPdf, BuiltinDetailBodyTurnsMarkersIntoHeadingsAndEndsWithTheClosingText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("builtin.pdf"));
    ExportContext ctx = FixtureContext();
    // The label in front of the filter is dropped when the value is drawn. The two checks on "Size
    // > 10" below cover both halves: the bare value must be there, the labelled one must not.
    ctx.header.m_strFilterDetail = QStringLiteral("Query Filter: Size > 10");
    ASSERT_EQ(WriteBuiltinGridPdf({}, path, *FixtureBuiltinGrid(), 16, ctx), 1);
    const QByteArray pdf = ReadAll(path);
    EXPECT_EQ(CheckPdfStructure(pdf), QString());
    const QStringList drawn = DrawnTexts(pdf);
    EXPECT_FALSE(drawn.contains(QStringLiteral("Attachments Per Mailbox"))); // the title row (marker 1)
    EXPECT_TRUE(drawn.contains(QStringLiteral("Mailbox: Ann")));
    EXPECT_TRUE(drawn.contains(QStringLiteral("Size (KB)")));
    EXPECT_TRUE(drawn.contains(QStringLiteral("12,5"))); // commas kept
    // A line break inside a cell is removed rather than drawn, so both halves end up in one
    // string.
    EXPECT_TRUE(drawn.contains(QStringLiteral("Helloworld")));
    EXPECT_TRUE(drawn.contains(QStringLiteral("Total Size per Mailbox")));
    EXPECT_TRUE(drawn.contains(QStringLiteral("Size > 10")));
    EXPECT_FALSE(drawn.contains(QStringLiteral("Query Filter: Size > 10")));
    // The closing text comes last, before the page furniture, as a heading.
    const qsizetype closing = drawn.indexOf(QStringLiteral("Report completed at: 6/5/2012 09:07:03 AM"));
    // Without this stop a missing closing text would give -1, and the next check would look at the
    // first drawn string instead.
    ASSERT_GE(closing, 0);
    // value() returns an empty string past the end of the list, so a missing page foot is an
    // ordinary failed comparison and not an out-of-range access.
    EXPECT_EQ(drawn.value(closing + 1), QStringLiteral("Page - 1"));
    KeepForPerson(path, QStringLiteral("builtin.pdf"));
}

TEST(GridPdf, MarkerRulesOfTheBodies)
{
    // One grid read by each body: the row with a code-1 cell, a code-2 "Mailboxes" row, a
    // code-3 row on the permission headers' grey, a data row, and a data row after closing.
    auto grid = MakeGrid({
        {QStringLiteral("Marked"), QStringLiteral("First other")},
        {QStringLiteral("Mailboxes"), QStringLiteral("")},
        {QStringLiteral("Grey heading"), QStringLiteral("h2")},
        {QStringLiteral("data1"), QStringLiteral("data2")},
        {QStringLiteral("Report generation was canceled by user."), QStringLiteral("")},
        {QStringLiteral("late"), QStringLiteral("row")},
    });
    // Only the first cell of each row gets a marker. "First other" beside it stays unmarked, which
    // shows whether a body skips the marked cell alone (report 1) or the whole row (reports 2, 4
    // and 9).
    MarkCell(*grid, 0, 0, 1);
    MarkCell(*grid, 1, 0, 2);
    // The background colour matters together with the code: report 9 draws this row as a header,
    // with "h2" beside "Grey heading".
    MarkCell(*grid, 2, 0, 3, RGB(224, 224, 224));
    // Unused places in both lists are null and skipped by the loops. Each line states what one
    // body must draw and must leave out of the same grid; a text in neither list, such as "h2" for
    // report 4, is simply not checked.
    const struct { int report; const char* present[3]; const char* absent[3]; } cases[] = {
        {1, {"First other", "Mailboxes", "data1"}, {"Marked", "late", nullptr}},     // Directory Objects
        {2, {"Mailboxes", "data1", nullptr}, {"First other", "Marked", "late"}},     // grouped: row skipped
        {4, {"Grey heading", "data1", nullptr}, {"First other", "Marked", "late"}},  // detail
        {9, {"Grey heading", "h2", "data1"}, {"Marked", "First other", "late"}},     // permissions: header
        {3, {"Filter details: ", nullptr, nullptr}, {"data1", "Mailboxes", nullptr}}, // no body
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("m%1.pdf").arg(c.report));
        // Report 3 draws no grid body, yet the writer still reports success and the filter block
        // is still written.
        ASSERT_EQ(WriteBuiltinGridPdf({}, path, *grid, c.report, FixtureContext()), 1);
        const QStringList drawn = DrawnTexts(ReadAll(path));
        for (const char* s : c.present)
            if (s) {
                EXPECT_TRUE(drawn.contains(QString::fromLatin1(s))) << "report " << c.report << ": " << s;
            }
        for (const char* s : c.absent)
            if (s) {
                EXPECT_FALSE(drawn.contains(QString::fromLatin1(s))) << "report " << c.report << ": " << s;
            }
        // The closing row belongs to the body, so it is not expected from report 3. In the other
        // reports it is drawn, while the "late" row after it is not.
        if (c.report != 3) {
            EXPECT_TRUE(drawn.contains(QStringLiteral("Report generation was canceled by user."))) << c.report;
        }
    }
}

TEST(GridPdf, LongUserFilterIsCutAtACommaAndNoFiltersSaySo)
{
    QTemporaryDir dir;
    ExportContext ctx = FixtureContext();
    QStringList names;
    // Each name has 8 characters and a comma, so the loop stops at 556 names, a value of 5003
    // characters. That is well beyond the 4300 at which the expected text is cut.
    for (int i = 0; names.join(u',').size() < 5000; ++i)
        names << QStringLiteral("user%1").arg(i, 4, 10, QChar(u'0'));
    ctx.header.m_strUsers = names.join(u',');
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    ASSERT_EQ(WriteBuiltinGridPdf({}, path, *MakeGrid({}), 4, ctx), 1);
    // The value's lines in order, without the page furniture drawn between two pages.
    QStringList lines = DrawnTexts(ReadAll(path));
    // The long value runs over a page break, and the foot and head drawn there would otherwise
    // land in the middle of the joined text.
    lines.removeIf([](const QString& t) { return t.startsWith(QLatin1String("Page - ")) || t.startsWith(QLatin1String("Report : ")) ||
                                                 t.startsWith(QLatin1String("Tolvane")); });
    // Joining without a separator undoes the wrapping. This works because the value has no blanks
    // that could be lost at a line's end.
    const QString drawn = lines.join(QString());
    // The first 4300 characters end inside a name, so the text goes back to the last comma, at
    // index 4292. That keeps 477 whole names, user0000 to user0476, followed by two blanks and the
    // dots.
    const QString kept = ctx.header.m_strUsers.left(4300);
    EXPECT_TRUE(drawn.contains(kept.left(kept.lastIndexOf(u',')) + QStringLiteral("  ...")));

    // With period and users both empty no filter is left, and the value drawn directly after the
    // label must say so. The table has a column but no rows, which is still a successful export.
    ctx.header.m_strPeriod.clear();
    ctx.header.m_strUsers.clear();
    ASSERT_EQ(WriteAnalysisGridPdf({}, path, VariantTable({QStringLiteral("A")}), 1, ctx), 1);
    const QStringList texts = DrawnTexts(ReadAll(path));
    const qsizetype label = texts.indexOf(QStringLiteral("Filters:"));
    ASSERT_GE(label, 0);
    EXPECT_EQ(texts.value(label + 1), QStringLiteral("Not available"));
}

TEST(GridPdf, SizeChartWithPictureAndDataGrid)
{
    QTemporaryDir dir;
    const QImage picture = FixturePicture(650, 300, qRgb(220, 120, 30));
    const QByteArray dib = MakeDib(picture, 24);
    QString error;
    // The picture must be in the context's picture folder before the report is written, because
    // report 34 reads it from there as 14.jpg.
    ASSERT_EQ(WriteBitmapAsJpeg(&dib, 100, dir.filePath(QStringLiteral("14.jpg")), &error), kJpegWritten);
    VariantTable grid({QStringLiteral("Store"), QStringLiteral("EDB (MB)"), QStringLiteral("STM (MB)"),
                       QStringLiteral("Scanned")});
    // Sixty rows carry the table over several pages. The sum 12.5f + i stays a float, so row 1
    // holds 13.5 and must be drawn as "13.50".
    for (int i = 0; i < 60; ++i)
        grid.rows.append({QStringLiteral("Store %1, first").arg(i), QVariant(1000 + i), QVariant(12.5f + i),
                          QVariant(QDateTime(QDate(2012, 6, 5), QTime(14, 7, 3)))});
    grid.rows.append({QVariant(true), QVariant()}); // a row of other types only: written, empty
    const QString path = dir.filePath(QStringLiteral("size.pdf"));
    ASSERT_TRUE(WriteSizeChartPdf({}, path, 34, &grid, FixtureContext(dir.path())));
    const QByteArray pdf = ReadAll(path);
    EXPECT_EQ(CheckPdfStructure(pdf), QString());
    // The matrix scales the picture to 650 by 300 units and puts its lower left corner at (15,
    // 215), one unit per pixel, so it is not resized. The image dictionary must give the same
    // size.
    EXPECT_TRUE(pdf.contains("650 0 0 300 15 215 cm"));
    EXPECT_TRUE(pdf.contains("/Width 650\r\n/Height 300"));
    EXPECT_GE(PdfPageCount(path), 3);
    const QStringList drawn = DrawnTexts(pdf);
    EXPECT_TRUE(drawn.contains(QStringLiteral("Store 0, first")));
    EXPECT_TRUE(drawn.contains(QStringLiteral("13.50")));
    EXPECT_TRUE(drawn.contains(QStringLiteral("6-1-2012 6-30-2012")));
    EXPECT_TRUE(drawn.contains(QStringLiteral("Ann,Bob")));

    const QString png = ExportOutputFolder() + QStringLiteral("size-chart-page");
    // Without -singlefile the tool adds a page number to the root name, so the picture page and
    // the first table page get a file each.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                        QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                        QStringLiteral("2"), path, png});
    KeepForPerson(path, QStringLiteral("size.pdf"));

    // The folder "no" does not exist, so the file cannot be created, and the writer must return
    // false.
    EXPECT_FALSE(WriteSizeChartPdf({}, dir.filePath(QStringLiteral("no/size.pdf")), 34, &grid, FixtureContext()));
}

// The size reports' tables as a reader extracts their words: every heading and every cell
// wraps at its blanks, so that each word stands whole in its column, with the program's
// measuring font and with a wider one.
TEST(GridPdf, SizeChartTablesWrapAtWords)
{
    QTemporaryDir dir;
    const QStringList stores = {QStringLiteral("Mailbox Store (EX01)"), QStringLiteral("Public Folder Store (EX01)"),
                                QStringLiteral("Mailbox Store (EX02)")};
    // The repeated group name is deliberate input for the comparison: it checks that equal words
    // are drawn as often as they occur.
    const QStringList groups = {QStringLiteral("First Storage Group"), QStringLiteral("First Storage Group"),
                                QStringLiteral("Second Storage Group")};
    const QStringList mailboxes = {QStringLiteral("Administrator"), QStringLiteral("Ann Archer"),
                                   QStringLiteral("Journal Mailbox of the First Administrative Group")};
    const struct
    {
        int id;
        const char* picture;
        const char* columns;
        const QStringList* names;
    } reports[] = {
        {34, "14.jpg",
         "Information Store Name|Storage Group|Information Store Size(MB)|Edb Size(MB)|Stm Size(MB)", &stores},
        {35, "15.jpg",
         "Information Store Name|Storage Group|Initial Size(MB)|Final Size(MB)|Information Store Size Growth Rate(%)",
         &stores},
        {36, "16.jpg", "Mailbox Name|Mailbox Inital Size(MB)|Mailbox Final Size(MB)|Mailbox Size Growth Rate(%)",
         &mailboxes},
        {43, "43.jpg", "Public Store Name|Storage Group|Initial Size(MB)|Final Size(MB)|Public Store Size Growth Rate(%)",
         &stores},
    };
    const QByteArray dib = MakeDib(FixturePicture(550, 250), 24);
    // At 10 units per character "Mailbox" already measures 70, which forces more wrapping. The
    // object stands outside the loops because the context holds just a pointer to it.
    const FixedAdvanceMeasurer wide(10);
    for (const auto& r : reports) {
        QString error;
        ASSERT_EQ(WriteBitmapAsJpeg(&dib, 100, dir.filePath(QString::fromLatin1(r.picture)), &error), kJpegWritten);
        const QStringList columns = QString::fromLatin1(r.columns).split(u'|');
        VariantTable grid(columns);
        QStringList texts = columns;
        for (int i = 0; i < r.names->size(); ++i) {
            QList<QVariant> row = {r.names->at(i)};
            // Report 36 has four columns and no storage group; the five-column reports need the
            // group as second cell to keep values under their headings.
            if (columns.size() == 5)
                row << groups[i];
            row << QVariant(1024 + 100 * i) << QVariant(1200 + 100 * i);
            // Report 34 ends with a size as an integer, the others with a growth rate as a float.
            // Both number formats thus pass through the same wrapping check.
            if (r.id == 34)
                row << QVariant(24 + i);
            else
                row << QVariant(17.19f + float(i));
            grid.rows.append(row);
            // Rebuilds the text expected in each cell: 17.19f becomes "17.19", while integers and
            // strings are taken as they are.
            for (const QVariant& v : row)
                texts << (v.typeId() == QMetaType::Float ? QString::number(v.toFloat(), 'f', 2) : v.toString());
        }
        // Cells are broken into single words, the unit the reader returns: "Mailbox Store (EX01)"
        // counts as three.
        const QStringList words = texts.join(u' ').split(u' ', Qt::SkipEmptyParts);
        // A null measurer selects the program's own measuring font. The casts give both entries
        // one type, which the braced list needs.
        for (const IPdfTextMeasurer* measurer : {static_cast<const IPdfTextMeasurer*>(nullptr),
                                                 static_cast<const IPdfTextMeasurer*>(&wide)}) {
            SCOPED_TRACE(testing::Message() << r.id << (measurer ? " wide" : ""));
            ExportContext ctx = FixtureContext(dir.path());
            ctx.measurer = measurer;
            const QString path = dir.filePath(QStringLiteral("size%1.pdf").arg(r.id));
            ASSERT_TRUE(WriteSizeChartPdf({}, path, r.id, &grid, ctx));
            // Page 2 holds the whole table; the picture comes before it.
            QStringList drawn = TableWords(path, 2);
            QStringList expected = words;
            // The reader goes line by line across the columns, so its order differs from cell
            // order once cells wrap. Sorting removes that difference but keeps duplicates, so a
            // word split in two, lost or drawn twice still fails.
            drawn.sort();
            expected.sort();
            EXPECT_EQ(drawn, expected);
            if (!measurer)
                KeepForPerson(path, QStringLiteral("size%1.pdf").arg(r.id));
        }
    }
}
