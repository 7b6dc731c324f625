/*
 * Fetches a mailbox's active Sieve script in one short ManageSieve session. SieveClient connects
 * in plain text, switches to TLS, logs in and then runs commands one at a time; SslTransport moves
 * the bytes and MailResponseReader cuts them into responses. The lines before a status gather in
 * m_lines, which the next command overwrites, so they must be fetched with Lines() before that.
 * Failures travel as MailError up to the caller of ReadActiveSieveScript, except those during
 * logout.
 */
#include "platform/mapi/ManageSieve.h"

#include "platform/mapi/ImapResponse.h"
#include "platform/mapi/MailError.h"
#include "platform/mapi/SaslLogin.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <memory>
#include <optional>

namespace {

// Nothing answering within this time counts as a server that cannot be reached.
constexpr int kConnectTimeoutMs = 10000;

// Gives the response reader a blocking view of a socket that it does not own; the socket must
// outlive it. The time-out applies to each single wait, not to a whole transfer, so a slow but
// steady server is not cut off.
class SslTransport : public MailTransport
{
public:
    SslTransport(QSslSocket& socket, int timeoutMs) : m_socket(socket), m_timeoutMs(timeoutMs) {}

    void Write(const QByteArray& bytes) override
    {
        if (m_socket.write(bytes) != bytes.size())
            throw MailError(QStringLiteral("The connection to the ManageSieve server was lost: %1").arg(m_socket.errorString()));
        // write() may just queue the bytes, so this waits until the queue is empty. Otherwise the
        // caller could start waiting for an answer to a command that has not left yet.
        while (m_socket.bytesToWrite() > 0) {
            if (!m_socket.waitForBytesWritten(m_timeoutMs))
                throw MailError(QStringLiteral("The connection to the ManageSieve server was lost: %1").arg(m_socket.errorString()));
        }
    }

    QByteArray ReadSome() override
    {
        while (m_socket.bytesAvailable() == 0) {
            if (!m_socket.waitForReadyRead(m_timeoutMs)) {
                // A failed wait has two causes, and the socket's state tells them apart: no longer
                // connected means the server hung up, still connected means it stayed silent.
                if (m_socket.state() != QAbstractSocket::ConnectedState)
                    throw MailError(QStringLiteral("The ManageSieve server closed the connection."));
                throw MailError(QStringLiteral("The ManageSieve server did not answer in time."));
            }
        }
        return m_socket.readAll();
    }

private:
    QSslSocket& m_socket;
    int m_timeoutMs;
};

// The final line of a ManageSieve response: OK, NO or BYE with an optional code and text.
struct SieveStatus
{
    QByteArray word;
    QString text;
};

// Returns false for a line that is data, leaving status untouched. The first token must be an
// atom, so a line that opens with a string, such as a script named "OK" in a listing, does not end
// the response. The word is compared and stored in upper case; if several strings follow it, the
// last becomes the text.
bool ParseStatus(const QByteArray& line, SieveStatus& status)
{
    const QList<ImapValue> tokens = ParseImapTokens(line);
    const QByteArray word = tokens.value(0).Upper();
    if (tokens.isEmpty() || tokens.first().type != ImapValue::Type::Atom || (word != "OK" && word != "NO" && word != "BYE"))
        return false;
    status.word = word;
    for (const ImapValue& v : tokens.mid(1)) {
        if (v.type == ImapValue::Type::String)
            status.text = QString::fromUtf8(v.text);
    }
    return true;
}

class SieveClient
{
public:
    SieveClient(const MailServerAddress& address, const MailTrace& trace)
        : m_address(address), m_trace(trace), m_transport(m_socket, address.timeoutMs), m_reader(m_transport)
    {
    }

