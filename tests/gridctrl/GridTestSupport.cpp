/*
 * Gives the grid tests a host window that logs what the grid sends it, a grid configured and shown
 * inside that host, and tables with known content. A test makes the fixture, fills its grid
 * through BuildSampleReport or FillPlainTable, which both begin with ResetReportGrid, then acts on
 * the grid and reads the host's log or the cells. BuildSampleReport grows the grid step by step,
 * so the order of its steps must keep matching the row constants in SampleReport.
 */
#include "GridTestSupport.h"

#include <QCoreApplication>
#include <QDir>

GridHost::GridHost()
{
    setWindowTitle(QStringLiteral("Tolvane Tessarin - General Reports"));
    OnMessage(WM_NOTIFY, [this](WPARAM, LPARAM lParam) -> LRESULT {
        const auto* hdr = FromParam<NMHDR>(lParam);
        Notice n{hdr->code, -1, -1};
        // An end-edit notice with another control id is not read as NM_GRIDVIEW; it is logged with
        // row and column -1.
        if (hdr->code != LVN_ENDLABELEDITW || hdr->idFrom == IDC_REPORT_GRID) {
            const auto* nm = FromParam<NM_GRIDVIEW>(lParam);
            n.row = nm->iRow;
            n.col = nm->iColumn;
        }
        // Logged before the answer is picked, so a notice counts whatever value the test makes the
        // host return.
        notices.push_back(n);
        if (hdr->code == LVN_BEGINLABELEDITW)
            return beginEditAnswer;
        if (hdr->code == LVN_ENDLABELEDITW)
            return endEditAnswer;
        return 0;
    });
    OnCommand(IDC_REPORT_GRID, [this]() { ++commands; });
}

int GridHost::Count(UINT code) const
{
    int n = 0;
    for (const Notice& notice : notices)
        n += notice.code == code ? 1 : 0;
    return n;
}

// Searches from the newest notice back and gives null if the code never came. The pointer leads
// into the vector, so a later notice or Clear() can invalidate it.
const GridHost::Notice* GridHost::Last(UINT code) const
{
    for (auto it = notices.rbegin(); it != notices.rend(); ++it)
        if (it->code == code)
            return &*it;
    return nullptr;
}

ReportGridFixture::ReportGridFixture(int width, int height) : host(std::make_unique<GridHost>())
{
    host->resize(width, height);
    grid = new CGridCtrl();
    grid->Create(QRect(0, 0, width, height), host.get(), IDC_REPORT_GRID);
    // With no frame the viewport takes the full width and height, which the render test's check
    // for a 640 by 420 picture depends on.
    grid->setFrameShape(QFrame::NoFrame);
    grid->SetEditable(FALSE);
    grid->EnableDragAndDrop(FALSE);
    grid->SetFrameFocusCell(TRUE);
    grid->SetTrackFocusCell(TRUE);
    grid->SetGridLines(GVL_NONE);
    grid->EnableColumnHide(TRUE);
    grid->SetListMode(TRUE);
    grid->SetSingleRowSelection(TRUE);
    host->show();
    // Handles the pending show and layout events now, so a test starts with a grid that is already
    // laid out.
    QCoreApplication::processEvents();
}

ReportGridFixture::~ReportGridFixture() = default;

void ResetReportGrid(CGridCtrl& grid, int rows, int cols)
{
    grid.SetColumnCount(cols);
    grid.ResetSelectedRange();
    // Old rows go before the new count is set, so a second fill does not inherit their texts,
    // merges or heights.
    grid.DeleteNonFixedRows();
    grid.SetRowCount(rows);
    // With no columns or no rows there is no index 0 to hide.
    if (cols > 0)
        grid.SetColumnWidth(0, 0);
    if (rows > 0)
        grid.SetRowHeight(0, 0);
    grid.ResetScrollBars();
    grid.Refresh();
}

namespace {

// The cell must exist, as it is used unchecked. Tag and code belong together: the layout tests
// read both back from styled cells, while plain body cells keep an empty tag.
void MarkStyled(CGridCtrl& grid, int row, int col, int code)
{
    CGridCellBase* cell = grid.GetCell(row, col);
    cell->SetTag(kCellStyleTag);
    cell->SetData(code);
}

} // namespace

