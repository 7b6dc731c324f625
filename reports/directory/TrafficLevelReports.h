#pragma once
// The traffic of the current server split by direction and by partner (Exchange users of the
// server or Internet addresses): per selected mailbox user through the traffic-level
// procedures of the database (mailbox by traffic level), and for the whole server in one
// table (traffic comparison).

#include "reports/usage/ReportFrame.h"

// Report 22.
bool BuildMailboxTrafficLevelReport(CErrorInfo& error, const ReportRequest& request);
// Report 23.
bool BuildTrafficComparisonReport(CErrorInfo& error, const ReportRequest& request);
