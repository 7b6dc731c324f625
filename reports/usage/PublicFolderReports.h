#pragma once
// The public-folder reports: "Access permissions on public folders" (report 30) and "Public
// folder contents" (report 31), walked through the current server's mailbox session. A server
// without public folders leaves the title row saying "(No Data Found)" and the result false
// with no message, marked as nothing found; a public-folder store that could not be reached
// leaves the same title row and the result false with the server's reason.

#include "reports/usage/ReportFrame.h"

bool BuildPublicFolderPermissionsReport(CErrorInfo& error, const ReportRequest& request); // report 30
bool BuildPublicFolderContentsReport(CErrorInfo& error, const ReportRequest& request);    // report 31
