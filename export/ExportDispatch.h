#pragma once
// The three ways every saved report leaves the program: the grid of an analysis view, the
// grid of a built-in report, and a chart report or the dashboard. The caller has done all
// talking to the user (the file name and type, any question about replacing a file) and,
// for charts, has written the chart pictures the writers need: BMP files for Word, JPEG
// files for PDF, into the export's picture folder (ExportContext::PictureFolder); BMP files
// into the "Image" folder beside an HTML page (bare beside it in a scheduled run). A
// dispatcher writes the file at the path as given and returns 1 when it was written
// completely, 0 otherwise (no partial file is left then).

#include "export/ExportTypes.h"

class CGridCtrl;

int ExportAnalysisGrid(const ExportOptions* options, const QString& path, ExportFormat format, const IReportTable& grid,
                       unsigned viewTag, const ExportContext& ctx);
int ExportBuiltinGrid(const ExportOptions* options, const QString& path, ExportFormat format, const CGridCtrl& grid,
                      int reportId, const ExportContext& ctx);
// chartId: the built-in chart report's id, or 57 for the dashboard. The list is the traffic
// comparison's data list (report 33), the data grid that of the size reports (34, 35, 36, 41,
// 42, 43); null otherwise.
int ExportChartReport(const ExportOptions* options, const QString& path, ExportFormat format, int chartId,
                      const ChartDataList* list, const IReportTable* dataGrid, const ExportContext& ctx);
