/*
 * Runs one report at a time and shows it as one or two bar charts, with a grid for size reports
 * and a users block for some others. OnLoadReport takes the filter, settings and database from the
 * main frame; RunGraphReport picks the Run method, which builds the data, fills the charts and the
 * grid and sets the layout flag; LayoutCharts then places the result. Saving and printing work on
 * what the last load left in the members, so they need a load first. A scheduled run takes the
 * same path but logs instead of showing dialogs.
 */
#include "views/builtin/GraphReportView.h"

#include "data/BuiltinReportCatalogue.h"
#include "data/CancelFlag.h"
#include "data/Filter.h"
#include "data/FrameServices.h"
#include "data/MorvikODBCRecordSet.h"
#include "export/ExportDispatch.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/ui/WaitDlg.h"
#include "platform/win/ErrorText.h"
#include "reports/directory/DeliveryReports.h"
#include "reports/directory/MailboxReports.h"
#include "reports/usage/OwaReports.h"
#include "reports/usage/StoreSizeReports.h"
#include "views/builtin/ChartBucketing.h"
#include "views/builtin/BuiltInSimpleTabGridView.h"
#include "views/charts/BarView.h"
#include "views/charts/ChartCanvas.h"
#include "views/charts/ChartPrinting.h"
#include "views/charts/ChartSave.h"
#include "views/charts/PlainGrid.h"

#include <QCoreApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cerrno>
#include <cstdio>

namespace {

const QString kNoData = QStringLiteral("(No Data Found)");

// Report ids with an upper and a lower chart. Together with IsLowerOnlyReport and IsSizeReport
// this drives chart placing, HasChartData and the page count, so an id added to the switch in
// RunGraphReport needs an entry in one of the three as well. Without one, HasChartData stays false
// and the report can be neither printed nor saved by hand.
bool IsTwoChartReport(int id)
{
    return id == 6 || id == 8 || id == 11 || id == 12 || id == 13;
}

bool IsLowerOnlyReport(int id)
{
    return id == 27 || id == 28 || id == 29;
}

// Report ids whose single chart sits above the grid; the grid is shown, laid out and exported for
// these ids only.
bool IsSizeReport(int id)
{
    return id == 34 || id == 35 || id == 36 || id == 41 || id == 42 || id == 43;
}

// The grid's columns of each size report, set before the report runs, so that the grid (and
// an export of a report that found nothing) never shows another report's headings.
struct SizeGridLayout
{
    int id;
    const char* titles; // separated by "|"
    QList<int> widths;
};

// Titles and widths pair up by position, and the Run methods add their cells in the same order, so
// a column added here also needs a cell in the matching AddRowValues call.
const SizeGridLayout kSizeGrids[] = {
    {34, "Information Store Name|Storage Group|Information Store Size(MB)|Edb Size(MB)|Stm Size(MB)",
     {225, 200, 150, 90, 90}},
    {41, "Public Store Name|Storage Group|Public Store Size(MB)", {300, 300, 225}},
    {42, "Mailbox Name|Mailbox Size(MB)", {400, 350}},
    {35, "Information Store Name|Storage Group|Initial Size(MB)|Final Size(MB)|Information Store Size Growth Rate(%)",
     {200, 200, 115, 115, 145}},
    {36, "Mailbox Name|Mailbox Inital Size(MB)|Mailbox Final Size(MB)|Mailbox Size Growth Rate(%)",
     {250, 170, 170, 170}},
    {43, "Public Store Name|Storage Group|Initial Size(MB)|Final Size(MB)|Public Store Size Growth Rate(%)",
     {200, 200, 125, 125, 125}},
};

// An id that is not in the table leaves the columns as they are; the grid stays hidden for such a
// report.
void ResetSizeGridColumns(CMorvikNonExpPlainGrid* grid, int id)
{
    for (const SizeGridLayout& layout : kSizeGrids) {
        if (layout.id != id)
            continue;
        QList<int> widths = layout.widths;
        grid->ResetColumns(QString::fromLatin1(layout.titles).split(u'|'), widths);
    }
}

// The first ten entries of a list (the chart shows them; the grid shows all).
QStringList FirstTen(const QStringList& list)
{
    return list.mid(0, 10);
}

// A byte count as whole megabytes (fraction dropped).
QVariant MegabyteCell(const QString& bytes)
{
    // Integer division: 1572864 bytes (1.5 MB) shows as 1, and text that is not a number shows as
    // 0.
    return QVariant(static_cast<int>(bytes.trimmed().toLongLong() / 1048576));
}

// A growth report's size: "-" stays text, ".5" reads as 0.5.
QString GrowthSizeText(QString text)
{
    if (text.startsWith(QLatin1Char('.')))
        text.prepend(QLatin1Char('0'));
    return text;
}

// Keeps "-" as text because toFloat would turn it into 0, which reads like a real size.
QVariant GrowthSizeCell(const QString& text)
{
    if (text == QLatin1String("-"))
        return QVariant(text);
    return QVariant(text.toFloat());
}

// Expects sizes that went through GrowthSizeText: the test for "0.00" matches ".00" only after the
// zero was put in front. Growth from 0.00, or with a size of "-", has no rate and shows "-".
QVariant GrowthRateCell(const QString& initial, const QString& final, const QString& rate)
{
    if (initial == QLatin1String("-") || final == QLatin1String("-") || initial == QLatin1String("0.00"))
        return QVariant(QStringLiteral("-"));
    char buf[64];
    // Rounding to two decimals can leave a negative zero: a rate of -0.004 prints as "-0.00",
    // which becomes "0.00" before the conversion.
    std::snprintf(buf, sizeof buf, "%0.2f", rate.toDouble());
    QString text = QString::fromLatin1(buf);
    if (text == QLatin1String("-0.00"))
        text = QStringLiteral("0.00");
    return QVariant(text.toFloat());
}

// Pumps messages after a grid row from the eleventh on; true when the user stopped the fill.
bool RowPump(int row, bool everyRow)
{
    if (!everyRow && row <= 9)
        return false;
    // Handling the waiting events is what lets a cancel request come in while a fill loop is
    // running.
    QCoreApplication::processEvents();
    return g_bCancelRequested;
}

// Headings of the printed users pages. Reports 36 and 42 can print such pages but have no block on
// the canvas, which is why they appear here and not in kUsersBlocks.
QString UsersHeading(int id)
{
    switch (id) {
    case 11: return QStringLiteral("Showing folder size graph for selected users");
    case 12: return QStringLiteral("Showing Items split by Age graph for selected users");
    case 13: return QStringLiteral("Showing Items split by Size graph for selected users");
    case 27: return QStringLiteral("Showing OWA usage growth graph for selected users");
    case 28: return QStringLiteral("Showing Daily OWA User Usage graph for selected users");
    case 29: return QStringLiteral("Showing Hourly OWA User Usage graph for selected users");
    case 36: return QStringLiteral("Showing mailbox size growth graph for selected users");
    case 42: return QStringLiteral("Showing mailbox size graph for selected users");
    default: return {};
    }
}

// What the users block under the charts of reports 11-13 and 27-29 says: the heading when
// users were chosen, the heading for all users, and whether the mailbox reports list the
// mailboxes they could not open when no user was chosen.
struct UsersBlockText
{
    int reportId;
    const char* selected;
    const char* all;
    bool inaccessible;
};

const UsersBlockText kUsersBlocks[] = {
    {11, "Showing folder size graph for selected users", "Showing folder size graph for all users", true},
    {12, "Showing items split by Age graph for selected users", "Showing items split by Age graph for all users", true},
    {13, "Showing items split by Size graph for selected users", "Showing items split by Size graph for all users",
     true},
    {27, "Showing OWA usage growth graph for selected users", "Showing OWA usage growth graph for all users", false},
    {28, "Showing Daily OWA User Usage graph for selected users", "Showing Daily OWA User Usage graph for all users",
     false},
    {29, "Showing Hourly OWA User Usage graph for selected users", "Showing Hourly OWA User Usage graph for all users",
     false},
};

// Null means that the report has no users block; CanvasHeight also relies on this to decide
// whether extra height is needed for one.
const UsersBlockText* FindUsersBlock(int id)
{
    for (const UsersBlockText& b : kUsersBlocks)
        if (b.reportId == id)
            return &b;
    return nullptr;
}

} // namespace

