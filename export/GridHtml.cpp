// Grid reports as HTML: the report-information block, a title banner and one table row per
// grid row.

#include "export/ExportTitles.h"
#include "export/ExportWriters.h"
#include "export/HtmlPage.h"

#include "gridctrl/GridCtrl.h"

namespace {

// The marker cells of the built-in grids carry this tag and a row code in their item data.
const QString kMarkerTag = QStringLiteral("Set");

// Writes all that comes before the grid's table, in document order. The header is handed over
// before WriteReportHeader is called to write it, and nothing is written when the file could not
// be opened.
bool OpenReportPage(CCreateHtmlPage& page, const QString& path, const QString& title, const ExportContext& ctx)
{
    if (!OpenHtmlPage(page, path, title, ctx))
        return false;
    page.SetReportHeader(&ctx.header);
    page.WriteHead();
    page.WriteReportHeader();
    page.WriteEnd();
    page.WriteBanner(title);
    return true;
}

} // namespace

bool OpenHtmlPage(CCreateHtmlPage& page, const QString& path, const QString& title, const ExportContext& ctx)
{
    QString date;
    QString time;
    // The clock is asked once, so date and time belong to the same moment even when the context
    // holds no fixed creation time.
    GetCreationDateTime(ctx.CreationTime(), date, time);
    return page.OpenFile(path, title, QStringLiteral("Software : ") + kProductText,
                         QStringLiteral("Creation Date : ") + date + QStringLiteral("\n Creation Time : ") + time) != 0;
}

int WriteAnalysisGridHtml(const ExportOptions& options, const QString& path, const IReportTable& grid, int viewTag,
                          const ExportContext& ctx)
{
    QString title;
    int width = 0;
    BuildAnalysisReportTitle(viewTag, ctx.selection, title, width);
    CCreateHtmlPage page;
    if (!OpenReportPage(page, path, title, ctx))
        return 0;
    // Names and rows both run over this reduced count; using the grid's own count for one of them
    // would bring the Mailbox Folders grid's last column back.
    const int columns = AnalysisColumnCount(grid, viewTag);
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << grid.GetColumnName(c);
    if (!page.WriteTableHeader(names, QStringList(columns, QStringLiteral("220")), false, -1))
        return 0;
    QStringList cells;
    for (int r = 0; r < grid.GetRowCount(); ++r) {
        // A missing item or one without a text form adds no cell, so the list can be shorter than
        // the names. A row left without cells is still passed on.
        cells.clear();
        for (int c = 0; c < columns; ++c) {
            QVariant value;
            if (grid.GetItem(r, c, &value))
                if (std::optional<QString> text = ValueText(value))
                    cells << *text;
        }
        if (!page.WriteTableRow(cells, 0, QString()))
            return 0;
    }
    return page.Close() ? 1 : 0;
}

int WriteBuiltinGridHtml(const ExportOptions& options, const QString& path, const CGridCtrl& grid, int reportId,
                         const ExportContext& ctx)
{
    QString title;
    int width = 0;
    GetBuiltinReportTitle(title, width, true, reportId);
    CCreateHtmlPage page;
    if (!OpenReportPage(page, path, title, ctx))
        return 0;
    const int columns = grid.GetColumnCount();
    // The width was asked for in tenths, so report 1 gives "500" rather than "5000". Header and
    // rows share this text to keep their columns aligned.
    const QString widthText = QString::number(width);
    if (!page.WriteTableHeader(QStringList(columns, QString()), QStringList(columns, widthText), true, -1))
        return 0;
    QStringList cells;
    for (int r = 0; r < grid.GetRowCount(); ++r) {
        cells.clear();
        // Starts at 0 for each row, so a marker code never carries over to the next one. When
        // several cells of a row carry the tag, the last one decides. Marker texts are kept as
        // cells here, whereas the PDF body drops some of them.
        int rowType = 0;
        for (int c = 0; c < columns; ++c) {
            const CGridCellBase* cell = grid.PeekCell(r, c);
            if (!cell)
                continue;
            cells << cell->GetText();
            if (cell->GetTag() == kMarkerTag)
                rowType = static_cast<int>(cell->GetData());
        }
        if (!page.WriteTableRow(cells, rowType, widthText))
            return 0;
    }
    return page.Close() ? 1 : 0;
}
