/*
 * Picks the writer that matches the kind of report and the format asked for, and reports its
 * outcome as a number. Each function replaces null options with one shared constant set, then
 * makes a single writer call from a switch, keeping nothing between calls. A format without a case
 * in that function gives 0 before any writer runs.
 */
#include "export/ExportDispatch.h"

#include "export/ExportWriters.h"

#include <exception>

namespace {

// Writers get this by reference when the caller passes null, so it must stay constant across
// exports.
const ExportOptions kDefaultOptions;

} // namespace

int ExportAnalysisGrid(const ExportOptions* options, const QString& path, ExportFormat format, const IReportTable& grid,
                       unsigned viewTag, const ExportContext& ctx)
{
    const ExportOptions& o = options ? *options : kDefaultOptions;
    const int tag = static_cast<int>(viewTag);
    switch (format) {
    case kExportWord: return WriteAnalysisGridRtf(o, path, grid, tag, ctx) ? 1 : 0;
    case kExportHtml: return WriteAnalysisGridHtml(o, path, grid, tag, ctx) ? 1 : 0;
    case kExportGridCsv: return WriteAnalysisGridCsv(o, path, grid, tag, ctx) ? 1 : 0;
    case kExportGridPdf: return WriteAnalysisGridPdf(o, path, grid, tag, ctx) ? 1 : 0;
    default: return 0; // an unknown format writes nothing, and nothing was saved
    }
}

int ExportBuiltinGrid(const ExportOptions* options, const QString& path, ExportFormat format, const CGridCtrl& grid,
                      int reportId, const ExportContext& ctx)
{
    const ExportOptions& o = options ? *options : kDefaultOptions;
    switch (format) {
    case kExportWord: return WriteBuiltinGridRtf(o, path, grid, reportId, ctx) ? 1 : 0;
    case kExportHtml: return WriteBuiltinGridHtml(o, path, grid, reportId, ctx) ? 1 : 0;
    case kExportGridCsv: return WriteBuiltinGridCsv(o, path, grid, reportId, ctx) ? 1 : 0;
    case kExportGridPdf: return WriteBuiltinGridPdf(o, path, grid, reportId, ctx) ? 1 : 0;
    default: return 0;
    }
}

int ExportChartReport(const ExportOptions* options, const QString& path, ExportFormat format, int chartId,
                      const ChartDataList* list, const IReportTable* dataGrid, const ExportContext& ctx)
{
    const ExportOptions& o = options ? *options : kDefaultOptions;
    // A std::exception from a chart writer becomes a plain 0 here; the two grid functions have no
    // such handler, so there it goes on to the caller.
    try {
        switch (format) {
        case kExportWord: return WriteChartReportRtf(o, path, chartId, list, dataGrid, ctx) ? 1 : 0;
        case kExportHtml: return WriteChartReportHtml(o, path, chartId, list, dataGrid, ctx) ? 1 : 0;
        case kExportChartPdf:
            // Size reports draw from dataGrid and the other charts from list, so each PDF writer
            // is handed only the source it uses; the Word and HTML writers get both.
            if (IsSizeChartReport(chartId))
                return WriteSizeChartPdf(o, path, chartId, dataGrid, ctx) ? 1 : 0;
            return WriteChartReportPdf(o, path, chartId, list, ctx);
        default: return 0;
        }
    } catch (const std::exception&) {
        return 0;
    }
}