// Builds the widgets once; a report load only clears, fills and shows them. The charts and the
// grid are children of the canvas, so they scroll together with the users block painted on it.
CBuiltInGraphTabGridView::CBuiltInGraphTabGridView(QWidget* parent) : CView(parent)
{
    m_pCanvas = CreateChartCanvas(this, m_pScroll, [this](QPainter& p) { PaintCanvas(p); });
    m_pUpperChart = new CBarView(m_pCanvas);
    m_pUpperChart->CreateChart(0);
    m_pLowerChart = new CBarView(m_pCanvas);
    m_pLowerChart->CreateChart(1);
    m_pGrid = new CMorvikNonExpPlainGrid(m_pCanvas);
    QList<int> widths{400, 400};
    // These columns stand only until ResetSizeGridColumns puts in those of the size report being
    // loaded.
    m_pGrid->InitColumns({QStringLiteral("Mailbox Name"), QStringLiteral("Mailbox Size(MB)")}, widths);
    m_pGrid->hide();

    OnMessage(UWM_LOAD_REPORT, [this](WPARAM w, LPARAM) { return OnLoadReport(static_cast<int>(w)); });
    OnMessage(UWM_SAVE_REPORT_AS, [this](WPARAM, LPARAM) { return OnSaveReportAs(); });
    OnMessage(UWM_RELOAD_REPORT, [this](WPARAM w, LPARAM) { return OnReloadReport(w); });
    OnMessage(UWM_PRINT_REPORT, [this](WPARAM, LPARAM) { return OnPrint(false); });
    OnMessage(UWM_PRINT_PREVIEW, [this](WPARAM, LPARAM) { return OnPrint(true); });
    OnMessage(UWM_CAPTION_DBLCLICK, [this](WPARAM, LPARAM) {
        m_pScroll->ensureVisible(0, 0);
        return LRESULT(1);
    });
    OnMessage(UWM_REFRESH_VIEW, [this](WPARAM, LPARAM) { return OnRefreshView(); });
}

// Defined here, where WaitDlg.h is included, because deleting the dialog held by m_pWaitDlg needs
// the complete CWaitDlg type.
CBuiltInGraphTabGridView::~CBuiltInGraphTabGridView() = default;

// Either the flag or the frame's own answer makes the run a scheduled one. The result decides
// between log lines and dialogs throughout the class; without a frame the run counts as
// interactive.
bool CBuiltInGraphTabGridView::Scheduled() const
{
    IMainFrame* frame = MainFrameOf(this);
    return frame && (frame->Flags().m_bScheduledRun || frame->IsScheduledRun());
}

void CBuiltInGraphTabGridView::Log(const QString& line)
{
    if (IMainFrame* frame = MainFrameOf(this))
        frame->WriteScheduleLog(line, 1);
}

// Several exits of one run may call this, since IsShown skips a window that is already gone. The
// CWaitDlg object stays in m_pWaitDlg, and the next load shows it again.
void CBuiltInGraphTabGridView::CloseWaitDialog()
{
    if (m_pWaitDlg && m_pWaitDlg->IsShown())
        m_pWaitDlg->DestroyWindow();
}

