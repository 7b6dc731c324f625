#pragma once
// The reports a report schedule can run, by category, and what each offers the wizard: a
// reporting period ("Duration"), filter pages beyond it, and the file formats.

#include <QString>
#include <QStringList>

struct ScheduledReportRow
{
    int category;      // 0 to 7
    int id;            // built-in report id
    const char* title; // as the schedule file stores it
};

// The eight category titles, in list order.
const QStringList& ScheduledReportCategories();
// The rows of one category, in list order.
QList<ScheduledReportRow> ScheduledReportsOf(int category);
// The title the wizard's list shows (one differs from the stored title by a blank).
QString ScheduledReportListTitle(const ScheduledReportRow& row);

// The category title, and for a report index that the category has, its title and id;
// the two stay as the caller set them otherwise.
void GetScheduledReportNames(int category, int reportIndex, QString& categoryTitle, QString& reportTitle, int& reportId);

bool ReportHasFilterPages(int reportId);   // "Set Filter" enabled
bool ReportOffersPeriod(int reportId);     // "Duration" shown
bool ReportHasAnyFilterSheet(int reportId); // false for 1, 2, 4, 30, 34, 41, 44, 45
// "Word", "Html", "Csv", "Pdf" for grid reports; no "Csv" for chart reports; none for id 0.
QStringList ReportFormats(int reportId);

enum class ScheduleFrequency { OneTime, Daily, Weekly, Monthly };
// The "Duration" entries of a frequency.
QStringList DurationsOf(ScheduleFrequency frequency);
