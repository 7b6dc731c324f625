#pragma once
// One IMAP4rev1 connection, over libcurl's TLS: IMAPS, or the plain port upgraded with
// STARTTLS before anything else is said. libcurl only connects, checks the certificate and
// upgrades; every command, the login included, is this class's own.
//
// Logins: with an account, SASL PLAIN when the server offers it (LOGIN otherwise); without
// one, SASL GSSAPI with the running user's Kerberos ticket. An administrative login opens
// another user's mailbox: the administrator (or the ticket's principal) authenticates and names
// the user as the authorization identity, which the server accepts from its master users (or
// for the principals it allows to act as that user).
//
// A connection is used by one thread at a time, from any thread.

#include "platform/mapi/ImapResponse.h"
#include "platform/mapi/MailTransport.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

class SaslClient;

class ImapConnection
{
public:
    ImapConnection(const MailServerAddress& address, MailTrace trace = {});
    ~ImapConnection();
    ImapConnection(const ImapConnection&) = delete;
    ImapConnection& operator=(const ImapConnection&) = delete;

    // Connects and reads the server's capabilities. Throws MailError.
    void Open();
    // Logs in as `user`, or with the running user's Kerberos ticket when `user` is empty; with
    // `actAs` set, as that user through an administrative login. A refusal (no ticket
    // included) throws MailError of the refused kind.
    void Login(const QString& user, const QString& password, const QString& actAs = {});
    bool IsLoggedIn() const { return m_loggedIn; }
    // Whether the connection failed or ended (a refused command leaves it usable).
    bool IsBroken() const { return m_broken || !m_transport; }
    const QString& LoginName() const { return m_loginName; }

    bool Has(const QByteArray& capability) const { return m_capabilities.contains(capability.toUpper()); }

    struct Reply
    {
        QList<ImapResponse> untagged;
        ImapResponse tagged;
        // The data responses of one name ("LIST", "FETCH", ...).
        QList<ImapResponse> Data(const QByteArray& name) const;
    };
    // Runs one command (without its tag). A NO or BAD answer throws MailError with the
    // server's text; so does a connection that fails.
    Reply Run(const QByteArray& command);

    // The mailbox examined (selected read-only) for fetching, examined anew when another one
    // was. Examining never changes a message.
    struct Examined
    {
        QByteArray mailbox;
        qint64 exists = 0;
        qint64 uidValidity = 0;
    };
    const Examined& Examine(const QByteArray& mailbox);

    // Says goodbye when logged in; errors are dropped.
    void Logout() noexcept;

private:
    class Transport;

    ImapResponse Read();
    void Send(const QByteArray& line, const QByteArray& traced);
    void Note(const ImapResponse& r);
    void ReadCapabilities(const ImapResponse& tagged);
    void LoginWithTicket(const QString& actAs);
    void Authenticate(SaslClient& login);
    void LoginCommand(const QByteArray& user, const QByteArray& password);
    [[noreturn]] void Fail(const ImapResponse& r, bool login);

    MailServerAddress m_address;
    MailTrace m_trace;
    std::unique_ptr<Transport> m_transport;
    std::unique_ptr<MailResponseReader> m_reader;
    QSet<QByteArray> m_capabilities;
    int m_nextTag = 1;
    bool m_loggedIn = false;
    bool m_broken = false;
    QString m_loginName;
    QString m_byeText;
    Examined m_examined;
};
