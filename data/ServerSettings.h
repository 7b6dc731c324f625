#pragma once
// Everything the program knows about the current Exchange server: the domain and Exchange
// accounts, the SQL Server connection, the log folders, the information-store files and the
// directory servers. Passwords are held in clear in memory only.

#include <QString>
#include <QStringList>

struct ServerSettings
{
    ServerSettings() = default;

    // Empties the strings and resets the flags; the loaded flag, the time-outs and the
    // store lists stay as they are.
    void Clear();

    QString GetPdcName() const { return m_strPdcName; }
    QString GetDirectoryServer() const { return m_strDirectoryServer; }
    QString GetDomainUserName() const { return m_strDomainUserName; }
    QString GetDomainUserPassword() const { return m_strDomainUserPassword; }
    QString GetExchangeServerName() const { return m_strExchangeServerName; }
    QString GetExchangeUserName() const { return m_strExchangeUserName; }
    QString GetExchangeUserPassword() const { return m_strExchangeUserPassword; }
    QString GetSqlServerName() const { return m_strSqlServerName; }
    QString GetSqlLogin() const { return m_strSqlLogin; }
    QString GetSqlPassword() const { return m_strSqlPassword; }
    QString GetDatabaseName() const { return m_strDatabaseName; }
    QString GetIisLogFolder() const { return m_strIisLogFolder; }
    QString GetExchangeUserDn() const { return m_strExchangeUserDn; }

    bool m_bLoaded = false;
    bool m_bUseCurrentDomainCredential = true;
    QString m_strDomainUserName;
    QString m_strDomainUserPassword;
    QString m_strDomainName;
    bool m_bUseCurrentExchangeCredential = true;
    QString m_strExchangeUserName;
    QString m_strExchangeUserPassword;
    QString m_strExchangeServerName;
    int m_nSqlAuthMode = 1;
    QString m_strSqlServerName;
    bool m_bSqlAuthentication = false;
    QString m_strSqlLogin;
    QString m_strSqlPassword;
    QString m_strDatabaseName;
    // Nothing reads the time-outs before a settings file filled them; 200 s is what the set-up
    // wizard writes.
    int m_nLoginTimeout = 200;
    int m_nQueryTimeout = 200;
    QString m_strTrackingLogFolder;
    QString m_strIisLogFolder;
    QStringList m_arrEdbFiles;
    QStringList m_arrStmFiles;
    QStringList m_arrStoreNames;
    QStringList m_arrStoreTypes;
    QStringList m_arrStorageGroups;
    QStringList m_arrStoreLimit1;
    QStringList m_arrStoreLimit2;
    QStringList m_arrStoreLimit3;
    QString m_strExchangeUserDn;
    QString m_strDirectoryServer;
    QString m_strPdcName;
};

// Fills the record from the bytes of a settings file (UTF-16LE lines, each ended by a line
// feed: the 21 values in their order, then the "EDB_" and "STM_" lines); passwords are
// unscrambled. Lines missing at the end read as empty.
void ParseServerSettings(ServerSettings& settings, const QByteArray& bytes);

// Splits one store entry (without "EDB_") into its seven "/"-separated components and
// appends them to the seven per-store lists. An entry with fewer than six "/" is an EDB path
// alone: it gives the path, and the other six fields stay empty.
void AppendStoreEntry(ServerSettings& settings, const QString& entry);
// One store entry: the EDB path and the six other fields (name, storage group, kind, three
// limits) joined by "/". A path that holds "/" already stands for the whole entry (it reads
// back as a path alone, or is a record itself) and passes unchanged.
QString JoinStoreEntry(const QString& edbPath, const QStringList& otherFields);
// Store i of the lists as one entry.
QString StoreEntryOf(const ServerSettings& settings, qsizetype i);
// Stores known by their path alone (no name, no kind) take the other fields of the store of
// the same EDB path in `known` (paths compared without regard to case), when it has one.
void CompleteStoreRecords(ServerSettings& settings, const ServerSettings& known);

// Empties the seven per-store lists and the stream files.
void ClearStoreLists(ServerSettings& settings);