// A result of 0 means that no run was started, because there is no frame or the server settings
// are not available. A result of 1 says only that the run took place, even if it failed, found
// nothing or threw.
LRESULT CBuiltInGraphTabGridView::OnLoadReport(int reportId)
{
    m_pUpperChart->hide();
    m_pLowerChart->hide();
    m_pGrid->hide();
    IMainFrame* frame = MainFrameOf(this);
    if (frame == nullptr)
        return 0;
    // Borrowed from the frame and taken afresh at each load. The Run methods use them without null
    // checks, so they must be set before RunGraphReport.
    m_pFilter = &frame->Filter();
    m_pServerSettings = &frame->Settings();
    m_pRecordSet = &frame->Database();
    // Only an interactive run goes on to CheckServerSettings; a scheduled run without loaded
    // settings stops here.
    if (!m_pServerSettings->m_bLoaded && (Scheduled() || !frame->CheckServerSettings()))
        return 0;
    m_nReportId = static_cast<unsigned>(reportId);
    // The layout keeps its own copy of the id because OnRefreshView sets m_nReportId to 0, while a
    // later resize still places the charts of the last report.
    m_nLayoutReportId = reportId;
    if (!Scheduled()) {
        CloseWaitDialog();
        if (!m_pWaitDlg)
            m_pWaitDlg = std::make_unique<CWaitDlg>(this);
        m_pWaitDlg->ShowModeless(this, frame->FrameWindow());
        // Clears a cancel left over from an earlier run, which would otherwise keep the Run
        // methods from drawing.
        g_bCancelRequested = false;
    }
    // RunGraphReport hides the charts at its start and shows them only at its end, so an exception
    // in a builder leaves them hidden and the wait dialog is what remains to be closed.
    try {
        if (RunGraphReport())
            LayoutCharts();
    } catch (...) {
        CloseWaitDialog();
    }
    update();
    return 1;
}

LRESULT CBuiltInGraphTabGridView::OnReloadReport(WPARAM code)
{
    // After a preview the charts are still in place, so nothing is run again.
    if (code == RELOAD_AFTER_PREVIEW)
        return 1;
    if (m_nReportId != 0)
        OnLoadReport(static_cast<int>(m_nReportId));
    return static_cast<LRESULT>(m_nReportId);
}

LRESULT CBuiltInGraphTabGridView::OnRefreshView()
{
    m_pUpperChart->ClearChart();
    m_pLowerChart->ClearChart();
    SetChartState(true, QString());
    // With the id at 0, HasChartData is false and OnReloadReport runs nothing, so printing and
    // saving by hand have to wait for the next load.
    m_nReportId = 0;
    return 1;
}

// Switches the canvas between the charts and the "(No Data Found)" line. PaintCanvas reads both
// members, hence the repaint at the end. The grid is hidden in either state, so a caller that
// wants it must show it afterwards.
void CBuiltInGraphTabGridView::SetChartState(bool show, const QString& title)
{
    m_bHasData = show;
    m_strNoDataTitle = title;
    m_pUpperChart->setVisible(show);
    m_pLowerChart->setVisible(show);
    m_pGrid->hide();
    m_pCanvas->update();
}

// A two-chart report counts as present only when both charts are filled.
bool CBuiltInGraphTabGridView::HasChartData() const
{
    if (IsTwoChartReport(static_cast<int>(m_nReportId)))
        return m_pUpperChart->HasChart() && m_pLowerChart->HasChart();
    if (IsLowerOnlyReport(static_cast<int>(m_nReportId)) || IsSizeReport(static_cast<int>(m_nReportId)))
        return m_pLowerChart->HasChart();
    return false;
}

void CBuiltInGraphTabGridView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    // LayoutCharts reads its sizes from the scroll area, which therefore has to take the new size
    // first.
    m_pScroll->setGeometry(rect());
    LayoutCharts();
}

namespace {

// The canvas' height for a report in an area h high: the users block, when the report shows
// its charts with one, starts just below them and is reached by scrolling (usersBottom: the
// block's bottom); a size report's grid keeps some rows.
int CanvasHeight(int id, int h, bool chartsShown, int usersBottom)
{
    // The same split is worked out in ChartPlace and, through m_nChartAreaHeight, in LayoutCharts.
    // The three must change together, or the grid no longer starts 35 below its chart.
    const int half = (h + 10) / 2;
    int height = std::max(h, 400);
    // In an area 600 high, a report with a users block gets a canvas of at least 750, and more for
    // a long list: a block ending at 900 gives 925.
    if (chartsShown && FindUsersBlock(id) != nullptr)
        height = std::max(h + 150, usersBottom + 25);
    else if (IsSizeReport(id))
        height = std::max(height, half + 35 + std::max(h - (half + 35) - 5, 60) + 5);
    return height;
}

} // namespace

// Gives the rectangle of one chart on the canvas, or an empty one when the report does not use
// that chart. For an area of 800 by 600 and a scroll bar of 20, report 12 gets a width of 780,
// since its canvas is at least 750 high; the upper chart takes the first 305 rows and the lower
// one starts at 305.
QRect CBuiltInGraphTabGridView::ChartPlace(int reportId, bool upper, QSize area, int scrollBar)
{
    // The area has no frame and no horizontal scroll bar: the canvas is as wide as the area
    // less the vertical scroll bar when it is taller than the area.
    const int h = area.height();
    const int w = area.width() - (CanvasHeight(reportId, h, true, 0) > h ? scrollBar : 0);
    const int half = (h + 10) / 2;
    if (IsTwoChartReport(reportId))
        return upper ? QRect(0, 0, w, half) : QRect(0, half, w, half);
    if (upper)
        return {};
    if (IsLowerOnlyReport(reportId))
        return {0, 0, w, h};
    if (IsSizeReport(reportId))
        return {0, 0, w, half};
    return {};
}

void CBuiltInGraphTabGridView::LayoutCharts()
{
    int w = m_pScroll->width();
    const int h = m_pScroll->height();
    // Must be set before the call of UsersBlock below, which takes it as the top of the block.
    m_nChartAreaHeight = h + 10;
    m_nScrollHeight = h + 150;
    const int half = m_nChartAreaHeight / 2;
    const int id = m_nLayoutReportId;
    const int scrollBar = m_pScroll->verticalScrollBar()->sizeHint().width();
    // With a null painter UsersBlock serves as a measurement: its result is the bottom of the
    // block, so the canvas gets its height before anything is painted. Without data the block is
    // not painted and counts as 0.
    const int canvasHeight = CanvasHeight(id, h, m_bHasData, m_bHasData ? UsersBlock(nullptr, w) : 0);
    // An empty rectangle means that the report has no such chart; the widget then keeps its old
    // geometry.
    if (const QRect upper = ChartPlace(id, true, m_pScroll->size(), scrollBar); !upper.isEmpty())
        m_pUpperChart->setGeometry(upper);
    if (const QRect lower = ChartPlace(id, false, m_pScroll->size(), scrollBar); !lower.isEmpty())
        m_pLowerChart->setGeometry(lower);
    if (canvasHeight > h)
        w -= scrollBar;
    if (IsSizeReport(id))
        m_pGrid->setGeometry(0, half + 35, w, std::max(h - (half + 35) - 5, 60));
    m_pCanvas->resize(w, canvasHeight);
}

