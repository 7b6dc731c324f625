#pragma once
// The built-in chart reports as every export format lays them out: title, pictures (by the
// numbers under which the report views write them), where the Word document puts spacers
// between them, the picture sizes of the HTML page and the table of the chart's data.

#include <QList>
#include <QString>
#include <QStringList>

enum class ChartDataKind { None, List, Grid };

struct ChartReportEntry
{
    int id;
    const char* title;
    // The Word document's steps after the title: a picture number, or "_" for a spacer.
    const char* wordSteps;
    ChartDataKind data;
    // HTML picture sizes in a scheduled report run and otherwise, for a picture whose own size
    // cannot be read.
    const char* scheduledWidth;
    const char* scheduledHeight;
    const char* width;
    const char* height;

    QString Title() const { return QString::fromLatin1(title); }
    // The picture numbers in document order.
    QStringList Pictures() const;
};

// Null for an id that is no chart report.
const ChartReportEntry* FindChartReport(int chartId);
// The picture files a chart report's HTML page refers to, in page order ("17.bmp", ...);
// empty for an id that is no chart report. A mailed page goes with exactly these.
QStringList ChartHtmlPictureFiles(int chartId);

// The dashboard's six tiles in the order of its Word and HTML documents.
struct DashboardTile
{
    const char* picture; // the picture number
    const char* title;
    int wordSpacers;     // spacers after the tile in the Word document
};
extern const DashboardTile kDashboardTiles[6];
