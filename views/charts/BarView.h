#pragma once
// The chart pane of the built-in graph reports: the graph view holds two, an upper and a
// lower one. DrawReportChart builds a new chart for the report id: a column chart with the
// report's axis names, label rules and value conversions, stacked columns for the store
// sizes, or lines for the size growth. The pane writes its chart as a picture of a size fixed
// per report for the exports.

#include "platform/win/WindowMessages.h"

#include <QStringList>
#include <QWidget>

class CChartControl;

class CBarView : public CWndT<QWidget>
{
public:
    explicit CBarView(QWidget* parent = nullptr);

    // UWM_TASK_LINK_CLICKED: draws the last folder-size chart again; 1.
    LRESULT OnRedrawFolderChart();

    // slot 0 upper, 1 lower; every drawing replaces the chart.
    void CreateChart(int slot);
    // Removes the chart (the pane is empty afterwards).
    void ClearChart();
    bool HasChart() const { return m_bHasChart; }
    CChartControl* ChartControl() const { return m_pChart; }

    // selector: 100 upper / single chart, 200 lower of the two-chart reports, 41 and 43 for
    // those reports. text1 the title, text2 the scan date of reports 34, 41 and 42; extra1 and
    // extra2: report 34 the EDB and STM sizes, reports 35, 36, 43 the rows' scan dates and the
    // days of the period. Null labels or values leave the pane as it is.
    void DrawReportChart(const QStringList* labels, const QStringList* values, int selector, int reportId,
                         const QString& text1, const QString& text2 = {}, const QStringList* extra1 = nullptr,
                         const QStringList* extra2 = nullptr);

    // The picture for an export; 0 without a chart, -1 when it could not be written. scheduled: the sizes of an unattended run.
    // page: the size fit for the page of a Word or PDF document (PagePictureSize), taken in
    // place of the pane's own; empty for an HTML page. density: PagePictureDensity.
    int SaveChartImage(const QString& path, bool jpeg, int reportId, bool scheduled, QSize page = {},
                       double density = 1.0) const;
    // The size SaveChartImage lays the chart out at (before density).
    QSize PictureSize(bool jpeg, int reportId, bool scheduled, QSize page = {}) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawColumnFamily(const QStringList& labels, const QStringList& values, int selector, int reportId,
                          const QString& title);
    void DrawStoreSizes(const QStringList& labels, const QStringList& edb, const QStringList& stm,
                        const QString& date);
    void DrawSizeBars(const QStringList& labels, const QStringList& values, int reportId, const QString& date);
    void DrawSizeGrowth(const QStringList& labels, const QStringList& values, const QStringList& rowDates,
                        const QStringList& days, const QString& title);

    // The last folder-size chart's data, copied: the caller releases its own lists.
    QStringList m_folderLabels;
    QStringList m_folderValues;
    int m_nFolderSelector = 0;
    QString m_strFolderTitle;
    bool m_bHasFolderChart = false;

    CChartControl* m_pChart = nullptr;
    bool m_bHasChart = false;
    int m_nSlot = -1;
};