    // Throws MailError when nothing answers: the mailbox's rules are then not known, which is
    // not the same as a mailbox without rules.
    void Connect()
    {
        if (!IsPlainHostName(m_address.host))
            throw MailError(QStringLiteral("The ManageSieve server name \"%1\" is not valid.").arg(m_address.host));
        if (m_address.sievePort <= 0 || m_address.sievePort > 65535)
            throw MailError(QStringLiteral("No ManageSieve port is set for the mail server %1.").arg(m_address.host));
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        if (!m_address.caFile.isEmpty())
            config.setCaCertificates(QSslCertificate::fromPath(m_address.caFile));
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        m_socket.setSslConfiguration(config);
        m_socket.setPeerVerifyName(m_address.host);
        m_socket.connectToHost(m_address.host, static_cast<quint16>(m_address.sievePort));
        // The shorter limit wins: with a time-out of 60000 ms the connection attempt still ends
        // after 10000 ms.
        if (!m_socket.waitForConnected(qMin(kConnectTimeoutMs, m_address.timeoutMs)))
            throw MailError(QStringLiteral("The ManageSieve server %1:%2 could not be reached: %3")
                                .arg(m_address.host, QString::number(m_address.sievePort), m_socket.errorString()));
        if (m_trace)
            m_trace(QStringLiteral("connected to %1:%2").arg(m_address.host).arg(m_address.sievePort));
        // Must be read before STARTTLS is sent, or the greeting's status would be taken for the
        // answer to that command.
        ReadUntilStatus(); // the greeting with the capabilities
        // Command throws on anything but OK, so a server that refuses TLS ends the session before
        // Login sends credentials.
        Command("STARTTLS", "STARTTLS");
        // Bytes already in the reader arrived unencrypted and would later be read as if they had
        // come over TLS.
        if (m_reader.HasBuffered())
            throw MailError(QStringLiteral("The ManageSieve server sent data before TLS began."));
        m_socket.startClientEncryption();
        if (!m_socket.waitForEncrypted(m_address.timeoutMs))
            throw MailError(QStringLiteral("The ManageSieve server's TLS could not be established: %1").arg(m_socket.errorString()));
        // Left unread, these capability lines would look like challenges to Login, and their OK
        // like a successful login.
        ReadUntilStatus(); // the capabilities again, now over TLS
    }

    // The same login as the mailbox's IMAP login: the account's (PLAIN) or the ticket's (GSSAPI).
    void Login(const QString& user, const QString& password, const QString& actAs)
    {
        // The mailbox's user is named separately when it differs from the account, ignoring case.
        // User "admin" acting as "anna" sends "anna" as the authorization identity; "Anna" acting
        // as "anna" sends an empty one. The Kerberos login gets actAs unchanged.
        const bool admin = !actAs.isEmpty() && actAs.compare(user, Qt::CaseInsensitive) != 0;
        const std::unique_ptr<SaslClient> login = user.isEmpty() ? NewKerberosLogin("sieve", m_address.host, actAs)
                                                                 : NewPlainLogin(admin ? actAs : QString(), user, password);
        const QByteArray command = "AUTHENTICATE \"" + login->Mechanism() + '"';
        if (m_trace)
            m_trace(QStringLiteral("C: ") + QString::fromUtf8(command) + QStringLiteral(" ****"));
        // Written directly instead of through Command, and answered through the reader instead of
        // ReadUntilStatus, so neither the credentials nor the challenges reach the trace.
        m_transport.Write(command + " \"" + login->Start().toBase64() + "\"\r\n");
        std::optional<MailError> failure;
        while (true) {
            const QByteArray line = m_reader.ReadResponse();
            SieveStatus status;
            if (ParseStatus(line, status)) {
                // A local failure is held back until the server has closed the exchange with a
                // status, then thrown in place of the server's own text, because it names the real
                // cause.
                if (failure)
                    throw *failure;
                if (status.word != "OK")
                    throw MailError(status.text.isEmpty() ? QStringLiteral("The ManageSieve server refused the login.") : status.text,
                                    MailError::Kind::Refused);
                return;
            }
            // A challenge: a string of base64. A mechanism without an answer, or one that fails,
            // cancels the exchange.
            std::optional<QByteArray> answer;
            if (!failure) {
                try {
                    answer = login->Answer(QByteArray::fromBase64(ParseImapTokens(line).value(0).text));
                } catch (const MailError& e) {
                    failure = e;
                }
            }
            // "*" cancels the exchange. Once a failure is stored no further answer is computed, so
            // any later challenge is cancelled too.
            m_transport.Write(answer ? '"' + answer->toBase64() + "\"\r\n" : QByteArray("\"*\"\r\n"));
        }
    }

