#pragma once
// Stand-in for the network connections of Windows (WNetAddConnection2, a logon with
// LOGON32_LOGON_NEW_CREDENTIALS before a file is opened on \\host\share): a server's share
// that no one mounted below the shares root is reached over SMB with libsmbclient, as the
// account given.
//
// The host's name goes through the Hosts aliases (HostAliases.h) and is resolved by this
// computer's resolver, never by NetBIOS broadcasts. The settings "SmbPort" (default: 445, then
// 139) and "SmbTimeout" (seconds, default 20) bound every connection and every answer.
// Passwords stay in memory: none is written to a file, a log or a command line.
//
// Results are Windows error codes: 0; 2 or 3 (no such file or folder); 5 (the share refuses
// the account); 53 (the host cannot be reached); 67 (no such share); 121 (the server did not
// answer in time); 1326 (the user name or password is incorrect).

#include "platform/win/WinTypes.h"

#include <QString>
#include <QStringList>

#include <memory>

constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_BAD_NETPATH = 53;
constexpr DWORD ERROR_LOGON_FAILURE = 1326;

// An account for a share: the user as written ("DOMAIN\user", "user@domain" or a bare name,
// whose domain is then `domain`) and its password. An empty user is the running user, who
// logs on with a Kerberos ticket where there is one.
struct ShareAccount
{
    QString user;
    QString domain;
    QString password;
};

struct ShareEntry
{
    bool isFolder = false;
    qint64 size = 0;
    qint64 changedSecs = 0; // last change, seconds since 1970 (UTC)
};

// The file or folder at "\\host\share\rest".
DWORD StatShareEntry(const QString& uncPath, const ShareAccount& account, ShareEntry* entry);

// The entries of the folder "\\host\share\rest": files (and links to them) in files, anything
// else but folders (pipes, devices) in others. Names only, in the order the server gives.
DWORD ListShareFolder(const QString& uncPath, const ShareAccount& account, QStringList* files, QStringList* others);

// A connection to "\\host" or to "\\host\share": the account logs on (and opens the share).
DWORD ConnectShare(const QString& uncPath, const ShareAccount& account);

// A file of a share opened for reading.
class CShareFile
{
public:
    CShareFile();
    ~CShareFile();
    CShareFile(const CShareFile&) = delete;
    CShareFile& operator=(const CShareFile&) = delete;

    DWORD Open(const QString& uncPath, const ShareAccount& account);
    // Bytes read (0 at the end), or -1 with the code in *error.
    qint64 Read(char* buffer, qint64 size, DWORD* error);
    void Close();

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};
