/*
 * Ties a tree and a detail grid to the main frame by messages: the view empties what a new report
 * replaces, sends the frame a pointer to the tree or grid, and leaves the filling to it.
 * UWM_PRINT_REPORT uses the grid's own Print, while a preview goes through RunPrintPath, whose
 * begin step has to set the page count before any page is drawn and whose last page is the
 * summary. The end step then sends the view a reload message that only lays the panes out again.
 * Saving, previewing, the print path and the information page are free functions, so another view
 * can use them with its own grid.
 */
#include "views/analysis/FinalView.h"

#include "data/FrameServices.h"
#include "data/ReportHeader.h"
#include "gridctrl/PrintInfo.h"
#include "platform/ui/ExSplitter.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/ui/ViewHost.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QTimer>
#include <QTreeView>

namespace {

// The splitter takes its number directly; the tree and grid carry theirs as object names in text
// form, so a lookup by name needs "32803", not the integer.
constexpr int kSplitterId = 1048;
constexpr int kTreeId = 32803;
constexpr int kGridId = 32804;

// The information page draws in twips (1/1440 inch) with y growing upwards, as the page's
// numbers are given; this turns them into the printer's pixels.
class TwipsPage
{
public:
    // Keeps a reference to the painter, so it must not outlive it. The 96 dpi fallback also keeps
    // Extent from dividing by zero when the painter has no device.
    explicit TwipsPage(QPainter& painter) : m_p(painter)
    {
        m_dpiX = painter.device() ? painter.device()->logicalDpiX() : 96;
        m_dpiY = painter.device() ? painter.device()->logicalDpiY() : 96;
    }
    // The minus sign turns upward y into downward pixels: at 600 dpi the point (550, -530) becomes
    // pixel (229, 220), with fractions cut off by the integer division.
    QPoint Device(int x, int y) const { return QPoint(x * m_dpiX / 1440, -y * m_dpiY / 1440); }
    // The width and height of a text in twips.
    QSize Extent(const QString& text) const
    {
        // Measured against the painter's own device, because screen metrics would not match
        // printer pixels. At 600 dpi a text 250 pixels wide comes out as 600 twips.
        const QFontMetrics fm(m_p.font(), m_p.device());
        return QSize(fm.horizontalAdvance(text) * 1440 / m_dpiX, fm.height() * 1440 / m_dpiY);
    }
    void Text(int x, int y, const QString& text)
    {
        // The point is the top left corner of the text, not its baseline. The oversized rectangle
        // leaves room for long values, which run on in one line because no word wrap is asked for.
        const QPoint at = Device(x, y);
        m_p.drawText(QRect(at, QSize(100000, 100000)), Qt::AlignLeft | Qt::AlignTop, text);
    }
    void Line(int x1, int y1, int x2, int y2) { m_p.drawLine(Device(x1, y1), Device(x2, y2)); }
    // "Times New Roman" at a height in twips, normal weight (a serif face where it is missing).
    static QFont Font(int heightTwips)
    {
        QFont f(QStringLiteral("Times New Roman"));
        // A point is 20 twips, so 250 gives 12.5 points and 300 gives 15.
        f.setPointSizeF(heightTwips / 20.0);
        f.setWeight(QFont::Normal);
        return f;
    }

private:
    QPainter& m_p;
    int m_dpiX;
    int m_dpiY;
};

} // namespace

// Runs from the queued call set up in the constructor, once the nodes of a batch are in the tree
// and their width can be measured.
void CFinalView::FitTreePane()
{
    m_pSplitter->FitFirstPane(WholeItemsWidth(*m_pTree));
}

