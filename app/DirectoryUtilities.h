#pragma once
// Facts of the domain and its servers that the program reads from the directory and the
// servers' registries: the domain's short (NetBIOS) name, the Windows version of a server and
// the Exchange generation of the current server.
//
// They use the directory server and domain account of the current server's settings (the
// main frame's, else the settings file of the current server); an empty domain user name
// binds as the running user.

#include "platform/directory/DirectoryFacts.h"

#include <QString>

// The directory server and account of the current server's settings.
DirectoryAccount CurrentDirectoryAccount();

// The NetBIOS name of the domain (the nETBIOSName of the domain's cross-reference in the
// configuration partition); false, with out unchanged, when it cannot be read.
bool GetDomainShortName(QString& out);

// A code for the Windows version of a computer (this computer when the name is empty), from
// its directory object's operatingSystemVersion: 4 for 4.x and lower, 2000 for 5.0, 2001 for
// 5.1, 2003 for 5.2, 6 for 6.x, the major version above; the Win32 error when the computer
// cannot be found (ERROR_BAD_NETPATH).
int GetServerOsVersion(const QString& computerName);

// The machine name of the current server's Exchange server: line 7 of its settings file, else
// (no file, as in a scheduled scan) the main frame's record; empty when neither has one.
QString CurrentExchangeMachine();

// 2 when the current server's registry has "SOFTWARE\Microsoft\ExchangeServer\v15", 1 for
// "...\v14" or "SOFTWARE\Microsoft\Exchange\v8.0", 0 for none. When the registry cannot be
// reached the Win32 error goes to *error (which callers set to -1 first) and the result is 0.
int GetExchangeGeneration(int* error);
