#pragma once
// The traffic of the current server listed in time: per selected mailbox user the messages
// sent and received (chronological traffic activity), and per address and day the number and
// size of the messages sent and received, within the organisation and with the outside
// (daily traffic).

#include "reports/usage/ReportFrame.h"

// Report 74.
bool BuildChronologicalTrafficReport(CErrorInfo& error, const ReportRequest& request);
// Report 19.
bool BuildDailyTrafficReport(CErrorInfo& error, const ReportRequest& request);
