#pragma once
// Scans of one database from one program folder run one after the other, whoever starts
// them: the desktop, a schedule started by cron, a second session. Each holds a lock file in
// the program folder, named after the SQL Server and the database, for the whole run; a
// scan that finds it held waits for it.

#include <QString>
#include <functional>

class CScanLock
{
public:
    CScanLock(const QString& sqlServer, const QString& database);
    ~CScanLock();
    CScanLock(const CScanLock&) = delete;
    CScanLock& operator=(const CScanLock&) = delete;

    // Takes the lock, waiting while another scan holds it (onWait is called once, when the
    // wait begins). False when stopped() turned true while waiting, or when the lock file
    // cannot be used (ErrorText() says why).
    bool Acquire(const std::function<bool()>& stopped, const std::function<void()>& onWait);
    void Release();
    QString ErrorText() const { return m_strError; }
    // The lock file of a server and database.
    static QString PathFor(const QString& sqlServer, const QString& database);

private:
    QString m_strPath;
    QString m_strError;
    int m_fd = -1;
};
