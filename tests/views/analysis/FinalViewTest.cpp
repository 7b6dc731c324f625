// The analysis view on its own, with a stand-in for the frame that records what the view asks
// of it: the messages that empty and request its tree and grid, saving, the filter line of
// the information page, and a printed preview with that page last.

#include "views/analysis/FinalView.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/ui/ViewHost.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// Equality covers the message and both parameters, so comparing a whole QList<Sent> checks how
// many requests reached the frame, their order and what each carried.
struct Sent
{
    UINT message;
    WPARAM w;
    LPARAM l;
    bool operator==(const Sent& o) const { return message == o.message && w == o.w && l == o.l; }
};

class FakeFrame : public CWndT<QObject>
{
public:
    FakeFrame()
    {
        // Only these three messages are recorded, and each is answered with 1. The handler
        // captures m by value because it runs long after the loop variable is gone.
        for (UINT m : {UWM_LOAD_TRAFFIC_SUMMARY, UWM_LOAD_TRAFFIC_DETAIL, UWM_SAVE_REPORT_AS})
            OnMessage(m, [this, m](WPARAM w, LPARAM l) {
                sent.append({m, w, l});
                return LRESULT(1);
            });
    }
    QList<Sent> sent;
};

class FakeHost : public IViewHost
{
public:
    FakeFrame frame;
    CMsgWnd* FrameWindow() override { return &frame; }
    void SaveReport() override {}
    void PrintReport() override {}
    void ChangeFilter() override {}
    void RegisterServer() override {}
    QString CurrentServer() const override { return Q("EXCH01"); }
    QString LastScanText() const override { return Q("Never"); }
    void RegisterView(CView*, int) override {}
    CView* FindView(int) const override { return nullptr; }
};

class FinalViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sink captures this fixture, so it must not outlive the test; TearDown replaces it
        // before the members are destroyed. Each box is answered with IDOK and its text kept for
        // the test to compare.
        SetMessageSink([this](const MessageRequest& r) {
            messages << r.text;
            return IDOK;
        });
        view.SetViewHost(&host);
        view.resize(800, 500);
    }
    void TearDown() override { SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); }); }
    // A tree node and a grid row, as a summary and a detail would leave them.
    void Fill()
    {
        view.Tree()->InsertItem(Q("Users"));
        QList<int> widths{100};
        view.Grid()->SetColumns({Q("Sender")}, widths);
        view.Grid()->AddRow({Q("a@b")}, FALSE);
    }
    // The cast comes before the conversion to a number because a base-class pointer can differ in
    // value from the pointer to the full object. Sent compares plain numbers, so the expected
    // value has to be built from the same base type that the view passes on. GridParam follows the
    // same rule with IReportGrid.
    WPARAM TreeParam() const { return ToWParam(static_cast<CTreeCtrl*>(view.Tree())); }
    LPARAM GridParam() const { return ToLParam(static_cast<IReportGrid*>(view.Grid())); }

    TestHome home; // the view keeps its split position on going
    // Members are destroyed in reverse order, so the view goes first, while the host it was given
    // in SetUp and the test home still exist. Keep both declared above the view.
    FakeHost host;
    // The tests also send 17 as the lParam of most messages, and that is the number expected back
    // in the requests to the frame.
    CFinalView view{17};
    QStringList messages;
};