void CBuiltInGraphTabGridView::PaintCanvas(QPainter& p)
{
    if (m_bHasData) {
        UsersBlock(&p, m_pCanvas->width());
        return;
    }
    const QString text = m_strNoDataTitle + kNoData;
    p.setPen(Qt::black);
    const int tw = p.fontMetrics().horizontalAdvance(text);
    // drawText places the baseline, so adding the ascent puts the top of the text 30 below the
    // canvas edge. The text is centred on the visible width rather than on the canvas.
    p.drawText(m_pScroll->viewport()->width() / 2 - tw / 2, 30 + p.fontMetrics().ascent(), text);
}

// Serves both PaintCanvas, with a painter, and LayoutCharts, without one, so that the painted and
// the measured block agree. Returns the block's bottom, or 0 for a report without a block. Chosen
// users take precedence; only without them do the mailbox reports list the mailboxes they could
// not open.
int CBuiltInGraphTabGridView::UsersBlock(QPainter* p, int width) const
{
    const UsersBlockText* block = FindUsersBlock(m_nLayoutReportId);
    if (block == nullptr)
        return 0;
    const int y0 = m_nChartAreaHeight;
    if (p != nullptr) {
        p->setPen(Qt::black);
        p->drawLine(0, y0 + 20, width, y0 + 20);
    }
    const int headingTop = y0 + 20 + UsersBlockLineHeight();
    if (!m_arrUserLines.isEmpty())
        return DrawUsersBlock(p, headingTop, QString::fromLatin1(block->selected), QStringLiteral("Filtered Users"),
                              m_arrUserLines);
    const QString all = QString::fromLatin1(block->all);
    if (!block->inaccessible)
        return DrawUsersBlock(p, headingTop, all, QString(), {});
    QStringList names;
    if (m_pFilter != nullptr)
        for (const QString& n : m_pFilter->m_arrInaccessibleUsers)
            if (!n.isEmpty())
                names << n + QStringLiteral("(Inaccessible)");
    if (names.isEmpty())
        return y0 + 20; // nothing below the line
    return DrawUsersBlock(p, headingTop, all, QStringLiteral("Inaccessible Users"), names);
}

// Bundles borrowed pointers. The host is kept by address, so it must outlive the request; the Run
// methods ensure this with a local host that lives until they return.
ReportRequest CBuiltInGraphTabGridView::Request(IReportHost& host) const
{
    ReportRequest request;
    request.reportId = static_cast<int>(m_nReportId);
    request.recordSet = m_pRecordSet;
    request.filter = m_pFilter;
    request.settings = m_pServerSettings;
    request.host = &host;
    return request;
}

// A period set in the filter takes precedence over first and last. When the filter covers all
// dates, those two are used only if the caller passes always; otherwise the title stays without a
// period.
QString CBuiltInGraphTabGridView::PeriodTitle(const QString& title, bool always, const QString& first,
                                              const QString& last) const
{
    if (!m_pFilter->m_bAllDates)
        return title + QStringLiteral(" from ") + m_pFilter->GetStartDate() + QStringLiteral(" to ") +
               m_pFilter->GetEndDate();
    if (always)
        return title + QStringLiteral(" from ") + first + QStringLiteral(" to ") + last;
    return title;
}

// Common exit of the Run methods. It returns false so that they can return its result directly,
// and RunGraphReport then skips showing the charts.
bool CBuiltInGraphTabGridView::ReportFailed(const CErrorInfo& error, const QString& title, bool showMessage)
{
    if (Scheduled()) {
        Log(ScheduledChartFailureText(error));
        m_bExportHasData = 0;
        // Finding nothing does not count as a failure: m_bDataFailed is false, so OnSaveReportAs
        // goes on and tells the export through m_bExportHasData that there is no data. Any other
        // error stops the scheduled save.
        m_bDataFailed = !error.NothingFound();
    } else {
        if (showMessage && !error.GetMessageText().isEmpty())
            ShowProductMessage(error.GetMessageText(), MB_ICONERROR);
        CloseWaitDialog();
    }
    SetChartState(false, title);
    m_pGrid->hide();
    return false;
}

// For a builder that succeeded but returned empty lists. Marking the error as nothing found keeps
// a scheduled save going, and no message box is asked for because the canvas already says so.
bool CBuiltInGraphTabGridView::ReportEmpty(const QString& title)
{
    CErrorInfo none;
    none.SetNothingFound();
    return ReportFailed(none, title, false);
}

