#include "app/MailboxHost.h"

#include "app/TessarinApp.h"
#include "data/RegisteredServers.h"
#include "data/ServerSettings.h"
#include "scan/ServerSettingsReader.h"

MailboxServices DefaultMailboxServices()
{
    MailboxServices s;
    s.serverSettings = [](const QString& server) {
        // The current server's settings are the frame's (or the scheduled scan's); another
        // server's come from its file.
        const ServerSettings* record = theApp.CurrentServerRecord();
        if (record != nullptr && SameServerName(server, g_strExchangeServer))
            return *record;
        ServerSettings settings;
        ReadServerSettingsFile(settings, ServerSettingsPath(server));
        return settings;
    };
    s.isScheduledRun = [] { return theApp.IsScheduledRun(); };
    s.writeScheduleLog = [](const QString& line) { theApp.WriteScheduleLog(line, 1); };
    return s;
}
