#pragma once
// The line and pie chart panes of the pie report view: a line pane draws the daily traffic
// (sent against received, messages or megabytes) or the course of mailbox sizes; a pie pane
// draws one comparison of Exchange-internal against Internet traffic.

#include <QStringList>
#include <QWidget>

class CChartControl;

class CChartPane : public QWidget
{
public:
    explicit CChartPane(QWidget* parent = nullptr);
    void CreateChart();
    void DestroyChart();
    bool HasChart() const { return m_bHasChart; }
    CChartControl* ChartControl() const { return m_pChart; }
    int ChartId() const { return m_nChartId; }
    void SetChartId(int id) { m_nChartId = id; }
    // The picture for an export (800 x 300 in a scheduled run, else page, the size fit for the
    // page of a Word or PDF document, or for an HTML page the pane's size); 0 without a chart
    // control, -1 when it could not be written. density: PagePictureDensity.
    int SaveChartImage(const QString& path, bool jpeg, bool scheduled, QSize page = {}, double density = 1.0) const;
    // The size SaveChartImage lays the chart out at (before density).
    QSize PictureSize(bool scheduled, QSize page = {}) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

    CChartControl* m_pChart = nullptr;
    bool m_bHasChart = false;
    int m_nChartId = 0;
};

class CLineView : public CChartPane
{
public:
    using CChartPane::CChartPane;
    // sizes: megabytes ("Size in MB"), else message counts ("Number of messages").
    void DrawTrafficGrowthChart(const QStringList& labels, const QStringList& sent, const QStringList& received,
                                const QString& title, bool sizes);
    void DrawMailboxSizeChart(const QStringList& labels, const QStringList& values, const QString& title);
};

class CPiView : public CChartPane
{
public:
    using CChartPane::CChartPane;
    // Both 0: the title gets " is zero" and the pie stays without slices (and without data).
    void DrawTrafficTypePie(long long exchange, long long internet, const QString& title);
};
