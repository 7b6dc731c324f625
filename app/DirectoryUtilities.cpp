/*
 * Supplies the directory functions with the account of the current server. The overloads here take
 * no account: they pick one from the settings and forward to the overload that does. Nothing is
 * cached, so a change of server or settings takes effect at the next call.
 */
#include "app/DirectoryUtilities.h"

#include "app/CurrentServer.h"
#include "app/TessarinApp.h"
#include "data/ServerSettings.h"
#include "scan/ServerSettingsReader.h"

namespace {

// A record without a directory server counts as not filled, so the settings file is read instead.
// The caller gets its own copy.
ServerSettings CurrentSettings()
{
    if (const ServerSettings* record = theApp.CurrentServerRecord())
        if (!record->GetDirectoryServer().isEmpty())
            return *record;
    ServerSettings s;
    ReadServerSettingsFile(s, CurrentServerSettingsPath());
    return s;
}

} // namespace

DirectoryAccount CurrentDirectoryAccount()
{
    const ServerSettings s = CurrentSettings();
    return DirectoryAccount{s.GetDirectoryServer(), s.GetDomainUserName(), s.GetDomainUserPassword()};
}

bool GetDomainShortName(QString& out)
{
    return GetDomainShortName(CurrentDirectoryAccount(), out);
}

int GetServerOsVersion(const QString& computerName)
{
    return GetServerOsVersion(CurrentDirectoryAccount(), computerName);
}

// The order is the reverse of CurrentSettings: the file comes first here.
QString CurrentExchangeMachine()
{
    ServerSettings file;
    if (ReadServerSettingsFile(file, CurrentServerSettingsPath()) && !file.GetExchangeServerName().isEmpty())
        return file.GetExchangeServerName();
    // A scheduled scan needs no settings file: its record then holds the schedule's values.
    const ServerSettings* record = theApp.CurrentServerRecord();
    return record != nullptr ? record->GetExchangeServerName() : QString();
}

int GetExchangeGeneration(int* error)
{
    return GetExchangeGeneration(CurrentExchangeMachine(), CurrentDirectoryAccount(), error);
}