// Returns false only when a Run method went through ReportFailed. A cancelled run returns true as
// well, so its charts appear, empty if the cancel came before drawing.
bool CBuiltInGraphTabGridView::RunGraphReport()
{
    m_bDataFailed = false;
    SetChartState(true, QString());
    // The two-chart layout is the default; a Run method for a single chart sets this to 0 once it
    // has its data.
    m_bTwoChartLayout = 1;
    m_pUpperChart->ClearChart();
    m_pLowerChart->ClearChart();
    // SetChartState has just made both charts visible, so they are hidden again until the data is
    // there.
    m_pUpperChart->hide();
    m_pLowerChart->hide();
    m_pGrid->hide();
    // The rows go before the columns are reset, so that no row of the last report ends up under
    // new headings.
    m_pGrid->RemoveAllRows();
    const int id = static_cast<int>(m_nReportId);
    ResetSizeGridColumns(m_pGrid, id);
    if (Scheduled())
        Log(QStringLiteral("Ready to fetch data."));
    bool ok = true;
    switch (id) {
    case 6: ok = RunDeliveryTimeSplit(); break;
    case 8: ok = RunDeliveryStatus(); break;
    case 11: ok = RunFolderSizes(); break;
    case 12:
    case 13: ok = RunItemSplit(); break;
    case 34: ok = RunStoreSizes(); break;
    case 41: ok = RunPublicStoreSizes(); break;
    case 42: ok = RunMailboxSizes(); break;
    case 35:
    case 36:
    case 43: ok = RunSizeGrowth(); break;
    case 27: ok = RunOwaUsageGrowth(); break;
    case 28:
    case 29: ok = RunOwaUserUsage(); break;
    default: break; // any other id runs only the shared steps
    }
    if (!ok)
        return false;
    CloseWaitDialog();
    if (!m_bTwoChartLayout) {
        // The upper chart belongs to no single-chart report and is kept out of the way; among
        // those, the size reports add the grid.
        m_pUpperChart->hide();
        m_pLowerChart->show();
        if (IsSizeReport(id))
            m_pGrid->show();
    } else {
        m_pUpperChart->show();
        m_pLowerChart->show();
    }
    return true;
}

// Call this after the builder: the marks are cleared before the run and are read here by index. A
// name without a mark stays as it is, because value(i) gives an empty string past the end.
void CBuiltInGraphTabGridView::SetUserLinesWithMarks()
{
    m_arrUserLines.clear();
    for (int i = 0; i < m_pFilter->m_arrUserNames.size(); ++i)
        m_arrUserLines << m_pFilter->m_arrUserNames[i] + m_pFilter->m_arrMailboxMarks.value(i);
}

bool CBuiltInGraphTabGridView::RunFolderSizes()
{
    const QString title = QStringLiteral("Folder Size Graph");
    // Marks and names of the last run are dropped first; if this run fails or is cancelled, they
    // would otherwise still stand beside its result.
    m_pFilter->m_arrMailboxMarks.clear();
    m_arrUserLines.clear();
    CFrameReportHost host(*MainFrameOf(this));
    CErrorInfo error;
    std::unique_ptr<FolderSizeSet> set = BuildFolderSizeSeries(error, Request(host));
    // A set whose three lists are all empty is treated like no set at all; entries in one of them
    // are enough to go on.
    if (!set || (set->FolderNames.isEmpty() && set->FolderSizes.isEmpty() && set->FolderItemCounts.isEmpty()))
        return ReportFailed(error, title, true);
    // After a cancel nothing is drawn and no message appears; returning true keeps a cancel apart
    // from a failure.
    if (!g_bCancelRequested) {
        m_pUpperChart->DrawReportChart(&set->FolderNames, &set->FolderSizes, 100, 11, title);
        m_pLowerChart->DrawReportChart(&set->FolderNames, &set->FolderItemCounts, 200, 11, title);
        SetUserLinesWithMarks();
    }
    return true;
}

namespace {

bool IsSizeUnit(const QString& unit)
{
    return unit == QLatin1String("KB") || unit == QLatin1String("MB") || unit == QLatin1String("GB");
}

bool IsTimeUnit(const QString& unit)
{
    for (const char* u : {"Second", "Minute", "Hour", "Day", "Week", "Month"})
        if (unit == QLatin1String(u))
            return true;
    return false;
}

// The filter's levels of a split chart, or the defaults when there are none or they are of
// the other kind; the filter keeps them. timeUnit: the unit of the time defaults.
void BucketDefaults(QStringList& values, QStringList& units, bool sizes, const QString& timeUnit = {})
{
    // Only the first unit is tested, and it decides for the whole list. A time chart whose first
    // unit is "KB" gets 1 to 6 in timeUnit; a size chart whose first unit is "Hour" gets 1, 5, 10,
    // 20, 50 and 100 KB.
    const QString first = units.value(0);
    if (!values.isEmpty() && !(sizes ? IsTimeUnit(first) : IsSizeUnit(first)))
        return;
    static const char* const kSizeValues[] = {"1", "5", "10", "20", "50", "100"};
    static const char* const kTimeValues[] = {"1", "2", "3", "4", "5", "6"};
    values.clear();
    units.clear();
    for (int i = 0; i < 6; ++i) {
        values << QString::fromLatin1(sizes ? kSizeValues[i] : kTimeValues[i]);
        units << (sizes ? QStringLiteral("KB") : timeUnit);
    }
}

} // namespace

// Reports 12 and 13 share their steps and differ in levels, builder and bucketing. The list of
// dates is filled for report 12 only; the sizes serve both.
bool CBuiltInGraphTabGridView::RunItemSplit()
{
    const int id = static_cast<int>(m_nReportId);
    const QString title = id == 12 ? QStringLiteral("Items split by Age") : QStringLiteral("Items split by Size");
    m_arrUserLines.clear();
    m_pFilter->m_arrMailboxMarks.clear();
    // The defaults are written into the filter's own lists, and the bucketing further down reads
    // the levels from there.
    if (id == 12)
        BucketDefaults(m_pFilter->m_arrItemAgeValues, m_pFilter->m_arrItemAgeUnits, false, QStringLiteral("Minute"));
    else
        BucketDefaults(m_pFilter->m_arrItemSizeValues, m_pFilter->m_arrItemSizeUnits, true);
    CFrameReportHost host(*MainFrameOf(this));
    CErrorInfo error;
    QStringList dates, sizes;
    const bool built = id == 12 ? BuildItemsByAgeSeries(error, Request(host), dates, sizes)
                                : BuildItemsBySizeSeries(error, Request(host), sizes);
    if (!built)
        return ReportFailed(error, title, true);
    if (g_bCancelRequested)
        return true;
    SetUserLinesWithMarks();
    const BucketChart chart =
        id == 12 ? ItemsByAgeBuckets(m_pFilter->m_arrItemAgeValues, m_pFilter->m_arrItemAgeUnits, dates, sizes,
                                     QDateTime::currentDateTime())
                 : ItemsBySizeBuckets(m_pFilter->m_arrItemSizeValues, m_pFilter->m_arrItemSizeUnits, sizes);
    // Empty() is true when no level has a known unit and a value above 0. The charts then stay
    // cleared, while the run still counts as done.
    if (!chart.Empty() && !g_bCancelRequested) {
        m_pUpperChart->DrawReportChart(&chart.labels, &chart.counts, 100, id, title);
        m_pLowerChart->DrawReportChart(&chart.labels, &chart.second, 200, id, title);
    }
    return true;
}

