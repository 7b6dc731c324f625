// The report layout as the builders make it and the exporters read it back: merged ranges,
// fonts, wrapped texts and row heights, the style marks, the report header.

#include "GridTestSupport.h"

#include <gtest/gtest.h>

TEST(ReportLayout, BuilderFilledGridReadsBackAsTheExportersSeeIt)
{
    ReportGridFixture f;
    CGridCtrl& grid = *f.grid;
    const SampleReport report = BuildSampleReport(grid);

    // Hidden first column and row, as every report has them.
    EXPECT_EQ(grid.GetColumnWidth(0), 0);
    EXPECT_EQ(grid.GetRowHeight(0), 0);

    // Title: merged across, centred, bold underlined Tahoma 17, marked 1.
    const CGridCellBase* title = grid.GetCell(SampleReport::kTitleRow, 0);
    EXPECT_EQ(title->GetText(), SampleReport::kTitle);
    EXPECT_EQ(title->GetTag(), QStringLiteral("Set"));
    EXPECT_EQ(title->GetData(), CELLSTYLE_TITLE);
    EXPECT_EQ(title->GetFormat(), DT_CENTER);
    EXPECT_EQ(title->GetFont()->lfHeight, 17);
    EXPECT_EQ(title->GetFont()->lfWeight, 700);
    EXPECT_EQ(title->GetFont()->lfUnderline, 1);
    EXPECT_EQ(GetFaceName(*title->GetFont()), QStringLiteral("Tahoma"));

    // Section heading: no grey; column headings grey bold, marked 4.
    const CGridCellBase* section = grid.GetCell(SampleReport::kSectionRow, 0);
    EXPECT_EQ(section->GetData(), CELLSTYLE_SECTION_HEADING);
    EXPECT_EQ(section->GetBackClr(), CLR_DEFAULT);
    EXPECT_EQ(section->GetFont()->lfHeight, 17);
    for (int c = 1; c <= 3; ++c) {
        const CGridCellBase* heading = grid.GetCell(SampleReport::kHeadingRow, c);
        EXPECT_EQ(heading->GetTag(), QStringLiteral("Set"));
        EXPECT_EQ(heading->GetData(), CELLSTYLE_COLUMN_HEADING);
        EXPECT_EQ(heading->GetBackClr(), RGB(224, 224, 224));
        EXPECT_EQ(heading->GetFont()->lfWeight, 700);
        EXPECT_EQ(heading->GetFormat(), 0u);
    }

    // Body: plain Tahoma 13/400 with format 0, the blue group text, the closing line.
    const CGridCellBase* body = grid.GetCell(SampleReport::kFirstBodyRow, 2);
    EXPECT_EQ(body->GetText(), QStringLiteral("u0@corp"));
    EXPECT_EQ(body->GetTag(), QString());
    EXPECT_EQ(body->GetFormat(), 0u);
    EXPECT_EQ(body->GetFont()->lfWeight, 400);
    EXPECT_EQ(grid.GetCell(SampleReport::kFirstBodyRow, 3)->GetTextClr(), RGB(17, 102, 235));
    EXPECT_TRUE(grid.GetItemText(report.closingRow, 0).startsWith(QStringLiteral("Report completed at: ")));
    EXPECT_EQ(grid.GetRowCount(), report.closingRow + 1);

    // Wrapped text: three lines, the row three lines high.
    const QString wrapped = grid.GetItemText(SampleReport::kWrappedRow, 1);
    EXPECT_EQ(wrapped.split(QStringLiteral("\r\n")).size(), 3);
    EXPECT_EQ(QString(wrapped).remove(QStringLiteral("\r\n")), SampleReport::kLongText);
    EXPECT_EQ(grid.GetRowHeight(SampleReport::kWrappedRow), 48);
}

