/*
 * Starts an Xvfb child process, reads its display number from its standard output and opens one
 * Xlib connection, which the lookup and event methods share. The constructor stops at the first
 * step that fails and leaves the connection null. ShownWindows then returns an empty list, while
 * RequestClose and PressKey need an open connection. A test takes the windows already shown,
 * starts its program, and passes that list to WaitForNewWindow to find the one that was added.
 */
#include "support/PrivateXServer.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {
// A window listed by XQueryTree may be gone by the time it is asked about; the call then
// fails and the window is passed over. Xlib's own handler would end the test process.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

PrivateXServer::PrivateXServer()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        return;
    // "-displayfd 1" makes the server write its number to descriptor 1, which QProcess reads as
    // standard output.
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("1280x1024x24")});
    if (!m_server.waitForStarted(10000))
        return;
    QByteArray number;
    // The number can arrive in pieces, so reading goes on to the line break. The wait fails after
    // 10 seconds of silence or when the server ends, which stops the loop.
    while (!number.contains('\n') && m_server.waitForReadyRead(10000))
        number += m_server.readAllStandardOutput();
    if (number.trimmed().isEmpty())
        return;
    m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    m_display = XOpenDisplay(m_name.toLatin1().constData());
    // The handler holds for the whole process, not just for this connection.
    if (m_display != nullptr)
        XSetErrorHandler(IgnoreXError);
}

PrivateXServer::~PrivateXServer()
{
    // The connection closes while the server still runs; closing it afterwards would meet a broken
    // connection, which Xlib answers by ending the process.
    if (m_display != nullptr)
        XCloseDisplay(m_display);
    m_server.terminate();
    m_server.waitForFinished(5000);
}

QList<Window> PrivateXServer::ShownWindows(const QString& title) const
{
    QList<Window> found;
    if (m_display == nullptr)
        return found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        char* name = nullptr;
        if (XFetchName(m_display, children[i], &name) && name != nullptr) {
            if (QString::fromLatin1(name) == title)
                found << children[i];
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

Window PrivateXServer::WaitForNewWindow(const QString& title, const QList<Window>& known, int ms) const
{
    QElapsedTimer waited;
    waited.start();
    // The windows are looked up before the time is, so even with ms at 0 there is one lookup.
    do {
        for (Window w : ShownWindows(title))
            if (!known.contains(w))
                return w;
        QThread::msleep(50);
    } while (waited.elapsed() < ms);
    return 0;
}

void PrivateXServer::RequestClose(Window window) const
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    // Format 32 means that the data is passed as longs, also where a long has 64 bits.
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(m_display, window, False, NoEventMask, &e);
    XFlush(m_display);
}

void PrivateXServer::PressKey(Window window, char key) const
{
    XEvent e{};
    e.xkey.display = m_display;
    e.xkey.window = window;
    e.xkey.root = DefaultRootWindow(m_display);
    e.xkey.same_screen = True;
    e.xkey.time = CurrentTime;
    // Latin-1 characters are their own keysyms. No modifier is set, so 'A' arrives as the plain
    // key, like 'a'.
    e.xkey.keycode = XKeysymToKeycode(m_display, static_cast<KeySym>(key));
    for (int type : {KeyPress, KeyRelease}) {
        e.xkey.type = type;
        XSendEvent(m_display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XFlush(m_display);
}
