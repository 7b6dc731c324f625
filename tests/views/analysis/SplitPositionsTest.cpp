// The Mailbox Folders view's three splitters: each restores and keeps its bar under its own id
// and form (side by side or one above the other), the message pane's list takes the whole pane
// until a message is shown, and the pane's attachment menu still reaches the view through the
// splitters around it.

#include "views/analysis/FolderAnalysisView.h"

#include "platform/ui/ExSplitter.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/Registry.h"
#include "support/TestHome.h"
#include "views/analysis/MainPreview.h"
#include "views/analysis/MyTreeCtrl.h"

#include <QApplication>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Drives a real CFolderFinalView against stored settings: bar positions are written to the
// registry before the view is built, the laid-out sizes are compared with them, then bars are
// moved and the values read back. The second test replaces the attachment menu with a hook that
// returns a command and records which messages reach the view. Both create a TestHome before the
// view.
QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

QString Section(const char* section)
{
    return ProductRegistryKey() + QLatin1Char('\\') + Q(section);
}

} // namespace

TEST(SplitPositions, EachSplitterOfTheFolderViewKeepsItsOwnBar)
{
    TestHome home;
    WriteRegistryInt(Section("splt\\init_v1048"), Q("VertSplitPos"), 300); // folder tree
    WriteRegistryInt(Section("splt\\init_h1047"), Q("HorizSplitPos"), 250); // message pane's height
    WriteRegistryInt(Section("splt\\init_v1047"), Q("VertSplitPos"), 400); // property list
    {
        // The view has its own block, so it is destroyed before the registry is read back.
        CFolderFinalView view(51);
        view.resize(1200, 800);
        view.show();
        QApplication::processEvents();
        EXPECT_EQ(view.Tree()->width(), 300);
        EXPECT_EQ(view.Pane()->height(), 250);
        QTreeWidget* list = view.Pane()->PropertyList();
        EXPECT_EQ(list->width(), view.Pane()->width()) << "the message stays hidden at first";
        view.Pane()->ShowRightPane();
        EXPECT_EQ(list->width(), 400);
        view.Pane()->HideRightPane();
        EXPECT_EQ(list->width(), view.Pane()->width());

        auto* outer = view.findChild<CExSplitter*>(Q("1048"));
        ASSERT_NE(outer, nullptr);
        outer->RecalcLayout(350);
        // The id 1047 has both a horizontal and a vertical key, so only direct children are
        // searched, not splitters nested deeper.
        auto* inner = outer->findChild<CExSplitter*>(Q("1047"), Qt::FindDirectChildrenOnly);
        ASSERT_NE(inner, nullptr);
        // RecalcLayout takes the distance from the top, while the stored value is the height below
        // the bar: height minus 180 is saved as 180.
        inner->RecalcLayout(inner->height() - 180);
        EXPECT_EQ(view.Pane()->height(), 180);
    }
    EXPECT_EQ(GetRegistryInt(Section("splt\\init_v1048"), Q("VertSplitPos"), -1), 350);
    EXPECT_EQ(GetRegistryInt(Section("splt\\init_h1047"), Q("HorizSplitPos"), -1), 180);
    // Hiding the message gave the list the full width, which must not replace the stored 400.
    EXPECT_EQ(GetRegistryInt(Section("splt\\init_v1047"), Q("VertSplitPos"), -1), 400);
}

TEST(SplitPositions, TheAttachmentMenuReachesTheViewAroundTheSplitters)
{
    TestHome home;
    CFolderFinalView view(51);
    view.resize(1000, 700);
    view.show();
    QList<int> widths{50, 50, 50, 50, 50, 0};
    view.Grid()->SetColumns({Q("From"), Q("Subject"), Q("Size(in Bytes)"), Q("Time"), Q("Priority"), Q("EntryID")},
                            widths);
    view.Grid()->AddRow({Q("Bob"), Q("Report"), Q("10"), Q("x"), Q("1"), Q("entry-1")}, FALSE);
    QApplication::processEvents();
    view.Grid()->View()->setCurrentIndex(view.Grid()->View()->model()->index(0, 0));
    view.Pane()->AddProperty(Q("Sender :"), Q("Bob"));
    view.Pane()->AddProperty(Q("Attachment Name :"), Q("a.doc"), Q("key-1"));

    QList<UINT> got;
    // Each handler holds its own m but shares got, which therefore keeps the order of arrival.
    for (UINT m : {UWM_OPEN_ATTACHMENT, UWM_SAVE_ATTACHMENT})
        view.OnMessage(m, [&got, m](WPARAM, LPARAM) {
            got << m;
            return LRESULT(1);
        });
    CMainPreview::SetMenuHook([]() { return UINT(32810); });
    // Row 0 is no attachment, so it sends nothing even with the hook set. On row 1, 32810 leads to
    // the save message and 32809 to the open one.
    EXPECT_EQ(view.Pane()->OnPropertyRightClick(0), 0u) << "no menu off an attachment row";
    EXPECT_EQ(view.Pane()->OnPropertyRightClick(1), 32810u);
    CMainPreview::SetMenuHook([]() { return UINT(32809); });
    EXPECT_EQ(view.Pane()->OnPropertyRightClick(1), 32809u);
    // The hook is static and would stay set for later tests.
    CMainPreview::SetMenuHook({});
    EXPECT_EQ(got, (QList<UINT>{UWM_SAVE_ATTACHMENT, UWM_OPEN_ATTACHMENT}));
}
