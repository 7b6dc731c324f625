#pragma once
// Stand-in for named mutexes between processes of one user: a lock file in the user's
// private runtime folder. Creating a mutex that another live process holds reports
// ERROR_ALREADY_EXISTS; the mutex exists as long as any process that created it runs.

#include "platform/win/WinTypes.h"

#include <QString>

class CNamedMutex
{
public:
    // Creates or opens the mutex; LastError() is ERROR_ALREADY_EXISTS when it existed,
    // ERROR_ACCESS_DENIED when the lock file cannot be used.
    explicit CNamedMutex(const QString& name);
    ~CNamedMutex();
    CNamedMutex(const CNamedMutex&) = delete;
    CNamedMutex& operator=(const CNamedMutex&) = delete;

    DWORD LastError() const { return m_dwError; }
    bool IsValid() const { return m_fd >= 0; }

    // The lock-file name for a mutex name (characters outside a safe set are encoded).
    static QString FileNameFor(const QString& name);

private:
    int m_fd = -1;
    DWORD m_dwError = ERROR_SUCCESS;
};
