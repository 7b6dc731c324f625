#pragma once
// How much mail the users of the current server sent and received on each day of the report
// period: the day-by-day series of the traffic growth charts.

#include "data/ReportText.h"
#include "reports/usage/ReportFrame.h"

#include <QString>
#include <memory>

// Report 24: one row per day of the period, oldest first (ChartSeriesSet: day, messages sent,
// messages received, megabytes sent, megabytes received). With the filter's all-dates flag the
// period is the 30 days that end today (UTC); start and end then receive it in the filter's
// date form. Null when cancelled, on a failure (the text in the error record) and when the
// period has no traffic (marked as nothing found).
std::unique_ptr<ChartSeriesSet> BuildMailboxTrafficGrowthSeries(CErrorInfo& error, const ReportRequest& request,
                                                                QString& start, QString& end);