CFinalView::CFinalView(int tag, QWidget* parent) : CView(parent), m_nViewTag(tag)
{
    m_pSplitter = new CExSplitter(kSplitterId, this);

    m_pTree = new CMyTreeCtrl(m_pSplitter);
    m_pTree->setObjectName(QString::number(kTreeId));
    m_pTree->setDragEnabled(false);
    m_treeImages.Create(16, 16);
    m_treeImages.Add(LoadBitmapResource(360), QColor(155, 50, 50));
    m_pTree->SetImageList(&m_treeImages);

    m_pGrid = new CReportGridCtrl(m_pSplitter);
    m_pGrid->setObjectName(QString::number(kGridId));
    // The analysis views keep moving and sorting columns, not hiding them.
    m_pGrid->SetHeaderFeatures(true, false, true);

    // The panes sit in the splitter; what the grid reports goes to this view.
    m_pGrid->SetNotifyWindow(this);
    // The grid scrolls its columns sideways; at the window's first size the tree's longest
    // nodes (those of OWA Reports) take what the grid can spare.
    m_pSplitter->InitVerticalSplit(m_pTree, m_pGrid, 180, 540);
    // Nodes come in a great many at a time: one fit for each batch.
    const auto fitLater = [this] {
        // The flag folds a burst into one call: 500 insert signals before the event loop turns
        // queue a single fit. It is cleared before fitting, so nodes arriving later can queue the
        // next one. With the view as the timer's context, a pending fit is dropped if the view is
        // destroyed first.
        if (m_bFitPending)
            return;
        m_bFitPending = true;
        QTimer::singleShot(0, this, [this] {
            m_bFitPending = false;
            FitTreePane();
        });
    };
    // Expanding counts as well as inserting, since it shows deeper and often wider nodes without
    // adding a row.
    QObject::connect(m_pTree->model(), &QAbstractItemModel::rowsInserted, this, fitLater);
    QObject::connect(m_pTree, &QTreeView::expanded, this, fitLater);

    OnMessage(UWM_LOAD_TRAFFIC_SUMMARY, [this](WPARAM, LPARAM l) { return OnLoadTrafficSummary(l); });
    OnMessage(UWM_LOAD_TRAFFIC_DETAIL, [this](WPARAM w, LPARAM) {
        // The grid is cast to its interface before it becomes an integer, because the receiver has
        // to convert back to exactly that type. The clicked node's parameter passes through
        // unchanged.
        SendMessage(Frame(), UWM_LOAD_TRAFFIC_DETAIL, w, ToLParam(static_cast<IReportGrid*>(m_pGrid)));
        return LRESULT(1);
    });
    // Removes the rows but keeps the columns, unlike ClearTreeAndGrid, which drops the columns and
    // the tree nodes too.
    OnMessage(UWM_CLEAR_REPORT_GRID, [this](WPARAM, LPARAM) {
        m_pGrid->RemoveAllRows();
        m_pGrid->update();
        return LRESULT(1);
    });
    OnMessage(UWM_TOGGLE_GROUP_BY_BOX, [this](WPARAM, LPARAM) {
        m_pGrid->ShowGroupByBox(!m_pGrid->IsGroupByBoxShown());
        return LRESULT(1);
    });
    OnMessage(UWM_RELOAD_REPORT, [this](WPARAM w, LPARAM l) { return OnReloadReport(w, l); });
    OnMessage(UWM_SAVE_REPORT, [this](WPARAM, LPARAM l) { return SaveAnalysisGrid(this, Frame(), m_pGrid, l); });
    OnMessage(UWM_PRINT_REPORT, [this](WPARAM, LPARAM) {
        // An empty grid prints nothing, yet the message is still answered with 1.
        if (m_pGrid->GetRowCount() > 0)
            m_pGrid->Print();
        return LRESULT(1);
    });
    OnMessage(UWM_PRINT_PREVIEW, [this](WPARAM, LPARAM) {
        PreviewAnalysisGrid(this, *m_pGrid, [this](QPrinter* printer) { return PrintWithSummary(printer); });
        return LRESULT(1);
    });
    OnMessage(UWM_REFRESH_VIEW, [this](WPARAM w, LPARAM) { return OnRefreshView(w); });
}

void CFinalView::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    // The splitter is placed by hand, so it follows the view's size only through this handler.
    m_pSplitter->setGeometry(rect());
}

