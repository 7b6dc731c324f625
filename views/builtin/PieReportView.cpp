/*
 * Runs the reports drawn as pies or lines: 24 and 37 on line charts, 33 as four pies with a totals
 * table. OnLoadReport drives a run: RunPieReport clears the last result and picks the method for
 * the id, that method gets its data from a builder and draws, and LayoutCharts then places and
 * shows the panes. The report id and the data and printable flags outlive the run, and painting,
 * saving and printing go by them. A scheduled run takes the same path but logs its failures
 * instead of showing messages.
 */
#include "views/builtin/PieReportView.h"

#include "data/BuiltinReportCatalogue.h"
#include "data/CancelFlag.h"
#include "data/Filter.h"
#include "data/FrameServices.h"
#include "export/ExportDispatch.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/ui/WaitDlg.h"
#include "platform/win/ErrorText.h"
#include "reports/directory/TrafficGrowthSeries.h"
#include "reports/usage/DomainTrafficReports.h"
#include "reports/usage/StoreSizeReports.h"
#include "views/builtin/BuiltInSimpleTabGridView.h"
#include "views/charts/ChartPrinting.h"
#include "views/charts/ChartCanvas.h"
#include "views/charts/ChartSave.h"
#include "views/charts/LineView.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>

#include <cerrno>

namespace {

const QString kNoData = QStringLiteral("(No Data Found)");

// A byte total of the comparison in whole megabytes; a total under one megabyte that is not 0
// still shows as 1.
long long ComparisonMegabytes(quint64 bytes)
{
    // Only 1 to 1,048,575 bytes are raised to 1. From one megabyte up the division below rounds
    // down, so 1,572,864 bytes give 1 and 2,097,152 give 2, while 0 stays 0.
    if (bytes >= 1 && bytes <= 1048575)
        return 1;
    return static_cast<long long>(bytes / 1024 / 1024);
}

} // namespace

CBuiltInPieGraphTabView::CBuiltInPieGraphTabView(QWidget* parent) : CView(parent)
{
    m_pCanvas = CreateChartCanvas(this, m_pScroll, [this](QPainter& p) { PaintCanvas(p); });
    // The loop variable is a reference to the array's pointer, so each new pane is stored in
    // m_pies itself.
    for (CPiView*& pie : m_pies) {
        pie = new CPiView(m_pCanvas);
        pie->CreateChart();
    }
    m_pTotals = new QTableWidget(m_pCanvas);
    m_pTotals->verticalHeader()->setVisible(false);
    m_pUpperLineChart = new CLineView(m_pCanvas);
    m_pUpperLineChart->CreateChart();
    m_pLowerLineChart = new CLineView(m_pCanvas);
    m_pLowerLineChart->CreateChart();
    HideCharts();

    OnMessage(UWM_LOAD_REPORT, [this](WPARAM w, LPARAM) { return OnLoadReport(static_cast<int>(w)); });
    OnMessage(UWM_SAVE_REPORT_AS, [this](WPARAM, LPARAM) { return OnSaveReportAs(); });
    OnMessage(UWM_RELOAD_REPORT, [this](WPARAM w, LPARAM) { return OnReloadReport(w); });
    OnMessage(UWM_PRINT_REPORT, [this](WPARAM, LPARAM) { return OnPrint(false); });
    OnMessage(UWM_PRINT_PREVIEW, [this](WPARAM, LPARAM) { return OnPrint(true); });
    OnMessage(UWM_CAPTION_DBLCLICK, [](WPARAM, LPARAM) { return LRESULT(1); });
    OnMessage(UWM_REFRESH_VIEW, [this](WPARAM, LPARAM) { return OnRefreshView(); });
}

CBuiltInPieGraphTabView::~CBuiltInPieGraphTabView() = default;

bool CBuiltInPieGraphTabView::Scheduled() const
{
    IMainFrame* frame = MainFrameOf(this);
    // Either sign is enough, the flag or the frame's own answer. Without a frame the run counts as
    // interactive.
    return frame && (frame->Flags().m_bScheduledRun || frame->IsScheduledRun());
}

