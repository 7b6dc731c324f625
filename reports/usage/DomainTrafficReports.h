#pragma once
// The traffic of the current server by mail domain (a grid of messages per domain and
// direction) and by type (the eight totals of the comparison pie charts).

#include "reports/usage/ReportFrame.h"

#include <QString>
#include <QtGlobal>

// The mail domain a tracking address counts for: the text after its first "@" in small ASCII
// letters, or "Unknown" when the "@" is missing or first. A sender value is cut at its first
// ";" (a list of addresses counts for its first one).
QString MailDomainOf(const QString& address, bool sender);

// Report 32.
bool BuildTrafficPerDomainReport(CErrorInfo& error, const ReportRequest& request);

// The numbers of messages and their byte totals sent to and received from Exchange users of
// the server and Internet addresses. A kind without a row keeps the value it had.
struct TrafficTypeTotals
{
    quint64 sentExchangeCount = 0;
    quint64 receivedExchangeCount = 0;
    quint64 sentInternetCount = 0;
    quint64 receivedInternetCount = 0;
    quint64 sentExchangeBytes = 0;
    quint64 receivedExchangeBytes = 0;
    quint64 sentInternetBytes = 0;
    quint64 receivedInternetBytes = 0;
};
// Report 33; false, marked as nothing found, when all eight totals are 0.
bool BuildTrafficComparisonByType(CErrorInfo& error, const ReportRequest& request, TrafficTypeTotals& totals);
