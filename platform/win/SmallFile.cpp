/*
 * Reads a small file whole into memory under a size limit. ReadSmallFile opens it through
 * OpenRegularFile, checks the reported size, reads until the end or one byte past the limit, and
 * sends each failure through Fail. OpenRegularFile passes its reason on in errno, so nothing may
 * change errno between its return and the check.
 */
#include "platform/win/SmallFile.h"

#include "platform/win/ErrorText.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// What stands where a regular file was expected, as a user would look for it.
QString KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

SmallFileRead Fail(SmallFileRead kind, QByteArray& bytes, QString* error, const QString& text)
{
    // Drops what was read before the failure, so no caller can take part of a file for the whole.
    bytes.clear();
    if (error)
        *error = text;
    return kind;
}

} // namespace

int OpenRegularFile(const QString& path, struct stat& st)
{
    // Non-blocking, so that a pipe without a writer cannot hold the open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0) {
        // close may set errno itself, and the caller needs the reason fstat gave.
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        // Zero marks the wrong kind of file; st is already filled, and ReadSmallFile names the
        // kind from its mode.
        errno = 0;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

SmallFileRead ReadSmallFile(const QString& path, QByteArray& bytes, QString* error, qint64 limit)
{
    const QString megabytes = QString::number(double(limit) / double(1 << 20), 'g', 3) + QStringLiteral(" MiB");
    const auto tooLarge = [&] {
        return Fail(SmallFileRead::Refused, bytes, error,
                    QStringLiteral("The file %1 is not read: it holds more than %2.").arg(path, megabytes));
    };
    struct stat st {};
    const int fd = OpenRegularFile(path, st);
    if (fd < 0) {
        const int err = errno;
        if (err == 0)
            return Fail(SmallFileRead::Refused, bytes, error,
                        QStringLiteral("The file %1 is not read: it is %2, not a regular file.").arg(path, KindOf(st.st_mode)));
        return Fail(err == ENOENT || err == ENOTDIR ? SmallFileRead::Missing : SmallFileRead::Unreadable, bytes, error,
                    QStringLiteral("The file %1 cannot be read: %2.").arg(path, SystemErrorReason(err)));
    }
    if (st.st_size > limit) {
        ::close(fd);
        return tooLarge();
    }
    // The size said is where reading starts, not where it ends: a file may grow meanwhile,
    // and some report no size at all. One byte past the limit tells that there is more.
    bytes.resize(qsizetype(st.st_size) + 1);
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit)
                break;
            // A file of 100 bytes starts with a buffer of 101, so the read that returns 0 needs no
            // resize. With a reported size of 0 the buffer goes from 1 byte to 4096, then doubles,
            // and stops at limit + 1.
            bytes.resize(qsizetype(std::min<qint64>(limit + 1, std::max<qint64>(filled * 2, 4096))));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        // A signal interrupted the read before any data came; filled is unchanged, so the same
        // read is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return Fail(SmallFileRead::Unreadable, bytes, error,
                        QStringLiteral("The file %1 cannot be read: %2.").arg(path, SystemErrorReason(err)));
        }
        if (n == 0)
            break;
        filled += n;
    }
    ::close(fd);
    if (filled > limit)
        return tooLarge();
    bytes.resize(qsizetype(filled));
    return SmallFileRead::Read;
}
