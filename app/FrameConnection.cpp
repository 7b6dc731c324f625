/*
 * Turns stored settings into an open connection on a record set that the caller owns.
 * StoreConnectionSettings must come first; EnsureConnection then checks the values and passes them
 * to BuildReportConnection. Both repair functions end in EnsureConnection, so a failure to open is
 * shown in one place.
 */
#include "app/FrameConnection.h"

#include "data/ConnectionStrings.h"
#include "platform/ui/MessageBox.h"
#include "setupwizard/Volmira.h"
#include "ui/DlgMessage.h"

void CFrameConnection::StoreConnectionSettings(const QString& server, int loginMode, const QString& login,
                                               const QString& password, const QString& database, int connectionTimeout,
                                               int queryTimeout)
{
    m_strSqlServer = server;
    m_nLoginMode = loginMode;
    m_strSqlLogin = login;
    m_strSqlPassword = password;
    m_strDatabase = database;
    m_nConnectionTimeout = connectionTimeout;
    m_nQueryTimeout = queryTimeout;
}

BOOL CFrameConnection::EnsureConnection()
{
    // Before any settings are stored the mode is -1, which passes this test; the empty server name
    // then stops the call below.
    if (m_nLoginMode == 1 && (m_strSqlLogin.isEmpty() || m_strSqlPassword.isEmpty()))
        return FALSE;
    if (m_strSqlServer.isEmpty() || m_strDatabase.isEmpty())
        return FALSE;
    return BuildReportConnection(m_strSqlServer, m_strSqlLogin, m_strSqlPassword, m_strDatabase, m_nLoginMode);
}

BOOL CFrameConnection::BuildReportConnection(const QString& server, const QString& login, const QString& password,
                                             const QString& database, int loginMode)
{
    const QString connect = BuildDatabaseConnectionString(server, loginMode != 0, login, password, database);
    // Closing comes before the early return, so a refused attempt never leaves the previous
    // server's connection open.
    if (m_db.IsOpen())
        m_db.Close();
    // Silent, because the first failure has already been shown. A different connection string is
    // still tried.
    if (m_nOneAttemptDepth > 0 && !m_strFailedConnection.isEmpty() && connect == m_strFailedConnection)
        return FALSE;
    if (m_db.Open(connect, m_nConnectionTimeout, m_nQueryTimeout))
        return TRUE;
    if (m_nOneAttemptDepth > 0)
        m_strFailedConnection = connect;
    QString text = m_db.GetLastError();
    if (text.isEmpty())
        text = NoServerText();
    // A driver's text is often long: it goes into the message dialog, not the message box.
    ShowMessageDialog(text);
    return FALSE;
}

bool CFrameConnection::ProbeConnection()
{
    // The query needs no table, so it tests the connection alone.
    if (m_db.ExecuteSQL(QStringLiteral("Select 1")))
        return true;
    return EnsureConnection() != FALSE;
}

bool CFrameConnection::CheckServerSettings(bool settingsLoaded, const std::function<bool()>& rereadSettings)
{
    if (settingsLoaded)
        return true;
    if (ShowProductMessage(QStringLiteral("Database not found. Please configure database."), MB_YESNO | MB_ICONINFORMATION) !=
        IDYES)
        return false;
    {
        // The block ends the wizard before its settings are read back.
        CVolmira wizard;
        if (!wizard.Scan())
            return false;
    }
    // Settings that cannot be read leave the operation without a connection; it goes on.
    if (rereadSettings && rereadSettings())
        EnsureConnection();
    return true;
}

CFrameConnection::OneAttempt::OneAttempt(CFrameConnection& connection) : m_connection(connection)
{
    // The counter lets guards nest: an outer one takes it from 0 to 1 and clears the remembered
    // failure, an inner one goes to 2 and keeps it.
    if (m_connection.m_nOneAttemptDepth++ == 0)
        m_connection.m_strFailedConnection.clear();
}

CFrameConnection::OneAttempt::~OneAttempt()
{
    // Leaving the inner guard, 2 to 1, keeps the failure; leaving the outer one, 1 to 0, forgets
    // it, so a later operation tries again.
    if (--m_connection.m_nOneAttemptDepth == 0)
        m_connection.m_strFailedConnection.clear();
}

QString CFrameConnection::NoServerText()
{
    return QStringLiteral("Server is not accessible. The general network error had occured.");
}
