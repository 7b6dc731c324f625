// Every database report of the traffic fixture, run on a session of SQL Server's default date
// order and on one that reads dates day first (SET DATEFORMAT dmy, as the session of a British,
// German or French login does): both give the same rows. A statement that spells a date in a
// form the login's language reads differently gives other days, or none.

#include "reports/support/TrafficFixture.h"

#include "platform/sqlserver/EmbeddedTestDatabase.h"
#include "reports/directory/DeliveryReports.h"
#include "reports/directory/MessageSearchReports.h"
#include "reports/directory/TrafficActivityReports.h"
#include "reports/directory/TrafficGrowthSeries.h"
#include "reports/directory/TrafficLevelReports.h"
#include "reports/usage/DomainTrafficReports.h"
#include "reports/usage/OwaReports.h"
#include "reports/usage/StoreSizeReports.h"
#include "reports/usage/UserTrafficReport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// What a builder gave: its answer, its message and what it filled.
using Dump = QStringList;

// An empty list and a list holding one empty string both join to an empty string, so a dump does
// not tell these two apart.
QString Joined(const QStringList& list)
{
    return list.join(QLatin1Char('|'));
}

// A null set gives the single entry "none" while a real set gives five, one per column, so a
// missing series can't compare equal to one that is merely empty. Callers append the start and end
// dates to the returned list.
QStringList SeriesDump(const ChartSeriesSet* set)
{
    if (set == nullptr)
        return {QStringLiteral("none")};
    return {Joined(set->Column0), Joined(set->Column1), Joined(set->Column2), Joined(set->Column3), Joined(set->Column4)};
}

// The ten lists keep a fixed order, one entry each, so when a comparison fails the position of the
// differing entry says which list of the result is different.
QStringList GrowthDump(const SizeGrowthResult& r)
{
    return {Joined(r.names),         Joined(r.groups),      Joined(r.initialSizes), Joined(r.finalSizes),
            Joined(r.growthRates),   Joined(r.days),        Joined(r.seriesLabels), Joined(r.seriesSizes),
            Joined(r.seriesDates),   Joined(r.seriesGroups)};
}

} // namespace

// Each builder runs twice under the same filter, once on m_db and once on the day-first session.
// The first run's dump is the expected value of the second, so no table of expected rows is kept
// here.
class DayFirstReports : public TrafficReportFixture
{
protected:
    // The builders have different signatures and results. Each is wrapped in a closure that takes
    // the error and the request and returns a list of strings, so one loop can run and compare
    // them all.
    struct Builder
    {
        int id;
        std::function<Dump(CErrorInfo&, const ReportRequest&)> run;
    };