SampleReport BuildSampleReport(CGridCtrl& grid, int bodyRows)
{
    SampleReport report;
    report.bodyRows = bodyRows;
    // Three rows make row 2, the title row, the last one for now.
    ResetReportGrid(grid, 3, 4);
    grid.SetColumnWidth(1, 300);
    grid.SetColumnWidth(2, 80);
    grid.SetColumnWidth(3, 180);

    // The text sits in column 0, which has no width, and shows because the merged range spans 0 +
    // 300 + 80 + 180 = 560 pixels.
    grid.MergeCells(SampleReport::kTitleRow, 0, SampleReport::kTitleRow, 3);
    grid.SetTitleText(SampleReport::kTitleRow, 0, SampleReport::kTitle);
    grid.SetItemFormat(SampleReport::kTitleRow, 0, DT_CENTER);
    MarkStyled(grid, SampleReport::kTitleRow, 0, CELLSTYLE_TITLE);
    grid.SetRowHeight(SampleReport::kTitleRow, 30);

    // Growing from 3 to 6 rows adds rows 3 to 5, so the first body row lands on 6.
    grid.SetRowCount(grid.GetRowCount() + 3); // an empty row, the section row, the heading row
    grid.MergeCells(SampleReport::kSectionRow, 0, SampleReport::kSectionRow, 3);
    grid.SetItemTextFont(SampleReport::kSectionRow, 0, SampleReport::kSection, 17, 700, FALSE);
    MarkStyled(grid, SampleReport::kSectionRow, 0, CELLSTYLE_SECTION_HEADING);

    const QString headings[] = {QStringLiteral("Distinguished name"), QStringLiteral("Mail"), QStringLiteral("Department")};
    for (int c = 1; c <= 3; ++c) {
        grid.SetItemTextFont(SampleReport::kHeadingRow, c, headings[c - 1], 13, 700, TRUE);
        MarkStyled(grid, SampleReport::kHeadingRow, c, CELLSTYLE_COLUMN_HEADING);
    }

    for (int i = 0; i < bodyRows; ++i) {
        // The old count is the index of the new row: body row i is grid row 6 + i, and the wrapped
        // text needs at least two body rows to appear.
        const int row = grid.GetRowCount();
        grid.SetRowCount(row + 1);
        QString name = QStringLiteral("Body %1 name").arg(i, 3, 10, QChar(u'0'));
        if (row == SampleReport::kWrappedRow) {
            // The 61 characters at 30 a line give 3 lines, so the row is raised to 3 * 16 = 48
            // pixels. The same count goes to InsertLineBreaks, keeping text and height in step.
            const int lines = grid.FitRowHeightToText(row, 1, static_cast<int>(SampleReport::kLongText.size()), 30, 16);
            name = InsertLineBreaks(SampleReport::kLongText, 30, lines);
        }
        grid.SetItemTextFont(row, 1, name, 13, 400, FALSE);
        grid.SetItemTextFont(row, 2, QStringLiteral("u%1@corp").arg(i), 13, 400, FALSE);
        grid.SetItemTextFont(row, 3, QStringLiteral("Dept %1").arg(i), 13, 400, FALSE);
        if (i == 0)
            grid.GetCell(row, 3)->SetTextClr(RGB(17, 102, 235));
    }

    // Row r stays empty as a gap. With six body rows r is 12 and the closing line is row 13.
    const int r = grid.GetRowCount();
    grid.SetRowCount(r + 2);
    grid.MergeCells(r + 1, 0, r + 1, 1);
    grid.SetItemTextFont(r + 1, 0, QStringLiteral("Report completed at: Mon Jan  6 10:00:00 2025"), 13, 500, FALSE);
    report.closingRow = r + 1;
    grid.Refresh();
    return report;
}

void FillPlainTable(CGridCtrl& grid, int rows, int cols)
{
    ResetReportGrid(grid, rows, cols);
    for (int c = 1; c < cols; ++c)
        grid.SetColumnWidth(c, 90);
    for (int r = 1; r < rows; ++r) {
        grid.SetRowHeight(r, 20);
        for (int c = 1; c < cols; ++c)
            grid.SetItemText(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
    }
}

// For a merged cell this is the middle of the whole range: the sample title spans 0 to 559, so x
// is 279.
QPoint CentreOf(CGridCtrl& grid, int row, int col)
{
    CGridRect r;
    grid.GetCellRect(row, col, &r);
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

ReportHeader SampleHeader()
{
    ReportHeader h;
    h.m_strTitle = QStringLiteral("General Reports - Users' Details");
    h.m_strGeneratedOn = QStringLiteral("WS01");
    h.m_strGeneratedBy = QStringLiteral("admin");
    h.m_strPeriod = QStringLiteral("All records");
    h.m_strUsers = QStringLiteral("All Users");
    h.m_strServer = QStringLiteral("EXCH01");
    h.m_strDomain = QStringLiteral("CORP");
    // Values other than -1 let a test see that SetReportHeader leaves these two numbers behind.
    h.m_nViewTag = 56;
    h.m_nReportType = 5;
    return h;
}

// Needs a running QCoreApplication for the program's folder. The closing slash lets callers append
// a bare file name.
QString TestOutputFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/gridctrl-output");
    QDir().mkpath(folder);
    return folder + u'/';
}
