/*
 * Checks three controls by what they draw and by the text formats they keep. The list and the
 * group box are rendered to an image and judged by the colours of single pixels, so the checks
 * rest on colours no other part of the control uses. The rich edit is judged through its document,
 * where a format set at the caret applies to the text appended next. The order of toggling and
 * appending is therefore part of each case.
 */
#include "platform/ui/ListCtrlCustDraw.h"
#include "platform/ui/RichEditCtrlFS.h"
#include "platform/ui/TGroupBox.h"

#include <QApplication>
#include <QHeaderView>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {
// Both loops include the last index because QRect's right and bottom are the last pixels inside.
// The limits accept only strong blue, so the paler pixels at the smoothed edges of letters are not
// counted. An empty area gives 0.
int BluePixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 80 && c.green() < 80)
                ++count;
        }
    return count;
}
} // namespace

TEST(ListCtrlCustDrawTest, OnlyColumnOneFromTheEighthRowOnIsABlueLink)
{
    CListCtrlCustDraw list;
    list.setColumnCount(2);
    // The list must be tall enough to show all ten rows, since a cell outside the picture has no
    // link colour to find.
    list.resize(300, 400);
    for (int row = 0; row < 10; ++row)
        new QTreeWidgetItem(&list, {QStringLiteral("Property"), QStringLiteral("Value value")});
    list.show();
    const QImage shot = list.viewport()->grab().toImage();
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 2; ++column) {
            const QRect cell = list.visualRect(list.model()->index(row, column));
            // Rows count from 0, so row > 6 means the eighth to the tenth. Every other cell must
            // hold no blue pixel at all.
            EXPECT_EQ(BluePixels(shot, cell) > 0, row > 6 && column == 1) << row << "," << column;
        }
    }
    EXPECT_TRUE(list.UnderlineFont().underline());
    EXPECT_EQ(list.UnderlineFont().family(), list.font().family());
}

