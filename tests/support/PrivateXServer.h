#pragma once
// An Xvfb of its own for a test (the display number is the one the server picked and told),
// and what a person or a window manager does to the windows of a program shown on it.

#include <QList>
#include <QProcess>
#include <QString>

// Xlib's own header stays out: its macros (None, Bool, Status) clash with the test framework.
struct _XDisplay;
using Display = _XDisplay;
using Window = unsigned long; // an X window id

class PrivateXServer
{
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Null when Xvfb (package xvfb) is not there or did not start.
    Display* display() const { return m_display; }
    // ":N", for the DISPLAY of the programs that show their windows here.
    QString Name() const { return m_name; }

    // The mapped top-level windows whose title is the text.
    QList<Window> ShownWindows(const QString& title) const;
    // Waits up to ms for a mapped top-level window of that title that is not among `known`;
    // 0 when none came.
    Window WaitForNewWindow(const QString& title, const QList<Window>& known, int ms) const;
    // What the window manager sends when the user closes the window with its caption button.
    void RequestClose(Window window) const;
    // A key press and release of the character's key, sent to the window.
    void PressKey(Window window, char key) const;

private:
    QProcess m_server;
    Display* m_display = nullptr;
    QString m_name;
};
