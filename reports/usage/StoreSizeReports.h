#pragma once
// The store and mailbox size reports of the newest scan (information stores, public stores,
// mailboxes) and the growth reports that compare the first and the last scan of a period
// (information stores, public stores, mailboxes). The builders only read: sizes come back as
// the database's texts (bytes for the size reports, megabytes with two decimals or "-" for a
// side without the store, for the growth comparison), the views convert and draw. A report
// without a scan in its period or without a user to report ends false, marked as nothing
// found; one whose scan holds no row ends true with empty lists.

#include "reports/usage/ReportFrame.h"

#include <QString>
#include <QStringList>

// Every store of the newest scan, largest first: names, storage groups, sizes, EDB and STM
// sizes (bytes); the scan date "YYYY-MM-DD hh:mm:ss". Report 34.
bool BuildInformationStoreSizeReport(CErrorInfo& error, const ReportRequest& request, QStringList& names,
                                     QStringList& groups, QStringList& sizes, QStringList& edbSizes,
                                     QStringList& stmSizes, QString& scanDate);
// The public stores only (type 0). Report 41.
bool BuildPublicStoreSizeReport(CErrorInfo& error, const ReportRequest& request, QStringList& names,
                                QStringList& groups, QStringList& sizes, QString& scanDate);
// Every mailbox of the newest scan, or those of the filter's users, largest first. Report 42.
bool BuildMailboxSizeReport(CErrorInfo& error, const ReportRequest& request, QStringList& names, QStringList& sizes,
                            QString& scanDate);

// One growth comparison. Rows (highest growth first, then final size, then initial size,
// rows without a growth last): names, storage groups (stores), initial and final sizes
// (MB, "-" when the store or mailbox is missing at that scan), growth rates (percent, empty
// when there is none). Days: the days of the period with a scan, newest first. Series: for
// the first ten rows, every scan from the initial to the final one, newest first: scan id,
// label (store: name "\" group for report 35, name for 43; mailbox: name), size in bytes,
// scan date-time and (report 35) group.
struct SizeGrowthResult
{
    QStringList names;
    QStringList groups;
    QStringList initialSizes;
    QStringList finalSizes;
    QStringList growthRates;
    QStringList days;
    QStringList seriesScanIds;
    QStringList seriesLabels;
    QStringList seriesSizes;
    QStringList seriesDates;
    QStringList seriesGroups;
};

// Reports 35 and 43 (by request.reportId). start and end receive the period the builder
// chose when the filter asks for all dates (the 30 days ending today, "M-D-YYYY").
bool BuildStoreSizeGrowthReport(CErrorInfo& error, const ReportRequest& request, SizeGrowthResult& result,
                                QString& start, QString& end);
// Reports 36 and 37.
bool BuildMailboxSizeGrowthReport(CErrorInfo& error, const ReportRequest& request, SizeGrowthResult& result,
                                  QString& start, QString& end);
