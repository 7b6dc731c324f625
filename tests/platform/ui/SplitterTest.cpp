/*
 * Tests the splitter's arithmetic first, then a real widget with two panes. Each widget test gets
 * a fresh splitter from the fixture, sets its options and calls an Init method, which reads the
 * stored position and lays out the panes. Synthetic mouse and key events then move the bar. The
 * position is written when an initialised splitter is destroyed, so tests delete it by hand to
 * look at the stored value.
 */
#include "platform/ui/ExSplitter.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/Registry.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>

// The highest position is the client's end less the second minimum, 1000 - 600 = 400, so 401 falls
// back to 400. The lowest is 150.
TEST(SplitterTest, ClampKeepsBothMinimumsAndTheFirstWins)
{
    // client 0..1000, minimums 150 and 600
    const struct { int position, expected; } cases[] = {
        {300, 300}, {150, 150}, {100, 150}, {-20, 150}, {400, 400}, {401, 400}, {5000, 400},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClampSplitPosition(c.position, 0, 1000, 150, 600), c.expected) << c.position;
    // Narrower than the two minimums together: the first pane's minimum wins.
    const struct { int width, position; } narrow[] = {{700, 300}, {700, 10}, {100, 50}, {0, 0}};
    for (const auto& c : narrow)
        EXPECT_EQ(ClampSplitPosition(c.position, 0, c.width, 150, 600), 150) << c.width;
}

namespace {
class SplitterWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner = std::make_unique<QWidget>();
        owner->resize(1300, 800);
        owner->show(); // a drag grabs the mouse, which only a shown window can
        Make();
    }
    // Also called in mid-test to stand for the next program start. The id and bar width must be
    // set before an Init method uses them.
    void Make()
    {
        splitter = new CExSplitter(owner.get());
        splitter->m_nSplitterId = 1048;
        splitter->m_nBarWidth = 1;
        splitter->setGeometry(0, 0, 1000, 500);
        first = new QWidget(splitter);
        second = new QWidget(splitter);
        splitter->show();
    }
    void Mouse(QEvent::Type type, int x, int y = 10)
    {
        QMouseEvent e(type, QPointF(x, y), splitter->mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once, so the geometry can be checked on the next line.
        QApplication::sendEvent(splitter, &e);
    }
    // Leaves the button down, so the caller decides whether the drag ends by release or by Escape.
    void Drag(int from, int to)
    {
        Mouse(QEvent::MouseButtonPress, from);
        Mouse(QEvent::MouseMove, to);
    }
    void Escape()
    {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(splitter, &e);
    }
    int Stored(int id = 1048)
    {
        // The default of -1 stands for "nothing stored".
        return GetRegistryInt(ProductRegistryKey() + QStringLiteral("\\splt\\init_v%1").arg(id), QStringLiteral("VertSplitPos"), -1);
    }

    // Declared first and so destroyed last: destroying owner deletes the splitter, which may still
    // write its position while home exists.
    TestHome home;
    std::unique_ptr<QWidget> owner;
    CExSplitter* splitter = nullptr;
    QWidget* first = nullptr;
    QWidget* second = nullptr;
};
} // namespace

TEST_F(SplitterWidgetTest, SettingsTabSplitStartsAt300AndKeepsThePositionForTheNextStart)
{
    splitter->InitVerticalSplit(first, second, 150, 600);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 300, 500));
    // The second pane starts after the 1-pixel bar at 301 and takes the rest, 1000 - 301 = 699.
    EXPECT_EQ(second->geometry(), QRect(301, 0, 699, 500));
    // The first pane keeps its width, the second takes the change.
    splitter->resize(1200, 400);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 300, 400));
    EXPECT_EQ(second->geometry(), QRect(301, 0, 899, 400));
    // A live drag moves the panes with the pointer, clamped.
    splitter->m_bLiveDragging = true;
    Drag(300, 340);
    EXPECT_EQ(first->width(), 340);
    Mouse(QEvent::MouseMove, 900);
    EXPECT_EQ(first->width(), 600); // 1200 - 600
    Mouse(QEvent::MouseButtonRelease, 900);
    EXPECT_FALSE(splitter->IsDragging());
    EXPECT_EQ(first->width(), 600);

    // Moving the bar writes nothing yet.
    EXPECT_EQ(Stored(), -1);
    delete splitter;
    EXPECT_EQ(Stored(), 600);
    EXPECT_EQ(Stored(1049), -1); // another id has its own position
    Make();
    splitter->InitVerticalSplit(first, second, 150, 600);
    // The new splitter is 1000 wide, where clamping would give 400; the stored 600 is taken
    // unchanged.
    EXPECT_EQ(first->width(), 600);
}

TEST_F(SplitterWidgetTest, StoredPositionIsUsedAsReadUntilTheNextResize)
{
    WriteRegistryInt(ProductRegistryKey() + QStringLiteral("\\splt\\init_v1048"), QStringLiteral("VertSplitPos"), 1500);
    splitter->InitVerticalSplit(first, second, 150, 600);
    // QRect::right() is the last column inside the rectangle, hence the + 1.
    EXPECT_EQ(splitter->FirstPaneRect().right() + 1, 1500);
    splitter->resize(900, 500);
    EXPECT_EQ(first->width(), 300); // 900 - 600
    splitter->resize(500, 500); // narrower than both minimums: the first one wins
    EXPECT_EQ(first->width(), 150);
}

