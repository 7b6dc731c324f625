#pragma once
// The filter sheets built for one request: the sheet of each built-in report (BuildFilterSheet)
// and the body of the main frame's "Filter..." command (ShowViewFilterSheet), which shows the
// general sheet of an analysis tab or the selected report's sheet and then reloads the view.

#include "filters/FilterHost.h"
#include "filters/FilterPropertySheet.h"

#include <QList>
#include <QString>

// What OK writes from the sheet into the filter, group by group.
enum class FilterWriteBack {
    Dates,           // the sheet's range (both texts empty with all dates); for a sheet without a
                     // date page that is the range it was loaded with
    Users,           // the users, and the account names emptied or replaced
    Properties,      // the mailbox properties; an empty choice is refused and the sheet shown again
    DeliveryBuckets, // the bucket lists of report 6, when the sheet holds both
    AgeBuckets,      // of report 12
    SizeBuckets,     // of report 13
    Conditions,      // the message conditions, also when none
};

// One report's or tab's sheet.
struct FilterSheetSpec
{
    int id;                 // report id, or view tag for the analysis tabs
    QString caption;
    QString description;
    QList<FilterPage> pages; // in tab order, after the description page
    int sheetId;             // the sheet's report id for its pages; 0 for none
    QList<FilterWriteBack> writeBack;
};

// The sheet of a built-in report; null for a report without one.
const FilterSheetSpec* FindReportSheet(int reportId);
// The reports that take no filter.
bool IsUnfilteredReport(int reportId);

// Shows the filter sheet of a built-in report and, after OK, writes the chosen values into the
// host's filter. 1: confirmed (or an id with no sheet at all), run the report again; 0: the
// report takes no filter, or the sheet was not confirmed.
int BuildFilterSheet(IFilterHost& host, int reportId);

// The same sheet for a report schedule, over `parent`: the date page is left out when
// `omitDatePage` is set and the sheet has another page; the chart buckets of 6, 12 and 13 start
// from their defaults. 0 when not confirmed; 1 when confirmed or the report has no sheet.
int BuildScheduleFilterSheet(IFilterHost& host, QWidget* parent, int reportId, int omitDatePage);

// The general sheet of an analysis tab (E-Mail Flow tags 1-19, 30-36 and 50, 51, 52); null for
// any other tag.
const FilterSheetSpec* FindTabSheet(int tag);

// The Filter command for the current view tag. Analysis tabs: the tab's sheet, and after OK the
// view of the tag reloads with the new filter and becomes the current view. General Reports
// (56): the selected report's sheet, and after OK the report runs again. Other tags: nothing.
void ShowViewFilterSheet(IFilterHost& host, int tag);
