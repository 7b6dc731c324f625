#pragma once
// The web-mail reports over the IIS-log rows of the current server: the resources each user
// requested (a grid), and how many distinct users worked with web mail per day of the period,
// per weekday and per hour of the day (series for the graph view).
//
// When the filter does not cover all users and names accounts, only the web-mail users whose
// logged name ends with one of the accounts count.

#include "data/ReportText.h"
#include "reports/usage/ReportFrame.h"

#include <QString>
#include <QStringList>
#include <memory>

// Report 26.
bool BuildOwaResourceRequestReport(CErrorInfo& error, const ReportRequest& request);
// Report 27: one row per day of the period (Column0 the day "YYYY-MM-DD", Column1 the number
// of users, the other columns "0"); days and counts receive the days with use and their user
// counts. With the filter's all-dates flag the period is the 30 days that end today (local
// date), handed back in start and end as filter dates. Null when cancelled, on a failure (text
// set) and when no request was found (marked as nothing found).
std::unique_ptr<ChartSeriesSet> BuildOwaUsageGrowthReport(CErrorInfo& error, const ReportRequest& request,
                                                          QStringList& days, QStringList& counts, QString& start,
                                                          QString& end);
// Reports 28 and 29 end false as report 27 ends with null.
// Report 28: labels "Sunday" to "Saturday" and the number of distinct users of each, appended.
bool BuildDailyOwaUserUsageReport(CErrorInfo& error, const ReportRequest& request, QStringList& labels,
                                  QStringList& values);
// Report 29: labels "00" to "23" and the number of distinct users of each hour, appended.
bool BuildHourlyOwaUserUsageReport(CErrorInfo& error, const ReportRequest& request, QStringList& labels,
                                   QStringList& values);
