#pragma once
// The "Dash View" tab (tag 57): six dashboard tiles in two columns and three rows, drawn from
// the current server's dashboard cache when the main frame has marked it for reload; prints
// a summary page and a page per tile, and saves as Word, HTML or PDF with the tile pictures.

#include "platform/ui/View.h"

#include <array>

class CMorvikGIF;
class CStaticDashGraph;
class QPainter;
class QScrollArea;
struct DashboardData;
struct DashboardRebuildRequest;

class CExchDashView : public CView
{
public:
    explicit CExchDashView(QWidget* parent = nullptr);
    const char* ViewClassName() const override { return "CExchDashView"; }

    // Recomputes the scrolling area of the tiles.
    void ResetScrollSize();
    void OnInitialUpdate() override;

    // UWM_REFRESH_VIEW: 1 when the tiles were loaded from the cache.
    LRESULT OnRefreshView();
    // UWM_RELOAD_REPORT: the frame rebuilds the data first when rebuild is set.
    LRESULT OnReloadReport(WPARAM rebuild);
    // UWM_SAVE_REPORT: 0 when the user cancelled or declined a replace.
    LRESULT OnSaveReport();
    // UWM_PRINT_REPORT / UWM_PRINT_PREVIEW: 0 without any tile chart.
    LRESULT OnPrint(bool preview);

    // The tiles in the order senders, recipients, mailboxes, web-mail users, store files,
    // store kinds.
    CStaticDashGraph* Tile(int index) const { return m_tiles[static_cast<size_t>(index)]; }
    bool AnyChart() const;
    // Draws every tile from a record (the refresh's last step).
    void DrawTiles(const DashboardData& data);
    // One page of the printout (1 summary, 2-7 the tiles).
    void PrintPage(QPainter& painter, int page, const QRect& rect);
    // While the cache is checked or built on a thread of its own; the wait picture shows while
    // the tile queries run.
    bool IsBuilding() const { return m_bBuilding; }
    bool IsWaitShown() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutTiles();
    void RefreshTile(CStaticDashGraph& tile);
    void DrawTile(CStaticDashGraph& tile, const DashboardData& data);
    bool ReloadFlag() const;
    void ClearReloadFlag();
    // Checks the cache against the server's last scan away from the window, and builds it
    // again there when it is behind (always: also when it is not, for a damaged one); the
    // tiles are drawn again from the new file. Nothing when a build runs already.
    void RebuildApart(const QString& server, bool always);
    void StartRebuildThread(const DashboardRebuildRequest& request);
    void ShowWait(bool shown);
    // Draws the tiles from the server's cache (a damaged one is built again meanwhile) and
    // clears the reload flag.
    void LoadTiles(const QString& server, bool checkAgainstLastScan);
    void OnRebuildEnded(const QString& server, int outcome);

    QScrollArea* m_pScroll = nullptr;
    QWidget* m_pCanvas = nullptr;
    std::array<CStaticDashGraph*, 6> m_tiles{};
    int m_nScrollHeight = 650;
    int m_nTileHeight = 0;
    int m_nTileWidth = 0;
    bool m_bStandaloneReload = true; // the reload flag of a view without a frame
    bool m_bBuilding = false;
    CMorvikGIF* m_pWait = nullptr;
};
