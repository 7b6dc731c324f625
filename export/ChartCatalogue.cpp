/*
 * Keeps the fixed layout of the chart reports and dashboard tiles and answers lookups by chart id.
 * The step string of an entry is the single source for its pictures: Pictures() drops the spacers,
 * and ChartHtmlPictureFiles turns the remaining numbers into file names. The tables are constant
 * and live as long as the program, so callers may keep the returned pointers.
 */
#include "export/ChartCatalogue.h"

namespace {

// Picture numbers are not chart ids: chart 24 shows pictures 21 and 22. In each row the scheduled
// sizes come before the others.
const ChartReportEntry kChartReports[] = {
    {6, "Message split by delivery time", "_ 1 _ 2", ChartDataKind::None, "850px", "375px", "850px", "360px"},
    {8, "Message Delivery Status", "3 _ 4", ChartDataKind::None, "850px", "375px", "850px", "360px"},
    {11, "Folder Size Graph", "5 _ 6", ChartDataKind::None, "850px", "375px", "850px", "360px"},
    {12, "Items split by Age", "7 _ 8", ChartDataKind::None, "850px", "375px", "850px", "360px"},
    {13, "Items split by Size", "9 _ 10", ChartDataKind::None, "850px", "375px", "850px", "360px"},
    {24, "Mailbox Traffic Growth", "21 _ 22", ChartDataKind::None, "850px", "375px", "850px", "375px"},
    {27, "OWA Usage Growth", "11", ChartDataKind::None, "774px", "540px", "850px", "585px"},
    {28, "Daily OWA User Usage", "12", ChartDataKind::None, "774px", "540px", "850px", "585px"},
    {29, "Hourly OWA User Usage", "13", ChartDataKind::None, "774px", "540px", "850px", "585px"},
    {33, "Traffic Comparison by Type", "17 _ 18 _ 19 _ 20", ChartDataKind::List, "850px", "375px", "850px", "375px"},
    {34, "Information Store Size", "14", ChartDataKind::Grid, "850px", "375px", "850px", "585px"},
    {35, "Information Store Size Growth", "15 _", ChartDataKind::Grid, "850px", "375px", "850px", "585px"},
    {36, "Mailbox Size Growth", "16", ChartDataKind::Grid, "850px", "375px", "850px", "585px"},
    {37, "Mailbox Fluctuation", "23", ChartDataKind::None, "850px", "375px", "850px", "375px"},
    {41, "Public Store Size", "41", ChartDataKind::Grid, "850px", "375px", "850px", "585px"},
    {42, "Mailbox Size", "42", ChartDataKind::Grid, "850px", "375px", "850px", "585px"},
    {43, "Public Store Size Growth", "43", ChartDataKind::Grid, "850px", "375px", "850px", "585px"},
};

} // namespace

// The order counts for the PDF too, which puts tiles 0 and 1, 2 and 3, 4 and 5 on one page each.
const DashboardTile kDashboardTiles[6] = {
    {"101", "Top 5 Senders by Number of Messages", 7},
    {"102", "Top 5 Receivers by Number of Messages", 13},
    {"105", "Information Store by EDB and STM Size", 6},
    {"106", "Information Store by Mailbox Store and Public Store Size", 14},
    {"103", "Top 5 Mailboxes by Size", 6},
    {"104", "Top 5 OWA Users by Usage Count", 0},
};

QStringList ChartReportEntry::Pictures() const
{
    // "_ 1 _ 2" gives 1 and 2; steps must be separated by spaces to be told apart.
    QStringList pictures = QString::fromLatin1(wordSteps).split(u' ', Qt::SkipEmptyParts);
    pictures.removeAll(QStringLiteral("_"));
    return pictures;
}

const ChartReportEntry* FindChartReport(int chartId)
{
    // The first match wins, so an id may stand in the table only once.
    for (const ChartReportEntry& e : kChartReports)
        if (e.id == chartId)
            return &e;
    return nullptr;
}

QStringList ChartHtmlPictureFiles(int chartId)
{
    QStringList files;
    // Chart 6 gives "1.bmp" and "2.bmp". The PDF writer reads the same numbers as .jpg files.
    if (const ChartReportEntry* chart = FindChartReport(chartId))
        for (const QString& number : chart->Pictures())
            files << number + QStringLiteral(".bmp");
    return files;
}
