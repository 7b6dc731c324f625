/*
 * Lets the Schedule tab run in a test without a real main window. Requests that start a wizard,
 * show the server or refresh views only add one to a public counter, which the test reads
 * afterwards. Queries answer with the public server name, with empty, null or negative values, or
 * with a reference to an object the frame owns. Nothing here resets a counter, so a test that acts
 * twice sees the running total.
 */
#pragma once
// A main frame for the Schedule tab's tests: it names the current server and counts the
// commands the tab starts; everything else does nothing.

#include "data/Filter.h"
#include "data/FrameServices.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/ReportHeader.h"
#include "data/ServerSettings.h"

class FakeFrame : public IMainFrame
{
public:
    QString server = QStringLiteral("EXCH1");
    int scanWizards = 0;
    int reportWizards = 0;
    int serverBarShown = 0;
    int viewRefreshes = 0;

    CMsgWnd* FrameWindow() override { return nullptr; }
    void SaveReport() override {}
    void PrintReport() override {}
    void ChangeFilter() override {}
    void RegisterServer() override {}
    QString CurrentServer() const override { return server; }
    QString LastScanText() const override { return {}; }
    void RegisterView(CView*, int) override {}
    CView* FindView(int) const override { return nullptr; }

    // The four accessors hand out the frame's own members, so what the code under test changes
    // through one call is seen by the next, and no reference may outlive the frame.
    CMorvikODBCRecordSet& Database() override { return m_db; }
    CFilter& Filter() override { return m_filter; }
    ServerSettings& Settings() override { return m_settings; }
    FrameFlags& Flags() override { return m_flags; }
    QString CurrentDomain() const override { return {}; }
    bool IsScheduledRun() const override { return false; }
    void WriteScheduleLog(const QString&, int) override {}
    QString GetRunningScheduleName() const override { return {}; }
    void StoreConnectionSettings(const QString&, int, const QString&, const QString&, const QString&, int, int) override {}
    // This and the two checks after it answer negatively, so a caller that asks for a connection
    // first gets a refusal.
    BOOL EnsureConnection() override { return FALSE; }
    bool CheckServerSettings() override { return false; }
    bool ProbeConnection() override { return false; }
    void SetReportHeader(int, int) override {}
    void GetReportHeader(ReportHeader&) const override {}
    QString GetLastScanDate() override { return {}; }
    void SelectExchangeServer(const QString&) override {}
    // Both arguments are dropped: a test can tell how often views were refreshed, not which ones.
    void RefreshServerViews(int, int) override { ++viewRefreshes; }
    QString PreviousServer() const override { return {}; }
    void SetPreviousServer(const QString&) override {}
    void ShowCurrentServer() override { ++serverBarShown; }
    void RefreshHomeStatus(int) override {}
    void RefreshDashboard(BOOL) override {}
    void ReloadCurrentView() override {}
    BOOL DeleteScanRecords(int, const QDateTime&, const QDateTime&) override { return FALSE; }
    void OnRefresh() override {}
    void OnScanNow() override {}
    void OnDeleteRecords() override {}
    void OnCreateScanSchedule(QWidget*) override { ++scanWizards; }
    void OnCreateReportSchedule() override { ++reportWizards; }
    void OnMailServerSettings() override {}
    void OnModifyServerSettings() override {}
    void OnConfigureSqlServer() override {}

private:
    CMorvikODBCRecordSet m_db;
    CFilter m_filter;
    ServerSettings m_settings;
    FrameFlags m_flags;
};
