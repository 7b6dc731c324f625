#pragma once
// The surroundings of the traffic report builders: a database filled by a real scheduled scan
// of fixture logs (message tracking and web mail) of two servers, the filter, the fake host
// and a grid.
//
// Server EXCH1 (2011, UTC; every stamp is chosen for a report):
//   3-5  d1 ann->bob "Weekly report" 1000 B, sent 10:00:00, delivered 10:00:04 (4 s)
//        d2 ann->cy "Budget report" 1536 B, 10:00:00 -> 10:00:05 (5 s)
//        d3 bob->ann "O'Brien -- notes" 2048 B, 11:00:00 -> 11:00:10 (10 s)
//        d4 cy->ann "Lunch" 500 B, 12:00:10 -> 12:00:07 (-3 s)
//        d6 bob->cy "Fractions" 300 B, 13:00:00.900 -> 13:00:01.100 (1 s)
//        d7 ann->pat@partner.example "Offer" 4096 B, sent 14:00:00, never delivered
//        e1 pat@partner.example->ann "Reply" 8192 B, received 15:00:00 only
//        d5 ann->bob "Late note" 700 B, 23:59:58 -> 3-6 00:00:03 (5 s)
//   3-7  three messages bob->pat@partner.example, 2147483647 + 2147483647 + 1073741826 B
//   3-8  received only: e2 pat->bob "Invoice" 100 B, e3 ann->cy "Memo" 200 B
//   3-9  twelve messages cy->bob "Note n" 100 B; 3-10 three more
//   3-11 from ann's two further addresses ann.archer@ and a.archer@traffic.test to bob
//        (the scan cannot tell they are ann's: the fixture gives them to her afterwards)
//   web mail: traffic\ann 3-5 09:00 GET and 09:30 POST, traffic\bob 3-5 14:00 (a path with
//   "+"), TRAFFIC\Ann 3-7 09:15 and 3-14 10:00 (two Mondays)
// Server EXCH2: traffic of the last days, relative to today (see TrafficFixture.cpp).

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "reports/support/ReportTestSupport.h"

#include <QDate>
#include <memory>

class EmbeddedTestDatabase;

class TrafficReportFixture : public ::testing::Test
{
public:
    // The day the recent traffic of EXCH2 is relative to (today, UTC).
    static QDate Today();

protected:
    // Scans both servers into a new database, once for the test program.
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    ReportRequest Request(int reportId);
    bool Run(GridReportBuilder builder, int reportId, CErrorInfo& error);
    // The grid as a table.
    QStringList Grid() { return DumpGrid(*m_grid); }
    // A period of the filter, in its own date texts ("M-D-YYYY").
    void SetPeriod(const char* start, const char* end);
    // Only these users (names) are reported.
    void SelectUsers(const QStringList& names, const QStringList& accounts = {});
    // One value of a statement over the fixture database.
    QString Value(const QString& sql);

    static EmbeddedTestDatabase* s_database;
    std::unique_ptr<QWidget> m_window;
    CGridCtrl* m_grid = nullptr;
    CMorvikODBCRecordSet m_db;
    CFilter m_filter;
    ServerSettings m_settings;
    FakeReportHost m_host;
};