bool CBuiltInGraphTabGridView::RunDeliveryTimeSplit()
{
    const QString title = QStringLiteral("Message split by delivery time");
    BucketDefaults(m_pFilter->m_arrDeliveryTimeValues, m_pFilter->m_arrDeliveryTimeUnits, false,
                   QStringLiteral("Second"));
    CFrameReportHost host(*MainFrameOf(this));
    CErrorInfo error;
    const std::unique_ptr<DeliveryDelaySeries> series = BuildDeliveryTimeSplitSeries(error, Request(host));
    if (!series)
        return ReportFailed(error, title, true);
    if (g_bCancelRequested)
        return true;
    // Delays and counts belong together by index; the counts go in as weights, so the buckets hold
    // messages and not distinct delays.
    const BucketChart chart = DeliveryTimeBuckets(m_pFilter->m_arrDeliveryTimeValues, m_pFilter->m_arrDeliveryTimeUnits,
                                                  series->delays, series->counts);
    if (!chart.Empty()) {
        const QString text = PeriodTitle(title, false, {}, {});
        m_pUpperChart->DrawReportChart(&chart.labels, &chart.counts, 100, 6, text);
        m_pLowerChart->DrawReportChart(&chart.labels, &chart.second, 200, 6, text);
    }
    return true;
}

bool CBuiltInGraphTabGridView::RunDeliveryStatus()
{
    const QString title = QStringLiteral("Message Delivery Status");
    CFrameReportHost host(*MainFrameOf(this));
    CErrorInfo error;
    int delivered = 0, nonDelivered = 0;
    if (!BuildDeliveryStatusSeries(error, Request(host), delivered, nonDelivered))
        return ReportFailed(error, title, true);
    const QStringList labels{QStringLiteral("Delivered"), QStringLiteral("Non-Delivered")};
    const QStringList counts{QString::number(delivered), QString::number(nonDelivered)};
    QStringList percentages{QStringLiteral("0"), QStringLiteral("0")};
    const int total = delivered + nonDelivered;
    // Without any message both percentages stay "0" and the division is avoided. With 3 delivered
    // and 1 not, they become "75.000000" and "25.000000".
    if (total != 0) {
        for (int i = 0; i < 2; ++i) {
            const float share = static_cast<float>(i == 0 ? delivered : nonDelivered) * 100.0f / static_cast<float>(total);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%f", static_cast<double>(share));
            percentages[i] = QString::fromLatin1(buf);
        }
    }
    if (!g_bCancelRequested) {
        const QString text = PeriodTitle(title, false, {}, {});
        m_pUpperChart->DrawReportChart(&labels, &counts, 100, 8, text);
        m_pLowerChart->DrawReportChart(&labels, &percentages, 200, 8, text);
    }
    return true;
}

bool CBuiltInGraphTabGridView::RunOwaUsageGrowth()
{
    const QString title = QStringLiteral("OWA Usage Growth");
    // The names are taken over without marks, unlike in the mailbox reports 11 to 13.
    m_arrUserLines = m_pFilter->m_arrUserNames;
    CFrameReportHost host(*MainFrameOf(this));
    CErrorInfo error;
    QStringList days, counts;
    QString first, last;
    const std::unique_ptr<ChartSeriesSet> set = BuildOwaUsageGrowthReport(error, Request(host), days, counts, first, last);
    if (!set)
        return ReportFailed(error, title, true);
    m_bTwoChartLayout = 0;
    // Passing true makes the title name a period even when the filter covers all dates; first and
    // last come from the builder.
    if (!g_bCancelRequested)
        m_pLowerChart->DrawReportChart(&set->Column0, &set->Column1, 100, 27, PeriodTitle(title, true, first, last));
    return true;
}

bool CBuiltInGraphTabGridView::RunOwaUserUsage()
{
    const int id = static_cast<int>(m_nReportId);
    const QString title = id == 28 ? QStringLiteral("Daily OWA User Usage") : QStringLiteral("Hourly OWA User Usage");
    m_arrUserLines = m_pFilter->m_arrUserNames;
    CFrameReportHost host(*MainFrameOf(this));
    CErrorInfo error;
    QStringList labels, values;
    const bool built = id == 28 ? BuildDailyOwaUserUsageReport(error, Request(host), labels, values)
                                : BuildHourlyOwaUserUsageReport(error, Request(host), labels, values);
    if (!built)
        return ReportFailed(error, title, true);
    m_bTwoChartLayout = 0;
    // Here the title carries a period only when the filter sets one, as no first and last day are
    // at hand.
    if (!g_bCancelRequested)
        m_pLowerChart->DrawReportChart(&labels, &values, 100, id, PeriodTitle(title, false, {}, {}));
    return true;
}

bool CBuiltInGraphTabGridView::RunStoreSizes()
{
    const QString title = QStringLiteral("Information Store Size");
    CFrameReportHost host(*MainFrameOf(this));
    CErrorInfo error;
    QStringList names, groups, sizes, edb, stm;
    QString date;
    const bool built = BuildInformationStoreSizeReport(error, Request(host), names, groups, sizes, edb, stm, date);
    if (!built)
        return ReportFailed(error, title, true);
    if (names.isEmpty() && sizes.isEmpty())
        return ReportEmpty(title);
    m_bTwoChartLayout = 0;
    for (int i = 0; i < names.size(); ++i) {
        const QString stmBytes = stm.value(i).trimmed();
        // An Stm size of "-1" is shown as "-", because MegabyteCell would divide it down to 0.
        m_pGrid->AddRowValues({names[i], groups.value(i), MegabyteCell(sizes.value(i)), MegabyteCell(edb.value(i)),
                               stmBytes == QLatin1String("-1") ? QVariant(QStringLiteral("-")) : MegabyteCell(stmBytes)});
        // Stopping the fill leaves the grid short but not the chart, which is drawn afterwards
        // from the lists themselves.
        if (RowPump(i, false))
            break;
    }
    const QStringList n10 = FirstTen(names), s10 = FirstTen(sizes), e10 = FirstTen(edb), t10 = FirstTen(stm);
    // The chart gets the sizes as the texts the builder returned, for at most ten stores; the
    // conversion to whole megabytes is made for the grid cells only.
    m_pLowerChart->DrawReportChart(&n10, &s10, 100, 34, title, date, &e10, &t10);
    return true;
}