void CBuiltInPieGraphTabView::Log(const QString& line)
{
    if (IMainFrame* frame = MainFrameOf(this))
        frame->WriteScheduleLog(line, 1);
}

void CBuiltInPieGraphTabView::CloseWaitDialog()
{
    // ReportFailure or RunTrafficComparison may have closed the dialog before OnLoadReport closes
    // it at the end, and a scheduled run need not have one, so both cases are passed over.
    if (m_pWaitDlg && m_pWaitDlg->IsShown())
        m_pWaitDlg->DestroyWindow();
}

void CBuiltInPieGraphTabView::HideCharts()
{
    for (CPiView* pie : m_pies)
        pie->hide();
    m_pTotals->hide();
    m_pUpperLineChart->hide();
    m_pLowerLineChart->hide();
}

// Only records the state and hides the panes; the title appears when PaintCanvas next runs, which
// OnLoadReport asks for at its end.
void CBuiltInPieGraphTabView::ShowNoDataTitle(const QString& title)
{
    m_bHasData = false;
    m_strNoDataTitle = title;
    HideCharts();
}

LRESULT CBuiltInPieGraphTabView::OnLoadReport(int reportId)
{
    m_bCleared = false;
    HideCharts();
    m_bTwoLineCharts = 1;
    IMainFrame* frame = MainFrameOf(this);
    if (frame == nullptr)
        return 0;
    // With settings not loaded, a scheduled run stops at once without asking, while an interactive
    // one goes on only if CheckServerSettings succeeds. The report id is still the previous one at
    // this point.
    if (!frame->Settings().m_bLoaded && (Scheduled() || !frame->CheckServerSettings()))
        return 0;
    m_nReportId = reportId;
    if (!Scheduled()) {
        CloseWaitDialog();
        if (!m_pWaitDlg)
            m_pWaitDlg = std::make_unique<CWaitDlg>(this);
        m_pWaitDlg->ShowModeless(this, frame->FrameWindow());
        // The drawing steps test this flag, so a cancel left over from an earlier run would keep
        // this one from drawing its charts.
        g_bCancelRequested = false;
    }
    m_bPrintable = true;
    m_bComparisonShown = false;
    // When there is nothing to place, the canvas is cut back to the visible area, which centres
    // the no-data title there and leaves no longer report's scroll range behind.
    if (RunPieReport())
        LayoutCharts();
    else
        m_pCanvas->resize(m_pScroll->width(), m_pScroll->height());
    CloseWaitDialog();
    m_pCanvas->update();
    return 1;
}

bool CBuiltInPieGraphTabView::RunPieReport()
{
    m_bDataFailed = false;
    ShowNoDataTitle(QString());
    // ShowNoDataTitle is used above to clear the title and hide the panes, but it also marks the
    // view as without data. This line must follow it, or a successful report would be painted and
    // laid out as empty.
    m_bHasData = true;
    m_pUpperLineChart->DestroyChart();
    m_pLowerLineChart->DestroyChart();
    for (CPiView* pie : m_pies)
        pie->DestroyChart();
    m_pTotals->clear();
    m_pTotals->setRowCount(0);
    m_pTotals->setColumnCount(0);
    m_pUpperLineChart->SetChartId(m_nReportId);
    if (Scheduled())
        Log(QStringLiteral("Ready to fetch data."));
    if (m_nReportId == 37)
        return RunMailboxFluctuation();
    if (m_nReportId == 24)
        return RunTrafficGrowth();
    if (m_nReportId == 33)
        return RunTrafficComparison();
    return true;
}

// The request holds pointers to the frame's objects and to the caller's host, so it must not
// outlive either. The frame is used without a test because OnLoadReport has already stopped when
// there is none.
ReportRequest CBuiltInPieGraphTabView::Request(IReportHost& host) const
{
    IMainFrame* frame = MainFrameOf(this);
    ReportRequest request;
    request.reportId = m_nReportId;
    request.recordSet = &frame->Database();
    request.filter = &frame->Filter();
    request.settings = &frame->Settings();
    request.host = &host;
    return request;
}

