/*
 * Checks the visual managers at three levels: which manager a look command installs, the caption
 * rectangles and colours a manager computes, and the pixels it paints. The current manager, the
 * Office 2007 style and the application's style sheet are global state that SetVisualManagerOfLook
 * changes, so the first test depends on the order of its rows. The other tests use managers of
 * their own and leave the installed one alone. Painting goes into an image filled with red
 * beforehand, which shows where nothing was drawn.
 */
#include "platform/ui/VisualManagers.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>

TEST(VisualManagersTest, EachLookCommandMakesItsManager)
{
    // Gives the row with the unknown command 300 a known style to keep: Silver, before any row has
    // chosen another.
    CMyVisualManager2007::SetStyle(CMyVisualManager2007::Silver);
    const struct { unsigned id; const char* cls; int style; } cases[] = {
        {210, "CMyVisualManager", -1}, {211, "CMyVisualManagerXP", -1}, {212, "CMyWinXPVisualManager", -1},
        {213, "CMyVisualManager2003", -1}, {214, "CMyVisualManagerVS2005", -1},
        {300, "CMyVisualManager2007", CMyVisualManager2007::Silver}, // unknown: the current style
        {215, "CMyVisualManager2007", CMyVisualManager2007::LunaBlue},
        {216, "CMyVisualManager2007", CMyVisualManager2007::ObsidianBlack},
        {217, "CMyVisualManager2007", CMyVisualManager2007::Silver},
        {218, "CMyVisualManager2007", CMyVisualManager2007::Aqua},
        {0, "CMyVisualManager2007", CMyVisualManager2007::Aqua},
    };
    // The rows build on each other. Command 0 comes right after 218 and expects the Aqua that 218
    // left behind. A style of -1 marks the looks for which no 2007 style is compared.
    for (const auto& c : cases) {
        SetVisualManagerOfLook(c.id);
        ASSERT_NE(GetVisualManager(), nullptr);
        EXPECT_STREQ(GetVisualManager()->ClassName(), c.cls) << c.id;
        if (c.style >= 0) {
            EXPECT_EQ(CMyVisualManager2007::GetStyle(), c.style) << c.id;
        }
        EXPECT_EQ(qApp->styleSheet(), BuildStyleSheet(GetVisualManager()->Palette())) << c.id;
    }
    const QFont& caption = GetVisualManager()->CaptionFont();
    EXPECT_EQ(caption.family(), QStringLiteral("Arial"));
    // The heights 20 and 14 are cell heights: the em squares are 18 and 13 pixels.
    EXPECT_EQ(caption.pixelSize(), 18);
    EXPECT_TRUE(caption.bold());
    EXPECT_EQ(GetVisualManager()->TextFont().pixelSize(), 13);
    EXPECT_FALSE(GetVisualManager()->TextFont().bold());
}

TEST(VisualManagersTest, CaptionTextPlace)
{
    // Caption (0, 0)-(200, 25): text from the offsets, up to the caption's right less its height.
    const CMyVisualManager base;
    const CMyVisualManagerXP xp;
    // A QRect 200 wide has its right edge at 199, so the text ends at 199 - 25 = 174, and its
    // bottom at 24. The Office XP row adds 30 to that: 54. An icon 175 wide equals 200 - 25 and is
    // already too wide: it is not shown and the text starts at 13 as if there were none.
    const QRect caption(0, 0, 200, 25);
    const struct { const char* name; const CMyVisualManager& m; int icon, paneH, paneV; QRect text; bool iconShown; } cases[] = {
        {"no icon", base, 0, -1, -1, QRect(QPoint(13, 10), QPoint(174, 24)), false},
        {"icon that fits", base, 16, -1, -1, QRect(QPoint(23, 10), QPoint(174, 24)), true},
        {"icon as wide as width less height", base, 175, -1, -1, QRect(QPoint(13, 10), QPoint(174, 24)), false},
        {"the pane's own offsets", base, 0, 20, 2, QRect(QPoint(20, 5), QPoint(174, 24)), false},
        {"office XP runs 30 below", xp, 0, -1, -1, QRect(QPoint(13, 10), QPoint(174, 54)), false},
    };
    for (const auto& c : cases) {
        TaskGroupCaption group;
        group.name = QStringLiteral("Scan Info");
        group.iconWidth = c.icon;
        group.paneCaptionHorzOffset = c.paneH;
        group.paneCaptionVertOffset = c.paneV;
        // Starts as true, so the rows that expect false prove that the call sets it.
        bool shown = true;
        EXPECT_EQ(c.m.CaptionTextRect(group, caption, shown), c.text) << c.name;
        EXPECT_EQ(shown, c.iconShown) << c.name;
    }
    // Narrow caption: the text never ends left of where it starts.
    TaskGroupCaption group;
    bool shown = false;
    // Here the right limit would be 29 - 25 = 4, left of the 13 at which the text starts in the
    // table's first row.
    EXPECT_EQ(base.CaptionTextRect(group, QRect(0, 0, 30, 25), shown).width(), 0);
}

