#pragma once
// The traffic database of the query tests, filled through the scan's insert procedures: two
// servers, users known by name and by address, a case variant of an address, a quote in a
// name, a name with "(", an empty subject, a record without a time (1900-01-01), records at
// both edges of May 2012, two records over 2 GB together and web-mail requests of four users
// on three client and two server computers.
//
// The same fixture runs on the embedded engine and, when TSN_TEST_SQLSERVER holds the ODBC
// connection string of an empty SQL Server database, through ODBC; each of them also with a
// session that reads dates day first (SET DATEFORMAT dmy, as a British login does), where
// every statement must give the same rows.

#include "../platform/sqlserver/EmbeddedTestDatabase.h"

#include "data/Filter.h"
#include "data/MorvikODBCRecordSet.h"
#include "platform/ui/ReportGrid.h"
#include "platform/ui/TreeCtrl.h"
#include "queries/TrafficQueryHost.h"

#include <gtest/gtest.h>

#include <memory>

// The server the queries run for, and a second one whose rows they must leave out. A third
// one holds the cases of the trees between users: mail to oneself, a user known by name on one
// side and by address on the other, a user without traffic, one who only receives.
constexpr const char* kCurrentServer = "EXCH01";
constexpr const char* kOtherServer = "EXCH02";
constexpr const char* kEdgeServer = "EXCH03";

class CMorvikDatabase;

// Fills an empty database of the schema with the fixture, as a scan of both servers would.
void FillTrafficFixture(CMorvikDatabase& scan);

// The address of 200 letters and a domain (longer than any fixed buffer of the bulk readers).
QString LongAddress();

// The host: the current server, and what the queries asked of the frame.
class FakeQueryHost : public ITrafficQueryHost
{
public:
    QString server = QString::fromLatin1(kCurrentServer);
    bool ensureResult = true;
    bool reloadResult = true;
    int ensureCalls = 0;
    int reloadCalls = 0;
    QString selectedItem;
    QList<QPair<int, int>> headers;

    QString CurrentServer() override { return server; }
    void SetSelectedItem(const QString& text) override { selectedItem = text; }
    void SetReportHeader(int type, int tabTag) override { headers.append({type, tabTag}); }
    bool EnsureConnection() override
    {
        ++ensureCalls;
        return ensureResult;
    }
    bool ReloadConnectionSettings() override
    {
        ++reloadCalls;
        return reloadResult;
    }
};

// A grid that keeps what it is given.
class RecordingGrid : public IReportGrid
{
public:
    QStringList titles;
    QList<int> widths;
    QList<QVariantList> rows;
    int setColumnsCalls = 0;

    void SetColumns(const QStringList& t, QList<int>& w) override
    {
        ++setColumnsCalls;
        titles = t;
        widths = w;
        w.clear();
        rows.clear();
    }
    BOOL AddRow(const QVariantList& values, BOOL) override
    {
        rows.append(values);
        return TRUE;
    }
    void RemoveAllRows() override { rows.clear(); }
    int GetRowCount() const override { return int(rows.size()); }
    int GetColumnCount() const override { return int(titles.size()); }
    QString GetColumnTitle(int c) const override { return titles.value(c); }
    int GetColumnWidth(int c) const override { return widths.value(c); }
    QVariant GetItemValue(int r, int c) const override { return rows.value(r).value(c); }
    QStringList GetSelectedRowTexts() const override { return {}; }
    QWidget* GridWindow() override { return nullptr; }
};

// The cells of a row as texts: dates as "YYYY-MM-DD hh:mm:ss", numbers as "#n".
QStringList RowTexts(const QVariantList& row);

// The tree as lines, two blanks of indent per level, "*" before a bold item.
QStringList DumpTree(const CTreeCtrl& tree);

// A filter of May 2012 (or of every date), for the given account names (or every user).
CFilter MayFilter();
CFilter AllDates();

enum class Engine
{
    Embedded,
    EmbeddedDayFirst,
    Odbc,
    OdbcDayFirst,
};
#define TSN_ALL_ENGINES \
    ::testing::Values(Engine::Embedded, Engine::EmbeddedDayFirst, Engine::Odbc, Engine::OdbcDayFirst)

class TrafficQueries : public ::testing::TestWithParam<Engine>
{
protected:
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    CMorvikODBCRecordSet m_db;
    FakeQueryHost m_host;

private:
    static std::unique_ptr<EmbeddedTestDatabase> s_embedded;
    static bool s_odbcFilled;
};

std::string EngineName(const ::testing::TestParamInfo<Engine>& info);
