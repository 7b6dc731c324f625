// The reports over the traffic and web-mail tables of subsystem usage, on the database a
// scheduled scan of the fixture logs filled (TrafficFixture.h lists the rows).

#include "reports/support/TrafficFixture.h"

#include "data/CancelFlag.h"
#include "reports/usage/DomainTrafficReports.h"
#include "reports/usage/OwaReports.h"
#include "reports/usage/UserTrafficReport.h"

#include <gtest/gtest.h>

class UsageTrafficReports : public TrafficReportFixture {};

TEST_F(UsageTrafficReports, Dump)
{
    struct R { GridReportBuilder b; int id; };
    for (R r : {R{BuildTrafficBetweenUsersReport, 81}, R{BuildOwaResourceRequestReport, 26}, R{BuildTrafficPerDomainReport, 32}}) {
        CErrorInfo error;
        const bool ok = Run(r.b, r.id, error);
        printf("=== %d ok=%d code=%d msg=%s\n", r.id, ok, error.m_nCode, qPrintable(error.GetMessageText()));
        for (const QString& l : Grid())
            printf("        \"%s\",\n", qPrintable(l));
    }
}
