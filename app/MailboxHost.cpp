#include "app/MailboxHost.h"

#include "app/MainFrame.h"
#include "app/TessarinApp.h"
#include "data/ServerSettings.h"
#include "scan/ServerSettingsReader.h"

MailboxServices DefaultMailboxServices()
{
    MailboxServices s;
    s.serverSettings = [](const QString& server) {
        // The current server's settings are the frame's; another server's come from its file.
        CMainFrame* frame = GetMainFrame();
        if (frame != nullptr && server.compare(g_strExchangeServer, Qt::CaseInsensitive) == 0)
            return frame->m_serverSettings;
        ServerSettings settings;
        ReadServerSettingsFile(settings, ServerSettingsPath(server));
        return settings;
    };
    s.isScheduledRun = [] { return theApp.IsScheduledRun(); };
    s.writeScheduleLog = [](const QString& line) { theApp.WriteScheduleLog(line, 1); };
    return s;
}