// Ends a failed or empty run in one of two ways. A scheduled run is logged and flagged for
// OnSaveReportAs, and the view's data state stays as it was. An interactive run shows the error's
// text, if it has one, and goes to the no-data state under the given title.
void CBuiltInPieGraphTabView::ReportFailure(const CErrorInfo& error, const QString& title)
{
    if (Scheduled()) {
        Log(ScheduledChartFailureText(error));
        m_bExportHasData = 0;
        // Finding nothing is not a failure: the scheduled save still goes ahead for an empty
        // report, and is skipped only when this flag is set.
        m_bDataFailed = !error.NothingFound();
        return;
    }
    if (!error.GetMessageText().isEmpty())
        ShowProductMessage(error.GetMessageText(), MB_ICONERROR);
    ShowNoDataTitle(title);
    CloseWaitDialog();
}

bool CBuiltInPieGraphTabView::RunTrafficGrowth()
{
    IMainFrame* frame = MainFrameOf(this);
    const CFilter& filter = frame->Filter();
    CFrameReportHost host(*frame);
    CErrorInfo error;
    QString start, end;
    const std::unique_ptr<ChartSeriesSet> set = BuildMailboxTrafficGrowthSeries(error, Request(host), start, end);
    if (!set) {
        ReportFailure(error, QStringLiteral("Mailbox Traffic Growth"));
        // A scheduled run goes on to its empty charts, which the save keeps when nothing was
        // found and drops when the data could not be read.
        return Scheduled();
    }
    // With all dates chosen the filter's own dates do not describe the data, so the title takes
    // the start and end the builder filled in.
    const QString title = QStringLiteral("Mailbox Traffic Growth from ") +
                          (filter.m_bAllDates ? start : filter.GetStartDate()) + QStringLiteral(" to ") +
                          (filter.m_bAllDates ? end : filter.GetEndDate());
    if (!g_bCancelRequested) {
        // Both charts share Column0; the upper one adds columns 1 and 2, the lower one 3 and 4.
        // The lower pane gets its chart id here because RunPieReport sets only the upper pane's.
        m_pUpperLineChart->DrawTrafficGrowthChart(set->Column0, set->Column1, set->Column2, title, false);
        m_pLowerLineChart->SetChartId(24);
        m_pLowerLineChart->DrawTrafficGrowthChart(set->Column0, set->Column3, set->Column4, title, true);
    }
    return true;
}

