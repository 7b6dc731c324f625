/*
 * Multiplies the free blocks, those reserved for the superuser included, by the fragment size they
 * are counted in.
 */
#include "platform/win/DiskSpace.h"

#include <QFile>
#include <sys/statvfs.h>

std::optional<std::uint64_t> GetDiskFreeBytes(const QString& folder)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.f_bfree) * static_cast<std::uint64_t>(st.f_frsize);
}
