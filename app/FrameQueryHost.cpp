#include "app/FrameQueryHost.h"

#include "app/MainFrame.h"
#include "data/CancelFlag.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Runs the work on the frame's (GUI) thread and waits for its answer. A worker that is
// cancelled stops waiting and takes the fallback, so that a frame waiting for its workers
// (as it does when it closes) is never waited for in turn; work that has not run by then is
// dropped with the frame.
template <class Result, class Work> Result OnGuiThread(CMainFrame& frame, Work work, Result fallback)
{
    if (QThread::currentThread() == frame.thread())
        return work();
    struct State
    {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        Result result{};
    };
    auto state = std::make_shared<State>();
    QMetaObject::invokeMethod(
        &frame,
        [state, work]() {
            Result r = work();
            std::lock_guard<std::mutex> lock(state->lock);
            state->result = std::move(r);
            state->finished = true;
            state->done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(state->lock);
    while (!state->finished) {
        if (state->done.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout &&
            g_bCancelRequested.load())
            return fallback;
    }
    return state->result;
}

} // namespace

QString CFrameQueryHost::CurrentServer()
{
    CMainFrame* frame = &m_frame;
    return OnGuiThread(m_frame, [frame]() { return frame->CurrentServer(); }, QString());
}

void CFrameQueryHost::SetSelectedItem(const QString& text)
{
    CMainFrame* frame = &m_frame;
    OnGuiThread(m_frame, [frame, text]() { frame->Filter().SetSelectedItem(text); return true; }, false);
}

void CFrameQueryHost::SetReportHeader(int type, int tabTag)
{
    CMainFrame* frame = &m_frame;
    OnGuiThread(m_frame, [frame, type, tabTag]() { frame->SetReportHeader(type, tabTag); return true; }, false);
}

bool CFrameQueryHost::EnsureConnection()
{
    CMainFrame* frame = &m_frame;
    return OnGuiThread(m_frame, [frame]() { return frame->EnsureConnection() != FALSE; }, false);
}

bool CFrameQueryHost::ReloadConnectionSettings()
{
    CMainFrame* frame = &m_frame;
    return OnGuiThread(m_frame, [frame]() { return frame->RereadServerSettings(); }, false);
}