CMsgWnd* CFinalView::Frame() const
{
    // Null while the view has no host.
    IViewHost* host = ViewHost();
    return host ? host->FrameWindow() : nullptr;
}

void CFinalView::ClearTreeAndGrid()
{
    m_pTree->DeleteAllItems();
    m_pGrid->DeleteAllColumns();
    m_pGrid->update();
}

LRESULT CFinalView::OnLoadTrafficSummary(LPARAM tag)
{
    // Cleared before the frame is asked, so nodes and columns of the previous analysis cannot mix
    // with the new ones.
    ClearTreeAndGrid();
    SendMessage(Frame(), UWM_LOAD_TRAFFIC_SUMMARY, ToWParam(static_cast<CTreeCtrl*>(m_pTree)), tag);
    return 1;
}

LRESULT CFinalView::OnReloadReport(WPARAM how, LPARAM tag)
{
    if (how == RELOAD_AFTER_PREVIEW) {
        // After a print preview: lay the panes out again.
        const QRect first = m_pSplitter->FirstPaneRect();
        // One past the pane's right edge: a pane at x 0 with width 180 gives 180, where
        // QRect::right() would give 179. The layout is moved one pixel on and then back, so the
        // split ends where it began.
        const int position = first.x() + first.width();
        m_pSplitter->RecalcLayout(position + 1);
        m_pSplitter->RecalcLayout(position);
        m_pSplitter->update();
        return 1;
    }
    // Only a filled tree leads to clearing; with an empty one the grid stays as it is until the
    // frame fills it.
    if (m_pTree->GetCount() > 0)
        ClearTreeAndGrid();
    SendMessage(Frame(), UWM_LOAD_TRAFFIC_SUMMARY, ToWParam(static_cast<CTreeCtrl*>(m_pTree)), tag);
    return 1;
}

LRESULT SaveAnalysisGrid(CView* view, CMsgWnd* frame, CReportGridCtrl* grid, LPARAM tag)
{
    if (grid->GetRowCount() > 0) {
        // The 1 returned here means the frame was asked, not that a report was written; its own
        // answer is not looked at.
        SendMessage(frame, UWM_SAVE_REPORT_AS, ToWParam(static_cast<IReportGrid*>(grid)), tag);
        return 1;
    }
    // A scheduled run has nobody to close a message box, so it only gets the 0. A view without a
    // main frame still shows the message.
    IMainFrame* main = MainFrameOf(view);
    if (main == nullptr || !main->IsScheduledRun())
        ShowMessageBoxEx(view, QStringLiteral("There is no report to be saved."), ProductName(), MB_ICONINFORMATION);
    return 0;
}

void PreviewAnalysisGrid(CView* view, const CReportGridCtrl& grid, const std::function<int(QPrinter*)>& print)
{
    if (grid.GetRowCount() == 0)
        return;
    QPrintPreviewDialog dialog(view);
    // Qt emits this signal again whenever the preview has to be rebuilt, for instance after a
    // change of page setup, so the print function must be able to run from begin to end several
    // times. Capturing it by reference is sound because exec() returns only after the dialog has
    // closed.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&print](QPrinter* printer) { print(printer); });
    dialog.exec();
}

LRESULT CFinalView::OnRefreshView(WPARAM redraw)
{
    // Nonzero keeps the data and only brings the grid's display up to date; zero empties the view.
    if (redraw != 0) {
        m_pGrid->SyncView();
        m_pGrid->updateGeometry();
    } else {
        ClearTreeAndGrid();
    }
    m_pGrid->update();
    return 1;
}

// ---- printing --------------------------------------------------------------------------------

