/*
 * Answers the IMainFrame interface from plain public members, so that views and work classes can
 * run without the real window. A test sets the settings, filter, flags or scheduled state
 * directly, and the accessors hand out references to those same members, so changes made by the
 * code under test are visible to the test. Report headers are collected in call order for checking
 * afterwards. The remaining calls return fixed, mostly empty or negative answers.
 */
#pragma once
// A main frame for the Mailbox Folders work on its own: its records, and a note of the
// report headers set; every command does nothing.

#include "data/Filter.h"
#include "data/FrameServices.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/ServerSettings.h"

#include <QList>
#include <QPair>

class FakeMainFrame : public IMainFrame
{
public:
    ServerSettings settings;
    CFilter filter;
    FrameFlags flags;
    CMorvikODBCRecordSet db;
    bool scheduled = false;
    QList<QPair<int, int>> headers; // type, view tag

    // Callers get no window, so code under test must cope with a null frame.
    CMsgWnd* FrameWindow() override { return nullptr; }
    void SaveReport() override {}
    void PrintReport() override {}
    void ChangeFilter() override {}
    void RegisterServer() override {}
    // Read from settings at each call, so a server name changed there shows at once.
    QString CurrentServer() const override { return settings.GetExchangeServerName(); }
    QString LastScanText() const override { return {}; }
    void RegisterView(CView*, int) override {}
    CView* FindView(int) const override { return nullptr; }

    // This and the next three return references into this object, which must outlive whatever
    // keeps them.
    CMorvikODBCRecordSet& Database() override { return db; }
    CFilter& Filter() override { return filter; }
    ServerSettings& Settings() override { return settings; }
    FrameFlags& Flags() override { return flags; }
    QString CurrentDomain() const override { return {}; }
    bool IsScheduledRun() const override { return scheduled; }
    void WriteScheduleLog(const QString&, int) override {}
    QString GetRunningScheduleName() const override { return {}; }
    void StoreConnectionSettings(const QString&, int, const QString&, const QString&, const QString&, int, int) override {}
    // Reports no database connection, while the settings check below passes.
    BOOL EnsureConnection() override { return FALSE; }
    bool CheckServerSettings() override { return true; }
    bool ProbeConnection() override { return false; }
    // Appends without removing duplicates, so a header set twice appears twice.
    void SetReportHeader(int type, int viewTag) override { headers.append({type, viewTag}); }
    void GetReportHeader(ReportHeader&) const override {}
    QString GetLastScanDate() override { return {}; }
    void SelectExchangeServer(const QString&) override {}
    void RefreshServerViews(int, int) override {}
    QString PreviousServer() const override { return {}; }
    void SetPreviousServer(const QString&) override {}
    void ShowCurrentServer() override {}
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
};
