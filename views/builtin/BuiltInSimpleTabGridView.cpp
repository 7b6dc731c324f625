/*
 * Runs one report at a time into a grid and shows, saves, prints or previews the result.
 * OnLoadReport borrows the settings, database and filter from the main frame, then RunGridReport
 * looks the report up in a table and calls its builder. The outcome goes to FinishGridReport,
 * which adds a closing line, or to ReportFailure, which shows or logs the reason. The grid and a
 * painted "no data" title take turns, as ShowGridState decides. Scheduled runs use the same path
 * but write to the log where an interactive run would show a dialog.
 */
#include "views/builtin/BuiltInSimpleTabGridView.h"

#include "data/CancelFlag.h"
#include "data/Filter.h"
#include "data/FrameServices.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/ReportHeader.h"
#include "data/ServerSettings.h"
#include "gridctrl/GridCtrl.h"
#include "mapi/ExchangeSessions.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/ui/WaitDlg.h"
#include "platform/win/IcmpEcho.h"
#include "scan/ServerSettingsReader.h"
#include "views/builtin/GridReportDispatch.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>

#include <ctime>

namespace {

// The error text for a report that is in the table but has no builder.
const QString kNotAvailable = QStringLiteral("This function is not available in this version.");

// The local date and time as the C library writes it for the process's locale.
QString LocalDateTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128] = {};
    std::strftime(text, sizeof text, "%c", &local);
    // strftime writes in the encoding of the process's locale, so the bytes are converted from
    // that and not from UTF-8.
    return QString::fromLocal8Bit(text);
}

// The reports whose print and preview do nothing while the grid holds at most that many rows.
struct PrintLimit
{
    int reportId;
    int printRows;   // -1: printing is not limited
    int previewRows; // -1: the preview is not limited
};
// Report 9 with 2 rows can be printed but not previewed; a third row allows the preview too.
// Report 81 needs a fourth row for either.
const PrintLimit kPrintLimits[] = {
    {9, -1, 2}, {14, -1, 2}, {15, -1, 2}, {16, -1, 2}, {17, -1, 2}, {10, -1, 3},
    {30, -1, 3}, {31, -1, 3}, {81, 3, 3},  {23, 6, 6},  {32, 5, 5},
};

} // namespace

// ---- the program around the builders -----------------------------------------------------------

void CFrameReportHost::SetReportHeader(int reportId, int viewTag)
{
    m_frame.SetReportHeader(reportId, viewTag);
}

bool CFrameReportHost::EnsureConnection()
{
    return m_frame.EnsureConnection();
}

void CFrameReportHost::StoreConnectionSettings(const ServerSettings& s)
{
    StoreServerConnection(m_frame, s);
}

bool CFrameReportHost::ReadServerSettings(ServerSettings& settings)
{
    // The path comes from the frame's current server, so switching servers changes which file is
    // read.
    return ReadServerSettingsFile(settings, ServerSettingsPath(m_frame.CurrentServer()));
}

bool CFrameReportHost::CheckServerSettings()
{
    return m_frame.CheckServerSettings();
}

QString CFrameReportHost::CurrentServer() const
{
    return m_frame.CurrentServer();
}

void CFrameReportHost::PumpMessages()
{
    m_pump.Pump();
}

IMailboxSession* CFrameReportHost::MailboxSession()
{
    // The session is looked up again at each call, so it belongs to the server that is current at
    // that moment.
    return GetExchangeSession(m_frame.CurrentServer(), false);
}

QString ScheduledFailureText(const CErrorInfo& error)
{
    // An empty result gets this fixed text even when the error carries a message of its own.
    if (error.NothingFound())
        return QStringLiteral("No data found...");
    QString text = error.GetMessageText();
    // A failure that gave no reason of its own: the system's, else the one left.
    if (text.isEmpty()) {
        if (const DWORD code = GetLastError(); code != 0)
            FormatSystemError(text, code);
    }
    return text.isEmpty() ? QStringLiteral("Communication link failure...") : text;
}

// Unlike ScheduledFailureText, this lets an empty result keep the error's own message and uses the
// fixed text only when there is none. Other failures are worded by that function.
QString ScheduledChartFailureText(const CErrorInfo& error)
{
    if (!error.NothingFound())
        return ScheduledFailureText(error);
    const QString text = error.GetMessageText();
    return text.isEmpty() ? QStringLiteral("No data found or failed to fetch data.") : text;
}

// ---- the view --------------------------------------------------------------------------------