TEST_F(FinalViewTest, RequestsEmptyTheControlsAndGoToTheFrame)
{
    // Each row gives a message with its wParam, then what must be left afterwards. The wParam can
    // reverse the outcome: UWM_REFRESH_VIEW with 0 empties tree, columns and rows without asking
    // the frame for anything, while with 1 it leaves all of them alone. UWM_CLEAR_REPORT_GRID
    // takes the rows but keeps the tree and the column headings.
    struct Case
    {
        UINT message;
        WPARAM w;
        bool treeKept, columnsKept, rowsKept;
        bool asks; // the frame is asked for the tree again
    } cases[] = {
        {UWM_LOAD_TRAFFIC_SUMMARY, 0, false, false, false, true},
        {UWM_RELOAD_REPORT, RELOAD_AFTER_PREVIEW, true, true, true, false},
        {UWM_RELOAD_REPORT, 1, false, false, false, true},
        {UWM_REFRESH_VIEW, 0, false, false, false, false},
        {UWM_REFRESH_VIEW, 1, true, true, true, false},
        {UWM_CLEAR_REPORT_GRID, 0, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The cases share one view, so the tree is emptied before Fill adds its node again. Later
        // checks only ask whether a count is above zero, so rows left in the grid by an earlier
        // case do not matter.
        view.Tree()->DeleteAllItems();
        Fill();
        host.frame.sent.clear();
        EXPECT_EQ(SendMessage(&view, c.message, c.w, 17), 1);
        EXPECT_EQ(view.Tree()->GetCount() > 0, c.treeKept);
        EXPECT_EQ(view.Grid()->GetColumnCount() > 0, c.columnsKept);
        EXPECT_EQ(view.Grid()->GetRowCount() > 0, c.rowsKept);
        // Where a request is due, it must be the only one, with the tree control in wParam and 17
        // in lParam. Otherwise the list must be empty, which also catches an unwanted request of
        // another recorded kind.
        const QList<Sent> asked{{UWM_LOAD_TRAFFIC_SUMMARY, TreeParam(), 17}};
        EXPECT_EQ(host.frame.sent, c.asks ? asked : QList<Sent>{});
    }
    // A reload of an empty tree still asks for it.
    host.frame.sent.clear();
    SendMessage(&view, UWM_RELOAD_REPORT, 0, 17);
    EXPECT_EQ(host.frame.sent.size(), 1);
    // A clicked node goes to the frame with this view's grid.
    host.frame.sent.clear();
    // The node value 1234 passes through unchanged, while the lParam of 0 is replaced by the grid
    // pointer, telling the frame where to put the detail.
    SendMessage(&view, UWM_LOAD_TRAFFIC_DETAIL, 1234, 0);
    EXPECT_EQ(host.frame.sent, (QList<Sent>{{UWM_LOAD_TRAFFIC_DETAIL, 1234, GridParam()}}));
    // The group-by box comes and goes.
    const bool shown = view.Grid()->IsGroupByBoxShown();
    // The state is read beforehand and only a change is expected, so the test does not depend on
    // whether the box starts out shown.
    SendMessage(&view, UWM_TOGGLE_GROUP_BY_BOX, 0, 17);
    EXPECT_NE(view.Grid()->IsGroupByBoxShown(), shown);
}

TEST_F(FinalViewTest, SavingNeedsRows)
{
    // With no rows the view answers 0, shows the message and leaves the frame alone. Once Fill has
    // added a row, the same message returns 1 and reaches the frame as UWM_SAVE_REPORT_AS with the
    // grid in wParam.
    EXPECT_EQ(SendMessage(&view, UWM_SAVE_REPORT, 0, 17), 0);
    EXPECT_EQ(messages, QStringList{Q("There is no report to be saved.")});
    EXPECT_TRUE(host.frame.sent.isEmpty());
    Fill();
    EXPECT_EQ(SendMessage(&view, UWM_SAVE_REPORT, 0, 17), 1);
    EXPECT_EQ(host.frame.sent, (QList<Sent>{{UWM_SAVE_REPORT_AS, ToWParam(static_cast<IReportGrid*>(view.Grid())), 17}}));
}

TEST_F(FinalViewTest, TheInformationPageNamesWhatWasShown)
{
    struct Case
    {
        int tab, type;
        const char* label;
        const char* value;
    } cases[] = {
        {50, 1, "Showing user: ", "jsmith@corp.example"},
        {50, 13, "Showing user: ", "jsmith@corp.example"},
        {50, 4, "Showing subject: ", "jsmith@corp.example"},
        {50, 15, "Showing date: ", "2012-05-01"},
        {50, 19, "Mail size for user: ", "jsmith@corp.example"},
        {50, 5, "", ""},
        {52, 1, "Showing user: ", "CORP\\jsmith"},
        {52, 2, "Showing client: ", "CORP\\jsmith"},
        {52, 3, "Showing server: ", "CORP\\jsmith"},
        {52, 4, "", ""},
        {56, 1, "", ""},
    };
    for (const Case& c : cases) {
        // Fresh strings in each round keep the answer of one case from passing as the answer of
        // the next.
        QString label;
        QString value;
        // Type 15 gets a full timestamp, and the expected value is its date part alone: 2012-05-01
        // 00:00:00.000 becomes 2012-05-01.
        const QString selected = c.type == 15 ? Q("2012-05-01 00:00:00.000") : Q("jsmith@corp.example");
        CFinalView::SummaryFilterLine(c.tab, c.type, selected, Q("CORP\\jsmith"), label, value);
        EXPECT_EQ(label, Q(c.label)) << c.tab << " " << c.type;
        EXPECT_EQ(value, Q(c.value)) << c.tab << " " << c.type;
    }
}

TEST_F(FinalViewTest, APreviewPrintsTheGridPagesAndTheInformationPage)
{
    QTemporaryDir dir;
    QList<int> widths{100, 100};
    view.Grid()->SetColumns({Q("Sender"), Q("Size(in Bytes)")}, widths);
    for (int i = 0; i < 3; ++i)
        view.Grid()->AddRow({Q("user%1@corp.example").arg(i), i * 100}, FALSE);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath(Q("preview.pdf"));
    printer.setOutputFileName(pdf);
    // Three short rows fit on one grid page, and the information page makes the second, hence 2.
    // More rows or a different page layout could change this number.
    EXPECT_EQ(view.PrintWithSummary(&printer), 2);
    EXPECT_FALSE(view.GetPrintDate().isEmpty());
    // The pages for a person to look at, when the converter is there.
    const QString out = QCoreApplication::applicationDirPath() + Q("/analysis-output");
    QDir().mkpath(out);
    // The PDF lies in a temporary directory that is removed when the test ends, so the conversion
    // has to finish here; execute waits for it. Its result is ignored, so a machine without
    // pdftoppm still passes.
    QProcess::execute(Q("pdftoppm"), {Q("-png"), Q("-r"), Q("50"), pdf, out + Q("/preview")});
}

} // namespace
