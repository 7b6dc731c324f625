#pragma once
// The format writers behind the export dispatchers (ExportDispatch.h). Each writes one file
// for one export and reports whether it was written completely; a file that could not be
// written completely is removed. Paths are taken whole, as the caller chose them.

#include "export/ExportTypes.h"

#include <QSize>
#include <QSizeF>

class CGridCtrl;
class CRTFWriter;
class CCreateHtmlPage;

// The Mailbox Folders grid (view tag 51) leaves its last column out of every export.
constexpr int kMailboxFoldersViewTag = 51;
inline int AnalysisColumnCount(const IReportTable& grid, int viewTag)
{
    const int n = grid.GetColumnCount() - (viewTag == kMailboxFoldersViewTag ? 1 : 0);
    return n > 0 ? n : 0;
}

// ---- CSV --------------------------------------------------------------------------------------
int WriteAnalysisGridCsv(const ExportOptions& options, const QString& path, const IReportTable& grid, int viewTag,
                         const ExportContext& ctx);
int WriteBuiltinGridCsv(const ExportOptions& options, const QString& path, const CGridCtrl& grid, int reportId,
                        const ExportContext& ctx);
// The report-information block; 1 when it ends with "User: " (the caller writes the users and
// the sign-off lines), else 0.
int BuildCsvReportHeader(const ReportHeader& header, QString& text);

// ---- HTML -------------------------------------------------------------------------------------
int WriteAnalysisGridHtml(const ExportOptions& options, const QString& path, const IReportTable& grid, int viewTag,
                          const ExportContext& ctx);
int WriteBuiltinGridHtml(const ExportOptions& options, const QString& path, const CGridCtrl& grid, int reportId,
                         const ExportContext& ctx);
// Chart reports and the dashboard; the pictures are referred to, not copied.
bool WriteChartReportHtml(const ExportOptions& options, const QString& path, int chartId, const ChartDataList* list,
                          const IReportTable* dataGrid, const ExportContext& ctx);
void WriteGridTableHtml(int chartId, const IReportTable& dataGrid, CCreateHtmlPage& page);
// Opens the page with the program's created-by text and the creation date and time.
bool OpenHtmlPage(CCreateHtmlPage& page, const QString& path, const QString& title, const ExportContext& ctx);

// ---- Word (RTF) -------------------------------------------------------------------------------
bool WriteAnalysisGridRtf(const ExportOptions& options, const QString& path, const IReportTable& grid, int viewTag,
                          const ExportContext& ctx);
bool WriteBuiltinGridRtf(const ExportOptions& options, const QString& path, const CGridCtrl& grid, int reportId,
                         const ExportContext& ctx);
bool WriteChartReportRtf(const ExportOptions& options, const QString& path, int chartId, const ChartDataList* list,
                         const IReportTable* dataGrid, const ExportContext& ctx);
// The size a chart report's pictures are laid out at for its Word document, in screen pixels,
// and the picture pixels drawn for each of them. The document shows a picture at 39 per cent
// across and 50 per cent down of its size at 96 pixels an inch: drawn at that density, a
// chart of this size comes out as wide as the page's text, low enough for two charts to
// share a page, with its texts at a size one reads.
QSize ChartRtfPictureSize();
double ChartRtfPictureDensity();
// The fonts of every Word document and the colour tables of the analysis grids, chart reports
// and dashboard (A) and of the built-in grid reports (B: A and a blue).
extern const QString kRtfFontList;
extern const QString kRtfColoursA;
extern const QString kRtfColoursB;
// The common start of every Word document: open with the colour list, the product and
// creation lines. False when the document could not be begun.
bool StartRtfDocument(CRTFWriter& writer, const QString& path, const QString& colourList, const ExportContext& ctx);
void WriteRtfReportHeader(CRTFWriter& writer, const ExportContext& ctx);
void WriteDashboardRtfHeader(CRTFWriter& writer, const ExportContext& ctx);
void WriteGridTableRtf(int chartId, const IReportTable& dataGrid, CRTFWriter& writer);
// The chart's data list as a table: form 1 into the Word writer, form 2 onto the HTML page.
void WriteChartDataTable(int form, const ChartDataList& list, CRTFWriter* writer, CCreateHtmlPage* page);

// ---- PDF --------------------------------------------------------------------------------------
int WriteAnalysisGridPdf(const ExportOptions& options, const QString& path, const IReportTable& grid, int viewTag,
                         const ExportContext& ctx);
int WriteBuiltinGridPdf(const ExportOptions& options, const QString& path, const CGridCtrl& grid, int reportId,
                        const ExportContext& ctx);
// Chart reports and the dashboard through the PDF library.
int WriteChartReportPdf(const ExportOptions& options, const QString& path, int chartId, const ChartDataList* list,
                        const ExportContext& ctx);
// The six store and mailbox size reports (34, 35, 36, 41, 42, 43) through our own writer.
bool WriteSizeChartPdf(const ExportOptions& options, const QString& path, int chartId, const IReportTable* dataGrid,
                       const ExportContext& ctx);
bool IsSizeChartReport(int chartId);
// The room, in points, that picture `index` (in document order) of a chart report gets on its
// PDF page: the picture column's width and the picture's share of its page. tableRows: the
// rows of the totals list that share a page with the traffic comparison's pies. Empty for an
// id or index the document has no picture for.
QSizeF ChartPdfPictureRoom(int chartId, int index, qsizetype tableRows = 0);
// A users text as the chart PDF's first page shows it: lines of 105, then 106 characters, at
// most 50 lines, the last "..." when the text needs more.
QStringList SplitTextForPdf(const QString& text);