CBuiltInSimpleTabGridView::CBuiltInSimpleTabGridView(QWidget* parent) : CView(parent)
{
    // The grid starts with no size; resizeEvent later makes it fill the view.
    m_pGrid = new CGridCtrl();
    m_pGrid->Create(QRect(0, 0, 0, 0), this, 103);
    m_pGrid->setFrameShape(QFrame::NoFrame);
    m_pGrid->SetEditable(FALSE);
    m_pGrid->EnableDragAndDrop(FALSE);
    m_pGrid->SetFrameFocusCell(TRUE);
    m_pGrid->SetTrackFocusCell(TRUE);
    m_pGrid->EnableTitleTips(TRUE);
    m_pGrid->SetGridLines(GVL_NONE);
    // List mode with single row selection makes a click select one whole row, as befits a grid
    // that cannot be edited.
    m_pGrid->SetListMode(TRUE);
    m_pGrid->SetSingleRowSelection(TRUE);
    m_pGrid->EnableColumnHide(TRUE);

    // The WPARAM is the id of the report to build; the other handlers work on the report already
    // in the grid.
    OnMessage(UWM_LOAD_REPORT, [this](WPARAM w, LPARAM) { return OnLoadReport(static_cast<int>(w)); });
    OnMessage(UWM_SAVE_REPORT_AS, [this](WPARAM, LPARAM) { return OnSaveReportAs(); });
    OnMessage(UWM_RELOAD_REPORT, [this](WPARAM w, LPARAM) { return OnReloadReport(w); });
    OnMessage(UWM_REFRESH_VIEW, [this](WPARAM, LPARAM) { return OnRefreshView(); });
    OnMessage(UWM_PRINT_REPORT, [this](WPARAM, LPARAM) { return OnPrintReport(); });
    OnMessage(UWM_PRINT_PREVIEW, [this](WPARAM, LPARAM) { return OnPrintPreview(); });
}

// Defined here, where CWaitDlg is a complete type, as the unique_ptr needs to destroy the dialog.
CBuiltInSimpleTabGridView::~CBuiltInSimpleTabGridView() = default;

bool CBuiltInSimpleTabGridView::Scheduled() const
{
    IMainFrame* frame = MainFrameOf(this);
    // Either sign is enough: the flag set on the frame or the frame's own answer.
    return frame && (frame->Flags().m_bScheduledRun || frame->IsScheduledRun());
}

void CBuiltInSimpleTabGridView::Log(const QString& line)
{
    if (IMainFrame* frame = MainFrameOf(this))
        frame->WriteScheduleLog(line, 1);
}

// Returns 0 when the report cannot be started, for want of a frame or of loaded settings. 1 means
// that it was attempted, not that it succeeded.
LRESULT CBuiltInSimpleTabGridView::OnLoadReport(int reportId)
{
    IMainFrame* frame = MainFrameOf(this);
    if (frame == nullptr)
        return 0;
    // These point to the frame's own objects and are set anew for each report; the view does not
    // own them.
    m_pServerSettings = &frame->Settings();
    m_pRecordSet = &frame->Database();
    m_pFilter = &frame->Filter();
    if (!m_pServerSettings->m_bLoaded) {
        // The frame's check asks about the wizard and reads the settings again; nobody can
        // answer in a scheduled run.
        if (Scheduled() || !frame->CheckServerSettings())
            return 0;
    }
    m_nRequestedReport = reportId;
    if (!Scheduled()) {
        // A dialog left from an earlier report is closed first, so each report starts with a newly
        // shown one.
        CloseWaitDialog();
        ShowWaitDialog();
        // Without this, a cancel from the previous report would still count and would also change
        // this report's closing line.
        g_bCancelRequested = false;
    }
    try {
        RunGridReport();
    } catch (...) {
    }
    return 1;
}