TEST(VisualManagersTest, CaptionColours)
{
    const CMyVisualManager base;
    const CMyVisualManager2007 office2007;
    // Despite the variable's name this is the palette's Base role, not its Window role. Expected
    // colours are taken from the palette so that the test holds under any desktop theme.
    const QColor window = qApp->palette().color(QPalette::Base);
    EXPECT_EQ(base.CaptionTextColour(false, false, false), QColor(Qt::black));
    EXPECT_EQ(base.CaptionTextColour(false, true, false), QColor(Qt::black));
    // The second flag alone leaves the text black; it takes the third as well to give the
    // highlight colour.
    EXPECT_EQ(base.CaptionTextColour(false, true, true), qApp->palette().color(QPalette::Highlight));
    EXPECT_EQ(base.CaptionTextColour(true, false, false), window);
    EXPECT_EQ(office2007.CaptionTextColour(true, false, false), qApp->palette().color(QPalette::ButtonText));
    EXPECT_EQ(office2007.CaptionTextColour(true, true, true), window);
}

TEST(VisualManagersTest, PaneBackgroundCaptionRuleAndInteriors)
{
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(Qt::red);
    {
        QPainter painter(&image);
        CMyVisualManager().OnFillTasksPaneBackground(painter, image.rect());
    }
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
    // The grey points lie 10 pixels in from the corners: 199 - 10 = 189 and 119 - 10 = 109. White
    // outside and in the middle shows a frame and not a filled area.
    EXPECT_EQ(image.pixelColor(10, 10), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(189, 109), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(100, 60), QColor(Qt::white));

    // The caption: white, with the grey rule after the name.
    image.fill(Qt::red);
    {
        QPainter painter(&image);
        TaskGroupCaption group;
        group.name = QStringLiteral("Scan");
        CMyVisualManager().OnDrawTasksGroupCaption(painter, group, QRect(0, 0, 200, 25), false, false, false);
    }
    EXPECT_EQ(image.pixelColor(199, 0), QColor(Qt::white));
    // Counts the pixels of the rule's exact grey. Where the rule starts depends on the width of
    // the name in the font at hand, so only a lower bound is tested.
    int rule = 0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 200; ++x)
            rule += image.pixelColor(x, y) == QColor(172, 168, 153);
    EXPECT_GT(rule, 40);
    EXPECT_EQ(image.pixelColor(0, 30), QColor(Qt::red)); // nothing below the caption

    // Interiors: white only in the Windows XP and Office 2003 looks, the area border in Office XP.
    const struct { std::unique_ptr<CMyVisualManager> m; bool interior, border; } looks[] = {
        {std::make_unique<CMyVisualManager>(), false, false}, {std::make_unique<CMyVisualManagerXP>(), false, true},
        {std::make_unique<CMyWinXPVisualManager>(), true, false}, {std::make_unique<CMyVisualManager2003>(), true, false},
        {std::make_unique<CMyVisualManagerVS2005>(), false, false}, {std::make_unique<CMyVisualManager2007>(), false, false},
    };
    for (const auto& look : looks) {
        for (bool interior : {true, false}) {
            // Refilled for each call, so that white at the sampled point can only come from the
            // call under test.
            image.fill(Qt::red);
            QPainter painter(&image);
            if (interior)
                look.m->OnFillTasksGroupInterior(painter, image.rect());
            else
                look.m->OnDrawTasksGroupAreaBorder(painter, image.rect());
            // This painter lives to the end of the loop body, so it is ended by hand before the
            // image is read.
            painter.end();
            EXPECT_EQ(image.pixelColor(50, 50) == QColor(Qt::white), interior ? look.interior : look.border)
                << look.m->ClassName() << interior;
        }
    }
}
