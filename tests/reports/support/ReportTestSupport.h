#pragma once
// What the report builder tests share: a program around the builders that records what they
// ask of it, a report grid, and the grid written out as a table to compare with the expected
// one (text, merges, fonts, colours and heading marks).

#include "data/Filter.h"
#include "data/ServerSettings.h"
#include "gridctrl/GridCtrl.h"
#include "reports/usage/ReportFrame.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <memory>
#include <gtest/gtest.h>
#include <ostream>

// Readable values in test failures (one definition for every test header that offers it).
#ifndef TSN_TEST_QSTRING_PRINTTO
#define TSN_TEST_QSTRING_PRINTTO
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
#endif

// The program around a builder: every call is recorded; the answers are the members.
class FakeReportHost : public IReportHost
{
public:
    void SetReportHeader(int reportId, int viewTag) override;
    bool EnsureConnection() override;
    void StoreConnectionSettings(const ServerSettings& settings) override;
    bool ReadServerSettings(ServerSettings& settings) override;
    bool CheckServerSettings() override;
    QString CurrentServer() const override { return currentServer; }
    void PumpMessages() override;
    IMailboxSession* MailboxSession() override { return mailboxSession; }

    QString currentServer = QStringLiteral("EX1");
    IMailboxSession* mailboxSession = nullptr; // the session a mailbox report finds open
    bool connects = true;
    bool settingsChecked = false; // the answer of CheckServerSettings
    bool settingsReadable = false;
    ServerSettings settingsFile; // what ReadServerSettings reads
    // Called at every PumpMessages (a test's Cancel button).
    std::function<void()> onPump;
    QStringList calls;
    int pumps = 0;
};

// One line per row: "<row>:" and, for each cell with a text or a style, " | <col>=<text>" with
// its style in braces: font height/weight unless Tahoma 13/400, "grey" background, "blue"
// text, "H<n>" heading mark, "m<a>-<b>" merged columns, "c" centred. Line breaks show as "/".
// Row heights other than the default follow as " h=<pixels>"; rows 0 and 1 are left out.
QStringList DumpGrid(CGridCtrl& grid);

// Readable failures: the two tables side by side.
::testing::AssertionResult SameTable(const QStringList& actual, const QStringList& expected);
// The expected table, one line a row, in the form DumpGrid writes.
inline QStringList Table(std::initializer_list<const char*> lines)
{
    QStringList out;
    for (const char* l : lines)
        out << QString::fromUtf8(l);
    return out;
}

class TestHome;

// A builder's surroundings over the organisation fixture (tests/reports/fixtures): a private
// program folder whose shares hold the database files of EX1's stores, settings that name
// the fixture as the directory server with Ann's account, a filter, the fake host and a grid.
class DirectoryReportFixture : public ::testing::Test
{
protected:
    DirectoryReportFixture();
    ~DirectoryReportFixture() override;
    void SetUp() override;
    void TearDown() override;

    ReportRequest Request(int reportId);
    // Runs a builder on the fixture.
    bool Run(GridReportBuilder builder, int reportId, CErrorInfo& error);

    static QString FixturePath();

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QWidget> m_window;
    CGridCtrl* m_grid = nullptr;
    ServerSettings m_settings;
    CFilter m_filter;
    FakeReportHost m_host;
};