void CBuiltInSimpleTabGridView::RunGridReport()
{
    // The grid is shown and emptied before anything can fail, so that no rows of the previous
    // report remain under a new result.
    ShowGridState(SW_SHOWNORMAL, QString());
    ClearGrid(0, 0);
    if (Scheduled())
        Log(QStringLiteral("Ready to fetch data."));
    else
        QCoreApplication::processEvents();
    m_pGrid->GridReportType = m_nRequestedReport;

    // An id that is not in the table leaves the grid empty, and only the dialog is closed.
    const GridReportEntry* entry = FindGridReport(m_nRequestedReport);
    if (entry != nullptr) {
        // Remembered before the build, so a reload can repeat a report that failed.
        m_nReportId = entry->id;
        IMainFrame* frame = MainFrameOf(this);
        if (entry->precheck == GridPrecheck::LastScan && frame->GetLastScanDate().isEmpty()) {
            // Never scanned: nothing to report on. A scheduled run says so in its log.
            ShowGridState(SW_HIDE, QString::fromLatin1(entry->neverScannedTitle));
            if (Scheduled())
                Log(QString::fromLatin1(entry->neverScannedTitle) + QStringLiteral("(No Data Found)"));
            CloseWaitDialog();
            return;
        }
        // Titles that are already set are kept; the default map is filled in only when there are
        // none.
        if (entry->precheck == GridPrecheck::AttributeMap && m_pFilter->m_arrPropertyTitles.isEmpty())
            BuildUserAttributeMap(*m_pFilter);

        CErrorInfo error;
        bool built = false;
        if (entry->builder == nullptr) {
            error.SetMessage(kNotAvailable);
        } else {
            // The host and the request live on the stack, so the pointers in them are good for the
            // builder call only.
            CFrameReportHost host(*frame);
            ReportRequest request;
            request.reportId = entry->id;
            request.grid = m_pGrid;
            request.recordSet = m_pRecordSet;
            request.filter = m_pFilter;
            request.settings = m_pServerSettings;
            request.host = &host;
            built = entry->builder(error, request);
        }
        if (!built) {
            ReportFailure(*entry, error);
            return;
        }
        // After a success the code is not an error: 0 tells FinishGridReport that the builder laid
        // out no grid of its own.
        FinishGridReport(QString::fromLatin1(entry->title), error.m_nCode);
    }
    CloseWaitDialog();
}

// Handles a builder that returned false. A scheduled run logs the reason and keeps the grid only
// for an empty result; an interactive run shows the message, if there is one, and may keep rows
// that were already filled.
void CBuiltInSimpleTabGridView::ReportFailure(const GridReportEntry& entry, const CErrorInfo& error)
{
    if (Scheduled()) {
        const QString text = ScheduledFailureText(error);
        Log(text + QStringLiteral("No data found or failed to fetch data."));
        if (error.NothingFound()) {
            // An empty report is a report: the grid says that nothing was found, and is saved
            // and mailed like any other.
            const int r = m_pGrid->GetRowCount();
            // A grid without columns could not hold the merged line, so it first gets two rows and
            // four columns.
            if (r == 0 && m_pGrid->GetColumnCount() == 0)
                ClearGrid(2, 4);
            // With 5 rows the grid grows to 7: row 5 stays blank as a gap and the text goes into
            // row 6. With none, r is still 0 after ClearGrid, so the text lands in row 1.
            m_pGrid->SetRowCount(r + 2);
            m_pGrid->MergeCells(r + 1, 0, r + 1, 1);
            m_pGrid->SetItemTextFont(r + 1, 0, text, 13, 500, FALSE);
            m_pGrid->Refresh();
            return;
        }
        // A report whose data could not be read is not saved, so a scheduled run mails
        // nothing for it; the log says why.
        ShowGridState(SW_HIDE, QString::fromLatin1(entry.failureTitle));
        return;
    }
    if (!error.GetMessageText().isEmpty())
        ShowProductMessage(error.GetMessageText(), MB_ICONERROR);
    // A keepGridFromRows of 0 hides the grid after any failure. With 3, for instance, a grid of 2
    // rows is hidden and one of 3 stays visible.
    if (entry.keepGridFromRows == 0 || m_pGrid->GetRowCount() < entry.keepGridFromRows)
        ShowGridState(SW_HIDE, QString::fromLatin1(entry.failureTitle));
    CloseWaitDialog();
}

void CBuiltInSimpleTabGridView::FinishGridReport(const QString& title, int laidOut)
{
    // A hidden grid shows the painted title instead, so it gets no closing line.
    if (!m_bGridShown)
        return;
    CGridCtrl* grid = m_pGrid;
    if (laidOut == 0) {
        // The builder succeeded without a layout of its own: a two-column grid with the title.
        grid->DeleteNonFixedRows();
        grid->SetColumnCount(2);
        grid->SetRowCount(0);
        grid->SetColumnWidth(0, 300);
        grid->SetColumnWidth(1, 300);
        grid->SetRowCount(2);
        // Row 1 holds the title across both columns and row 0 stays blank above it.
        grid->MergeCells(1, 0, 1, 1);
        grid->SetTitleText(1, 0, title);
        grid->SetItemFormat(1, 0, DT_CENTER);
        grid->Refresh();
    }
    // The count is read after the default layout. Following that layout it is 2, so the grid grows
    // to 4 rows, with row 2 as a gap and the closing line in row 3.
    const int r = grid->GetRowCount();
    grid->SetRowCount(r + 2);
    grid->MergeCells(r + 1, 0, r + 1, 1);
    // A cancelled report also ends here if its builder returned success, and the line then says so
    // in place of the time.
    const QString line = g_bCancelRequested ? QStringLiteral("Report generation was canceled by user.")
                                            : QStringLiteral("Report completed at: ") + LocalDateTimeText();
    grid->SetItemTextFont(r + 1, 0, line, 13, 500, FALSE);
    grid->Refresh();
}

