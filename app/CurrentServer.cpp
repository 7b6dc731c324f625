/*
 * Locates and reads the settings file of the server named in g_strExchangeServer.
 */
#include "app/CurrentServer.h"

#include "app/TessarinApp.h"
#include "data/ServerSettings.h"
#include "scan/ServerSettingsReader.h"

QString CurrentServerSettingsPath()
{
    return ServerSettingsPath(g_strExchangeServer);
}

bool ReadServerSettings(ServerSettings& settings)
{
    if (!ReadServerSettingsFile(settings, CurrentServerSettingsPath()))
        return false;
    // A file without a domain keeps the one already in force.
    if (!settings.m_strDomainName.isEmpty())
        g_strDomainName = settings.m_strDomainName;
    return true;
}
