#include "app/ScanHost.h"

#include "app/CurrentServer.h"
#include "app/DirectoryUtilities.h"
#include "app/MainFrame.h"
#include "app/TessarinApp.h"
#include "data/ServerSettings.h"
#include "mapi/ExchangeSessions.h"

ScanServices DefaultScanServices()
{
    ScanServices s = DirectoryScanServices();
    s.currentServer = [] { return g_strExchangeServer; };
    s.writeScheduleLog = [](const QString& line) { theApp.WriteScheduleLog(line, 1); };
    s.frameSettings = []() -> ServerSettings* {
        CMainFrame* frame = GetMainFrame();
        return frame != nullptr ? &frame->m_serverSettings : nullptr;
    };
    s.renewServerSettings = [](ServerSettings& st) {
        CMainFrame* frame = GetMainFrame();
        if (ReadServerSettings(st) && frame != nullptr) {
            frame->StoreConnectionSettings(st.GetSqlServerName(), st.m_bSqlAuthentication ? 1 : 0, st.GetSqlLogin(),
                                           st.GetSqlPassword(), st.GetDatabaseName(), st.m_nLoginTimeout,
                                           st.m_nQueryTimeout);
            frame->EnsureConnection();
        }
    };
    s.getExchangeGeneration = [](int& error) { return GetExchangeGeneration(&error); };
    s.getDomainShortName = [](QString& domain) { return GetDomainShortName(domain); };
    s.mailboxSession = [](const QString& server, const ServerSettings& settings) -> IMailboxSession* {
        return GetExchangeSession(server, true, &settings);
    };
    return s;
}
