#pragma once
// Traffic between users: for every selected mailbox user of the current server and every
// user of the server, the messages the one sent to the other and received from the other.

#include "reports/usage/ReportFrame.h"

// Report 81.
bool BuildTrafficBetweenUsersReport(CErrorInfo& error, const ReportRequest& request);
