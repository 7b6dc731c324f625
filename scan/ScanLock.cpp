/*
 * Serialises scans across processes with an exclusive flock on a file whose name is derived from
 * the server and database. The kernel ties the lock to the open descriptor, so it also goes when
 * the process dies, and a leftover file blocks nobody.
 */
#include "scan/ScanLock.h"

#include "platform/win/ErrorText.h"
#include "platform/win/ModuleFolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString CScanLock::PathFor(const QString& sqlServer, const QString& database)
{
    // Names are compared without case by both engines; the file name must hold any name.
    const QByteArray key = (sqlServer.trimmed().toCaseFolded() + QLatin1Char('\n') + database.trimmed().toCaseFolded()).toUtf8();
    // The newline in the key keeps "ab" + "c" apart from "a" + "bc"; 32 hex digits keep 128 bits
    // of the hash.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
    return GetModuleFolder() + QStringLiteral("Locks/scan-") + digest + QStringLiteral(".lock");
}

CScanLock::CScanLock(const QString& sqlServer, const QString& database) : m_strPath(PathFor(sqlServer, database))
{
}

CScanLock::~CScanLock()
{
    Release();
}

bool CScanLock::Acquire(const std::function<bool()>& stopped, const std::function<void()>& onWait)
{
    if (m_fd < 0) {
        EnsureFolder(GetModuleFolder() + QStringLiteral("Locks"), true);
        // O_CLOEXEC stops a program started during the scan from inheriting the descriptor and
        // holding the lock on.
        m_fd = ::open(QFile::encodeName(m_strPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            QString text;
            m_strError = QStringLiteral("The scan lock %1 cannot be used: %2")
                             .arg(m_strPath, FormatSystemError(text, Win32ErrorFromErrno(errno)).trimmed());
            return false;
        }
    }
    bool waited = false;
    // The non-blocking attempt, repeated about every 100 ms, lets stopped() be polled between
    // tries.
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            QString text;
            m_strError = QStringLiteral("The scan lock %1 cannot be used: %2")
                             .arg(m_strPath, FormatSystemError(text, Win32ErrorFromErrno(errno)).trimmed());
            Release();
            return false;
        }
        if (!waited && onWait)
            onWait();
        waited = true;
        // A stop sets no error text, unlike a failure.
        if (stopped && stopped()) {
            Release();
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

void CScanLock::Release()
{
    // Closing drops the lock; -1 makes a repeated call do nothing.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
