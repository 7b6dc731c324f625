/*
 * Fills six dashboard tiles from a cache file kept for each server, and has that file rebuilt on a
 * separate thread when needed. A refresh draws what the cache holds at once; if a rebuild then
 * reports a new file, the tiles are cleared and loaded again. The reload flag, kept in the main
 * frame or in the view when there is no frame, decides whether a refresh loads the tiles or only
 * has the cache checked. m_bBuilding allows one rebuild at a time and is changed only on the GUI
 * thread. Saving and printing work from the charts now in the tiles.
 */
#include "views/analysis/DashView.h"

#include "data/FrameServices.h"
#include "export/ExportDispatch.h"
#include "data/CancelFlag.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/ServerSettings.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MorvikGIF.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/LogonUser.h"
#include "reports/usage/DashboardData.h"
#include "views/analysis/DashGraph.h"
#include "views/charts/ChartPrinting.h"
#include "views/charts/ChartSave.h"

#include <QApplication>
#include <QFile>
#include <QSysInfo>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QThread>

#include <cerrno>

namespace {

struct TileFacts
{
    int type;
    const char* title;
    const char* picture;
    int printPage;
};

// In the order of the view's tiles.
// The line above a tile's printed title: the maker, " - " and the product.
const QString kTileProductLine = QStringLiteral("Tolvane - Tessarin");

// Entry i describes m_tiles[i], and LayoutTiles and the picture numbers rely on the same order.
// The print pages run from 2 to 7 in a different order, with page 1 left for the summary.
const TileFacts kTiles[6] = {
    {TILE_TOP_SENDERS, "Top 5 Senders by Number of Messages", "101", 2},
    {TILE_TOP_RECEIVERS, "Top 5 Receivers by Number of Messages", "102", 3},
    {TILE_TOP_MAILBOXES, "Top 5 Mailboxes by Size", "103", 6},
    {TILE_TOP_OWA_USERS, "Top 5 OWA Users by Usage Count", "104", 7},
    {TILE_STORE_FILES, "Information Store by EDB and STM Size", "105", 4},
    {TILE_STORE_TYPES, "Information Store by Mailbox Store and Public Store Size", "106", 5},
};

// The canvas inside the scroll area: the grey outline around the tiles.
class DashCanvas : public QWidget
{
public:
    using QWidget::QWidget;
    int minimumBottom = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        QRect r = rect();
        // The outline reaches at least to minimumBottom, even when the canvas itself is shorter;
        // the part beyond the canvas is clipped.
        r.setBottom(std::max(r.bottom(), minimumBottom));
        p.setPen(QPen(QColor(192, 192, 192), 1));
        p.drawRect(r.adjusted(5, 5, -5, -5));
    }
};

QStringList Numbers()
{
    QStringList out;
    for (const TileFacts& t : kTiles)
        out << QString::fromLatin1(t.picture);
    return out;
}

} // namespace

CExchDashView::CExchDashView(QWidget* parent) : CView(parent)
{
    m_pScroll = new QScrollArea(this);
    m_pScroll->setFrameShape(QFrame::NoFrame);
    m_pScroll->setWidgetResizable(false);
    m_pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pCanvas = new DashCanvas();
    // The scroll area takes ownership of the canvas, and the canvas is the parent of the tiles, so
    // they go with the view and need no delete of their own.
    m_pScroll->setWidget(m_pCanvas);
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        auto* tile = new CStaticDashGraph(m_pCanvas);
        tile->setObjectName(QStringLiteral("DashTile%1").arg(109 + static_cast<int>(i)));
        tile->SetTitle(QString::fromLatin1(kTiles[i].title));
        tile->SetTileType(kTiles[i].type);
        // Capturing this is sound because the tiles are descendants of the view and cannot outlive
        // it.
        tile->onRefresh = [this](CStaticDashGraph& t) { RefreshTile(t); };
        m_tiles[i] = tile;
    }
    m_pWait = new CMorvikGIF(this);
    m_pWait->setObjectName(QStringLiteral("DashWait"));
    m_pWait->LoadFromResource(QStringLiteral("381"), QStringLiteral("gif"));
    m_pWait->hide();
    OnMessage(UWM_REFRESH_VIEW, [this](WPARAM, LPARAM) { return OnRefreshView(); });
    OnMessage(UWM_RELOAD_REPORT, [this](WPARAM w, LPARAM) { return OnReloadReport(w); });
    OnMessage(UWM_SAVE_REPORT, [this](WPARAM, LPARAM) { return OnSaveReport(); });
    OnMessage(UWM_PRINT_REPORT, [this](WPARAM, LPARAM) { return OnPrint(false); });
    OnMessage(UWM_PRINT_PREVIEW, [this](WPARAM, LPARAM) { return OnPrint(true); });
}

