#pragma once
// Filling the current server's settings: from its settings file (the server's name with
// ".bin" in the program folder, written by the set-up wizard) or from a scan schedule.

#include <QString>
#include <QStringList>

#include "data/RegisteredServers.h"
#include "data/ServerSettings.h"

// Reads a settings file into the record and nothing else (no program-wide state changes).
// False when there is none or it cannot be read (also when it is no settings file at all: a
// device, a pipe, far too large).
bool ReadServerSettingsFile(ServerSettings& settings, const QString& path);

// Fills the record from the values of a scan schedule (names and passwords already in clear).
void SetScanParameters(ServerSettings& settings, bool useCurrentDomainAccount, const QString& domainUser,
                       const QString& domainPassword, const QString& domainName, const QString& exchangeServer,
                       bool useCurrentExchangeAccount, const QString& exchangeUser, const QString& exchangePassword,
                       int unused, const QString& sqlServer, bool sqlLogin, const QString& sqlLoginName,
                       const QString& sqlPassword, const QString& database, const QString& trackingLogFolder,
                       const QString& iisLogFolder, const QStringList& storeEntries, const QStringList& stmFiles,
                       const QString& exchangeUserDn, const QString& pdcName, const QString& directoryServer);