TEST(ReportLayout, MergedRangesAlwaysStartAtColumnZero)
{
    CGridCtrl grid;
    grid.SetColumnCount(4);
    grid.SetRowCount(8);
    grid.SetColumnWidth(0, 0);
    grid.SetColumnWidth(1, 300);
    grid.SetColumnWidth(2, 80);
    grid.SetColumnWidth(3, 180);

    grid.MergeCells(2, 0, 2, 3);
    for (int c = 0; c <= 3; ++c)
        EXPECT_TRUE(grid.GetCell(2, c)->IsMerged()) << c;
    EXPECT_EQ(grid.GetCell(2, 0)->GetMergeRange(), CellRange(2, 0, 2, 3));
    for (int c = 1; c <= 3; ++c) {
        EXPECT_TRUE(grid.GetCell(2, c)->HasMergeParent());
        EXPECT_EQ(grid.GetCell(2, c)->GetMergeParent(), CCellID(2, 0));
    }
    EXPECT_EQ(grid.GetMergedCellWidth(CCellID(2, 3)), 560);
    EXPECT_EQ(grid.GetMergedCellWidth(CCellID(3, 2)), 80); // unmerged: its own column

    grid.MergeCells(5, 2, 6, 3); // the start column is always 0
    EXPECT_EQ(grid.GetCell(5, 0)->GetMergeRange(), CellRange(5, 0, 6, 3));
    EXPECT_TRUE(grid.GetCell(6, 0)->IsMerged());
    EXPECT_EQ(grid.GetCell(6, 3)->GetMergeParent(), CCellID(5, 0));
    EXPECT_EQ(grid.GetMergedCellHeight(CCellID(6, 1)), grid.GetRowHeight(5) + grid.GetRowHeight(6));
    EXPECT_EQ(grid.GetMergedCellWidth(CCellID(9, 0)), -1);

    // Cells outside the grid are passed over.
    grid.MergeCells(7, 0, 9, 5);
    EXPECT_EQ(grid.GetCell(7, 0)->GetMergeRange(), CellRange(7, 0, 9, 5));
    EXPECT_TRUE(grid.GetCell(7, 3)->HasMergeParent());
}

TEST(ReportLayout, TitleAndFontedTextGoWhereTheBuildersExpect)
{
    CGridCtrl grid;
    grid.SetColumnCount(5);
    grid.SetRowCount(4);
    grid.SetTitleText(2, 4, QStringLiteral("Title"));
    EXPECT_EQ(grid.GetItemText(2, 0), QStringLiteral("Title"));
    EXPECT_EQ(grid.GetItemText(2, 4), QString());
    EXPECT_EQ(grid.GetCell(2, 0)->GetFormat(), 0u);

    grid.GetCell(3, 1)->SetBackClr(RGB(9, 9, 9));
    grid.SetItemTextFont(3, 1, QStringLiteral("plain"), 15, 600, FALSE);
    EXPECT_EQ(grid.GetCell(3, 1)->GetBackClr(), RGB(9, 9, 9)); // left as it was
    grid.SetItemTextFont(3, 2, QStringLiteral("grey"), 18, 700, TRUE);
    EXPECT_EQ(grid.GetCell(3, 2)->GetBackClr(), RGB(224, 224, 224));
    EXPECT_EQ(grid.GetCell(3, 2)->GetFont()->lfHeight, 18);
    EXPECT_EQ(grid.GetCell(3, 2)->GetFont()->lfUnderline, 0);
    EXPECT_EQ(grid.GetItemText(-1, 0), QString());
}

TEST(ReportLayout, FitRowHeightToTextGivesLinesAndRaisesOnlyLowerRows)
{
    CGridCtrl grid;
    grid.SetColumnCount(2);
    grid.SetRowCount(3);
    const struct {
        int length, perLine, lineHeight, rowHeight;
        int lines, heightAfter;
    } cases[] = {
        {31, 30, 16, 20, 2, 32},  // two lines of 16
        {31, 30, 16, 40, 2, 40},  // a taller row stays
        {30, 30, 16, 20, 1, 20},  // fits on one line: nothing changes
        {60, 30, 16, 20, 3, 48},  // exactly two lines' worth still gives three
        {62, 30, 16, 48, 3, 48},  // equal height: stays
        {100, 65, 20, 20, 2, 40},
        {41, 20, 24, 20, 3, 72},
        {0, 0, 16, 20, 1, 20},    // an empty text is one line
        {25, 0, 16, 20, 19, 20},  // no characters per line: 19, nothing changes
    };
    for (const auto& c : cases) {
        grid.SetRowHeight(1, c.rowHeight);
        EXPECT_EQ(grid.FitRowHeightToText(1, 0, c.length, c.perLine, c.lineHeight), c.lines) << c.length << "/" << c.perLine;
        EXPECT_EQ(grid.GetRowHeight(1), c.heightAfter) << c.length << "/" << c.perLine;
    }
    // A row outside the grid: the count still comes back, nothing is written.
    EXPECT_EQ(grid.FitRowHeightToText(7, 0, 31, 30, 16), 2);
}