bool CBuiltInPieGraphTabView::RunTrafficComparison()
{
    m_pTotals->setColumnCount(3);
    m_pTotals->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Number of messages"), QStringLiteral("Size in MB")});
    for (int c = 0; c < 3; ++c) {
        m_pTotals->setColumnWidth(c, 200);
        // horizontalHeaderItem returns null for a column without a header item, so the labels must
        // be set before this loop.
        m_pTotals->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    CFrameReportHost host(*MainFrameOf(this));
    CErrorInfo error;
    TrafficTypeTotals t;
    if (!BuildTrafficComparisonByType(error, Request(host), t)) {
        ReportFailure(error, QStringLiteral("Traffic Comparison by Type"));
        return false;
    }
    const long long sentExchangeMb = ComparisonMegabytes(t.sentExchangeBytes);
    const long long receivedExchangeMb = ComparisonMegabytes(t.receivedExchangeBytes);
    const long long sentInternetMb = ComparisonMegabytes(t.sentInternetBytes);
    const long long receivedInternetMb = ComparisonMegabytes(t.receivedInternetBytes);
    // PaintCanvas draws the comparison heading only once this is set, so a run that failed above
    // never gets it.
    m_bComparisonShown = true;
    struct Pie
    {
        int chartId;
        const char* title;
        long long exchange;
        long long internet;
    };
    // The order matters, because layout, saving and printing all address the pies by index:
    // message counts in the top row, sizes in the bottom row, sent on the left and received on the
    // right. Each pie has its own chart id; only the first uses the report's.
    const Pie pies[4] = {
        {33, "Number of messages (sent)", static_cast<long long>(t.sentExchangeCount),
         static_cast<long long>(t.sentInternetCount)},
        {38, "Number of messages (received)", static_cast<long long>(t.receivedExchangeCount),
         static_cast<long long>(t.receivedInternetCount)},
        {39, "Size in MB (sent)", sentExchangeMb, sentInternetMb},
        {40, "Size in MB (received)", receivedExchangeMb, receivedInternetMb},
    };
    // Cancel is tested before each pie, so a cancelled run keeps those already drawn, and one is
    // enough for HasChartData.
    for (size_t i = 0; i < 4 && !g_bCancelRequested; ++i) {
        m_pies[i]->SetChartId(pies[i].chartId);
        m_pies[i]->DrawTrafficTypePie(pies[i].exchange, pies[i].internet, QString::fromLatin1(pies[i].title));
    }
    const auto addRow = [this](const QString& action, quint64 count, long long megabytes) {
        const int row = m_pTotals->rowCount();
        m_pTotals->insertRow(row);
        m_pTotals->setItem(row, 0, new QTableWidgetItem(action));
        m_pTotals->setItem(row, 1, new QTableWidgetItem(QString::number(count)));
        m_pTotals->setItem(row, 2, new QTableWidgetItem(QString::number(megabytes)));
    };
    // The size column adds the rounded figures of the two pies, not their bytes, so it agrees with
    // what they show: 300,000 bytes on each side count as 1 + 1 = 2.
    if (!g_bCancelRequested)
        addRow(QStringLiteral("Sent"), t.sentExchangeCount + t.sentInternetCount, sentExchangeMb + sentInternetMb);
    if (!g_bCancelRequested)
        addRow(QStringLiteral("Received"), t.receivedExchangeCount + t.receivedInternetCount,
               receivedExchangeMb + receivedInternetMb);
    CloseWaitDialog();
    return true;
}

bool CBuiltInPieGraphTabView::RunMailboxFluctuation()
{
    IMainFrame* frame = MainFrameOf(this);
    CFilter& filter = frame->Filter();
    // The names are copied so that the users block and the printed list keep describing this run
    // even if the filter changes later.
    m_arrUserNames = filter.m_arrUserNames;
    m_pUpperLineChart->show();
    CFrameReportHost host(*frame);
    CErrorInfo error;
    SizeGrowthResult r;
    QString first, last;
    const QString title = QStringLiteral("Mailbox Fluctuation");
    if (!BuildMailboxSizeGrowthReport(error, Request(host), r, first, last)) {
        m_bPrintable = false;
        ReportFailure(error, title);
        return false;
    }
    // The builder can succeed and still return no names and no sizes. An error marked as nothing
    // found is made up for that case, so it is handled as an empty report and not as a failed
    // query.
    if (r.names.isEmpty() && r.finalSizes.isEmpty()) {
        m_bPrintable = false;
        CErrorInfo none;
        none.SetNothingFound();
        ReportFailure(none, title);
        return false;
    }
    // Makes LayoutCharts give the upper chart the whole area; OnLoadReport puts the flag back to 1
    // before each run.
    m_bTwoLineCharts = 0;
    QString text = title;
    if (!filter.m_bAllDates)
        text += QStringLiteral(" from ") + filter.GetStartDate() + QStringLiteral(" to ") + filter.GetEndDate();
    if (!g_bCancelRequested)
        m_pUpperLineChart->DrawMailboxSizeChart(r.names, r.finalSizes, text);
    return true;
}

// Charts 0 and 1 are the upper and lower line charts, 2 to 5 the four pies; other numbers give an
// empty rectangle. For report 33 in an 800 by 600 area with a 20 wide scroll bar, w is 780 and
// each pie is 390 by 240. The rows start at 20 and 260, so the lower one ends at 500, which is h -
// 100, where LayoutCharts puts the totals table.
QRect CBuiltInPieGraphTabView::ChartPlace(int reportId, int chart, QSize area, int scrollBar)
{
    // The area has no frame and no horizontal scroll bar; what lies below it (the end of the
    // totals list, the users block) is reached by scrolling, beside the scroll bar.
    const int h = area.height();
    const int w = area.width() - (reportId == 33 || reportId == 37 ? scrollBar : 0);
    if (reportId == 33) {
        const QRect places[4] = {{0, 20, w / 2, h / 2 - 60}, {w / 2, 20, w / 2, h / 2 - 60},
                                 {0, h / 2 - 40, w / 2, h / 2 - 60}, {w / 2, h / 2 - 40, w / 2, h / 2 - 60}};
        return chart >= 2 && chart < 6 ? places[chart - 2] : QRect();
    }
    if (reportId == 24)
        return chart == 0 ? QRect(0, 0, w, h / 2) : chart == 1 ? QRect(0, h / 2, w, h / 2) : QRect();
    if (reportId == 37)
        return chart == 0 ? QRect(0, 0, w, h) : QRect();
    return {};
}

void CBuiltInPieGraphTabView::LayoutCharts()
{
    int w = m_pScroll->width();
    const int h = m_pScroll->height();
    // Must be set before UsersBlock measures below, since the block's height is counted from this
    // top.
    m_nUsersBlockTop = h + 10;
    int canvasHeight = h;
    // The totals table starts at h - 100 and is 120 high, so it ends 20 below the visible area.
    // For report 37 the canvas grows with the user list, but never to less than h + 170.
    if (m_nReportId == 33 && m_bHasData)
        canvasHeight = h + 20;
    else if (m_nReportId == 37 && m_bHasData && m_bPrintable)
        canvasHeight = std::max(h + 170, UsersBlock(nullptr) + 10);
    const int scrollBar = m_pScroll->verticalScrollBar()->sizeHint().width();
    if (canvasHeight > h)
        w -= scrollBar;
    m_pCanvas->resize(w, canvasHeight);
    // After a refresh or a no-data result the canvas still gets its size, but no pane is shown
    // again.
    if (m_nReportId == 0 || !m_bHasData)
        return;
    const int id = static_cast<int>(m_nReportId);
    if (id == 33) {
        for (int i = 0; i < 4; ++i) {
            m_pies[static_cast<size_t>(i)]->setGeometry(ChartPlace(id, i + 2, m_pScroll->size(), scrollBar));
            m_pies[static_cast<size_t>(i)]->show();
        }
        m_pTotals->setGeometry(0, h - 100, w, 120);
        m_pTotals->show();
        return;
    }
    if (m_bTwoLineCharts) {
        m_pUpperLineChart->setGeometry(ChartPlace(24, 0, m_pScroll->size(), scrollBar));
        m_pLowerLineChart->setGeometry(ChartPlace(24, 1, m_pScroll->size(), scrollBar));
        m_pUpperLineChart->show();
        m_pLowerLineChart->show();
    } else {
        // ChartPlace takes the given width off for report 37, so 0 is passed when the canvas fits
        // and no scroll bar needs room.
        m_pUpperLineChart->setGeometry(ChartPlace(37, 0, m_pScroll->size(), canvasHeight > h ? scrollBar : 0));
        m_pUpperLineChart->show();
    }
}

void CBuiltInPieGraphTabView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    // The scroll area is resized first because LayoutCharts reads its size.
    m_pScroll->setGeometry(rect());
    LayoutCharts();
}

