#pragma once
// Stand-in for Windows window messages: a message is a number with two parameters, delivered
// to a window's message map. SendMessage is synchronous; from a worker thread it blocks until
// the window's own (GUI) thread has handled the message. PostMessage queues the message on the
// window's thread and returns at once.

#include "platform/win/WinTypes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QWidget>
#include <type_traits>
#include <QString>
#include <functional>
#include <unordered_map>

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_INITIALUPDATE = 0x0364;
constexpr UINT WM_USER = 0x0400;

class CMsgWnd;
// A window handle names a message target. Sending to a handle whose window is gone does
// nothing and yields 0, as it does on Windows.
using HWND = CMsgWnd*;

// The header every WM_NOTIFY record starts with: who sends, its control id, the code.
struct NMHDR
{
    HWND hwndFrom = nullptr;
    std::uintptr_t idFrom = 0;
    UINT code = 0;
};

// The message side of a window: a message map and the thread that owns it. Widgets of the
// program inherit it next to their Qt base (see CWndT below).
class CMsgWnd
{
public:
    using Handler = std::function<LRESULT(WPARAM, LPARAM)>;

    CMsgWnd();
    virtual ~CMsgWnd();
    CMsgWnd(const CMsgWnd&) = delete;
    CMsgWnd& operator=(const CMsgWnd&) = delete;

    // Adds (or replaces) the message-map entry for one message number.
    void OnMessage(UINT message, Handler handler);
    // Adds the handler of a WM_COMMAND id.
    void OnCommand(UINT id, std::function<void()> handler);
    bool HasHandler(UINT message) const;

    // Runs the message through the map; unmapped messages go to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The Qt object whose thread handles this window's messages.
    virtual QObject* MessageObject() = 0;

    HWND GetSafeHwnd() { return this; }

private:
    std::unordered_map<UINT, Handler> m_map;
    std::unordered_map<UINT, std::function<void()>> m_commands;
};

// True while the window behind the handle exists.
bool IsWindow(HWND hWnd);

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Registered messages: the same name gives the same number (0xC000 to 0xFFFF) in every
// process, as the system's registration does.
UINT RegisterWindowMessage(const QString& name);

// Delivers the posted messages that are waiting for the calling thread's windows, so that a
// loop on the GUI thread can wait for a flag without blocking the program.
void PumpWaitingMessages();

// The pump of a loop that adds rows to a shown window and dispatches the waiting messages
// between rows, so that the window and its Cancel button stay responsive. The first call
// always dispatches; later ones only once 40 ms have passed since the last dispatch, since
// each dispatch repaints the window, which costs far more than a row.
class CRowPump
{
public:
    void Pump();

private:
    QElapsedTimer m_last;
};

// Helpers to pass pointers in message parameters.
template <class T> inline WPARAM ToWParam(T* p) { return reinterpret_cast<WPARAM>(p); }
template <class T> inline LPARAM ToLParam(T* p) { return reinterpret_cast<LPARAM>(p); }
template <class T> inline T* FromParam(std::intptr_t v) { return reinterpret_cast<T*>(v); }
template <class T> inline T* FromParam(std::uintptr_t v) { return reinterpret_cast<T*>(v); }

namespace win_detail {
// Event that carries one posted message to its window's thread.
class PostedMessageEvent;
int PostedMessageEventType();
bool DeliverPostedEvent(CMsgWnd* target, QEvent* event);
}

// Joins a Qt widget (or any QObject) class with the message side. Posted messages arrive as
// Qt events on the object's thread; WM_CLOSE closes a widget unless the map handles it.
template <class QtBase>
class CWndT : public QtBase, public CMsgWnd
{
public:
    template <class... Args>
    explicit CWndT(Args&&... args) : QtBase(std::forward<Args>(args)...)
    {
    }
    QObject* MessageObject() override { return this; }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if constexpr (std::is_base_of_v<QWidget, QtBase>) {
            if (message == WM_CLOSE) {
                this->close();
                return 0;
            }
        }
        return CMsgWnd::DefWindowProc(message, wParam, lParam);
    }

protected:
    bool event(QEvent* e) override
    {
        if (win_detail::DeliverPostedEvent(this, e))
            return true;
        return QtBase::event(e);
    }
};
