#pragma once
// Stand-in for a server's remote registry (HKEY_LOCAL_MACHINE over the network) and for the
// temporary network connection made to reach it.
//
// The registry of host H is the file "<shares root>/H/registry.ini" (UTF-16 INI; each section
// a key path such as "[HKLM\SOFTWARE\Microsoft\ExchangeServer\v15]", its values as keys).
// Without that file, the Exchange version keys are derived from the server's own directory
// object (its serialNumber "Version 15.1 (Build ...)": major 15 gives
// "SOFTWARE\Microsoft\ExchangeServer\v15", 14 "...\v14", 8 "SOFTWARE\Microsoft\Exchange\v8.0"),
// so a real organisation needs no extra file. A host with neither cannot be reached.
// The temporary network connection succeeds when the host's shares are mounted
// ("<shares root>/H" exists).

#include "platform/directory/AdsTypes.h"
#include "platform/win/SmbShare.h"

#include <QSet>
#include <QString>
#include <memory>

// Where the Exchange server objects are looked up, and with which account (both empty: the
// running user).
struct DirectoryAccount
{
    QString server;
    QString user;
    QString password;
};

class CRemoteRegistry
{
public:
    // Whether the key (a path below HKEY_LOCAL_MACHINE, case ignored) exists.
    bool KeyExists(const QString& path) const;
    QSet<QString> m_keys; // lower-case key paths
};


// Connects to the registry of the machine ("\\host" or "host"); ERROR_SUCCESS, or the Win32
// error: ERROR_BAD_NETPATH for a host that cannot be reached, ERROR_LOGON_FAILURE when the
// directory refuses the account.
DWORD ConnectRemoteRegistry(const QString& machine, const DirectoryAccount& directory,
                            std::shared_ptr<CRemoteRegistry>* registry);
// The temporary connection to "\\host" (no local device): the host's shares mounted below the
// shares root, else a logon to its IPC$ share as the account. ERROR_SUCCESS, or the error of
// the logon (SmbShare.h).
DWORD AddTemporaryConnection(const QString& machine, const ShareAccount& account);

// The remote-registry routine of the Exchange version checks: connects; when that fails,
// makes the temporary connection and connects once more. ERROR_SUCCESS, or the error of the
// connection or of the second attempt.
DWORD OpenExchangeRegistry(const QString& machine, const DirectoryAccount& directory,
                           std::shared_ptr<CRemoteRegistry>* registry);
