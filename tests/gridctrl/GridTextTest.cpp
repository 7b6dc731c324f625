// The grid's own text layout for the draw-text flags the cells use.

#include "gridctrl/GridDC.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The size is in pixels, so it does not vary with the screen's resolution. The tests take text
// widths and line heights from the metrics of this same font instead of fixed numbers.
QFont TestFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    return f;
}

// Columns of the image that hold a dark pixel.
std::pair<int, int> InkColumns(const QImage& img)
{
    // Both stay -1 when no pixel is dark, which is how a test recognises that nothing was drawn.
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
                // One dark pixel settles the column, so the scan moves on to the next.
                break;
            }
    return {first, last};
}

// The same scan with the loops swapped: the outer one walks the rows, so the break ends a row and
// the result is the top and bottom of the ink.
std::pair<int, int> InkRows(const QImage& img)
{
    int first = -1, last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

// Paints black on white so that ink can be found by darkness alone. The default image leaves a
// margin around the rectangles used below, where text that escapes them would show.
QImage Draw(const QString& text, CGridRect rect, UINT format, QSize size = QSize(200, 60))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(TestFont());
    CGridDC dc(&p);
    dc.SelectFont(TestFont());
    dc.SetTextColor(RGB(0, 0, 0));
    dc.DrawText(text, rect, format);
    // Painting ends before the image is handed back, so no painter is still active on it.
    p.end();
    return img;
}

} // namespace

TEST(GridText, MeasuresLinesAndWordBreaks)
{
    const QFontMetrics fm(TestFont());
    const int h = fm.height();

    // Measuring needs no painter. The empty rectangle keeps its corner at (10, 5) and grows right
    // by the text's advance and down by one line.
    CGridRect one(10, 5, 10, 5);
    EXPECT_EQ(GridDrawText(nullptr, fm, QStringLiteral("Hello"), one, DT_CALCRECT | DT_SINGLELINE), h);
    EXPECT_EQ(one, CGridRect(10, 5, 10 + fm.horizontalAdvance(QStringLiteral("Hello")), 5 + h));

    // Line ends break lines unless the text is one line.
    CGridRect multi(0, 0, 0, 0);
    // A CR LF pair counts as one line end, as does a lone LF, so this makes three lines, and the
    // widest of them sets the right edge.
    EXPECT_EQ(GridDrawText(nullptr, fm, QStringLiteral("ab\r\nwidest line\nc"), multi, DT_CALCRECT), 3 * h);
    EXPECT_EQ(multi.right, fm.horizontalAdvance(QStringLiteral("widest line")));
    CGridRect single(0, 0, 0, 0);
    EXPECT_EQ(GridDrawText(nullptr, fm, QStringLiteral("ab\r\ncd"), single, DT_CALCRECT | DT_SINGLELINE), h);

    // Word breaking keeps whole words; a word wider than the rectangle stands alone.
    const int width = fm.horizontalAdvance(QStringLiteral("alpha beta")) + 1;
    // The one spare pixel lets "alpha beta" fit, while adding "gamma" would not.
    EXPECT_EQ(GridLayoutLines(fm, QStringLiteral("alpha beta gamma"), width, DT_WORDBREAK),
              QStringList({QStringLiteral("alpha beta"), QStringLiteral("gamma")}));
    // Two x's of width hold the short words, but the long word overflows and is still not split.
    EXPECT_EQ(GridLayoutLines(fm, QStringLiteral("x supercalifragilistic y"), fm.horizontalAdvance(QStringLiteral("xx")), DT_WORDBREAK),
              QStringList({QStringLiteral("x"), QStringLiteral("supercalifragilistic"), QStringLiteral("y")}));
    // The same wrap seen through the measured height: two lines.
    CGridRect wrapped(0, 0, width, 0);
    EXPECT_EQ(GridDrawText(nullptr, fm, QStringLiteral("alpha beta gamma"), wrapped, DT_CALCRECT | DT_WORDBREAK), 2 * h);
}

