#pragma once
// The main frame's database connection: the connection settings of the current server, the
// opening of the frame's CMorvikODBCRecordSet from them, and the program-wide repair of a
// missing connection (the "Select 1" probe, a reconnect from the stored settings, the set-up
// wizard when no settings were read). The password is kept in memory only.

#include "data/MorvikODBCRecordSet.h"
#include "platform/win/WinTypes.h"

#include <QString>
#include <functional>

class CFrameConnection
{
public:
    explicit CFrameConnection(CMorvikODBCRecordSet& db) : m_db(db) {}

    // Copies the seven values; nothing else. loginMode 0: Windows authentication, any other
    // value a SQL Server login (the settings store 1).
    void StoreConnectionSettings(const QString& server, int loginMode, const QString& login, const QString& password,
                                 const QString& database, int connectionTimeout, int queryTimeout);
    // Checks the stored values (server and database, and with a SQL Server login also login and
    // password, must not be empty; FALSE silently otherwise) and opens the connection.
    BOOL EnsureConnection();
    // Builds the connection string and opens the record set's connection, closing an open one
    // first. On failure the driver's text (or a fixed text when it has none) is shown; FALSE.
    BOOL BuildReportConnection(const QString& server, const QString& login, const QString& password,
                               const QString& database, int loginMode);

    // The probe of the repair: "Select 1"; when it fails, EnsureConnection. False when the
    // connection could not be restored (the failure has been shown by then).
    bool ProbeConnection();
    // The settings check of the repair: when the server settings were not loaded, asks "Database
    // not found. Please configure database." and, on Yes, runs the full set-up wizard; after
    // Finish, rereadSettings reads the settings again and stores them (StoreConnectionSettings)
    // and returns whether they were read, and the connection is opened. False when the user
    // declined or did not finish the wizard.
    bool CheckServerSettings(bool settingsLoaded, const std::function<bool()>& rereadSettings);

    // The text shown when a connection fails without a text of the driver.
    static QString NoServerText();

    // While one lives, the steps of one operation that each open the connection (the start
    // makes the server current, shows its status and opens the connection) try a connection
    // that failed once no more: the failure is shown once and not waited for again.
    class OneAttempt
    {
    public:
        explicit OneAttempt(CFrameConnection& connection);
        ~OneAttempt();
        OneAttempt(const OneAttempt&) = delete;
        OneAttempt& operator=(const OneAttempt&) = delete;

    private:
        CFrameConnection& m_connection;
    };

    QString m_strSqlServer;
    QString m_strSqlLogin;
    QString m_strSqlPassword;
    QString m_strDatabase;
    int m_nConnectionTimeout = 0;
    int m_nQueryTimeout = 0;
    int m_nLoginMode = -1;

private:
    CMorvikODBCRecordSet& m_db;
    int m_nOneAttemptDepth = 0;
    QString m_strFailedConnection; // within OneAttempt: the connection that failed
};
