#include "platform/win/InstanceProbe.h"

#include "platform/win/ModuleFolder.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QFile>

#include <cerrno>

#include <csignal>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("frame-");
const QString kSuffix = QStringLiteral(".sock");

bool ProcessAlive(qint64 pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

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
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            return {};
        reply += socket.readAll();
    }
    *ok = true;
    return reply.left(reply.indexOf('\n'));
}

} // namespace

CInstanceWindowServer::CInstanceWindowServer(HWND frame, std::function<void()> activate)
    : m_server(std::make_unique<QLocalServer>())
{
    m_strPath = GetUserRuntimeFolder() + kPrefix + QString::number(::getpid()) + kSuffix;
    QLocalServer::removeServer(m_strPath);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_strPath))
        return;
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this, frame, activate]() {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [s, frame, activate]() {
                if (!s->canReadLine())
                    return;
                const QList<QByteArray> parts = s->readLine().trimmed().split(' ');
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
    const QStringList names = QDir(folder).entryList({kPrefix + QStringLiteral("*") + kSuffix}, QDir::System | QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const qint64 pid = name.mid(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()).toLongLong();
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