TEST(GridText, EllipsisAndPrefixes)
{
    const QFontMetrics fm(TestFont());
    // Room for six of the twelve letters, so the text must be cut, and the dots have to fit inside
    // that width too.
    const int width = fm.horizontalAdvance(QStringLiteral("abcdef"));
    const QStringList cut = GridLayoutLines(fm, QStringLiteral("abcdefghijkl"), width, DT_SINGLELINE | DT_END_ELLIPSIS);
    ASSERT_EQ(cut.size(), 1);
    EXPECT_TRUE(cut[0].endsWith(QStringLiteral("...")));
    EXPECT_LE(fm.horizontalAdvance(cut[0]), width);
    // A text that fits gets no dots.
    EXPECT_EQ(GridLayoutLines(fm, QStringLiteral("abc"), width, DT_SINGLELINE | DT_END_ELLIPSIS), QStringList({QStringLiteral("abc")}));

    // A single ampersand is dropped and a double one becomes one, unless DT_NOPREFIX keeps the
    // text as written. The width of 500 is ample, so it plays no part.
    EXPECT_EQ(GridLayoutLines(fm, QStringLiteral("&Save && go"), 500, DT_SINGLELINE), QStringList({QStringLiteral("Save & go")}));
    EXPECT_EQ(GridLayoutLines(fm, QStringLiteral("&Save && go"), 500, DT_SINGLELINE | DT_NOPREFIX),
              QStringList({QStringLiteral("&Save && go")}));
}

TEST(GridText, PlacesTextByTheAlignmentFlagsAndClipsIt)
{
    const QFontMetrics fm(TestFont());
    // 160 wide and 40 high, with its middle at x = 100.
    const CGridRect rect(20, 10, 180, 50);
    const QString text = QStringLiteral("XXXX");
    const int w = fm.horizontalAdvance(text);

    const auto left = InkColumns(Draw(text, rect, DT_SINGLELINE | DT_NOPREFIX));
    EXPECT_GE(left.first, 20);
    // Glyphs need not begin exactly at their origin, hence a few pixels of slack here and in the
    // checks for the other alignments.
    EXPECT_LT(left.first, 24);
    const auto right = InkColumns(Draw(text, rect, DT_SINGLELINE | DT_RIGHT));
    EXPECT_LE(right.second, 180);
    EXPECT_GT(right.second, 180 - 5);
    const auto centre = InkColumns(Draw(text, rect, DT_SINGLELINE | DT_CENTER));
    EXPECT_NEAR((centre.first + centre.second) / 2.0, 100.0, 3.0);
    EXPECT_NEAR(centre.second - centre.first, w, 3);

    // Vertically: the top, the middle and the bottom of the rectangle.
    const auto top = InkRows(Draw(text, rect, DT_SINGLELINE));
    const auto middle = InkRows(Draw(text, rect, DT_SINGLELINE | DT_VCENTER));
    const auto bottom = InkRows(Draw(text, rect, DT_SINGLELINE | DT_BOTTOM));
    // Ink does not fill the whole line height, so the three placements are compared by order and
    // not by exact rows.
    EXPECT_LT(top.first, middle.first);
    EXPECT_LT(middle.first, bottom.first);
    EXPECT_LE(bottom.second, 50);
    // Vertical centring works on single lines only; multi-line text starts at the top.
    EXPECT_EQ(InkRows(Draw(text, rect, DT_VCENTER)).first, top.first);

    // A copy, because the call takes a rectangle it may change. The result runs from the
    // rectangle's top to the text's bottom: a line height of 14 would give (40 - 14) / 2 + 14 =
    // 27.
    CGridRect r = rect;
    EXPECT_EQ(GridDrawText(nullptr, fm, text, r, DT_SINGLELINE | DT_VCENTER), (40 - fm.height()) / 2 + fm.height());

    // Text is clipped to its rectangle unless told otherwise.
    const CGridRect narrow(20, 10, 30, 50);
    // Eight wide letters cannot fit in 10 pixels. Clipped ink stops before x = 30, the right edge
    // being exclusive, and with DT_NOCLIP it runs past 40.
    const auto clipped = InkColumns(Draw(QStringLiteral("WWWWWWWW"), narrow, DT_SINGLELINE));
    EXPECT_LT(clipped.second, 30);
    const auto unclipped = InkColumns(Draw(QStringLiteral("WWWWWWWW"), narrow, DT_SINGLELINE | DT_NOCLIP));
    EXPECT_GT(unclipped.second, 40);
    // The right edge lies left of the left one, so nothing is drawn and the scan reports -1.
    EXPECT_EQ(InkColumns(Draw(text, CGridRect(20, 10, 19, 50), DT_SINGLELINE)).first, -1);
}
