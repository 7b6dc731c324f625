/*
 * Parses the current server's whole settings file on each call to fetch its directory server.
 */
#include "app/Utilities.h"

#include "app/CurrentServer.h"
#include "data/ServerSettings.h"
#include "scan/ServerSettingsReader.h"

int ReadDirectoryServerName(QString& out)
{
    ServerSettings file;
    if (ReadServerSettingsFile(file, CurrentServerSettingsPath()))
        out = file.GetDirectoryServer();
    return 1;
}