void CBuiltInPieGraphTabView::PaintCanvas(QPainter& p)
{
    p.setPen(Qt::black);
    QString text;
    if (!m_bHasData) {
        text = m_strNoDataTitle + kNoData;
    } else if (m_nReportId == 33 && m_bComparisonShown) {
        text = QStringLiteral("Traffic comparison by type");
        if (IMainFrame* frame = MainFrameOf(this); frame && !frame->Filter().m_bAllDates)
            text += QStringLiteral(" From ") + frame->Filter().GetStartDate() + QStringLiteral(" to ") +
                    frame->Filter().GetEndDate();
    }
    // OnRefreshView leaves m_bHasData alone, so without the m_bCleared test an old no-data title
    // would be painted again. The text is centred by its width: 200 wide on a canvas of 780 starts
    // at 290. The ascent is added because drawText takes the baseline.
    if (!m_bCleared && !text.isEmpty())
        p.drawText(m_pCanvas->width() / 2 - p.fontMetrics().horizontalAdvance(text) / 2, 5 + p.fontMetrics().ascent(),
                   text);
    if (m_nReportId == 37 && m_bPrintable && m_bHasData)
        UsersBlock(&p);
}

int CBuiltInPieGraphTabView::UsersBlock(QPainter* p) const
{
    const int headingTop = m_nUsersBlockTop + 20;
    if (m_arrUserNames.isEmpty())
        return DrawUsersBlock(p, headingTop, QStringLiteral("Showing mailbox fluctuation graph for all users"), QString(),
                              {});
    return DrawUsersBlock(p, headingTop, QStringLiteral("Showing mailbox fluctuation graph for selected users"),
                          QStringLiteral("Filtered Users"), m_arrUserNames);
}

