#pragma once
// The wizard sheet: the one place where a wizard run keeps its state. Every page reads and
// writes these fields; SaveServerSettings writes them into the server's settings file and the
// registered-server list when the last page finishes.

#include "platform/ui/WizardSheet.h"
#include "platform/win/SmbShare.h"
#include "setupwizard/DatabaseCreation.h"

#include <QString>
#include <QStringList>

namespace volmira {

class CScanPropertySheet : public CWizardSheet
{
public:
    CScanPropertySheet();

    // Stores the requested server and, unless a server is being added, loads its settings.
    void SetServerAndLoad(const QString& server);
    // Writes the settings file of m_strExchangeServer and updates add.bin; ask: whether the
    // default-server question is asked. False, with a message, when the file cannot be written.
    bool SaveServerSettings(bool askForDefault);
    // The SQL Server values for the database routines.
    SqlServerChoice SqlChoice() const;
    // ExchangeVersionCode (0 to 3) of m_strExchangeServer.
    int DetectExchangeVersion() const;

    // The store arrays, as the file-locations page fills them.
    void ClearStoreArrays();
    // A record of the page (seven fields joined with "/"). A record whose path is a drive path
    // of the server becomes its administrative-share form: every ":" turns into "$" and
    // "\\server\" goes in front. A path that already is a share path (or a local path of this
    // computer) is kept as it was browsed to.
    void AddStoreRecord(const QString& record);
    void AddStmPath(const QString& path);
    QString AdministrativeForm(const QString& text) const;
    // The Exchange account the wizard was given, for the server's shares that are not mounted
    // (no user: the running user).
    ShareAccount ExchangeShareAccount() const;

#define VOLMIRA_FIELD(Name, member)                                                                                   \
    QString Get##Name() const { return member; }                                                                       \
    void Set##Name(const QString& value) { member = value; }
    VOLMIRA_FIELD(PdcName, m_strPdcName)
    VOLMIRA_FIELD(DirectoryServer, m_strDirectoryServer)
    VOLMIRA_FIELD(DomainUser, m_strDomainUser)
    VOLMIRA_FIELD(DomainPassword, m_strDomainPassword)
    VOLMIRA_FIELD(Domain, m_strDomain)
    VOLMIRA_FIELD(ExchangeUser, m_strExchangeUser)
    VOLMIRA_FIELD(ExchangePassword, m_strExchangePassword)
    VOLMIRA_FIELD(ExchangeServer, m_strExchangeServer)
    VOLMIRA_FIELD(LegacyExchangeDN, m_strLegacyExchangeDN)
    VOLMIRA_FIELD(SqlServer, m_strSqlServer)
    VOLMIRA_FIELD(SqlLogin, m_strSqlLogin)
    VOLMIRA_FIELD(SqlPassword, m_strSqlPassword)
    VOLMIRA_FIELD(Database, m_strDatabase)
    VOLMIRA_FIELD(TrackingLogFolder, m_strTrackingLogFolder)
    VOLMIRA_FIELD(IisLogFolder, m_strIisLogFolder)
#undef VOLMIRA_FIELD

    QString m_strPdcName;
    QString m_strRequestedServer;
    int m_bFromAdd = 0;
    int m_bShowSQLServerConfig = 0;
    bool m_bDomainCurrentAccount = true;
    QString m_strDomainUser;
    QString m_strDirectoryServer;
    QString m_strDomainPassword;
    QString m_strDomain;
    bool m_bExchangeCurrentAccount = true;
    QString m_strExchangeUser;
    QString m_strExchangePassword;
    QString m_strExchangeServer;
    QString m_strLegacyExchangeDN;
    // Neither the settings file nor the SQL page may set these two (a server added without its
    // file): the file then says "2" and "false".
    int m_nDatabaseType = 2;
    QString m_strSqlServer;
    bool m_bSqlLogin = false;
    QString m_strSqlLogin;
    QString m_strSqlPassword;
    QString m_strDatabase;
    int m_nConnectionTimeout = 200;
    int m_nQueryTimeout = 200;
    QString m_strTrackingLogFolder;
    QString m_strIisLogFolder;
    int m_bUpdateDefault = 1;
    int m_bMadeDefault = 0;
    bool m_bSettingsLoaded = false;

    QStringList m_arrEdbFiles;
    QStringList m_arrStmFiles;
    QStringList m_arrStoreNames;
    QStringList m_arrStoreKinds;
    QStringList m_arrStorageGroups;
    QStringList m_arrStoreLimit1;
    QStringList m_arrStoreLimit2;
    QStringList m_arrStoreLimit3;

protected:
    BOOL OnInitDialog() override;
};

// The registered servers of add.bin, in file order, without "Default" (compared ignoring
// case); an empty list when the file is missing, without a message.
QStringList RegisteredServers();

// Reads a settings file into the sheet; false, the sheet unchanged, when it cannot be opened.
bool LoadServerSettings(CScanPropertySheet& sheet, const QString& path);
// The bytes of the settings file for the sheet; line6 is the domain written on line 6.
QByteArray SerializeServerSettings(const CScanPropertySheet& sheet, const QString& line6);

} // namespace volmira
