#pragma once
// The test SMB server has one C$ and one D$ for every test process, and tests fill them with
// the files they need (one even replaces D$ as a whole). Tests that write or read the shares'
// contents hold this lock, so that parallel test processes do not see each other's files.

#include <QByteArray>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class SmbShareLock
{
public:
    SmbShareLock()
    {
        const QByteArray root = qgetenv("TSN_SMB_ROOT");
        if (root.isEmpty())
            return;
        // Beside the shares' folder, so that no listing of a share shows it.
        m_fd = ::open((root + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~SmbShareLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing releases the lock
    }
    SmbShareLock(const SmbShareLock&) = delete;
    SmbShareLock& operator=(const SmbShareLock&) = delete;

private:
    int m_fd = -1;
};
