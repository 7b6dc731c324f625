#pragma once
// The program's mailbox sessions, one per Exchange server, created on first request and kept
// for the rest of the run (and logged off at its end). What a new session needs of the
// program around it (the server's settings, the run mode, the schedule log) comes from the
// services that the application installs; the mail server's address comes from settings.

#include "mapi/ExchangeWork.h"

#include <QString>
#include <functional>

struct MailboxServices
{
    // The settings (accounts, directory server) of a registered server.
    std::function<ServerSettings(const QString& server)> serverSettings;
    std::function<bool()> isScheduledRun;
    // Adds a line to the schedule log of a scheduled run.
    std::function<void(const QString& line)> writeScheduleLog;
};

// The services in force; empty until the application installs its own.
MailboxServices& GetMailboxServices();

// The session of a server, its name compared ignoring the case of A to Z. With create, a
// missing session is created and logged on, with the given settings or else the services'
// settings of the server; null when that fails (the failure was shown or logged by the
// session) or, without create, when there is none.
CExchangeWork* GetExchangeSession(const QString& server, bool create, const ServerSettings* settings = nullptr);
// Logs every session off and ends it.
void CloseExchangeSessions();

// Where a server's mailboxes are reached, from the program's settings:
//   MailboxHost        the IMAP server (default: the Exchange server itself)
//   MailboxSecurity    "TLS" (IMAPS, the default) or "STARTTLS"
//   MailboxPort        default 993, or 143 with STARTTLS
//   MailboxCaCertFile  the certificate authorities to trust (default: the system's)
//   MailboxSievePort   ManageSieve, default 4190
//   MailboxTimeout     seconds to wait for the server, default 60
MailServerAddress MailboxServerAddress(const QString& server);

// The mail address of the directory user with that legacy Exchange DN, which is the login
// name of the user's mailbox; empty when the directory has none. Searched on the settings'
// directory server with the domain account.
QString ResolveMailboxLogin(const ServerSettings& settings, const QString& legacyDn);

// The environment of a new session of the server: its settings from the services, the mail
// server's address, the directory lookup of mailboxes, and a protocol trace into the file of
// the setting "MailboxTraceFile" when that is set (credentials never reach it).
MailboxEnvironment NewMailboxEnvironment(const QString& server, const ServerSettings* settings = nullptr);