void CBuiltInSimpleTabGridView::ShowGridState(int show, const QString& title)
{
    // This flag, not the widget's visibility, is what saving, printing and painting test, so the
    // grid should be shown or hidden through this method.
    m_bGridShown = show != SW_HIDE;
    m_strEmptyTitle = title;
    m_pGrid->setVisible(m_bGridShown);
    update();
}

void CBuiltInSimpleTabGridView::ClearGrid(int rows, int columns)
{
    CGridCtrl* grid = m_pGrid;
    grid->SetColumnCount(columns);
    grid->ResetSelectedRange();
    // Deleting from the bottom up keeps the indexes of the rows still to be deleted unchanged; the
    // fixed rows are left to SetRowCount.
    for (int row = grid->GetRowCount() - 1; row >= grid->GetFixedRowCount(); --row)
        grid->DeleteRow(row);
    grid->SetRowCount(rows);
    // The first column and the first row are collapsed to nothing, so visible content starts at
    // index 1 unless the sizes are set again.
    if (columns > 0)
        grid->SetColumnWidth(0, 0);
    if (rows > 0 && grid->GetRowCount() > 0) {
        grid->SetRowHeight(0, 0);
        grid->ResetScrollBars();
    }
}

void CBuiltInSimpleTabGridView::ShowWaitDialog()
{
    IMainFrame* frame = MainFrameOf(this);
    // The dialog object is created once and used again for later reports; closing it destroys only
    // its window.
    if (!m_pWaitDlg)
        m_pWaitDlg = std::make_unique<CWaitDlg>(this);
    m_pWaitDlg->ShowModeless(this, frame ? frame->FrameWindow() : nullptr);
}

void CBuiltInSimpleTabGridView::CloseWaitDialog()
{
    // Does nothing without a shown dialog, so every exit path may call it, scheduled runs
    // included.
    if (m_pWaitDlg && m_pWaitDlg->IsShown())
        m_pWaitDlg->DestroyWindow();
}

LRESULT CBuiltInSimpleTabGridView::OnSaveReportAs()
{
    IMainFrame* frame = MainFrameOf(this);
    if (m_bGridShown && m_pGrid->GetRowCount() > 0 && frame != nullptr) {
        // The frame does the saving; it receives the grid itself and the report id. The result 1
        // means that the request was passed on.
        SendMessage(frame->FrameWindow(), UWM_SAVE_SCHEDULED_REPORT, ToWParam(m_pGrid), m_nReportId);
        return 1;
    }
    // Nobody could dismiss a message box in a scheduled run, so there the 0 alone reports that
    // nothing was saved.
    if (!Scheduled())
        ShowProductMessage(QStringLiteral("There is no report to be saved."), MB_ICONINFORMATION);
    return 0;
}

LRESULT CBuiltInSimpleTabGridView::OnReloadReport(WPARAM reason)
{
    // The preview does not change the rows, so coming back from it needs no new build.
    if (reason == RELOAD_AFTER_PREVIEW)
        return 1;
    // The id is 0 until a report has been run and again after OnRefreshView, and then there is
    // nothing to repeat.
    if (m_nReportId > 0)
        OnLoadReport(m_nReportId);
    return m_nReportId;
}

LRESULT CBuiltInSimpleTabGridView::OnRefreshView()
{
    m_pGrid->DeleteAllItems();
    m_pGrid->Refresh();
    ShowGridState(SW_SHOWNORMAL, QString());
    // Forgetting the id keeps a later reload from bringing the cleared report back.
    m_nReportId = 0;
    return 1;
}

