#pragma once
// One framed panel of the dashboard: a title, a small Refresh button and one chart of the
// dashboard data (columns for the top senders, receivers, mailboxes and web-mail users, a
// pyramid for the store files and the store kinds), or "No Data Found".

#include <QFrame>
#include <QString>
#include <QStringList>
#include <functional>

class CChartControl;
class QLabel;
class QToolButton;

class CStaticDashGraph : public QFrame
{
public:
    explicit CStaticDashGraph(QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    QString GetTitle() const { return m_strTitle; }
    int TileType() const { return m_nType; }
    void SetTileType(int type) { m_nType = type; }

    // A new, empty chart of the tile's type in place of the old one.
    void CreateChart(int type);
    void PlaceChart();
    void RemoveChart();
    void ShowNoData();
    bool HasChart() const { return m_pChart != nullptr && m_bChartShown; }
    bool NoData() const { return m_bNoData; }
    CChartControl* ChartControl() const { return m_pChart; }

    // The column tiles (1, 2, 5, 6): one column per label.
    void ShowColumns(const QStringList& labels, const QStringList& values, const QString& category,
                     const QString& valueAxis);
    // The pyramid tiles (3, 4).
    void ShowEdbStmSizes(const QStringList& edb, const QStringList& stm, const QString& edbLabel,
                         const QString& stmLabel);
    void ShowStoreTypeSizes(const QStringList& kinds, const QStringList& sizes, const QString& mailboxLabel,
                            const QString& publicLabel);

    // The picture of the dashboard export: 550 x 250 for a document of pages (page: the PDF's
    // JPEG, Word's BMP), else (the HTML page's BMP) the tile's chart size, drawn at density
    // (PagePictureDensity). 1 written, -1 when it could not be (errno says why), 0 without a
    // chart.
    int SaveTileImage(const QString& path, bool jpeg, bool page, double density = 1.0) const;
    // The size SaveTileImage lays the chart out at (before density).
    QSize PictureSize(bool page) const;

    // What the Refresh button does (set by the dashboard view).
    std::function<void(CStaticDashGraph&)> onRefresh;

    // Where the chart, or the "No Data Found" caption, is drawn.
    QRect ChartArea() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void MarkNoData();

    QString m_strTitle;
    int m_nType = -1;
    CChartControl* m_pChart = nullptr;
    bool m_bChartShown = false;
    bool m_bNoData = false;
    QLabel* m_pCaption = nullptr;
    QLabel* m_pTitle = nullptr;
    QToolButton* m_pRefresh = nullptr;
};