void CExchDashView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    m_pScroll->setGeometry(rect());
    LayoutTiles();
    m_pWait->setGeometry(width() / 2 - 16, height() / 2 - 16, 32, 32);
}

void CExchDashView::LayoutTiles()
{
    const int cx = width();
    const int cy = height();
    if (cx > 10)
        m_pScroll->ensureVisible(0, 0);
    // 42 is two side margins of 15 and a gap of 12. A width of 1042 gives tiles of 500 at x 15 and
    // 527, ending at 1027.
    m_nTileWidth = (cx - 42) / 2;
    // Dividing by 2.25 lets a little over two of the three rows fit the window. A height of 492
    // gives tiles 200 high at y 25, 237 and 449.
    m_nTileHeight = static_cast<int>((cy - 42) / 2.25);
    const int w = m_nTileWidth, h = m_nTileHeight;
    // The array order is not the reading order: entries 2 and 3 take the bottom row, and 4 and 5,
    // the store tiles, the middle one.
    const QPoint at[6] = {{15, 25}, {w + 27, 25}, {15, 2 * h + 49}, {w + 27, 2 * h + 49}, {15, h + 37}, {w + 27, h + 37}};
    for (size_t i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setGeometry(at[i].x(), at[i].y(), std::max(w, 0), std::max(h, 0));
    ResetScrollSize();
}

void CExchDashView::ResetScrollSize()
{
    // With no height yet the earlier scroll height is kept. For tiles 200 high it becomes 700,
    // while the last row ends at 649 and the outline limit below is 670.
    if (height() > 0)
        m_nScrollHeight = 3 * m_nTileHeight + 100;
    static_cast<DashCanvas*>(m_pCanvas)->minimumBottom = 3 * m_nTileHeight + 70;
    m_pCanvas->resize(std::max(width(), 0), std::max(m_nScrollHeight, 360));
    m_pCanvas->update();
}

void CExchDashView::OnInitialUpdate()
{
    ResetScrollSize();
    m_pScroll->ensureVisible(0, 0);
    // Sets the reload flag so that the first refresh loads the tiles instead of only checking the
    // cache.
    if (IMainFrame* frame = MainFrameOf(this))
        frame->Flags().m_bDashboardChanged = 1;
    else
        m_bStandaloneReload = true;
}

bool CExchDashView::ReloadFlag() const
{
    const IMainFrame* frame = MainFrameOf(this);
    return frame != nullptr ? const_cast<IMainFrame*>(frame)->Flags().m_bDashboardChanged != 0 : m_bStandaloneReload;
}

void CExchDashView::ClearReloadFlag()
{
    // Both flags are cleared, so a view that gains a frame later does not keep an old request of
    // its own.
    if (IMainFrame* frame = MainFrameOf(this))
        frame->Flags().m_bDashboardChanged = 0;
    m_bStandaloneReload = false;
}

bool CExchDashView::AnyChart() const
{
    for (const CStaticDashGraph* tile : m_tiles)
        if (tile->HasChart())
            return true;
    return false;
}

// Returns 1 only when the tiles were loaded from the cache. With the flag clear, the charts on
// screen stay and a rebuild is at most asked for.
LRESULT CExchDashView::OnRefreshView()
{
    for (size_t i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->SetTileType(kTiles[i].type);
    IViewHost* host = ViewHost();
    const QString server = host != nullptr ? host->CurrentServer() : QString();
    if (!ReloadFlag()) {
        // A scan since the cache was written (a scheduled one that failed, say) makes the tiles
        // out of date.
        RebuildApart(server, false);
        // RebuildApart does nothing for an empty server name, so the charts of the server shown
        // before are taken away here.
        if (server.isEmpty())
            for (CStaticDashGraph* tile : m_tiles)
                tile->RemoveChart();
        return 0;
    }
    // The old charts go first, because a tile that then finds no data shows its caption without
    // removing the chart.
    for (CStaticDashGraph* tile : m_tiles)
        tile->RemoveChart();
    if (server.isEmpty()) {
        for (CStaticDashGraph* tile : m_tiles)
            tile->ShowNoData();
        update();
        return 0;
    }
    LoadTiles(server, true);
    return 1;
}

void CExchDashView::LoadTiles(const QString& server, bool checkAgainstLastScan)
{
    DashboardData data;
    // A damaged cache is built anew from the database instead of leaving the tiles empty
    // until the next scan; the builder replaces the file only with a whole one.
    const bool damaged = !LoadDashboardCache(data, server) && QFile::exists(DashboardCacheFile(server));
    // A damaged file is rebuilt whatever its age. A missing one does not count as damaged, so it
    // leads to a rebuild only when the check against the last scan was asked for.
    if (checkAgainstLastScan || damaged)
        RebuildApart(server, damaged);
    // Draws what was read without waiting for the rebuild, which is only queued at this point.
    // OnRebuildEnded draws again if a new cache was made.
    DrawTiles(data);
    ClearReloadFlag();
    update();
}

void CExchDashView::RebuildApart(const QString& server, bool always)
{
    IMainFrame* frame = MainFrameOf(this);
    // A request made during a build is dropped, not queued. OnRebuildEnded makes up for a change
    // of server in that time.
    if (m_bBuilding || frame == nullptr || server.isEmpty() || !frame->Database().IsOpen())
        return;
    // The frame's connection is made from the current server's settings; so is the thread's.
    const ServerSettings& s = frame->Settings();
    if (s.GetDatabaseName().isEmpty())
        return;
    // The request is put together on the GUI thread and copied on, so the worker does not read the
    // frame's settings itself.
    DashboardRebuildRequest request = DashboardRebuildRequestFor(s, server);
    request.always = always;
    // Set before the queued call runs, so a second refresh in between cannot start another thread.
    // Only OnRebuildEnded clears it.
    m_bBuilding = true;
    // The thread starts from the event loop, once what called for it (the program's start,
    // which shows the window next) has ended.
    QMetaObject::invokeMethod(this, [this, request] { StartRebuildThread(request); }, Qt::QueuedConnection);
}

void CExchDashView::StartRebuildThread(const DashboardRebuildRequest& request)
{
    // The build is an operation of its own: a cancel left from an earlier one does not stop it.
    g_bCancelRequested = false;
    // The thread reaches the view only through the program's event loop, and not at all once
    // the view has gone.
    const QPointer<CExchDashView> self(this);
    QThread* thread = QThread::create([self, request] {
        const auto onGuiThread = [](std::function<void()> call) {
            // The calls are posted to the application object, not the view, which may be deleted
            // while the thread runs. The QPointer is then tested on the GUI thread, where widgets
            // are destroyed.
            QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
        };
        // Any wait picture is asked for before the outcome is posted. Queued calls to one object
        // run in the order posted, so the picture cannot appear after OnRebuildEnded has hidden
        // it.
        const DashboardRebuild outcome = RebuildDashboardCacheApart(request, [&] {
            onGuiThread([self] {
                if (self)
                    self->ShowWait(true);
            });
        });
        onGuiThread([self, server = request.server, outcome] {
            if (self)
                self->OnRebuildEnded(server, static_cast<int>(outcome));
        });
    });
    // The thread object has no parent, so it deletes itself once it has finished.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void CExchDashView::ShowWait(bool shown)
{
    m_pWait->setVisible(shown);
    if (shown) {
        // Raised because the scroll area fills the whole view and could otherwise cover the
        // picture.
        m_pWait->raise();
        m_pWait->Draw();
    } else {
        m_pWait->StopAnimation();
    }
}

bool CExchDashView::IsWaitShown() const
{
    return m_pWait->isVisible();
}

void CExchDashView::OnRebuildEnded(const QString& server, int outcome)
{
    // Must come before the RebuildApart call below, which would return at once while this is still
    // set.
    m_bBuilding = false;
    ShowWait(false);
    const QString current = ViewHost() != nullptr ? ViewHost()->CurrentServer() : QString();
    // If server A's build ends while B is current, A's outcome is not drawn and a check for B
    // starts. With no current server that call does nothing.
    if (server != current) {
        // Another server became current meanwhile: its cache is checked now.
        RebuildApart(current, false);
        return;
    }
    // Any other outcome leaves the tiles as they are, as there is no new file to draw.
    if (static_cast<DashboardRebuild>(outcome) != DashboardRebuild::Rebuilt)
        return;
    for (CStaticDashGraph* tile : m_tiles)
        tile->RemoveChart();
    // false leaves out the check against the last scan, since the cache has just been built; a
    // file that cannot be read still leads to another build.
    LoadTiles(server, false);
}

void CExchDashView::DrawTiles(const DashboardData& data)
{
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        // Puts the plain title back, because a tile without data has "(No Data Found)" added to
        // its stored title.
        m_tiles[i]->SetTitle(QString::fromLatin1(kTiles[i].title));
        DrawTile(*m_tiles[i], data);
    }
}

void CExchDashView::DrawTile(CStaticDashGraph& tile, const DashboardData& d)
{
    switch (tile.TileType()) {
    case TILE_TOP_SENDERS:
        tile.ShowColumns(d[DASH_SENDERS], d[DASH_SENDER_COUNTS], QStringLiteral("User"), QStringLiteral("Count"));
        break;
    case TILE_TOP_RECEIVERS:
        tile.ShowColumns(d[DASH_RECIPIENTS], d[DASH_RECIPIENT_COUNTS], QStringLiteral("User"), QStringLiteral("Count"));
        break;
    case TILE_TOP_MAILBOXES:
        tile.ShowColumns(d[DASH_MAILBOX_NAMES], d[DASH_MAILBOX_SIZES], QStringLiteral("Mailbox"),
                         QStringLiteral("Size(MB)"));
        break;
    case TILE_TOP_OWA_USERS:
        tile.ShowColumns(d[DASH_OWA_USERS], d[DASH_OWA_COUNTS], QStringLiteral("User"), QStringLiteral("Count"));
        break;
    case TILE_STORE_FILES:
        tile.ShowEdbStmSizes(d[DASH_EDB_MB], d[DASH_STM_MB], QStringLiteral("Edb File Size"),
                             QStringLiteral("Stm File Size"));
        break;
    case TILE_STORE_TYPES:
        tile.ShowStoreTypeSizes(d[DASH_STORE_TYPES], d[DASH_STORE_TYPE_MB], QStringLiteral("Mailbox Store"),
                                QStringLiteral("Public Store"));
        break;
    default: break;
    }
}

void CExchDashView::RefreshTile(CStaticDashGraph& tile)
{
    // Override cursors are stacked, so this needs the matching restore at the end; an early return
    // added between them would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    IMainFrame* frame = MainFrameOf(this);
    // Runs before the cache is read below, as the tile is drawn from what LoadDashboardCache
    // returns.
    if (frame != nullptr)
        RefreshDashboardTileData(*frame, tile.TileType());
    tile.RemoveChart();
    const QString server = ViewHost() != nullptr ? ViewHost()->CurrentServer() : QString();
    if (server.isEmpty()) {
        tile.ShowNoData();
    } else {
        DashboardData data;
        LoadDashboardCache(data, server);
        // Looks up the plain title by tile type, for DrawTile does not reset it.
        for (const TileFacts& t : kTiles)
            if (t.type == tile.TileType())
                tile.SetTitle(QString::fromLatin1(t.title));
        DrawTile(tile, data);
    }
    tile.update();
    QApplication::restoreOverrideCursor();
}

LRESULT CExchDashView::OnReloadReport(WPARAM rebuild)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    update();
    // With a frame the reload is left to it. Without one the view raises its own flag first, or
    // OnRefreshView would take the path that keeps the old charts.
    if (IMainFrame* frame = MainFrameOf(this))
        frame->RefreshDashboard(rebuild != 0 ? TRUE : FALSE);
    else {
        m_bStandaloneReload = true;
        OnRefreshView();
    }
    update();
    QApplication::restoreOverrideCursor();
    return 1;
}

LRESULT CExchDashView::OnSaveReport()
{
    // Nothing to save gives 1, while leaving the choice of target gives 0.
    if (!AnyChart())
        return 1;
    ChartSaveTarget target;
    if (!ChooseChartSaveTarget(this, false, target))
        return 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A document without one of its pictures is not saved.
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        errno = 0;
        // A tile without a chart returns 0 and is passed over; only -1 ends the save. errno is set
        // to zero for each tile and copied before other calls can change it.
        if (m_tiles[i]->SaveTileImage(target.PicturePath(QString::fromLatin1(kTiles[i].picture)), target.jpeg,
                                      target.PageDocument(), PagePictureDensity(target)) < 0) {
            const int failure = errno;
            QApplication::restoreOverrideCursor();
            return ChartPictureFailed(MainFrameOf(this), false, target, Numbers(), int(i), failure);
        }
    }
    const ExportOptions options{0, 1};
    errno = 0; // the reason shown is the export's own, not one an earlier call left
    const int written = ExportChartReport(&options, target.document, target.format, kDashboardChartId, nullptr, nullptr,
                                          ChartExportContext(MainFrameOf(this), target.pictureFolder));
    // Copied before the cursor is restored, since that call may change errno.
    const int failure = errno;
    QApplication::restoreOverrideCursor();
    ShowChartSaveOutcome(written, target, failure);
    // Called after the export has ended, whether or not it succeeded, because the export is given
    // the folder these pictures lie in.
    RemoveChartPictures(target, Numbers());
    return 1;
}

