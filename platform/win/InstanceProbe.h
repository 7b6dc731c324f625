#pragma once
// Stand-in for finding the top-level windows of other running instances: every main frame
// answers on a local socket in the user's private runtime folder. Another process lists
// those sockets, sends a message with a time-out and can ask the window to come forward.
// Windows keeps windows apart per logon session; here the sockets are kept apart per program
// folder and display, so a start meets only the instances of its own folder on its own screen.

#include "platform/win/WindowMessages.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLocalServer;

// The answering side, owned by a main frame. Messages that arrive are sent to the frame's
// message map on its thread; "activate" calls the frame's bring-to-front routine.
class CInstanceWindowServer
{
public:
    CInstanceWindowServer(HWND frame, std::function<void()> activate);
    ~CInstanceWindowServer();
    bool IsListening() const;
    QString SocketPath() const { return m_strPath; }

private:
    std::unique_ptr<QLocalServer> m_server;
    QString m_strPath;
};

// The display this process shows its windows on ("xcb::0", "wayland:wayland-0", "offscreen:").
QString InstanceDisplayName();
// A short fixed-length tag of the program folder and the display; names the sockets and the
// single-instance mutex.
QString InstanceScope();

// The sockets of the running frames of this user in this scope (own process excluded).
QStringList EnumInstanceWindows();

// SendMessageTimeout to another process's frame: true with the reply when it answered in time.
bool SendInstanceMessage(const QString& window, UINT message, WPARAM wParam, LPARAM lParam,
                         int timeoutMs, LRESULT* result);

// Asks the window to come to the front, restoring it when minimised (a hidden window stays hidden).
bool ActivateInstanceWindow(const QString& window, int timeoutMs = 1000);
