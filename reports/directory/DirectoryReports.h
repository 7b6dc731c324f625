#pragma once
// The reports that describe the Exchange organisation as the directory sees it: "Directory
// Objects" (the organisation, the configured Exchange server, the mail-enabled groups and the
// mailbox users), "Distribution Groups" (each group with its address and members) and
// "Users with Mailbox". They read the directory with the domain account of the settings and
// write each row as soon as it is known.

#include "reports/usage/ReportFrame.h"

bool BuildDirectoryObjectsReport(CErrorInfo& error, const ReportRequest& request);   // report 1
bool BuildDistributionGroupsReport(CErrorInfo& error, const ReportRequest& request); // report 2
bool BuildUsersWithMailboxReport(CErrorInfo& error, const ReportRequest& request);   // report 4
