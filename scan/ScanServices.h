#pragma once
// What the scan asks of the directory and the server's registry. By default the directory
// layer answers; tests put their own answers in.

#include <QString>
#include <QStringList>
#include <functional>

struct ServerSettings;

struct ScanServices
{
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
    // The mail-enabled users: names, mail addresses and legacyExchangeDN values; 0 or the
    // directory's error code.
    std::function<int(const ServerSettings& settings, QStringList& names, QStringList& mails, QStringList& dns)>
        enumerateMailboxUsers;
};

// The services answered by the directory layer.
ScanServices DefaultScanServices();
// The services in force (DefaultScanServices() until replaced).
ScanServices& GetScanServices();

// The scan's group listing: every group of the directory with a mail address, searched
// below the directory server's default naming context, page by page.
bool EnumerateDirectoryGroups(const QString& directoryServer, const QString& user, const QString& password,
                              QStringList& mails, QStringList& names);