// True when printing or previewing should do nothing: the grid is missing or empty, or it holds no
// more rows than the report's limit. The report is identified by the frame's header, not by
// m_nReportId.
bool CBuiltInSimpleTabGridView::NothingToPrint(bool preview)
{
    IMainFrame* frame = MainFrameOf(this);
    ReportHeader header;
    if (frame)
        frame->GetReportHeader(header);
    if (!m_pGrid->IsWindowCreated() || m_pGrid->GetRowCount() < 1)
        return true;
    // The limits are keyed by report id alone, so they are applied only under the general reports
    // tag.
    if (header.m_nViewTag != kGeneralReportsTag)
        return false;
    for (const PrintLimit& limit : kPrintLimits) {
        const int rows = preview ? limit.previewRows : limit.printRows;
        // The -1 of an unlimited entry fails the test for rows >= 0. Report 10 with 3 rows is
        // stopped in the preview, yet prints.
        if (limit.reportId == header.m_nReportType && rows >= 0 && m_pGrid->GetRowCount() <= rows)
            return true;
    }
    return false;
}

LRESULT CBuiltInSimpleTabGridView::OnPrintReport()
{
    if (!m_bGridShown || NothingToPrint(false))
        return 0;
    IMainFrame* frame = MainFrameOf(this);
    // Passed as a callback, so the header is fetched from the frame when the grid asks for it and
    // not before the dialog opens.
    const auto copyHeader = [this, frame] {
        ReportHeader header;
        if (frame)
            frame->GetReportHeader(header);
        m_pGrid->SetReportHeader(header);
    };
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // Cancelling the print dialog prints nothing but still returns 1; 0 is kept for a grid with
    // nothing to print.
    if (dialog.exec() == QDialog::Accepted)
        m_pGrid->PrintReport(&printer, copyHeader);
    return 1;
}

LRESULT CBuiltInSimpleTabGridView::OnPrintPreview()
{
    // This check comes before the one for a hidden grid, so an empty grid returns 0 even when it
    // is hidden.
    if (NothingToPrint(true))
        return 0;
    if (!m_bGridShown)
        return 1; // the preview of a hidden grid ends before any page
    IMainFrame* frame = MainFrameOf(this);
    m_pGrid->PrintPreview(this, [this, frame] {
        ReportHeader header;
        if (frame)
            frame->GetReportHeader(header);
        m_pGrid->SetReportHeader(header);
    });
    return 1;
}

// Gives the filter its default mailbox columns and the table that turns a column title into the
// directory attribute to read, such as "City" into "l".
void CBuiltInSimpleTabGridView::BuildUserAttributeMap(CFilter& filter)
{
    static const char* const pairs[][2] = {
        {"First Name", "givenName"},        {"E-mail", "mail"},
        {"Display Name", "displayName"},    {"Mailbox Store", "homeMDB"},
        {"Last Name", "sn"},                {"Description", "description"},
        {"Office", "physicalDeliveryOfficeName"}, {"Initials", "initials"},
        {"Telephone Number", "telephoneNumber"},  {"Web-Page", "wWWHomePage"},
        {"Street", "streetAddress"},        {"P.O. Box", "postOfficeBox"},
        {"City", "l"},                      {"State", "st"},
        {"Postal Code", "postalCode"},      {"Country", "co"},
        {"Home Telephone", "homePhone"},    {"Home Pager", "pager"},
        {"Home Mobile", "mobile"},          {"Home Fax", "facsimileTelephoneNumber"},
        {"Notes", "info"},                  {"Title", "title"},
        {"Department", "department"},       {"Company", "company"},
        {"Nick Name", "mailNickName"},
    };
    QMap<QString, QString> map;
    for (const auto& p : pairs)
        map.insert(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]));
    // Only these four titles are selected at first; the map covers the others as well, so that
    // they can be resolved if chosen later.
    filter.SetMailboxProperties({QStringLiteral("First Name"), QStringLiteral("E-mail"), QStringLiteral("Display Name"),
                                 QStringLiteral("Mailbox Store")},
                                map);
}

void CBuiltInSimpleTabGridView::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    // The grid covers the whole view, so what paintEvent draws is seen only while the grid is
    // hidden.
    m_pGrid->setGeometry(0, 0, width(), height());
}

void CBuiltInSimpleTabGridView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (m_bGridShown)
        return;
    const QString text = m_strEmptyTitle + QStringLiteral("(No Data Found)");
    p.setPen(Qt::black);
    const int textWidth = p.fontMetrics().horizontalAdvance(text);
    // drawText takes the baseline, so the ascent is added to put the top of the text 20 pixels
    // down. In a view 800 wide, a text of 200 starts at 400 - 100 = 300.
    p.drawText(width() / 2 - textWidth / 2, 20 + p.fontMetrics().ascent(), text);
}
