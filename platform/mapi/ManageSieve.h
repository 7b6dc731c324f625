#pragma once
// The active Sieve script of a mailbox, read over ManageSieve (RFC 5804) with Qt's TLS: the
// connection is upgraded with STARTTLS before the login, and the login is the same as the
// mailbox's IMAP login (SASL PLAIN with the account, or GSSAPI with the running user's ticket
// when `user` is empty; the mailbox's user as the authorization identity for an administrative
// login).

#include "platform/mapi/MailTransport.h"

#include <QString>

struct SieveScriptText
{
    QString name; // the active script's name; empty when none is active
    QString text;
};

// Throws MailError when the server cannot be reached (or no port is set), refuses the login or
// the connection fails midway.
SieveScriptText ReadActiveSieveScript(const MailServerAddress& address, const QString& user, const QString& password,
                                      const QString& actAs, const MailTrace& trace = {});
