// The check combo box clicked as a person clicks it: mouse events go through the window system,
// so the click that opens the list ends over the open list exactly as it does on a screen.
#include "platform/ui/CheckComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QStringList kDays = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

class CheckComboClicks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        combo = new CCheckComboBox;
        for (const QString& day : kDays)
            combo->AddString(day);
        layout->addWidget(combo);
        layout->addStretch();
        window.resize(300, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget* Popup() const { return combo->view()->window(); }
    std::string Ticked() const
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            if (combo->GetCheck(i))
                out << combo->itemText(i);
        return out.join(", ").toStdString();
    }
    // Press and release on the window that holds the point, as the window system delivers them.
    void Click(QWidget* widget, const QPoint& at)
    {
        QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(widget->window(), at));
        QApplication::processEvents();
    }
    void ClickItem(int row)
    {
        QWidget* viewport = combo->view()->viewport();
        Click(viewport, combo->view()->visualRect(combo->model()->index(row, 0)).center());
    }
    bool OpenByClick()
    {
        Click(combo, combo->rect().center());
        return QTest::qWaitFor([this] { return Popup()->isVisible(); }, 3000);
    }

    QWidget window;
    CCheckComboBox* combo = nullptr;
};

} // namespace

TEST_F(CheckComboClicks, TheClickThatOpensTheListTicksNothing)
{
    // Whichever item the list shows under the face when it opens.
    for (const int current : {0, 3}) {
        combo->setCurrentIndex(current);
        ASSERT_TRUE(OpenByClick());
        EXPECT_EQ(Ticked(), "") << "with item " << current << " current";
        combo->hidePopup();
        for (int i = 0; i < combo->count(); ++i)
            combo->SetCheck(i, false);
    }
}

TEST_F(CheckComboClicks, ClicksInTheOpenListToggleAndKeepItOpen)
{
    QSignalSpy changes(combo, &QComboBox::currentIndexChanged);
    ASSERT_TRUE(OpenByClick());
    ClickItem(0);
    ClickItem(2);
    EXPECT_TRUE(Popup()->isVisible());
    EXPECT_EQ(Ticked(), "Monday, Wednesday");
    EXPECT_EQ(combo->GetWindowText().toStdString(), "Monday, Wednesday");
    EXPECT_EQ(changes.size(), 2);

    // A second click on a ticked item clears it; below the last item nothing changes.
    ClickItem(0);
    QWidget* viewport = combo->view()->viewport();
    const QRect last = combo->view()->visualRect(combo->model()->index(combo->count() - 1, 0));
    if (last.bottom() + 3 < viewport->height())
        Click(viewport, QPoint(last.center().x(), last.bottom() + 2));
    EXPECT_EQ(Ticked(), "Wednesday");

    // The space bar toggles the item under the keyboard cursor.
    combo->view()->setCurrentIndex(combo->model()->index(4, 0));
    QTest::keyClick(combo->view(), Qt::Key_Space);
    EXPECT_EQ(Ticked(), "Wednesday, Friday");
    EXPECT_TRUE(Popup()->isVisible());
    combo->hidePopup();
    EXPECT_EQ(combo->GetWindowText().toStdString(), "Wednesday, Friday");
}