// Answers with the report id after the rerun, even when OnLoadReport stopped early, and with 0
// when no report is loaded.
LRESULT CBuiltInPieGraphTabView::OnReloadReport(WPARAM code)
{
    if (code == RELOAD_AFTER_PREVIEW)
        return 1;
    if (m_nReportId != 0)
        OnLoadReport(m_nReportId);
    return m_nReportId;
}

LRESULT CBuiltInPieGraphTabView::OnRefreshView()
{
    m_bCleared = true;
    m_pUpperLineChart->DestroyChart();
    m_pLowerLineChart->DestroyChart();
    for (CPiView* pie : m_pies)
        pie->DestroyChart();
    HideCharts();
    // Cleared before LayoutCharts, which would otherwise place and show the emptied panes again.
    m_nReportId = 0;
    LayoutCharts();
    m_pCanvas->update();
    return 1;
}

bool CBuiltInPieGraphTabView::HasChartData() const
{
    switch (m_nReportId) {
    case 24: return m_pUpperLineChart->HasChart() || m_pLowerLineChart->HasChart();
    case 33:
        for (const CPiView* pie : m_pies)
            if (pie->HasChart())
                return true;
        return false;
    case 37: return m_pUpperLineChart->HasChart();
    default: return false;
    }
}

// Collects a target from the schedule or from the user, writes one picture per chart, and then
// exports the document that uses them. Cancelling, having nothing to save or missing schedule
// details ends it with 0 before a picture is written.
LRESULT CBuiltInPieGraphTabView::OnSaveReportAs()
{
    QStringList numbers;
    for (int n : ReportPictureNumbers(m_nReportId))
        numbers << QString::number(n);
    ChartSaveTarget target;
    const bool scheduled = Scheduled();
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
        target = ScheduledChartSaveTarget(format, name);
    } else {
        if (!HasChartData()) {
            ShowProductMessage(QStringLiteral("There is no report to be saved."), MB_ICONINFORMATION);
            return 0;
        }
        if (!ChooseChartSaveTarget(this, true, target))
            return 0;
    }
    if (numbers.isEmpty())
        return 1;
    ChartDataList totals;
    for (int r = 0; r < m_pTotals->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m_pTotals->columnCount(); ++c)
            row << (m_pTotals->item(r, c) ? m_pTotals->item(r, c)->text() : QString());
        totals.rows << row;
    }
    const CChartPane* panes[4] = {m_pies[0], m_pies[1], m_pies[2], m_pies[3]};
    for (int i = 0; i < numbers.size(); ++i) {
        // For report 33 the picture numbers go with the pies by position, so there must be no more
        // than four. Otherwise the first picture is the upper chart and a later one the lower.
        const CChartPane* pane = m_nReportId == 33 ? panes[i] : (i == 0 ? m_pUpperLineChart : m_pLowerLineChart);
        errno = 0;
        if (pane->SaveChartImage(target.PicturePath(numbers[i]), target.jpeg, scheduled,
                                 PagePictureSize(target, m_nReportId, i, totals.rows.size()), PagePictureDensity(target)) < 0) {
            // Taken at once, before another call can overwrite errno; it was zeroed before the
            // save so that an older error is not reported.
            const int err = errno;
            return ChartPictureFailed(MainFrameOf(this), scheduled, target, numbers, i, err);
        }
    }
    // A save by the user always counts as having data, since HasChartData was tested above; only a
    // scheduled one can pass on an empty report.
    const ExportOptions options{scheduled ? 1 : 0, scheduled ? m_bExportHasData : 1};
    errno = 0; // the reason shown is the export's own, not one an earlier call left
    const int written = ExportChartReport(&options, target.document, target.format, m_nReportId,
                                          m_nReportId == 33 ? &totals : nullptr, nullptr,
                                          ChartExportContext(MainFrameOf(this), target.pictureFolder));
    const int err = errno;
    if (!scheduled)
        ShowChartSaveOutcome(written, target, err);
    else if (written == 0)
        Log(FileWriteFailureText(QStringLiteral("The report"), target.document, SystemErrorReason(err)));
    // Reached whether or not the document was written, and only after the export is done with the
    // pictures.
    RemoveChartPictures(target, numbers);
    return 1;
}

