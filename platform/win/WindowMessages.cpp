/*
 * Routes numbered messages to windows, directly, across threads or through Qt's event queue. Each
 * window enters a locked set in its constructor and leaves it in its destructor, and the senders
 * look a handle up there before they touch it. SendMessage ends in WindowProc and brings back its
 * result, while PostMessage wraps the message in an event that DeliverPostedEvent later unpacks
 * into the same WindowProc.
 */
#include "platform/win/WindowMessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>

#include <mutex>
#include <unordered_set>

namespace {

std::mutex g_liveLock;
std::unordered_set<const CMsgWnd*>& LiveWindows()
{
    static std::unordered_set<const CMsgWnd*> live;
    return live;
}

bool IsLive(const CMsgWnd* w)
{
    // The lock covers just the look-up. Handlers run without it, since one that creates or
    // destroys a window takes this non-recursive mutex itself.
    std::lock_guard<std::mutex> lock(g_liveLock);
    return LiveWindows().count(w) != 0;
}

} // namespace

namespace win_detail {

class PostedMessageEvent : public QEvent
{
public:
    PostedMessageEvent(UINT m, WPARAM w, LPARAM l)
        : QEvent(static_cast<QEvent::Type>(PostedMessageEventType())), message(m), wParam(w), lParam(l)
    {
    }
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

int PostedMessageEventType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

bool DeliverPostedEvent(CMsgWnd* target, QEvent* event)
{
    if (event->type() != PostedMessageEventType())
        return false;
    auto* posted = static_cast<PostedMessageEvent*>(event);
    if (IsLive(target))
        target->WindowProc(posted->message, posted->wParam, posted->lParam);
    // The event counts as handled even when the target is gone, so it does not go on to the Qt
    // base class.
    return true;
}

} // namespace win_detail

CMsgWnd::CMsgWnd()
{
    std::lock_guard<std::mutex> lock(g_liveLock);
    LiveWindows().insert(this);
}

CMsgWnd::~CMsgWnd()
{
    std::lock_guard<std::mutex> lock(g_liveLock);
    LiveWindows().erase(this);
}

void CMsgWnd::OnMessage(UINT message, Handler handler)
{
    m_map[message] = std::move(handler);
}

void CMsgWnd::OnCommand(UINT id, std::function<void()> handler)
{
    m_commands[id] = std::move(handler);
}

bool CMsgWnd::HasHandler(UINT message) const
{
    return m_map.count(message) != 0;
}

LRESULT CMsgWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        // The id is the low 16 bits; a wParam of 0x00010064 finds the handler of 0x64. An id
        // without an entry falls through to the general map.
        auto c = m_commands.find(static_cast<UINT>(wParam & 0xFFFF));
        if (c != m_commands.end()) {
            auto handler = c->second; // a handler may replace its own entry
            handler();
            return 0;
        }
    }
    auto it = m_map.find(message);
    if (it != m_map.end()) {
        auto handler = it->second;
        return handler(wParam, lParam);
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CMsgWnd::DefWindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

bool IsWindow(HWND hWnd)
{
    return hWnd != nullptr && IsLive(hWnd);
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(hWnd))
        return 0;
    QObject* obj = hWnd->MessageObject();
    // A blocking queued call to the caller's own thread would deadlock, so that case runs
    // directly.
    if (obj == nullptr || obj->thread() == QThread::currentThread())
        return hWnd->WindowProc(message, wParam, lParam);

    // Another thread owns the window: hand the call to it and wait for the answer. When the
    // window dies before its thread gets to the call, Qt drops the call and releases us.
    LRESULT result = 0;
    QMetaObject::invokeMethod(
        obj,
        [hWnd, message, wParam, lParam, &result]() {
            // The window is looked up again because it may have gone while the call was queued.
            // Writing to result by reference works because the sender waits here.
            if (IsLive(hWnd))
                result = hWnd->WindowProc(message, wParam, lParam);
        },
        Qt::BlockingQueuedConnection);
    return result;
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(hWnd))
        return FALSE;
    QObject* obj = hWnd->MessageObject();
    if (obj == nullptr)
        return FALSE;
    // The queue takes ownership of the event and deletes it after delivery.
    QCoreApplication::postEvent(obj, new win_detail::PostedMessageEvent(message, wParam, lParam));
    return TRUE;
}

UINT RegisterWindowMessage(const QString& name)
{
    // FNV-1a over the UTF-16 units: stable across processes and runs.
    std::uint32_t h = 2166136261u;
    for (QChar c : name) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    // The remainder is at most 0x3FFF, which keeps the sum within 0xFFFF. Two names can share a
    // number.
    return 0xC000u + (h % 0x4000u);
}

void PumpWaitingMessages()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CRowPump::Pump()
{
    // At most 25 dispatches (and repaints) a second: a Cancel press is still seen at once.
    constexpr qint64 kFrameMs = 40;
    if (m_last.isValid() && m_last.elapsed() < kFrameMs)
        return;
    QCoreApplication::processEvents();
    // Timing starts after the dispatch, so a slow repaint does not use up the interval.
    m_last.start();
}