int RunPrintPath(QPrinter* printer, const PrintPageStep& begin, const PrintPageStep& print,
                 const std::function<void()>& end)
{
    // Without a printer, or when painting cannot start on it, the result is 0 and neither the
    // begin nor the end step has run.
    if (printer == nullptr)
        return 0;
    QPainter painter;
    if (!painter.begin(printer))
        return 0;
    // The whole sheet, margins included, in pixels at the printer's resolution.
    const QRect page = printer->pageLayout().fullRectPixels(printer->resolution());
    CPrintInfo info;
    info.m_bPreview = TRUE;
    // Has to come before the page count is read, since this step sets it in info. The same info
    // object then goes to every page, so what the step stores there stays available.
    begin(&painter, page, &info);
    const int last = static_cast<int>(info.GetMaxPage());
    for (int p = 1; p <= last; ++p) {
        // The printer starts on a fresh page, so three pages need only two breaks; one before page
        // 1 would put a blank sheet in front.
        if (p > 1)
            printer->newPage();
        info.m_nCurPage = static_cast<UINT>(p);
        print(&painter, page, &info);
    }
    // The end step runs while the painter is still active on the printer.
    end();
    painter.end();
    return last;
}

int CFinalView::PrintWithSummary(QPrinter* printer)
{
    return RunPrintPath(
        printer, [this](QPainter* p, const QRect& r, CPrintInfo* i) { OnBeginPrinting(p, r, i); },
        [this](QPainter* p, const QRect& r, CPrintInfo* i) { OnPrint(p, r, i); }, [this]() { OnEndPrinting(); });
}

void CFinalView::OnBeginPrinting(QPainter* painter, const QRect& page, CPrintInfo* info)
{
    m_pGrid->OnBeginPrinting(painter, page, info);
}

void CFinalView::OnPrint(QPainter* painter, const QRect& page, CPrintInfo* info)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // With a maximum of 4, pages 1 to 3 come from the grid and page 4 is the summary, so the count
    // set by the begin step has to include the summary page.
    if (info->m_nCurPage == info->GetMaxPage())
        PrintSummaryPage(painter, page, info);
    else
        m_pGrid->OnPrint(painter, page, info);
    // Override cursors stack, so each one set needs its restore; a return added between the two
    // would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
}

void CFinalView::OnEndPrinting()
{
    m_pGrid->OnEndPrinting();
    // Arrives in OnReloadReport's first branch, so the panes are laid out again without a new
    // query to the frame.
    SendMessage(this, UWM_RELOAD_REPORT, RELOAD_AFTER_PREVIEW, 0);
}

void CFinalView::SummaryFilterLine(int tabTag, int type, const QString& selectedItem, const QString& secondItem,
                                   QString& label, QString& value)
{
    // Both start empty, so a tab other than the two below yields no filter line, whatever the
    // caller passed in.
    label.clear();
    value.clear();
    if (tabTag == TAG_EMAIL_FLOW) {
        value = selectedItem;
        switch (type) {
        case 1: case 2: case 3: case 9: case 10: case 12: case 13:
            label = QStringLiteral("Showing user: ");
            break;
        case 4:
            label = QStringLiteral("Showing subject: ");
            break;
        case 14: case 15: case 16:
            label = QStringLiteral("Showing date: ");
            // Keeps the first ten characters; a shorter value stays whole.
            value = selectedItem.left(10);
            break;
        case 17: case 18: case 19:
            label = QStringLiteral("Mail size for user: ");
            break;
        default:
            // An unlisted type has no label, so the value set above is taken back and the two are
            // either both in use or both empty.
            value.clear();
            break;
        }
    } else if (tabTag == TAG_OWA_REPORTS) {
        value = secondItem;
        switch (type) {
        case 1:
            label = QStringLiteral("Showing user: ");
            break;
        case 2:
            label = QStringLiteral("Showing client: ");
            break;
        case 3:
            label = QStringLiteral("Showing server: ");
            break;
        default:
            value.clear();
            break;
        }
    }
}

