#pragma once
// What the scan asks of the program around it: the server being scanned, the schedule log,
// the frame's settings, and the directory's and the server registry's answers. The program
// installs its answers at start; tests put their own in. An answer that is not installed
// counts as "none" (no server, no log, no settings, no generation).

#include <QString>
#include <QStringList>
#include <functional>

class IMailboxSession;
struct ServerSettings;

struct ScanServices
{
    // The registered server being scanned.
    std::function<QString()> currentServer;
    // Adds a line to the schedule log of a scheduled run (does nothing in an interactive one).
    std::function<void(const QString& line)> writeScheduleLog;
    // The main frame's settings of the current server, or null while there is no frame.
    std::function<ServerSettings*()> frameSettings;
    // After the set-up wizard registered the server again: reads its settings file into the
    // record and renews the frame's connection from it.
    std::function<void(ServerSettings& settings)> renewServerSettings;
    // The server's generation (0, 1 or 2); error stays -1 unless the registry could not be
    // reached, when it becomes the system error code.
    std::function<int(int& error)> getExchangeGeneration;
    // The NetBIOS name of the computer's domain; false when there is none.
    std::function<bool(QString& domain)> getDomainShortName;
    // The mail-enabled groups: mail addresses and names appended in directory order; false
    // when no search could be made.
    std::function<bool(const QString& directoryServer, const QString& domain, const QString& user,
                       const QString& password, QStringList& mails, QStringList& names)>
        enumerateGroups;
    // The mail-enabled users: names, mail addresses, legacyExchangeDN values and aliases
    // (mailNickname); 0 or the directory's error code.
    std::function<int(const ServerSettings& settings, QStringList& names, QStringList& mails, QStringList& dns,
                      QStringList& aliases)>
        enumerateMailboxUsers;
    // The mailbox session of a server for the mailbox sizes, created with the scan's settings
    // when there is none; null when it cannot be created (the session has shown or logged
    // why). Not installed: the scan reads no mailbox sizes.
    std::function<IMailboxSession*(const QString& server, const ServerSettings& settings)> mailboxSession;
};

// The services in force: the group and mailbox-user listings of the directory layer until
// the program installs the rest.
ScanServices& GetScanServices();
// The answers below the program: the directory's group and mailbox-user listings (the
// latter asking getDomainShortName of the services in force for a missing domain).
ScanServices DirectoryScanServices();
// The server being scanned, empty when none is known.
QString CurrentScanServer();

// The scan's group listing: every group of the directory with a mail address, searched
// below the directory server's default naming context, page by page. False when the search
// could not be made or broke off; the directory's error (TakeDirectoryError) says why.
bool EnumerateDirectoryGroups(const QString& directoryServer, const QString& user, const QString& password,
                              QStringList& mails, QStringList& names);
