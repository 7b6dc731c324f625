/*
 * Lets a test steer a view through plain public members and then look at the traces it left.
 * Inputs such as the settings, flags, current server and last scan date are set before a message
 * is sent; the call list, the log and the counters are read after it. Commands with an empty body
 * do nothing and leave no trace.
 */
#pragma once
// A main frame for the General Reports views on their own: its records are real (a filter,
// settings, a record set), its answers are members, and what the views ask of it is recorded.
// Its window takes UWM_SAVE_SCHEDULED_REPORT as the frame does and records the grid and id.

#include "data/Filter.h"
#include "data/FrameServices.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/ReportHeader.h"
#include "data/ServerSettings.h"

#include <QStringList>
#include <QWidget>

class CGridCtrl;

class FakeFrameWindow : public CWndT<QWidget>
{
public:
    FakeFrameWindow();
    // Borrowed from the view that asked for the save and null until then, so it must not be read
    // once that view is gone.
    CGridCtrl* savedGrid = nullptr;
    // Stays at -1 until a save arrives; a later save overwrites it, while the counter below keeps
    // growing.
    int savedReport = -1;
    int saves = 0;
};

class FakeMainFrame : public IMainFrame
{
public:
    // IViewHost
    CMsgWnd* FrameWindow() override { return &window; }
    void SaveReport() override {}
    void PrintReport() override {}
    void ChangeFilter() override {}
    void RegisterServer() override {}
    QString CurrentServer() const override { return currentServer; }
    QString LastScanText() const override { return lastScan; }
    void RegisterView(CView* view, int tag) override;
    CView* FindView(int tag) const override;

    // IMainFrame
    CMorvikODBCRecordSet& Database() override { return db; }
    CFilter& Filter() override { return filter; }
    ServerSettings& Settings() override { return settings; }
    FrameFlags& Flags() override { return flags; }
    QString CurrentDomain() const override { return QString(); }
    bool IsScheduledRun() const override { return flags.m_bScheduledRun != 0; }
    void WriteScheduleLog(const QString& text, int append) override;
    QString GetRunningScheduleName() const override { return runningSchedule; }
    void StoreConnectionSettings(const QString& server, int, const QString&, const QString&, const QString&, int,
                                 int) override;
    BOOL EnsureConnection() override;
    bool CheckServerSettings() override;
    bool ProbeConnection() override { return true; }
    void SetReportHeader(int type, int viewTag) override;
    // Hands out a copy, so a caller's changes do not reach the frame.
    void GetReportHeader(ReportHeader& out) const override { out = header; }
    QString GetLastScanDate() override { return lastScan; }
    void SelectExchangeServer(const QString& server) override { currentServer = server; }
    void RefreshServerViews(int, int) override {}
    QString PreviousServer() const override { return QString(); }
    void SetPreviousServer(const QString&) override {}
    void ShowCurrentServer() override { ++serverBarShown; }
    void RefreshHomeStatus(int) override {}
    void RefreshDashboard(BOOL) override {}
    void ReloadCurrentView() override {}
    BOOL DeleteScanRecords(int, const QDateTime&, const QDateTime&) override { return FALSE; }
    void OnRefresh() override {}
    void OnScanNow() override {}
    void OnDeleteRecords() override {}
    void OnCreateScanSchedule(QWidget*) override {}
    void OnCreateReportSchedule() override {}
    void OnMailServerSettings() override {}
    void OnModifyServerSettings() override {}
    void OnConfigureSqlServer() override {}

    FakeFrameWindow window;
    CMorvikODBCRecordSet db;
    CFilter filter;
    ServerSettings settings;
    FrameFlags flags;
    ReportHeader header;
    QString currentServer = QStringLiteral("EX1");
    // Tests clear this text to play a server that was never scanned.
    QString lastScan = QStringLiteral("5/5/2010");
    QString runningSchedule;
    // The answer of CheckServerSettings; the call is recorded whichever value it has.
    bool settingsChecked = false;
    QStringList log;
    // Entries start with "store", "connect", "check settings" or "header", so a test can filter by
    // the first word and count.
    QStringList calls;
    int serverBarShown = 0;
    // Parallel to the tags list: the view at index i was registered with the tag at index i, so
    // both must grow together.
    QList<CView*> views;
    QList<int> tags;
};
