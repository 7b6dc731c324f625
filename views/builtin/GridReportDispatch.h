#pragma once
// The grid reports the grid report view runs, by report id: the builder, the check made
// before it runs, the title the view writes when the builder laid out nothing, the title
// shown before "(No Data Found)" after a failure, and the one shown for a server that was
// never scanned. A report issue adds its builder to its row; a row without a builder says
// that the report is not available.

#include "reports/usage/ReportFrame.h"

enum class GridPrecheck {
    None,
    LastScan,     // the builder runs only for a server that was scanned
    AttributeMap, // the filter gets the default property choice when it has none
};

struct GridReportEntry
{
    int id;
    GridReportBuilder builder; // null until the report is built
    GridPrecheck precheck;
    const char* title;
    const char* failureTitle;
    const char* neverScannedTitle;
    // A failed run hides the grid only while it holds fewer rows than this (0: always).
    int keepGridFromRows = 0;
};

// The row of a grid report, or null for any other id.
const GridReportEntry* FindGridReport(int id);
const QList<GridReportEntry>& GridReportTable();