TEST(RichEditCtrlFSTest, BoldTogglesAtTheCaretAndOverASelection)
{
    CRichEditCtrlFS edit;
    // A cursor reports the format of the character before it, so the character at `pos` is read
    // from pos + 1.
    auto boldAt = [&](int pos) {
        QTextCursor c(edit.document());
        c.setPosition(pos + 1);
        return c.charFormat().fontWeight() >= QFont::Bold;
    };
    // "Name: " takes positions 0 to 5, "Weekly" 6 to 11, the line break 12, and "Next" starts at
    // 13. The three positions checked below are the first letters of the three pieces.
    edit.AppendText(QStringLiteral("Name: "));
    edit.ToggleSelectionBold();
    edit.AppendText(QStringLiteral("Weekly\n"));
    edit.ToggleSelectionBold();
    edit.AppendText(QStringLiteral("Next"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("Name: Weekly\nNext"));
    EXPECT_FALSE(boldAt(0));
    EXPECT_TRUE(boldAt(6));
    EXPECT_FALSE(boldAt(13));
    EXPECT_FALSE(edit.document()->isUndoAvailable()); // appending cannot be undone

    // A selection that is partly bold becomes bold; all bold, it is cleared.
    QTextCursor sel(edit.document());
    // Positions 3 to 8 cover "e: ", which is plain, and "Wee", which is bold.
    sel.setPosition(3);
    sel.setPosition(9, QTextCursor::KeepAnchor);
    edit.setTextCursor(sel);
    edit.ToggleSelectionBold();
    for (int pos = 3; pos < 9; ++pos)
        EXPECT_TRUE(boldAt(pos)) << pos;
    // The same selection is toggled again, so the first toggle must have left it in place.
    edit.ToggleSelectionBold();
    for (int pos = 3; pos < 9; ++pos)
        EXPECT_FALSE(boldAt(pos)) << pos;
}

TEST(RichEditCtrlFSTest, FaceNamesAreCutTo31Characters)
{
    CRichEditCtrlFS edit;
    // A name of exactly 31 characters stays whole, and one of 40 loses its last nine.
    const struct { QString given, kept; } cases[] = {
        {QStringLiteral("Times New Roman"), QStringLiteral("Times New Roman")},
        {QString(31, QLatin1Char('a')), QString(31, QLatin1Char('a'))},
        {QString(40, QLatin1Char('b')), QString(31, QLatin1Char('b'))},
    };
    for (const auto& c : cases) {
        edit.clear();
        // The document is empty here, so the font can only act through the text appended next.
        edit.SetSelectionFontName(c.given);
        edit.AppendText(QStringLiteral("x"));
        QTextCursor probe(edit.document());
        probe.setPosition(1);
        EXPECT_EQ(probe.charFormat().fontFamilies().toStringList(), QStringList{c.kept});
    }
}

TEST(TGroupBoxTest, CaptionPlaceByAlignment)
{
    // In a width of 200 with a caption of 50, left starts at the margin of 10, right at 200 - 10 -
    // 50 = 140, and centre at (200 - 50) / 2 = 75. The end is always 50 further on.
    const struct { Qt::Alignment align; int x, end; } cases[] = {
        {Qt::AlignLeft, 10, 60}, {Qt::AlignRight, 140, 190}, {Qt::AlignHCenter, 75, 125},
    };
    for (const auto& c : cases) {
        int x = 0, end = 0;
        CTGroupBox::CaptionSpan(c.align, 0, 200, 50, x, end);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(end, c.end);
    }
}

TEST(TGroupBoxTest, TheTopEdgeLeavesAGapUpTo15PixelsBeforeTheCaptionsEnd)
{
    // The gap runs from x = 10 to x + width(" caption ") - 15; for an empty caption the two
    // spaces are narrower than 15 pixels, so the top edge is whole.
    for (const QString& title : {QStringLiteral("Schedule"), QString()}) {
        SCOPED_TRACE(title.toStdString());
        CTGroupBox box(title);
        box.resize(200, 100);
        QPalette p = box.palette();
        // Each palette role gets its own pure colour, so a pixel tells whether it belongs to the
        // edge line, the light line beside it, or the background.
        p.setColor(QPalette::Mid, Qt::red);
        p.setColor(QPalette::Light, Qt::green);
        p.setColor(QPalette::Window, Qt::white);
        box.setPalette(p);
        box.setAutoFillBackground(true);
        const QImage shot = box.grab().toImage();
        const QFontMetrics metrics(box.font());
        // The top edge runs at half the height of the font, not at y = 0.
        const int y = metrics.height() / 2;
        // If the padded caption were 70 pixels wide, the gap would end at 10 + 70 - 15 = 65.
        const int gapEnd = 10 + metrics.horizontalAdvance(QStringLiteral(" %1 ").arg(title)) - 15;
        EXPECT_EQ(shot.pixelColor(5, y), QColor(Qt::red));
        EXPECT_EQ(shot.pixelColor(0, 50), QColor(Qt::red));
        EXPECT_EQ(shot.pixelColor(199, 50), QColor(Qt::red));
        EXPECT_EQ(shot.pixelColor(190, y), QColor(Qt::red));
        EXPECT_EQ(shot.pixelColor(190, y + 1), QColor(Qt::green));
        if (title.isEmpty()) {
            // With a caption, x = 12 would lie inside the gap, so a red pixel here shows the edge
            // is unbroken.
            EXPECT_EQ(shot.pixelColor(12, y), QColor(Qt::red));
        } else {
            // The gap must be clearly wider than its start at 10, or the pixel tested just before
            // its end might not lie inside it.
            ASSERT_GT(gapEnd, 30);
            EXPECT_NE(shot.pixelColor(gapEnd - 1, y), QColor(Qt::red)); // inside the gap
            EXPECT_EQ(shot.pixelColor(gapEnd + 1, y), QColor(Qt::red));
        }
    }
}
