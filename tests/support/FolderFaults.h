#pragma once
// Folders that fail as a user's disk fails them, for the tests of what the program says then.
//   - ReadOnlyFolder: a folder this process cannot write: without write permission, or, for
//     root (whom permissions do not stop), a read-only bind mount of itself;
//   - NearlyFullFolder: a small file system of its own (a tmpfs mounted on the folder), which
//     needs the right to mount.
// Each says whether it could be made; a test without it is skipped. Both are undone when they
// go.

#include <QString>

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
    ~NearlyFullFolder();
    NearlyFullFolder(const NearlyFullFolder&) = delete;
    NearlyFullFolder& operator=(const NearlyFullFolder&) = delete;
    bool IsMade() const { return m_made; }

private:
    QString m_folder;
    bool m_made = false;
};