    // Every database report: the grid builders into the grid, the chart builders' series.
    QList<Builder> Builders()
    {
        // The grid closures capture this and read m_grid when they run, so the list must not
        // outlive the fixture. The test builds it anew for each filter.
        QList<Builder> out;
        const struct
        {
            int id;
            GridReportBuilder builder;
        } grids[] = {
            {7, BuildMessageDeliveryDetailsReport}, {19, BuildDailyTrafficReport},      {22, BuildMailboxTrafficLevelReport},
            {23, BuildTrafficComparisonReport},    {26, BuildOwaResourceRequestReport}, {32, BuildTrafficPerDomainReport},
            {74, BuildChronologicalTrafficReport}, {76, BuildFindMessageDetailsReport}, {77, BuildGeneralTrafficReport},
            {81, BuildTrafficBetweenUsersReport},
        };
        for (const auto& g : grids) {
            // The builder is copied into the closure because g refers to an array that is gone
            // once this method returns. The grid is dumped straight after the call, before another
            // builder can write to it, and the success word goes in front, where the test looks
            // for it.
            out.append({g.id, [this, builder = g.builder](CErrorInfo& e, const ReportRequest& r) {
                            const bool ok = builder(e, r);
                            return Dump{ok ? QStringLiteral("ok") : QStringLiteral("failed")} + DumpGrid(*m_grid);
                        }});
        }
        // The chart builders get a copy of the request with no grid, and the caller's request
        // stays as it was. The closures capture this lambda by value, since it is local to the
        // method.
        const auto chart = [](const ReportRequest& r) {
            ReportRequest c = r;
            c.grid = nullptr;
            return c;
        };
        // This dump carries no success flag: its first entry is the joined delays, or "none" when
        // no series came back. Reports 24 and 27 likewise start with series data.
        out.append({6, [chart](CErrorInfo& e, const ReportRequest& r) {
                        const auto s = BuildDeliveryTimeSplitSeries(e, chart(r));
                        return s ? Dump{Joined(s->delays), Joined(s->counts)} : Dump{QStringLiteral("none")};
                    }});
        // QString::number turns the bool into "1" or "0", and the test counts a leading "1" as a
        // report that succeeded. The other chart dumps with a bool result follow the same form.
        out.append({8, [chart](CErrorInfo& e, const ReportRequest& r) {
                        int delivered = 0, nonDelivered = 0;
                        const bool ok = BuildDeliveryStatusSeries(e, chart(r), delivered, nonDelivered);
                        return Dump{QString::number(ok), QString::number(delivered), QString::number(nonDelivered)};
                    }});
        out.append({24, [chart](CErrorInfo& e, const ReportRequest& r) {
                        QString start, end;
                        const auto s = BuildMailboxTrafficGrowthSeries(e, chart(r), start, end);
                        return SeriesDump(s.get()) << start << end;
                    }});
        out.append({27, [chart](CErrorInfo& e, const ReportRequest& r) {
                        QStringList days, counts;
                        QString start, end;
                        const auto s = BuildOwaUsageGrowthReport(e, chart(r), days, counts, start, end);
                        return SeriesDump(s.get()) << Joined(days) << Joined(counts) << start << end;
                    }});
        // The two reports take the same arguments and differ only in the builder called. The id is
        // captured by value so that each closure keeps its own.
        for (const int id : {28, 29}) {
            out.append({id, [chart, id](CErrorInfo& e, const ReportRequest& r) {
                            QStringList labels, values;
                            const bool ok = id == 28 ? BuildDailyOwaUserUsageReport(e, chart(r), labels, values)
                                                     : BuildHourlyOwaUserUsageReport(e, chart(r), labels, values);
                            return Dump{QString::number(ok), Joined(labels), Joined(values)};
                        }});
        }
        out.append({33, [chart](CErrorInfo& e, const ReportRequest& r) {
                        TrafficTypeTotals t;
                        const bool ok = BuildTrafficComparisonByType(e, chart(r), t);
                        return Dump{QString::number(ok),
                                    QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                                        .arg(t.sentExchangeCount)
                                        .arg(t.receivedExchangeCount)
                                        .arg(t.sentInternetCount)
                                        .arg(t.receivedInternetCount)
                                        .arg(t.sentExchangeBytes)
                                        .arg(t.receivedExchangeBytes)
                                        .arg(t.sentInternetBytes)
                                        .arg(t.receivedInternetBytes)};
                    }});
        out.append({34, [chart](CErrorInfo& e, const ReportRequest& r) {
                        QStringList names, groups, sizes, edb, stm;
                        QString date;
                        const bool ok = BuildInformationStoreSizeReport(e, chart(r), names, groups, sizes, edb, stm, date);
                        return Dump{QString::number(ok), Joined(names), Joined(sizes), Joined(edb), Joined(stm), date};
                    }});
        out.append({41, [chart](CErrorInfo& e, const ReportRequest& r) {
                        QStringList names, groups, sizes;
                        QString date;
                        const bool ok = BuildPublicStoreSizeReport(e, chart(r), names, groups, sizes, date);
                        return Dump{QString::number(ok), Joined(names), Joined(sizes), date};
                    }});
        out.append({42, [chart](CErrorInfo& e, const ReportRequest& r) {
                        QStringList names, sizes;
                        QString date;
                        const bool ok = BuildMailboxSizeReport(e, chart(r), names, sizes, date);
                        return Dump{QString::number(ok), Joined(names), Joined(sizes), date};
                    }});
        // 35 and 43 go to the same builder, 36 to the mailbox one. The shared builder can tell its
        // two reports apart only by the request, so the id is written into the copy explicitly.
        for (const int id : {35, 36, 43}) {
            out.append({id, [chart, id](CErrorInfo& e, const ReportRequest& r) {
                            SizeGrowthResult result;
                            QString start, end;
                            ReportRequest c = chart(r);
                            c.reportId = id;
                            const bool ok = id == 36 ? BuildMailboxSizeGrowthReport(e, c, result, start, end)
                                                     : BuildStoreSizeGrowthReport(e, c, result, start, end);
                            return Dump{QString::number(ok), start, end} + GrowthDump(result);
                        }});
        }
        return out;
    }

