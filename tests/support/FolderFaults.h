#pragma once
// Folders that fail as a user's disk fails them, for the tests of what the program says then.
//   - ReadOnlyFolder: a folder this process cannot write: without write permission, or, for
//     root (whom permissions do not stop), a read-only bind mount of itself;
//   - NearlyFullFolder: a small file system of its own (a tmpfs mounted on the folder), which
//     needs the right to mount, empty or filled up to a few bytes;
//   - FileSizeLimit: where nothing can be mounted, the process's file-size limit, which fails
//     a write past the limit in any file as a full disk fails it.
// Each says whether it could be made; a test without it is skipped. Both are undone when they
// go.

#include <QString>

#include <csignal>
#include <sys/resource.h>

class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool IsMade() const { return m_made; }

private:
    QString m_folder;
    bool m_mounted = false;
    bool m_made = false;
};

class NearlyFullFolder
{
public:
    // A file system of `mebibytes` MiB on the (empty) folder.
    NearlyFullFolder(const QString& folder, int mebibytes);
    // One of `kibibytes` KiB filled by a file of its own until only `freeBytes` are left (in
    // whole pages, as the file system counts them).
    NearlyFullFolder(const QString& folder, int kibibytes, qint64 freeBytes);
    ~NearlyFullFolder();
    NearlyFullFolder(const NearlyFullFolder&) = delete;
    NearlyFullFolder& operator=(const NearlyFullFolder&) = delete;
    bool IsMade() const { return m_made; }

private:
    QString m_folder;
    bool m_made = false;
};

class FileSizeLimit
{
public:
    // Writes past `bytes` in any file of this process fail with EFBIG (SIGXFSZ is ignored
    // meanwhile); the old limit and signal action come back when it goes.
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_limit{};
    struct sigaction m_action{};
};
