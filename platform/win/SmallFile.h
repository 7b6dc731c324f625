#pragma once
// The program's own small files read whole: settings, the registry file, schedules, filters,
// caches and task files. Such a file holds a few kilobytes; what stands in its place may be
// endless (a link to /dev/zero), wait for a writer (a pipe) or be gigabytes long, and is never
// read on trust: only a regular file is read, and no more of it than such a file can hold.

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// What a settings file of the program may hold at most.
constexpr qint64 kSmallFileLimit = qint64(8) << 20;

// Opens a file for reading without waiting on a pipe that has no writer, and keeps it open
// only when it is a regular file: the descriptor (reads block as usual), else -1 with errno
// set, or errno 0 when something other than a regular file stands there. `st` receives what
// fstat said of it.
int OpenRegularFile(const QString& path, struct stat& st);

enum class SmallFileRead
{
    Read,       // the whole file is in the bytes
    Missing,    // no file of that name (nor its folder)
    Unreadable, // it could not be opened or read (its permissions, a failing disk)
    Refused,    // not a regular file, or larger than the limit: not read
};

// Reads the regular file at `path` whole, when it holds at most `limit` bytes (the size the
// system gives is checked, and then no more than the limit is read whatever it said). Where it
// is not Read, `bytes` is empty and `error` (when given) is a sentence that names the file and
// says why.
SmallFileRead ReadSmallFile(const QString& path, QByteArray& bytes, QString* error = nullptr,
                            qint64 limit = kSmallFileLimit);