    // The report on the session, with the message it ended with.
    Dump RunOn(CMorvikODBCRecordSet& db, const Builder& b)
    {
        // The request is made after the filter has been set up for this run, and only its record
        // set is replaced. The session is therefore the one thing that differs between the two
        // runs of a report.
        ReportRequest r = Request(b.id);
        r.recordSet = &db;
        CErrorInfo error;
        Dump d = b.run(error, r);
        // The message goes last, which keeps the success flag in the first entry and makes a
        // different failure reason on the two sessions show up as a difference too.
        d << error.GetMessageText();
        return d;
    }
};

TEST_F(DayFirstReports, GiveTheRowsOfTheDefaultDateOrder)
{
    // SET DATEFORMAT holds for the session that runs it. The day-first order therefore needs a
    // connection of its own, and m_db keeps the default order.
    CMorvikODBCRecordSet dayFirst;
    ASSERT_TRUE(dayFirst.Open(s_database->ConnectionString(), 15, 60)) << dayFirst.GetLastError().toStdString();
    ASSERT_TRUE(dayFirst.ExecuteSQL(QStringLiteral("SET DATEFORMAT dmy"))) << dayFirst.GetLastError().toStdString();
    // Every date, a period of days beyond the twelfth (no day-month swap reads them), and the
    // users the period procedures take.
    const struct
    {
        // Dates are written month first, as in "3-14-2011" for 14 March. A null start means that
        // no period is set and the filter stays at its defaults.
        const char* start;
        const char* end;
        QStringList users;
    } filters[] = {
        {nullptr, nullptr, {}},
        {"3-5-2011", "3-14-2011", {}},
        {"3-5-2011", "3-14-2011", {"Ann Archer", "Bob Brown"}},
    };
    // Counts the default-order runs that report success. Without it the test would pass even if
    // every report failed in the same way on both sessions.
    int filled = 0;
    for (const auto& f : filters) {
        for (const Builder& b : Builders()) {
            // The filter is built from scratch before each run, so nothing that an earlier builder
            // wrote into it can change the rows of this one.
            m_filter = CFilter();
            if (f.start != nullptr)
                SetPeriod(f.start, f.end);
            if (!f.users.isEmpty())
                SelectUsers(f.users);
            const Dump expected = RunOn(m_db, b);
            if (!expected.isEmpty() && (expected[0] == QLatin1String("ok") || expected[0] == QLatin1String("1")))
                ++filled;
            // The same set-up is repeated for the second session. Reusing the filter would let
            // changes made by the first run pass for an effect of the date order.
            m_filter = CFilter();
            if (f.start != nullptr)
                SetPeriod(f.start, f.end);
            if (!f.users.isEmpty())
                SelectUsers(f.users);
            EXPECT_EQ(RunOn(dayFirst, b), expected) << "report " << b.id << " from " << (f.start ? f.start : "all dates");
        }
    }
    // The reports had rows to compare.
    EXPECT_GT(filled, 40);
}