    QList<QByteArray> Lines() const { return m_lines; }

    // Sends a command and reads its response; the lines before the status are kept.
    SieveStatus Command(const QByteArray& command, const QByteArray& traced)
    {
        if (m_trace)
            m_trace(QStringLiteral("C: ") + QString::fromUtf8(traced));
        m_transport.Write(command + "\r\n");
        const SieveStatus s = ReadUntilStatus();
        if (s.word != "OK") {
            const QString text = s.text.isEmpty() ? QStringLiteral("The ManageSieve server refused the request.") : s.text;
            throw MailError(text, MailError::Kind::Transient);
        }
        return s;
    }

    // Runs when the script is already in hand, so a failure here is swallowed rather than losing
    // the result. The socket is disconnected either way.
    void Logout() noexcept
    {
        try {
            m_transport.Write("LOGOUT\r\n");
            ReadUntilStatus();
        } catch (const MailError&) {
        }
        m_socket.disconnectFromHost();
    }

private:
    SieveStatus ReadUntilStatus()
    {
        m_lines.clear();
        while (true) {
            const QByteArray line = m_reader.ReadResponse();
            if (m_trace) {
                // A response with a literal spans several lines, of which just the first is
                // traced: a script arriving as "{120}" and its bytes shows as "{120} ...". Other
                // responses are cut at 300 bytes.
                const qsizetype end = line.indexOf("\r\n");
                m_trace(QStringLiteral("S: ") + QString::fromUtf8(end < 0 ? line.left(300) : line.left(end) + " ..."));
            }
            SieveStatus status;
            if (ParseStatus(line, status))
                return status;
            m_lines.append(line);
        }
    }

    MailServerAddress m_address;
    MailTrace m_trace;
    // The order of these three members matters: the transport holds a reference to the socket and
    // the reader one to the transport, so each must be constructed before its user and destroyed
    // after it.
    QSslSocket m_socket;
    SslTransport m_transport;
    MailResponseReader m_reader;
    QList<QByteArray> m_lines;
};

} // namespace

// Without an active script GETSCRIPT is skipped, and both name and text come back empty. If a step
// before the logout throws, no partial result is returned.
SieveScriptText ReadActiveSieveScript(const MailServerAddress& address, const QString& user, const QString& password,
                                      const QString& actAs, const MailTrace& trace)
{
    SieveScriptText result;
    SieveClient client(address, trace);
    client.Connect();
    client.Login(user, password, actAs);
    client.Command("LISTSCRIPTS", "LISTSCRIPTS");
    for (const QByteArray& line : client.Lines()) {
        const QList<ImapValue> tokens = ParseImapTokens(line);
        // A listing line is a script name, followed by ACTIVE for the active one: "work" ACTIVE
        // has two tokens and matches, "old" alone has one and is passed over.
        if (tokens.size() >= 2 && tokens.at(1).Upper() == "ACTIVE")
            result.name = QString::fromUtf8(tokens.first().text);
    }
    if (!result.name.isEmpty()) {
        client.Command("GETSCRIPT " + ImapQuoted(result.name.toUtf8()), "GETSCRIPT " + ImapQuoted(result.name.toUtf8()));
        const QList<QByteArray> lines = client.Lines();
        // The reader joins a literal to the line announcing it, so the whole script is the first
        // token of the first line, however many lines it has itself.
        if (!lines.isEmpty())
            result.text = QString::fromUtf8(ParseImapTokens(lines.first()).value(0).text);
    }
    client.Logout();
    return result;
}
