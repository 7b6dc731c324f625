/*
 * Fills one caller-owned settings record by either of two independent routes: parsing the bytes of
 * a settings file, or copying values handed over as arguments. Neither route keeps state of its
 * own, so the record holds the whole outcome.
 */
#include "scan/ServerSettingsReader.h"

#include "data/ServerSettings.h"
#include "platform/win/SmallFile.h"
#include "platform/win/UncPath.h"

// The record is touched only after the whole file has been read, so on false it still holds its
// earlier values.
bool ReadServerSettingsFile(ServerSettings& s, const QString& path)
{
    QByteArray bytes;
    // No server registered yet names no file: nothing to open.
    if (path.isEmpty() || ReadSmallFile(ToLocalPath(path), bytes) != SmallFileRead::Read)
        return false;
    ParseServerSettings(s, bytes);
    // True says that the file was read; what the parser made of its bytes is not reported here.
    return true;
}

// The unnamed int is ignored.
void SetScanParameters(ServerSettings& s, bool useCurrentDomainAccount, const QString& domainUser,
                       const QString& domainPassword, const QString& domainName, const QString& exchangeServer,
                       bool useCurrentExchangeAccount, const QString& exchangeUser, const QString& exchangePassword,
                       int, const QString& sqlServer, bool sqlLogin, const QString& sqlLoginName,
                       const QString& sqlPassword, const QString& database, const QString& trackingLogFolder,
                       const QString& iisLogFolder, const QStringList& storeEntries, const QStringList& stmFiles,
                       const QString& exchangeUserDn, const QString& pdcName, const QString& directoryServer)
{
    s.m_bLoaded = true;
    // Stays 0 even when sqlLogin is true; that choice goes into m_bSqlAuthentication alone.
    s.m_nSqlAuthMode = 0;
    s.m_bUseCurrentDomainCredential = useCurrentDomainAccount;
    s.m_strDomainUserName = domainUser;
    s.m_strDomainUserPassword = domainPassword;
    s.m_strDomainName = domainName;
    s.m_strExchangeServerName = exchangeServer;
    s.m_bUseCurrentExchangeCredential = useCurrentExchangeAccount;
    s.m_strExchangeUserName = exchangeUser;
    s.m_strExchangeUserPassword = exchangePassword;
    s.m_strSqlServerName = sqlServer;
    s.m_bSqlAuthentication = sqlLogin;
    s.m_strSqlLogin = sqlLoginName;
    s.m_strSqlPassword = sqlPassword;
    s.m_strDatabaseName = database;
    s.m_strTrackingLogFolder = trackingLogFolder;
    s.m_strIisLogFolder = iisLogFolder;
    s.m_strExchangeUserDn = exchangeUserDn;
    s.m_strPdcName = pdcName;
    s.m_strDirectoryServer = directoryServer;
    // Entries are appended one by one below, so a record used before must be emptied first or its
    // old stores would stay among the new ones.
    ClearStoreLists(s);
    for (const QString& entry : storeEntries)
        AppendStoreEntry(s, entry);
    // Replaced whole and last, so the caller's list stands whatever the clearing and appending did
    // to it.
    s.m_arrStmFiles = stmFiles;
}
