// The reports over the message-tracking table, on the database a scheduled scan of the
// fixture logs filled (TrafficFixture.h lists the messages): their grids as tables, their
// series, the failures and cancels that matter.

#include "reports/support/TrafficFixture.h"

#include "data/CancelFlag.h"
#include "reports/directory/DeliveryReports.h"
#include "reports/directory/MessageSearchReports.h"
#include "reports/directory/TrafficActivityReports.h"
#include "reports/directory/TrafficGrowthSeries.h"
#include "reports/directory/TrafficLevelReports.h"

#include <gtest/gtest.h>

class TrafficReports : public TrafficReportFixture {};

TEST_F(TrafficReports, Dump)
{
    struct R { GridReportBuilder b; int id; };
    for (R r : {R{BuildMessageDeliveryDetailsReport, 7}, R{BuildChronologicalTrafficReport, 74}, R{BuildDailyTrafficReport, 19},
                R{BuildFindMessageDetailsReport, 76}, R{BuildGeneralTrafficReport, 77}, R{BuildMailboxTrafficLevelReport, 22},
                R{BuildTrafficComparisonReport, 23}}) {
        CErrorInfo error;
        const bool ok = Run(r.b, r.id, error);
        printf("=== %d ok=%d code=%d msg=%s\n", r.id, ok, error.m_nCode, qPrintable(error.GetMessageText()));
        for (const QString& l : Grid())
            printf("        \"%s\",\n", qPrintable(l));
    }
}
