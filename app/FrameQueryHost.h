#pragma once
// The main frame as the traffic queries' host: what a query asks of the frame on its worker
// thread is done on the GUI thread while the worker waits.

#include "queries/TrafficQueryHost.h"

class CMainFrame;

class CFrameQueryHost : public ITrafficQueryHost
{
public:
    explicit CFrameQueryHost(CMainFrame& frame) : m_frame(frame) {}

    QString CurrentServer() override;
    void SetSelectedItem(const QString& text) override;
    void SetReportHeader(int type, int tabTag) override;
    bool EnsureConnection() override;
    bool ReloadConnectionSettings() override;

private:
    CMainFrame& m_frame;
};
