// The grid painted offscreen: a filled report shows its centred title, a heading merged across
// the columns and a text wrapped over three lines, on white beyond the cells.

#include "GridTestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

bool IsInk(QRgb p)
{
    return qGray(p) < 140;
}

// Runs of rows that hold ink inside the rectangle (the lines of a text).
int InkLineRuns(const QImage& img, const CGridRect& r)
{
    int runs = 0;
    bool inRun = false;
    for (int y = r.top; y <= r.bottom; ++y) {
        bool ink = false;
        for (int x = r.left; x <= r.right && !ink; ++x)
            ink = IsInk(img.pixel(x, y));
        if (ink && !inRun)
            ++runs;
        inRun = ink;
    }
    return runs;
}

std::pair<int, int> InkSpan(const QImage& img, const CGridRect& r)
{
    int first = -1, last = -1;
    for (int x = r.left; x <= r.right; ++x)
        for (int y = r.top; y <= r.bottom; ++y)
            if (IsInk(img.pixel(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

TEST(GridRender, FilledReportShowsTitleMergedHeadingAndWrappedText)
{
    ReportGridFixture f(640, 420);
    CGridCtrl& grid = *f.grid;
    const SampleReport report = BuildSampleReport(grid);
    const QImage img = grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(img.size(), QSize(640, 420));
    img.save(TestOutputFolder() + QStringLiteral("grid-render.png"));

    // The hidden row 0 and column 0 take no room: row 1 starts at the top.
    CGridRect title;
    ASSERT_TRUE(grid.GetCellRect(SampleReport::kTitleRow, 0, &title));
    EXPECT_EQ(title.left, 0);
    EXPECT_EQ(title.right, 559); // the merged range: 300 + 80 + 180
    EXPECT_EQ(title.top, grid.GetRowHeight(1));

    // The title is centred over the whole range.
    const auto titleInk = InkSpan(img, title);
    ASSERT_GE(titleInk.first, 0);
    EXPECT_NEAR((titleInk.first + titleInk.second) / 2.0, 280.0, 12.0);
    EXPECT_GT(titleInk.first, 150);

    // The section heading runs past the end of its own column.
    CGridRect section;
    ASSERT_TRUE(grid.GetCellRect(SampleReport::kSectionRow, 0, &section));
    const auto sectionInk = InkSpan(img, section);
    EXPECT_LT(sectionInk.first, 20);
    EXPECT_GT(sectionInk.second, 300);

    // Column headings on grey.
    CGridRect heading;
    ASSERT_TRUE(grid.GetCellRect(SampleReport::kHeadingRow, 2, &heading));
    EXPECT_EQ(img.pixel(heading.right - 2, heading.top + 2) & 0xFFFFFF, 0xE0E0E0u);

    // The wrapped text shows as three lines in its taller row.
    CGridRect wrapped;
    ASSERT_TRUE(grid.GetCellRect(SampleReport::kWrappedRow, 1, &wrapped));
    EXPECT_EQ(wrapped.Height() + 1, 48);
    EXPECT_EQ(InkLineRuns(img, wrapped), 3);
    CGridRect plain;
    ASSERT_TRUE(grid.GetCellRect(SampleReport::kFirstBodyRow, 1, &plain));
    EXPECT_EQ(InkLineRuns(img, plain), 1);

    // The blue group text is drawn in its own colour.
    CGridRect blue;
    ASSERT_TRUE(grid.GetCellRect(SampleReport::kFirstBodyRow, 3, &blue));
    bool sawBlue = false;
    for (int x = blue.left; x <= blue.right && !sawBlue; ++x)
        for (int y = blue.top; y <= blue.bottom && !sawBlue; ++y) {
            const QColor c(img.pixel(x, y));
            sawBlue = c.blue() > 150 && c.red() < 120;
        }
    EXPECT_TRUE(sawBlue);

    // White beyond the last column and below the last row.
    CGridRect last;
    ASSERT_TRUE(grid.GetCellRect(report.closingRow, 3, &last));
    for (int y = 0; y < 420; y += 7)
        EXPECT_EQ(img.pixel(600, y) & 0xFFFFFF, 0xFFFFFFu) << y;
    EXPECT_LT(last.bottom, 400);
    for (int x = 0; x < 640; x += 11)
        EXPECT_EQ(img.pixel(x, last.bottom + 10) & 0xFFFFFF, 0xFFFFFFu) << x;
}

TEST(GridRender, FocusCellIsFramedAndSelectionUsesItsOwnBlue)
{
    ReportGridFixture f(640, 420);
    CGridCtrl& grid = *f.grid;
    BuildSampleReport(grid);
    grid.SetListMode(FALSE);
    grid.EnableSelection(TRUE);
    grid.SetGridLines(GVL_BOTH);

    grid.SetFocusCell(SampleReport::kFirstBodyRow, 2);
    grid.SetSelectedRange(SampleReport::kFirstBodyRow + 1, 1, SampleReport::kFirstBodyRow + 1, 3);
    const QImage img = grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    img.save(TestOutputFolder() + QStringLiteral("grid-focus.png"));

    CGridRect focus;
    ASSERT_TRUE(grid.GetCellRect(SampleReport::kFirstBodyRow, 2, &focus));
    // The frame is drawn in the text colour along the cell's edges.
    EXPECT_TRUE(IsInk(img.pixel(focus.left, focus.top + focus.Height() / 2)));
    EXPECT_TRUE(IsInk(img.pixel(focus.left + focus.Width() / 2, focus.top)));

    CGridRect selected;
    ASSERT_TRUE(grid.GetCellRect(SampleReport::kFirstBodyRow + 1, 3, &selected));
    EXPECT_EQ(QColor(img.pixel(selected.right - 2, selected.top + 1)), QColor(182, 202, 234));
}
