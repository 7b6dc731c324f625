#pragma once
// The report's header facts for printing and export: what the report is, who made it where,
// and the filter it ran with. The main frame fills one per report; printers and exporters
// keep their own copies.

#include <QString>

struct ReportHeader
{
    QString m_strTitle;        // report title
    QString m_strGeneratedOn;  // this computer's name, upper case
    QString m_strGeneratedBy;  // the logged-on user
    QString m_strPeriod;       // period text ("All records", or start " to " end)
    QString m_strUsers;        // user or folder selection
    QString m_strServer;       // current Exchange server, upper case
    QString m_strDomain;       // current domain, upper case
    QString m_strFilterDetail; // further filter line: label, ":", value
    int m_nViewTag = -1;       // view tag of the report (-1 until set)
    int m_nReportType = -1;    // report type within the view (-1 until set)
};
