#pragma once
// One SMTP conversation through libcurl: connect (plain, STARTTLS required or implicit TLS),
// authenticate when credentials are given, hand over one message, quit. The server's
// certificate is checked against the system's certificates, or the file `caFile` when set.

#include <QIODevice>
#include <QString>
#include <QStringList>

enum class SmtpSecurity {
    Plain,       // no TLS: the server may offer STARTTLS, it is not used, no AUTH is sent
    StartTls,    // STARTTLS required before anything else; fails when the server lacks it
    ImplicitTls, // TLS from the first byte ("smtps")
};

struct SmtpRequest
{
    QString host;
    int port = 25;
    SmtpSecurity security = SmtpSecurity::StartTls;
    QString user;       // AUTH only when user and password are both set and the line is secured
    QString password;
    QString caFile;
    QString from;
    QStringList recipients;
    int connectTimeoutSeconds = 30;
    int stallSeconds = 60;     // the conversation ends when less than a byte a second flows this long
};

struct SmtpResult
{
    bool sent = false;
    bool startTlsMissing = false; // the server did not offer STARTTLS
    bool tlsFailed = false;       // the TLS handshake or the certificate check failed
    // The failure and the conversation, one line each; the AUTH exchange shows as "<redacted>".
    QString diagnostic;
};

// Sends the message read from `message` (from its current position to its end).
SmtpResult SendSmtpMessage(const SmtpRequest& request, QIODevice& message);
