/*
 * Makes folders or the whole process fail writes through permissions, mounts or a size limit, and
 * undoes it in the destructors. The two folder classes share one private mount namespace, set up
 * on first need, and record in m_made whether the fault took hold.
 */
#include "support/FolderFaults.h"

#include <QFile>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether a new file can be made in the folder (it is removed again).
bool CanWriteIn(const QByteArray& folder)
{
    const QByteArray probe = folder + "/.write-probe";
    // Actually creating a file is the test, since root can write whatever the mode bits say.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

// Mounts made by the test stay the test's own (and go with its process, whatever happens to
// it) where it may have a mount namespace of its own; the programs it starts see them.
void UsePrivateMounts()
{
    // A static, so the process leaves its old namespace once only. Marking the mounts private
    // keeps later ones from spreading back to it.
    static const bool done = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    (void)done;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& folder) : m_folder(folder)
{
    const QByteArray path = QFile::encodeName(folder);
    ::chmod(path.constData(), 0555);
    if (CanWriteIn(path))
        UsePrivateMounts();
    // Read-only is a property of a mount, so the folder is first bound onto itself; the flag takes
    // effect only in the remount that follows.
    if (CanWriteIn(path) && ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0) {
        m_mounted = true;
        ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
    }
    m_made = !CanWriteIn(path);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    const QByteArray path = QFile::encodeName(m_folder);
    // The mount goes first, because chmod would fail on a read-only one.
    if (m_mounted)
        ::umount2(path.constData(), MNT_DETACH);
    ::chmod(path.constData(), 0700);
}

NearlyFullFolder::NearlyFullFolder(const QString& folder, int mebibytes) : m_folder(folder)
{
    const QByteArray options = "size=" + QByteArray::number(mebibytes) + "m,mode=0700";
    UsePrivateMounts();
    m_made = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
}

NearlyFullFolder::~NearlyFullFolder()
{
    if (m_made)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

NearlyFullFolder::NearlyFullFolder(const QString& folder, int kibibytes, qint64 freeBytes) : m_folder(folder)
{
    const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0700";
    UsePrivateMounts();
    m_made = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    if (!m_made)
        return;
    const QByteArray filler = QFile::encodeName(folder) + "/.filler";
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const QByteArray block(4096, 'x');
    off_t written = 0;
    // Writes until the file system is full, counting what went in. With 65536 bytes written and
    // 10000 wanted free, the file is cut to 55536, which still occupies 14 pages of 4096 and
    // leaves 8192.
    for (ssize_t n = 0; fd >= 0 && (n = ::write(fd, block.constData(), block.size())) > 0;)
        written += n;
    m_made = fd >= 0 && ::ftruncate(fd, written > freeBytes ? written - freeBytes : 0) == 0;
    if (fd >= 0)
        ::close(fd);
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &m_limit);
    struct sigaction ignore{};
    // By default this signal ends the process, so it is ignored before the limit drops.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &m_action);
    rlimit limit = m_limit;
    // Only the soft limit is lowered; with the hard one untouched, the destructor can raise it
    // again without privileges.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_limit);
    ::sigaction(SIGXFSZ, &m_action, nullptr);
}