LRESULT CExchDashView::OnPrint(bool preview)
{
    if (!AnyChart())
        return 0;
    // Seven pages: the summary and one for each of the six tiles.
    RunPrintCommand(this, 7, [this](QPainter& p, int page, const QRect& r) { PrintPage(p, page, r); }, preview);
    return 1;
}

void CExchDashView::PrintPage(QPainter& p, int page, const QRect& rect)
{
    if (page == 1) {
        IMainFrame* frame = MainFrameOf(this);
        PrintDashboardSummaryPage(p, rect, QSysInfo::machineHostName().left(256).toUpper(), LogonUserName(),
                                  frame ? frame->CurrentServer().toUpper() : QString(),
                                  frame ? frame->CurrentDomain().toUpper() : QString());
        return;
    }
    // Finds the tile by its page: page 4 is entry 4, the EDB and STM sizes, and page 6 is entry 2,
    // the mailboxes. A tile without a chart still gets its page, with a null chart and its present
    // title.
    for (size_t i = 0; i < m_tiles.size(); ++i)
        if (kTiles[i].printPage == page)
            PrintTilePage(p, rect, kTileProductLine, m_tiles[i]->GetTitle(),
                          m_tiles[i]->HasChart() ? m_tiles[i]->ChartControl() : nullptr);
}
