/*
 * Lets separate processes of the program find and message one another through local sockets. A
 * frame listens on a socket whose name carries a scope tag and its process id; another process
 * lists the names with its own tag, drops those whose process is gone and sends one text line to
 * the socket it picks. The frame answers with one line, so the line feed ends a message in both
 * directions. Server and lister build names from the same prefix and must stay in step.
 */
#include "platform/win/InstanceProbe.h"

#include "platform/win/ModuleFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QFile>

#include <cerrno>

#include <csignal>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("frame-");
const QString kSuffix = QStringLiteral(".sock");

// The socket names of this program folder on this display: "frame-<scope>-<pid>.sock".
QString ScopedPrefix()
{
    return kPrefix + InstanceScope() + QLatin1Char('-');
}

// Signal 0 delivers nothing and only tests for existence; EPERM still means the process exists,
// under another user. Zero and negative ids are ruled out first because kill() takes them as
// process groups.
bool ProcessAlive(qint64 pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Blocking round trip on a fresh connection. The limit applies to each wait separately, not to the
// whole call, and *ok turns true only once a full line has arrived.
QByteArray Exchange(const QString& window, const QByteArray& request, int timeoutMs, bool* ok)
{
    *ok = false;
    QLocalSocket socket;
    socket.connectToServer(window);
    if (!socket.waitForConnected(timeoutMs))
        return {};
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return {};
    QByteArray reply;
    // A reply may come in pieces: "4" and then "2\n" are joined and returned as "42", without the
    // line feed.
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            return {};
        reply += socket.readAll();
    }
    *ok = true;
    return reply.left(reply.indexOf('\n'));
}

} // namespace

QString InstanceDisplayName()
{
    const QString platform = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                                 ? QGuiApplication::platformName()
                                 : qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform == QLatin1String("wayland"))
        return platform + QLatin1Char(':') + qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    // ":0" and ":0.0" are one display; the screen number does not make another session.
    QString display = qEnvironmentVariable("DISPLAY");
    // The search for the dot starts at the last colon, so dots in a host name do not count:
    // "a.b:0.0" becomes "a.b:0", while ":1" stays whole.
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = display.indexOf(QLatin1Char('.'), colon < 0 ? 0 : colon);
    if (colon >= 0 && dot > colon)
        display.truncate(dot);
    return platform + QLatin1Char(':') + display;
}

QString InstanceScope()
{
    // The canonical path resolves symbolic links, so a folder reached by two routes gives one tag.
    const QString folder = QDir(GetModuleFolder()).canonicalPath();
    const QByteArray key = (folder + QLatin1Char('\n') + InstanceDisplayName()).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
}

CInstanceWindowServer::CInstanceWindowServer(HWND frame, std::function<void()> activate)
    : m_server(std::make_unique<QLocalServer>())
{
    m_strPath = GetUserRuntimeFolder() + ScopedPrefix() + QString::number(::getpid()) + kSuffix;
    // A socket file left by an ended process that had the same id would make listen() fail.
    QLocalServer::removeServer(m_strPath);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_strPath))
        return;
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this, frame, activate]() {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [s, frame, activate]() {
                // Part of a line stays buffered until a later readyRead completes it.
                if (!s->canReadLine())
                    return;
                const QList<QByteArray> parts = s->readLine().trimmed().split(' ');
                // A request such as "SEND 1024 1 -5" splits into four parts; wParam is read as
                // unsigned and lParam as signed, matching how SendInstanceMessage writes them.
                if (parts.value(0) == "SEND" && parts.size() == 4) {
                    const LRESULT r = SendMessage(frame, parts[1].toUInt(), parts[2].toULongLong(), parts[3].toLongLong());
                    s->write(QByteArray::number(static_cast<qlonglong>(r)) + '\n');
                } else if (parts.value(0) == "ACTIVATE") {
                    if (activate)
                        activate();
                    s->write("OK\n");
                } else {
                    s->write("ERR\n");
                }
                s->flush();
            });
        }
    });
}

CInstanceWindowServer::~CInstanceWindowServer()
{
    if (m_server) {
        m_server->close();
        QLocalServer::removeServer(m_strPath);
    }
}

bool CInstanceWindowServer::IsListening() const
{
    return m_server && m_server->isListening();
}

QStringList EnumInstanceWindows()
{
    QStringList out;
    const QString folder = GetUserRuntimeFolder();
    const QString prefix = ScopedPrefix();
    // QDir::System is needed because sockets are not regular files.
    const QStringList names = QDir(folder).entryList({prefix + QStringLiteral("*") + kSuffix}, QDir::System | QDir::Files, QDir::Name);
    for (const QString& name : names) {
        // What lies between prefix and suffix is the id: "frame-", 16 tag digits and "-" make 23
        // characters, so "4711.sock" after them yields 4711. Text that is no number yields 0,
        // which counts as not alive.
        const qint64 pid = name.mid(prefix.size(), name.size() - prefix.size() - kSuffix.size()).toLongLong();
        if (pid == ::getpid())
            continue;
        if (!ProcessAlive(pid)) {
            QFile::remove(folder + name); // left behind by a process that ended abruptly
            continue;
        }
        out << folder + name;
    }
    return out;
}

bool SendInstanceMessage(const QString& window, UINT message, WPARAM wParam, LPARAM lParam, int timeoutMs,
                         LRESULT* result)
{
    bool ok = false;
    const QByteArray request = "SEND " + QByteArray::number(message) + ' ' + QByteArray::number(static_cast<qulonglong>(wParam)) +
                               ' ' + QByteArray::number(static_cast<qlonglong>(lParam)) + '\n';
    const QByteArray reply = Exchange(window, request, timeoutMs, &ok);
    if (!ok)
        return false;
    if (result)
        *result = static_cast<LRESULT>(reply.toLongLong());
    return true;
}

bool ActivateInstanceWindow(const QString& window, int timeoutMs)
{
    bool ok = false;
    const QByteArray reply = Exchange(window, "ACTIVATE\n", timeoutMs, &ok);
    return ok && reply == "OK";
}