bool CBuiltInGraphTabGridView::RunPublicStoreSizes()
{
    const QString title = QStringLiteral("Public Store Size");
    CFrameReportHost host(*MainFrameOf(this));
    CErrorInfo error;
    QStringList names, groups, sizes;
    QString date;
    if (!BuildPublicStoreSizeReport(error, Request(host), names, groups, sizes, date))
        return ReportFailed(error, title, true);
    if (names.isEmpty() && sizes.isEmpty())
        return ReportEmpty(title);
    m_bTwoChartLayout = 0;
    for (int i = 0; i < names.size(); ++i) {
        m_pGrid->AddRowValues({names[i], groups.value(i), MegabyteCell(sizes.value(i))});
        // Passing true lets a cancel take effect from the first row on, while the other grids
        // start looking at the eleventh.
        if (RowPump(i, true))
            break;
    }
    const QStringList n10 = FirstTen(names), s10 = FirstTen(sizes);
    m_pLowerChart->DrawReportChart(&n10, &s10, 41, 41, title, date);
    return true;
}

bool CBuiltInGraphTabGridView::RunMailboxSizes()
{
    const QString title = QStringLiteral("Mailbox Size");
    // For report 42 these names show up only in print, since it has no users block on the canvas.
    m_arrUserLines = m_pFilter->m_arrUserNames;
    CFrameReportHost host(*MainFrameOf(this));
    CErrorInfo error;
    QStringList names, sizes;
    QString date;
    if (!BuildMailboxSizeReport(error, Request(host), names, sizes, date))
        return ReportFailed(error, title, true);
    if (names.isEmpty() && sizes.isEmpty())
        return ReportEmpty(title);
    m_bTwoChartLayout = 0;
    for (int i = 0; i < names.size(); ++i) {
        m_pGrid->AddRowValues({names[i], MegabyteCell(sizes.value(i))});
        if (RowPump(i, false))
            break;
    }
    const QStringList n10 = FirstTen(names), s10 = FirstTen(sizes);
    m_pLowerChart->DrawReportChart(&n10, &s10, 100, 42, title, date);
    return true;
}

bool CBuiltInGraphTabGridView::RunSizeGrowth()
{
    const int id = static_cast<int>(m_nReportId);
    const QString title = id == 35   ? QStringLiteral("Information Store Size Growth")
                          : id == 36 ? QStringLiteral("Mailbox Size Growth")
                                     : QStringLiteral("Public Store Size Growth");
    if (id == 36)
        m_arrUserLines = m_pFilter->m_arrUserNames;
    CFrameReportHost host(*MainFrameOf(this));
    CErrorInfo error;
    SizeGrowthResult r;
    QString first, last;
    const bool built = id == 36 ? BuildMailboxSizeGrowthReport(error, Request(host), r, first, last)
                                : BuildStoreSizeGrowthReport(error, Request(host), r, first, last);
    if (!built)
        return ReportFailed(error, title, true);
    // Report 36 still counts as having data when it has final sizes but no names; the grid then
    // stays without rows and the chart is drawn alone.
    if (r.names.isEmpty() && (id != 36 || r.finalSizes.isEmpty()))
        return ReportEmpty(title);
    m_bTwoChartLayout = 0;
    for (int i = 0; i < r.names.size(); ++i) {
        const QString initial = GrowthSizeText(r.initialSizes.value(i));
        const QString final = GrowthSizeText(r.finalSizes.value(i));
        QList<QVariant> row{r.names[i]};
        // Report 36 has no storage group column, so its rows have four cells where those of 35 and
        // 43 have five, matching kSizeGrids.
        if (id != 36)
            row << r.groups.value(i);
        row << GrowthSizeCell(initial) << GrowthSizeCell(final)
            << GrowthRateCell(initial, final, r.growthRates.value(i));
        m_pGrid->AddRowValues(row);
        if (RowPump(i, false))
            break;
    }
    // The chart uses series lists of its own, not the lists behind the grid rows, so a stopped
    // fill does not shorten it.
    m_pLowerChart->DrawReportChart(&r.seriesLabels, &r.seriesSizes, id == 43 ? 43 : 100, id,
                                   PeriodTitle(title, true, first, last), QString(), &r.seriesDates, &r.days);
    return true;
}

// ---- saving --------------------------------------------------------------------------------

