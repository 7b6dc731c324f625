#include "platform/win/NamedMutex.h"

#include "platform/win/ModuleFolder.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString CNamedMutex::FileNameFor(const QString& name)
{
    QString out;
    for (QChar c : name) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('{') ||
            c == QLatin1Char('}') || c == QLatin1Char('.'))
            out += c;
        else
            out += QStringLiteral("%%%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out + QStringLiteral(".lock");
}

CNamedMutex::CNamedMutex(const QString& name)
{
    const QByteArray path = QFile::encodeName(GetUserRuntimeFolder() + FileNameFor(name));
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        m_dwError = ERROR_ACCESS_DENIED;
        return;
    }
    // Every holder keeps a shared lock; nobody holds one exactly when the exclusive lock
    // can be had, which tells the first creator from the later ones.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_dwError = ERROR_SUCCESS;
        ::flock(m_fd, LOCK_SH);
    } else {
        m_dwError = ERROR_ALREADY_EXISTS;
        ::flock(m_fd, LOCK_SH | LOCK_NB);
    }
}

CNamedMutex::~CNamedMutex()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
