#pragma once
// The directory properties of the mailbox users, a block per user: report 3 with a fixed set
// of 36 attributes and a count of the users, report 5 ("Users' Details") with the
// properties chosen in the filter. Both narrow the users to the filter's selection.

#include "reports/usage/ReportFrame.h"

bool BuildMailboxUserPropertiesReport(CErrorInfo& error, const ReportRequest& request); // report 3
bool BuildUsersDetailsReport(CErrorInfo& error, const ReportRequest& request);          // report 5
