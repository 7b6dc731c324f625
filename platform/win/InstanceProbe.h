#pragma once
// Stand-in for finding the top-level windows of other running instances: every main frame
// answers on a local socket in the user's private runtime folder. Another process lists
// those sockets, sends a message with a time-out and can ask the window to come forward.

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

// The sockets of the running frames of this user (own process excluded).
QStringList EnumInstanceWindows();

// SendMessageTimeout to another process's frame: true with the reply when it answered in time.
bool SendInstanceMessage(const QString& window, UINT message, WPARAM wParam, LPARAM lParam,
                         int timeoutMs, LRESULT* result);

// Asks the window to come to the front, restoring it when minimised (a hidden window stays hidden).
bool ActivateInstanceWindow(const QString& window, int timeoutMs = 1000);
