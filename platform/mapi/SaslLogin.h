#pragma once
// The SASL exchanges of the mail logins (IMAP and ManageSieve AUTHENTICATE): the client's first
// message and its answers to the server's challenges, as raw bytes (each protocol carries them
// in base64 in its own way). Nothing here is ever traced: the messages are credentials.
//
//   PLAIN   an account and its password; with an authorization identity, the account logs in
//           as that user (the server's administrative login);
//   GSSAPI  the running user's Kerberos ticket (RFC 4752, no security layer: the connection is
//           TLS already); with an authorization identity, the ticket's principal logs in as that
//           user, where the server allows it for the principal.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class SaslClient
{
public:
    virtual ~SaslClient() = default;
    virtual QByteArray Mechanism() const = 0;
    // The first message (the initial response).
    virtual QByteArray Start() = 0;
    // The answer to a challenge; nothing when the mechanism has none (the client then cancels
    // the exchange). Throws MailError when the exchange cannot go on.
    virtual std::optional<QByteArray> Answer(const QByteArray& challenge) = 0;
    // The identity the login authenticates ("user@REALM" for a ticket).
    virtual QString AuthenticationName() const = 0;
};

std::unique_ptr<SaslClient> NewPlainLogin(const QString& authzid, const QString& user, const QString& password);

// A login with the running user's ticket to the service ("imap", "sieve") on the host, as the
// authorization identity unless that is the ticket's own principal. Throws MailError (refused)
// when there is no usable ticket, with the text of KerberosLoginText.
std::unique_ptr<SaslClient> NewKerberosLogin(const QByteArray& service, const QString& host, const QString& authzid);

// Why the running user cannot log on with a Kerberos ticket ("No Kerberos credentials
// available ..."); empty when a ticket is there.
QString KerberosTicketProblem();

// What a user reads when no account is stored and the ticket cannot stand in for one: the
// reason, and what to do (get a ticket, or store an account and where).
QString KerberosLoginText(const QString& problem);
// The same where the mail server offers no GSSAPI login.
QString KerberosServiceMissingText();