// The counts must match the page numbers PrintPage handles: a cover plus two line charts makes 3,
// a cover plus four pies makes 5. For report 37 the number of user names decides.
int CBuiltInPieGraphTabView::PageCount() const
{
    switch (m_nReportId) {
    case 24: return 3;
    case 33: return 5;
    case 37: return PagesWithUsers(1, static_cast<int>(m_arrUserNames.size()));
    default: return 1;
    }
}

LRESULT CBuiltInPieGraphTabView::OnPrint(bool preview)
{
    if (!HasChartData())
        return 0;
    if (!m_bPrintable) {
        ShowProductMessage(preview ? QStringLiteral("No data to generate print preview.")
                                   : QStringLiteral("No data available to print."),
                           MB_ICONINFORMATION);
        return 0;
    }
    RunPrintCommand(this, PageCount(), [this](QPainter& p, int page, const QRect& r) { PrintPage(p, page, r); },
                    preview);
    return 1;
}

void CBuiltInPieGraphTabView::PrintPage(QPainter& p, int page, const QRect& rect)
{
    if (page == 1) {
        ReportHeader header;
        if (IMainFrame* frame = MainFrameOf(this))
            frame->GetReportHeader(header);
        PrintCoverPage(p, rect, header, PrintDateNow(), page, PageCount());
        return;
    }
    if (m_nReportId == 33) {
        // Pages 2 to 5 become pies 0 to 3. A page beyond 5 would index past the array, so
        // PageCount has to stay at 5 for this report.
        PrintChartPage(p, rect, m_pies[static_cast<size_t>(page - 2)]->ChartControl());
        return;
    }
    if (m_nReportId == 24) {
        PrintChartPage(p, rect, (page == 2 ? m_pUpperLineChart : m_pLowerLineChart)->ChartControl());
        return;
    }
    if (page == 2) {
        PrintChartPage(p, rect, m_pUpperLineChart->ChartControl());
        return;
    }
    // From page 3 on the list is printed in steps of 30 names: page 3 starts at index 0, page 4 at
    // 30, page 5 at 60.
    PrintUserListPage(p, rect, QStringLiteral("Showing mailbox fluctuation for selected users"),
                      QStringLiteral("Filtered users:"), m_arrUserNames, (page - 3) * 30);
}
