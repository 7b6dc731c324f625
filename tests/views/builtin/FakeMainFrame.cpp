/*
 * Turns what a view asks of its frame into data that a test can read afterwards. Requests are
 * appended to one text list in the order they arrive, registered views are kept beside their tags,
 * and the window's save handler notes the grid and report id it was handed.
 */
#include "FakeMainFrame.h"

#include "gridctrl/GridCtrl.h"
#include "platform/ui/UserMessages.h"

FakeFrameWindow::FakeFrameWindow()
{
    OnMessage(UWM_SAVE_SCHEDULED_REPORT, [this](WPARAM w, LPARAM l) {
        savedGrid = FromParam<CGridCtrl>(w);
        savedReport = static_cast<int>(l);
        ++saves;
        return LRESULT(1);
    });
}

void FakeMainFrame::RegisterView(CView* view, int tag)
{
    views.append(view);
    tags.append(tag);
}

CView* FakeMainFrame::FindView(int tag) const
{
    const qsizetype i = tags.indexOf(tag);
    // The first match counts, so a tag registered twice yields the earlier view.
    return i < 0 ? nullptr : views.at(i);
}

void FakeMainFrame::WriteScheduleLog(const QString& text, int)
{
    // Text that arrives outside a scheduled run is dropped.
    if (flags.m_bScheduledRun)
        log << text;
}

void FakeMainFrame::StoreConnectionSettings(const QString& server, int, const QString&, const QString&,
                                            const QString&, int, int)
{
    calls << QStringLiteral("store ") + server;
}

BOOL FakeMainFrame::EnsureConnection()
{
    calls << QStringLiteral("connect");
    return db.IsOpen();
}

bool FakeMainFrame::CheckServerSettings()
{
    calls << QStringLiteral("check settings");
    return settingsChecked;
}

void FakeMainFrame::SetReportHeader(int type, int viewTag)
{
    header.m_nReportType = type;
    header.m_nViewTag = viewTag;
    calls << QStringLiteral("header %1 %2").arg(type).arg(viewTag);
}
