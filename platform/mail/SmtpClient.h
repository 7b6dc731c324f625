#pragma once
// One SMTP conversation through libcurl: connect (plain, STARTTLS required or implicit TLS),
// authenticate when credentials are given, hand over one message, quit. Where the peer is
// verified, its certificate is checked against the system's certificates, or the file `caFile`
// when set.

#include <QIODevice>
#include <QString>
#include <QStringList>

enum class SmtpSecurity {
    Plain,       // no TLS: the server may offer STARTTLS, it is not used
    StartTls,    // STARTTLS required before anything else; fails when the server lacks it
    ImplicitTls, // TLS from the first byte ("smtps")
};

struct SmtpRequest
{
    QString host;
    int port = 25;
    SmtpSecurity security = SmtpSecurity::StartTls;
    bool verifyPeer = true; // false: the line is encrypted without checking whose certificate it is
    QString user;           // AUTH when user and password are both set and the server offers it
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
    bool secured = false;        // the line was encrypted before the conversation ended
    bool accountInClear = false; // the AUTH exchange went over an unencrypted line
    bool startTlsOffered = false; // the server's EHLO answer named STARTTLS before the line was encrypted
    // Why it failed, one line: the server's refusal where it answered with one, else the
    // connection's fault. Never holds a secret.
    QString diagnostic;
};

// Sends the message read from `message` (from its current position to its end).
SmtpResult SendSmtpMessage(const SmtpRequest& request, QIODevice& message);