// Splitters of one id share their stored position, so it may be another pane's: a pane still
// widens to show what it was filled with, within the second pane's minimum, until the user
// places the bar.
TEST_F(SplitterWidgetTest, APaneWidensForItsTextsOverAStoredPositionUntilTheUserDragsTheBar)
{
    WriteRegistryInt(ProductRegistryKey() + QStringLiteral("\\splt\\init_v1048"), QStringLiteral("VertSplitPos"), 300);
    splitter->InitVerticalSplit(first, second, 150, 600);
    splitter->FitFirstPane(350);
    EXPECT_EQ(first->width(), 350);
    splitter->FitFirstPane(320); // never narrower
    EXPECT_EQ(first->width(), 350);
    splitter->FitFirstPane(700);
    EXPECT_EQ(first->width(), 400); // 1000 - 600
    splitter->resize(1300, 500);
    EXPECT_EQ(first->width(), 700); // the width it asked for, now that there is room
    // Dragging is not live here, so the release places the bar. From then on the request for 380
    // no longer widens the pane.
    Drag(700, 250);
    Mouse(QEvent::MouseButtonRelease, 250);
    splitter->FitFirstPane(380);
    EXPECT_EQ(first->width(), 250);
}

TEST_F(SplitterWidgetTest, BarWidthZeroIgnoresTheStoredPosition)
{
    WriteRegistryInt(ProductRegistryKey() + QStringLiteral("\\splt\\init_v1048"), QStringLiteral("VertSplitPos"), 500);
    splitter->m_nBarWidth = 0;
    splitter->InitVerticalSplit(first, second, 150, 600);
    // The stored 500 would show as 500, or as 400 if clamped, so 260 cannot come from it.
    EXPECT_EQ(first->width(), 260);
}

TEST_F(SplitterWidgetTest, EscapeCancelsADragWithATrackerAndKeepsALiveOnesPosition)
{
    splitter->InitVerticalSplit(first, second, 150, 600);
    Drag(300, 350);
    EXPECT_TRUE(splitter->IsDragging());
    EXPECT_EQ(first->width(), 300); // only the tracker moved
    Escape();
    EXPECT_FALSE(splitter->IsDragging());
    // The drag has already ended, so this late release must not move the panes to 350.
    Mouse(QEvent::MouseButtonRelease, 350);
    EXPECT_EQ(first->width(), 300);

    // With a tracker the panes move on release.
    Drag(300, 250);
    Mouse(QEvent::MouseButtonRelease, 250);
    EXPECT_EQ(first->width(), 250);

    splitter->m_bLiveDragging = true;
    Drag(250, 380);
    Escape();
    EXPECT_EQ(first->width(), 380);
    // A press away from the bar starts nothing.
    Drag(600, 200);
    // The bar is at 380, so a press at 600 misses it.
    EXPECT_FALSE(splitter->IsDragging());
    EXPECT_EQ(first->width(), 380);
}

TEST_F(SplitterWidgetTest, HiddenRightPaneTakesNoDragAndComesBackAtItsWidth)
{
    splitter->InitVerticalSplit(first, second, 150, 600);
    splitter->HideRightPane();
    EXPECT_TRUE(second->isHidden());
    EXPECT_EQ(first->geometry(), QRect(0, 0, 1000, 500));
    Drag(300, 350);
    EXPECT_FALSE(splitter->IsDragging());
    splitter->resize(1100, 500);
    EXPECT_EQ(first->width(), 1100);
    splitter->ShowRightPane();
    EXPECT_FALSE(second->isHidden());
    // The position of 300 outlives both the hiding and the resize, although the first pane was
    // 1100 wide meanwhile.
    EXPECT_EQ(first->width(), 300);
    EXPECT_EQ(second->geometry().left(), 301);
}

TEST_F(SplitterWidgetTest, HorizontalSplitKeepsTheBottomHeight)
{
    splitter->m_nBarWidth = 3;
    splitter->InitHorizontalSplit(first, second, 100, 80);
    // The bottom pane starts at 500 - 160 = 340, and the 3-pixel bar above it leaves 337 for the
    // first pane.
    EXPECT_EQ(second->geometry(), QRect(0, 340, 1000, 160)); // 2 x 80 high
    EXPECT_EQ(first->geometry(), QRect(0, 0, 1000, 337));
    splitter->resize(1000, 700);
    EXPECT_EQ(second->height(), 160);
    splitter->RecalcLayout(300);
    // The argument is a position from the top, so the bottom pane gets 700 - 300 = 400. That
    // height is what gets stored, unlike the vertical split, which stores the first pane's width.
    EXPECT_EQ(splitter->BottomPaneHeight(), 400);
    delete splitter;
    EXPECT_EQ(GetRegistryInt(ProductRegistryKey() + QStringLiteral("\\splt\\init_h1048"), QStringLiteral("HorizSplitPos"), -1), 400);
}

TEST_F(SplitterWidgetTest, AnUninitialisedSplitterStoresNothing)
{
    // No Init method has run, so neither direction may leave a value behind.
    delete splitter;
    EXPECT_EQ(Stored(), -1);
    EXPECT_EQ(GetRegistryInt(ProductRegistryKey() + QStringLiteral("\\splt\\init_h1048"), QStringLiteral("HorizSplitPos"), -1), -1);
}

TEST_F(SplitterWidgetTest, PaneNoticesOfAReloadGoToTheOwner)
{
    struct Owner : CWndT<QWidget>
    {
        int reloads = 0;
        Owner() { OnMessage(UWM_RELOAD_REPORT, [this](WPARAM, LPARAM) { ++reloads; return LRESULT(1); }); }
    } host;
    auto* s = new CExSplitter(&host);
    // The message is sent to the splitter, yet the owner's handler runs and its result of 1 comes
    // back to the sender.
    EXPECT_EQ(SendMessage(s, UWM_RELOAD_REPORT, 0, 0), 1);
    EXPECT_EQ(host.reloads, 1);
}
