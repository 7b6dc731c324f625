#pragma once
// The current server's settings file and its reading into the program-wide state.

#include <QString>

struct ServerSettings;

// The current server's settings file: ServerSettingsPath(g_strExchangeServer).
QString CurrentServerSettingsPath();

// Reads the current server's settings file into the record and makes its domain (when not
// empty) the program-wide current domain. False, with the record unchanged, when the file
// cannot be opened.
bool ReadServerSettings(ServerSettings& settings);
