// Chart reports and the dashboard as HTML: the information block, the chart's title, its
// pictures as picture rows and, for some charts, a table of the chart's data. The pictures
// are files the report view saved beside the page (or, in a scheduled run, into the run's
// folder, from where they are mailed with the page); the page only refers to them.

#include "export/ChartCatalogue.h"
#include "export/ExportTitles.h"
#include "export/ExportWriters.h"
#include "export/HtmlPage.h"

#include <QFileInfo>
#include <QImageReader>

namespace {

const QString kNoData = QStringLiteral("(No Data Found)");
// The picture folder beside an interactively saved page. Forward slashes: a relative URL
// that every browser and viewer resolves.
const QString kImageFolderRef = QStringLiteral("./Image/");

// A picture row that shows the picture file at its own size in pixels, which the view chose
// when it drew it: a browser that stretched it to another size would blur its texts and lines.
// The given size stands in for a file whose size cannot be read.
void WritePictureRow(CCreateHtmlPage& page, const QString& file, const QString& reference, const char* width,
                     const char* height)
{
    const QSize size = QImageReader(file).size();
    const auto px = [](int n) { return QString::number(n) + QStringLiteral("px"); };
    if (size.isValid())
        page.WriteImageRow(reference, px(size.width()), px(size.height()));
    else
        page.WriteImageRow(reference, QString::fromLatin1(width), QString::fromLatin1(height));
}

bool WriteDashboardPage(const QString& path, const ExportContext& ctx)
{
    CCreateHtmlPage page;
    if (!OpenHtmlPage(page, path, QStringLiteral("Dash View"), ctx))
        return false;
    page.WriteHead();
    page.WriteDashboardHeader(ctx);
    page.WriteEnd();
    const QString imageFolder = QFileInfo(path).absolutePath() + QStringLiteral("/Image/");
    // A tile without data has no picture: its title says so, and the page refers to none.
    for (const DashboardTile& tile : kDashboardTiles) {
        const QString name = QString::fromLatin1(tile.picture) + QStringLiteral(".bmp");
        const bool present = QFileInfo::exists(imageFolder + name);
        page.WriteGraphTitle(QString::fromLatin1(tile.title) + (present ? QString() : kNoData));
        if (present)
            WritePictureRow(page, imageFolder + name, kImageFolderRef + name, "550px", "260px");
    }
    page.WriteLine(QStringLiteral("</table>"));
    page.WriteEnd();
    return page.Close();
}

} // namespace

void WriteGridTableHtml(int chartId, const IReportTable& grid, CCreateHtmlPage& page)
{
    QStringList names;
    for (int c = 0; c < grid.GetColumnCount(); ++c)
        names << grid.GetColumnName(c);
    const QString width = chartId == 42 ? QStringLiteral("150") : QStringLiteral("220");
    if (!page.WriteTableHeader(names, QStringList(names.size(), width), true, chartId))
        return;
    for (int r = 0; r < grid.GetRowCount(); ++r) {
        QStringList texts;
        for (int c = 0; c < grid.GetColumnCount(); ++c) {
            QVariant value;
            if (grid.GetItem(r, c, &value))
                texts << VariantSystemText(value);
        }
        if (!page.WriteTableRow(texts, 0, QString()))
            return;
    }
}

bool WriteChartReportHtml(const ExportOptions& options, const QString& path, int chartId, const ChartDataList* list,
                          const IReportTable* dataGrid, const ExportContext& ctx)
{
    if (chartId == kDashboardChartId)
        return WriteDashboardPage(path, ctx);

    const ChartReportEntry* chart = FindChartReport(chartId);
    const QString title = chart ? chart->Title() : QString();
    CCreateHtmlPage page;
    if (!OpenHtmlPage(page, path, title, ctx))
        return false;
    page.SetReportHeader(&ctx.header);
    page.WriteHead();
    page.WriteReportHeader();
    page.WriteEnd();
    if (chart) {
        page.WriteBanner(options.markEmpty && !options.hasData ? title + kNoData : title);
        page.WriteCenteredTableStart();
        const bool scheduled = ctx.scheduledReportRun;
        // A chart without data has no picture: the page refers only to those the view saved,
        // so that a mailed page asks for no part its mail does not carry.
        const QString folder = ctx.PictureFolder();
        for (const QString& name : ChartHtmlPictureFiles(chartId))
            if (QFileInfo::exists(folder + name))
                WritePictureRow(page, folder + name, scheduled ? name : kImageFolderRef + name,
                                scheduled ? chart->scheduledWidth : chart->width,
                                scheduled ? chart->scheduledHeight : chart->height);
        if (chart->data == ChartDataKind::Grid && dataGrid)
            WriteGridTableHtml(chartId, *dataGrid, page);
        else if (chart->data == ChartDataKind::List && list)
            WriteChartDataTable(2, *list, nullptr, &page);
        page.WriteLine(QStringLiteral("</table>"));
        page.WriteEnd();
    }
    return page.Close();
}
