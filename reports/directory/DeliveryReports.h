#pragma once
// The message delivery reports of the current server: how long the deliveries of the period
// took (a delay count series for the graph view), which took how long (a grid in three delay
// sections), and how many were delivered at all (two counts for the graph view).
//
// A delivery is a message id with one recipient address that has a sent row (event 1027) in
// the period; it was delivered when a received row (event 1028) of the same message id has a
// recipient address that begins with it. Its delay is the time between the entry stamps of
// the two rows in whole seconds, negative when the received row comes first.

#include "reports/usage/ReportFrame.h"

#include <QDateTime>
#include <QStringList>
#include <memory>

// The delays met (whole seconds, "%d", in the order their first delivery was met) and at the
// same index the number of deliveries with that delay. Both lists have the same length.
struct DelayCountSeries
{
    QStringList delays;
    QStringList counts;
};
using DeliveryDelaySeries = DelayCountSeries;

// The delay from the sent stamp to the received stamp, rounded to the nearest second (halves
// away from zero).
int DeliveryDelaySeconds(const QDateTime& sent, const QDateTime& received);

// A stamp that cannot be read fails the report, as the deliveries' query does: the report
// would otherwise leave out or count as not delivered what it could not read.
//
// Report 6. Null when cancelled, on a failure (the text in the error record) and when no
// delivery of the period had both stamps (marked as nothing found).
std::unique_ptr<DelayCountSeries> BuildDeliveryTimeSplitSeries(CErrorInfo& error, const ReportRequest& request);
// Report 7, into the request's grid.
bool BuildMessageDeliveryDetailsReport(CErrorInfo& error, const ReportRequest& request);
// Report 8: the deliveries with a received row, and those without. The counts are written only
// when the deliveries were counted (also after a cancel, with the counts so far); false on a
// failure and when the period has no delivery (marked as nothing found).
bool BuildDeliveryStatusSeries(CErrorInfo& error, const ReportRequest& request, int& delivered, int& nonDelivered);