void CFinalView::PrintSummaryPage(QPainter* painter, const QRect& page, CPrintInfo* info)
{
    ReportHeader header;
    // Without a main frame the header keeps its initial values and the page is still drawn.
    if (IMainFrame* frame = MainFrameOf(this))
        frame->GetReportHeader(header);
    ReportInfoLines lines;
    // The tab decides which text is used: E-Mail Flow takes m_strUsers, OWA Reports takes
    // m_strFilterDetail.
    SummaryFilterLine(header.m_nViewTag, header.m_nReportType, header.m_strUsers, header.m_strFilterDetail,
                      lines.filterLabel, lines.filterValue);
    m_strPrintDate = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    DrawReportInfoPage(painter, page, info, header, lines, m_strPrintDate);
}

void DrawReportInfoPage(QPainter* painter, const QRect& page, const CPrintInfo* info, const ReportHeader& header,
                        const ReportInfoLines& lines, const QString& printDate)
{
    painter->save();
    TwipsPage twips(*painter);
    // The page's numbers, taken as twips as they come.
    const int L = page.left();
    const int T = -page.top();
    const int R = page.right();
    const int X0 = L + 550;
    const QString product = QStringLiteral("Tolvane Tessarin");

    painter->setFont(TwipsPage::Font(250));
    // Measured in the 250 font and used again for the footer, which returns to that font.
    const int W = twips.Extent(product).width();
    twips.Line(X0, T - 530, R + W + 6400, T - 530);
    twips.Text(L + W + 1050, T - 225, product);

    painter->setFont(TwipsPage::Font(300));
    // The padded text is wider than the label it stands for, which sets the value column clear of
    // the labels. It must be measured after the 300 font is set, as C and H space the rows below.
    const QSize ch = twips.Extent(QStringLiteral("Report Title  :     "));
    const int C = ch.width();
    const int H = ch.height();
    const int valueX = X0 + C + 10;
    // Moving down the page means subtracting: with H at 340, each H + 250 step lowers the next row
    // by 590 twips.
    int y = T - H - 1050;
    auto line = [&](const QString& l, const QString& v) {
        twips.Text(X0, y, l);
        twips.Text(valueX, y, v);
    };
    line(QStringLiteral("Report Title: "), header.m_strTitle);
    y = y - H - 250;
    line(QStringLiteral("Generated on: "), header.m_strGeneratedOn);
    y = y - H - 250;
    line(QStringLiteral("Generated by: "), header.m_strGeneratedBy);
    y = y - H - 250;
    line(QStringLiteral("Server Name: "), header.m_strServer);
    y = y - H - 250;
    line(QStringLiteral("Domain Name: "), header.m_strDomain);
    y = y - H - 500;
    twips.Text(X0, y, QStringLiteral("FILTERS"));

    if (header.m_strPeriod.isEmpty() && header.m_strUsers.isEmpty()) {
        y = y - H - 250;
        twips.Text(valueX, y, QStringLiteral("Not available."));
    }
    if (!header.m_strPeriod.isEmpty()) {
        y = y - H - 250;
        twips.Text(X0 + 250, y, QStringLiteral("Date Time: "));
        twips.Text(X0 + C + lines.periodIndent, y, header.m_strPeriod);
    }
    if (!lines.filterLabel.isEmpty()) {
        y = y - H - 250;
        twips.Text(X0 + 250, y, lines.filterLabel);
        twips.Text(X0 + C + lines.filterIndent, y, lines.filterValue);
    }

    // Placed relative to the last row drawn, so every filter line above pushes this block and the
    // footer down by H + 250. A new row has to leave room for that at the bottom of the sheet.
    twips.Text(X0, y - H - 6250, QStringLiteral("Reviewed by: "));
    twips.Text(X0, y - 2 * H - 6500, QStringLiteral("Reviewed date: "));
    const int signatureY = y - 3 * H - 6750;
    twips.Text(X0, signatureY, QStringLiteral("Signature: "));

    painter->setFont(TwipsPage::Font(250));
    const int footer = signatureY - H;
    twips.Line(X0, footer - 450, R + W + 6400, footer - 450);
    twips.Text(X0, footer - 700, QStringLiteral("Page %1 of %2").arg(info->m_nCurPage).arg(info->GetMaxPage()));
    twips.Text(X0 + W + 5000, footer - 700, printDate);
    painter->restore();
}
