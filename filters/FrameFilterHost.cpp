#include "filters/FrameFilterHost.h"

#include "data/Filter.h"
#include "data/ServerSettings.h"
#include "filters/FilterSheets.h"

#include <QWidget>

CFilter& CFrameFilterHost::CurrentFilter()
{
    return m_frame.Filter();
}

const ServerSettings& CFrameFilterHost::CurrentServerSettings()
{
    return m_frame.Settings();
}

QString CFrameFilterHost::DirectoryServerName()
{
    // The settings were read from the current server's settings file, whose second line names
    // the directory server.
    return m_frame.Settings().GetDirectoryServer();
}

QString CFrameFilterHost::CurrentDomainName()
{
    return m_frame.CurrentDomain();
}

QWidget* CFrameFilterHost::SheetParent()
{
    return dynamic_cast<QWidget*>(m_frame.FrameWindow());
}

CView* CFrameFilterHost::FindTagView(int tag)
{
    return m_frame.FindView(tag);
}

CView* CFrameFilterHost::CurrentView()
{
    return m_frame.FindView(m_frame.Flags().m_nCurrentTag);
}

void CFrameFilterHost::SetCurrentView(CView*, int tag)
{
    // The frame's current view is the one registered under its current tag.
    m_frame.Flags().m_nCurrentTag = tag;
}

int CFrameFilterHost::SelectedReportId()
{
    return m_frame.Flags().m_nSelectedBuiltinReport;
}

void CFrameFilterHost::SetSelectedReportId(int id)
{
    m_frame.Flags().m_nSelectedBuiltinReport = id;
}

int ShowViewFilterSheet(IMainFrame& frame, int tag)
{
    CFrameFilterHost host(frame);
    ShowViewFilterSheet(host, tag);
    return 1;
}
