#pragma once
// CSQLInfoEnumerator: the SQL Server instances and databases offered in the wizards' lists.
// It asks the ODBC driver's browse-connect service for the choices of one connection attribute
// ("SERVER:", "DATABASE:"). Where the driver offers no browsing (FreeTDS does not), servers
// come from the SQL Server Browsers of the local network and from the configuration (the
// setting "SqlServers", the server entries of the FreeTDS configuration), and databases from
// the server's sysdatabases. The embedded engine, "(embedded)", is always offered first, and
// its databases are the files of its folder.

#include <QString>
#include <QStringList>

class CSQLInfoEnumerator
{
public:
    CSQLInfoEnumerator();
    virtual ~CSQLInfoEnumerator();

    // Fills servers (the caller's list); true when a server list was found.
    bool EnumerateServers(QStringList& servers);
    // Fills m_arrDatabases for a server; moreInfo asks for Windows authentication.
    bool EnumerateDatabases(const QString& server, const QString& user, const QString& password, int moreInfo);
    // One browse step; true when the key's value list was found and parsed into list.
    bool BrowseConnect(const QString& connectText, const QString& key, QStringList& list, int moreInfo);
    // Splits a list text at the separator; items trimmed, empty items dropped.
    static bool ParseBrowseList(const QString& text, QStringList& list, const QString& separator);
    // Finds key's value list in a browse result text (the driver's "KEY:Name={a,b}" entries).
    static bool ParseBrowseResult(const QString& result, const QString& key, QStringList& list);

    short m_nRetCode = 0;
    QString m_strError;
    // Volmira's pages set this: a diagnostic is then also shown in the product message box.
    bool m_bShowDiagnostics = false;
    QStringList m_arrServers;
    QStringList m_arrDatabases;
    QStringList m_arrLanguages;

private:
    void SetDiagError(void* connection);
};

// The servers named in the configuration: the setting "SqlServers" below the program's settings
// key (names separated by ";" or ","), then the server sections of the FreeTDS configuration
// ($FREETDSCONF, ~/.freetds.conf, /etc/freetds/freetds.conf) but for the stock file's examples.
QStringList ConfiguredSqlServers();