TEST(ReportLayout, InsertLineBreaksDriftsAsTheReportsWereLaidOut)
{
    const struct {
        const char* text;
        int perLine, lines;
        const char* expected;
    } cases[] = {
        {"abcdefghij", 3, 3, "abc|de|f|ghij"},
        {"abcdefghij", 3, 1, "abcdefghij"},     // one line: unchanged
        {"abcd", 3, 2, "abcd"},                 // only one character would follow the cut
        {"abcde", 3, 2, "abc|de"},
        {"abcdefghij", 5, 2, "abcde|fghij"},    // the second cut falls where one character is left
        {"", 30, 3, ""},
        {"abcdefghij", 0, 3, "abcdefghij"},
    };
    for (const auto& c : cases) {
        const QString expected = QString::fromLatin1(c.expected).replace(u'|', QStringLiteral("\r\n"));
        EXPECT_EQ(InsertLineBreaks(QString::fromLatin1(c.text), c.perLine, c.lines), expected) << c.text << " " << c.perLine;
    }
    // The builders' pair 30/16 on a 61-character text: lines of 30, 29 and 2.
    const QString text = SampleReport::kLongText;
    const QStringList lines = InsertLineBreaks(text, 30, 3).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), 30);
    EXPECT_EQ(lines[1].size(), 29);
    EXPECT_EQ(lines[2].size(), 2);
}

TEST(ReportLayout, EnsureTwoLineRowHeightUsesTheFixedRule)
{
    CGridCtrl grid;
    grid.SetColumnCount(1);
    grid.SetRowCount(2);
    grid.SetRowHeight(1, 20);
    EXPECT_EQ(grid.EnsureTwoLineRowHeight(1, 0, 17, 17, 16), 1);
    EXPECT_EQ(grid.GetRowHeight(1), 20);
    EXPECT_EQ(grid.EnsureTwoLineRowHeight(1, 0, 18, 17, 16), 2);
    EXPECT_EQ(grid.GetRowHeight(1), 32);
    grid.SetRowHeight(1, 40);
    EXPECT_EQ(grid.EnsureTwoLineRowHeight(1, 0, 50, 17, 16), 2);
    EXPECT_EQ(grid.GetRowHeight(1), 40);
}

TEST(ReportLayout, ReportHeaderCopiesTheTextsOnly)
{
    CGridCtrl grid;
    ReportHeader h = SampleHeader();
    h.m_strFilterDetail = QStringLiteral("Client IP:10.0.0.1");
    grid.SetReportHeader(h);
    const ReportHeader& copy = grid.GetReportHeader();
    EXPECT_EQ(copy.m_strTitle, h.m_strTitle);
    EXPECT_EQ(copy.m_strGeneratedOn, h.m_strGeneratedOn);
    EXPECT_EQ(copy.m_strGeneratedBy, h.m_strGeneratedBy);
    EXPECT_EQ(copy.m_strPeriod, h.m_strPeriod);
    EXPECT_EQ(copy.m_strUsers, h.m_strUsers);
    EXPECT_EQ(copy.m_strServer, h.m_strServer);
    EXPECT_EQ(copy.m_strDomain, h.m_strDomain);
    EXPECT_EQ(copy.m_strFilterDetail, h.m_strFilterDetail);
    EXPECT_EQ(copy.m_nViewTag, -1);
    EXPECT_EQ(copy.m_nReportType, -1);

    h.m_strUsers.clear();
    grid.SetReportHeader(h);
    EXPECT_EQ(grid.GetReportHeader().m_strUsers, QString());
}