LRESULT CBuiltInGraphTabGridView::OnSaveReportAs()
{
    // Saving goes in three steps: the charts are written as pictures, ExportChartReport writes the
    // document with their folder at hand, and the pictures are removed. A scheduled run reads its
    // target from the schedule, an interactive one asks the user.
    const int id = static_cast<int>(m_nReportId);
    QStringList numbers;
    for (int n : ReportPictureNumbers(id))
        numbers << QString::number(n);
    ChartSaveTarget target;
    const bool scheduled = Scheduled();
    // A report that found nothing gets past this test and is saved as one without data; only a
    // failed one stops here.
    if (scheduled && m_bDataFailed)
        return 0;
    if (scheduled) {
        Log(QStringLiteral("Starting to save file with reading schedular information."));
        IMainFrame* frame = MainFrameOf(this);
        QString format, name, failure;
        if (!ReadChartSchedule(frame ? frame->GetRunningScheduleName() : QString(), format, name, failure)) {
            Log(failure);
            return 0;
        }
        Log(QStringLiteral("Started to Write Bmp."));
        target = ScheduledChartSaveTarget(format, name);
    } else {
        if (!HasChartData()) {
            ShowProductMessage(QStringLiteral("There is no report to be saved."), MB_ICONINFORMATION);
            return 0;
        }
        if (!ChooseChartSaveTarget(this, false, target))
            return 0;
    }
    // An id without picture numbers has nothing to write and is answered as handled.
    if (numbers.isEmpty())
        return 1;
    // Two-chart reports save the upper chart first.
    const bool two = numbers.size() == 2;
    for (int i = 0; i < numbers.size(); ++i) {
        const CBarView* chart = (two && i == 0) ? m_pUpperChart : m_pLowerChart;
        // Cleared before the call and copied right after it, because a later library call may
        // overwrite the reason that ChartPictureFailed is given.
        errno = 0;
        if (chart->SaveChartImage(target.PicturePath(numbers[i]), target.jpeg, id, scheduled, PagePictureSize(target, id, i),
                                  PagePictureDensity(target)) < 0) {
            const int err = errno;
            return ChartPictureFailed(MainFrameOf(this), scheduled, target, numbers, i, err);
        }
    }
    if (id == 36 && scheduled) {
        Log(QStringLiteral("Write Bmp completed."));
        Log(QStringLiteral("Starting to write data into file."));
    }
    // When saving by hand the data flag is 1, since HasChartData was checked above; a scheduled
    // run passes on its member instead, which ReportFailed sets to 0.
    const ExportOptions options{scheduled ? 1 : 0, scheduled ? m_bExportHasData : 1};
    errno = 0; // the reason shown is the export's own, not one an earlier call left
    // The grid goes along for size reports only. A result of 0 means that the document was not
    // written.
    const int written =
        ExportChartReport(&options, target.document, target.format, id, nullptr, IsSizeReport(id) ? m_pGrid : nullptr,
                          ChartExportContext(MainFrameOf(this), target.pictureFolder));
    const int err = errno;
    if (scheduled) {
        if (id == 36 && written == 0)
            Log(QStringLiteral("Writing data into file failed."));
        if (written == 0)
            Log(FileWriteFailureText(QStringLiteral("The report"), target.document, SystemErrorReason(err)));
    } else {
        ShowChartSaveOutcome(written, target, err);
    }
    // Has to come after the export, which is given the folder these pictures are in.
    RemoveChartPictures(target, numbers);
    return 1;
}

// ---- printing ------------------------------------------------------------------------------

int CBuiltInGraphTabGridView::PageCount() const
{
    // Page 1 is the cover, then come two charts or one, then the users pages. Reports 6 and 8 have
    // no users list, so three pages are complete. Reports 11 to 13 fall back on the inaccessible
    // mailboxes when no user was chosen, just as the canvas does.
    const int id = static_cast<int>(m_nReportId);
    const int users = static_cast<int>(m_arrUserLines.size());
    if (id == 6 || id == 8)
        return 3;
    if (IsTwoChartReport(id))
        return users > 0 ? PagesWithUsers(2, users)
                         : PagesWithUsers(2, static_cast<int>(m_pFilter ? m_pFilter->m_arrInaccessibleUsers.size() : 0));
    if (IsLowerOnlyReport(id) || IsSizeReport(id))
        return PagesWithUsers(1, users);
    return 1;
}

LRESULT CBuiltInGraphTabGridView::OnPrint(bool preview)
{
    if (!HasChartData())
        return 0;
    // The callback reads the members at the time a page is drawn, so the report must stay loaded
    // until the command has returned.
    RunPrintCommand(this, PageCount(), [this](QPainter& p, int page, const QRect& r) { PrintPage(p, page, r); },
                    preview);
    return 1;
}

void CBuiltInGraphTabGridView::PrintPage(QPainter& p, int page, const QRect& rect)
{
    const int id = static_cast<int>(m_nReportId);
    const int pages = PageCount();
    if (page == 1) {
        ReportHeader header;
        if (IMainFrame* frame = MainFrameOf(this))
            frame->GetReportHeader(header);
        // The date is fixed with the first cover page and then reused, so a preview and the print
        // after it carry the same one.
        if (m_strPrintDate.isEmpty())
            m_strPrintDate = PrintDateNow();
        PrintCoverPage(p, rect, header, m_strPrintDate, page, pages);
        return;
    }
    // Pages between the cover and this one hold charts: 2 and 3 in a two-chart report, the upper
    // chart first, and only 2 in the others.
    const int firstUserPage = IsTwoChartReport(id) ? 4 : 3;
    if (page < firstUserPage) {
        const CBarView* chart = (IsTwoChartReport(id) && page == 2) ? m_pUpperChart : m_pLowerChart;
        PrintChartPage(p, rect, chart->ChartControl());
        return;
    }
    // Index of the first name on the page, at 30 names a page: in report 12, page 4 starts at 0
    // and page 5 at 30. PageCount has to allow for the same number of names.
    const int first = (page - firstUserPage) * 30;
    if (!m_arrUserLines.isEmpty()) {
        PrintUserListPage(p, rect, UsersHeading(id), QStringLiteral("Filtered users:"), m_arrUserLines, first);
        return;
    }
    QStringList inaccessible;
    if (m_pFilter != nullptr)
        for (const QString& n : m_pFilter->m_arrInaccessibleUsers)
            if (!n.isEmpty())
                inaccessible << n + QStringLiteral("(Inaccessible)");
    QString heading = UsersHeading(id);
    // Turns the heading for chosen users into the one for all users, with the small "items" that
    // the canvas block uses. The heading of report 11 has no "Showing Items", so the second
    // replacement leaves it alone.
    heading.replace(QStringLiteral("for selected users"), QStringLiteral("for all users"));
    heading.replace(QStringLiteral("Showing Items"), QStringLiteral("Showing items"));
    PrintUserListPage(p, rect, heading, QStringLiteral("Inaccessible users:"), inaccessible, first);
}
