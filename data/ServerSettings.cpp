#include "data/ServerSettings.h"

void ServerSettings::Clear()
{
    for (QString* s : {&m_strDomainUserName, &m_strDomainUserPassword, &m_strDomainName, &m_strExchangeUserName,
                       &m_strExchangeUserPassword, &m_strExchangeServerName, &m_strSqlServerName, &m_strSqlLogin,
                       &m_strSqlPassword, &m_strDatabaseName, &m_strTrackingLogFolder, &m_strIisLogFolder,
                       &m_strExchangeUserDn, &m_strDirectoryServer, &m_strPdcName})
        s->clear();
    m_bUseCurrentDomainCredential = true;
    m_bUseCurrentExchangeCredential = true;
    m_nSqlAuthMode = 1;
    m_bSqlAuthentication = false;
}
