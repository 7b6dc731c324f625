#pragma once
// The byte stream under a mail protocol connection, and the reader that takes whole responses
// off it: a line, and for every literal the line announces ("{n}" at its end) the n bytes and
// the rest of the line after them.

#include <QByteArray>
#include <QString>
#include <functional>

// Where a mail server is and how it is reached. Every connection is encrypted and the server's
// certificate is checked against the system's certificates, or the file `caFile` when set.
struct MailServerAddress
{
    enum class Security { Tls /* IMAPS */, StartTls };

    QString host;
    int port = 993;
    Security security = Security::Tls;
    QString caFile;
    int timeoutMs = 60000; // for connecting and for every wait on the server
    int sievePort = 4190;  // ManageSieve, on the same host
};

// A protocol trace: one line per command and response. Credentials never reach it.
using MailTrace = std::function<void(const QString& line)>;

class MailTransport
{
public:
    virtual ~MailTransport() = default;
    // Writes all bytes. Throws MailError when the connection fails.
    virtual void Write(const QByteArray& bytes) = 0;
    // Reads what has arrived, waiting up to the time-out for the first byte. Throws MailError
    // when the connection closes or the server keeps silent.
    virtual QByteArray ReadSome() = 0;
};

class MailResponseReader
{
public:
    explicit MailResponseReader(MailTransport& transport) : m_transport(transport) {}
    // One response with its literals, the final line ending removed. A line or a response too
    // large for anything a server means throws MailError; the connection is of no further use.
    QByteArray ReadResponse();
    // Bytes read ahead of the last response (a TLS upgrade must start with none).
    bool HasBuffered() const { return !m_buffer.isEmpty(); }

private:
    QByteArray ReadLine();
    QByteArray ReadExact(qint64 length);

    MailTransport& m_transport;
    QByteArray m_buffer;
};

// Whether a host name can stand in a URL as it is: a DNS name, an IPv4 address or an IPv6
// address in brackets. Anything else (user info, paths, blanks) is refused.
bool IsPlainHostName(const QString& host);
