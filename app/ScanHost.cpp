/*
 * Fills the set of functions through which the scan reaches the program, starting from the
 * directory answers and setting the rest here.
 */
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
    // The global is read at each call, so a server change made later is seen.
    s.currentServer = [] { return g_strExchangeServer; };
    s.writeScheduleLog = [](const QString& line) { theApp.WriteScheduleLog(line, 1); };
    s.frameSettings = []() -> ServerSettings* { return theApp.CurrentServerRecord(); };
    s.renewServerSettings = [](ServerSettings& st) {
        CMainFrame* frame = GetMainFrame();
        // The settings are read into st even without a frame; only storing and connecting need
        // one, and only after a successful read.
        if (ReadServerSettings(st) && frame != nullptr) {
            StoreServerConnection(*frame, st);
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
