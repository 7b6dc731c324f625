/*
 * Holds an IMAP conversation: libcurl brings up the encrypted line, and logins and commands then
 * run over it as tagged lines. Open comes first, because the login is chosen by the capabilities
 * it reads; Login follows, then Run or Examine. Commands go out through Send and answers come back
 * through Read, one parsed response at a time. Untagged responses met while waiting for the tagged
 * answer pass through Note, which keeps the server's goodbye text and the message count. Once
 * m_broken is set, Send and Read refuse to go on, while a command the server merely refuses throws
 * from Fail and leaves the connection usable.
 */
#include "platform/mapi/ImapConnection.h"

#include "platform/mapi/MailError.h"
#include "platform/mapi/SaslLogin.h"

#include <curl/curl.h>
#include <poll.h>
#include <csignal>
#include <mutex>
#include <optional>

namespace {

// Connections may be opened from several threads, so the process-wide libcurl setup runs under
// call_once, before the first handle is made. Ignoring SIGPIPE holds for the whole process, not
// just for mail.
void EnsureCurl()
{
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // A write to a connection the server has closed must fail, not end the program.
        std::signal(SIGPIPE, SIG_IGN);
    });
}

QString ServerText(const MailServerAddress& a)
{
    return a.host + QLatin1Char(':') + QString::number(a.port);
}

// Response codes that say the server will answer the same way next time.
bool IsFinalCode(const QByteArray& code)
{
    // Only the first word of the code counts, in any case. An empty code gives an empty name and
    // so is not final.
    const QByteArray name = code.split(' ').value(0).toUpper();
    return name == "AUTHENTICATIONFAILED" || name == "AUTHORIZATIONFAILED" || name == "NONEXISTENT" ||
           name == "NOPERM" || name == "EXPIRED" || name == "CONTACTADMIN" || name == "PRIVACYREQUIRED";
}

// An astring that needs no literal: printable 7-bit text.
bool QuotableText(const QByteArray& text)
{
    // An empty text passes and is sent as an empty quoted string.
    for (const char c : text) {
        if (static_cast<uchar>(c) < 0x20 || static_cast<uchar>(c) > 0x7e)
            return false;
    }
    return true;
}

// What a response looks like in the trace: its first line, literal contents left out.
QString TraceText(const QByteArray& raw)
{
    const qsizetype lineEnd = raw.indexOf("\r\n");
    QByteArray first = lineEnd < 0 ? raw : raw.left(lineEnd) + " ...";
    // The cut at 300 bytes keeps one long response from filling the trace.
    if (first.size() > 300)
        first = first.left(300) + "...";
    return QStringLiteral("S: ") + QString::fromUtf8(first);
}

} // namespace

// The byte stream under the connection: libcurl connects and encrypts, then only its raw send and
// receive calls are used. Both may return without having moved anything, and Wait then sleeps on
// the socket until it is ready or the timeout passes.
class ImapConnection::Transport : public MailTransport
{
public:
    explicit Transport(const MailServerAddress& address) : m_timeoutMs(address.timeoutMs)
    {
        EnsureCurl();
        // The name is pasted into the URL below, so it is checked before anything is built from
        // it.
        if (!IsPlainHostName(address.host))
            throw MailError(QStringLiteral("The mail server name \"%1\" is not valid.").arg(address.host),
                            MailError::Kind::Refused);
        m_curl = curl_easy_init();
        if (m_curl == nullptr)
            throw MailError(QStringLiteral("The mail connection could not be set up."));
        const bool implicitTls = address.security == MailServerAddress::Security::Tls;
        const QByteArray url = (implicitTls ? QByteArray("imaps://") : QByteArray("imap://")) +
                               address.host.toUtf8() + ':' + QByteArray::number(address.port) + '/';
        // An empty buffer after a failure means that libcurl wrote no detail, and the general text
        // for the error code is used instead.
        m_error[0] = '\0';
        curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
        // With this option curl_easy_perform returns once the connection is up and leaves it open
        // for curl_easy_send and curl_easy_recv.
        curl_easy_setopt(m_curl, CURLOPT_CONNECT_ONLY, 1L);
        // No account is given to libcurl: it stops after the greeting, the capabilities and
        // (on the plain port) STARTTLS; a server without STARTTLS is refused.
        curl_easy_setopt(m_curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        // Both checks are needed: the first ties the certificate to a known authority, the second
        // (value 2) to the host name in the URL.
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 2L);
        const QByteArray ca = address.caFile.toLocal8Bit();
        if (!ca.isEmpty())
            curl_easy_setopt(m_curl, CURLOPT_CAINFO, ca.constData());
        // The greeting, the capabilities and STARTTLS are bounded as the connect is.
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeoutMs));
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeoutMs));
        // libcurl writes into this buffer for as long as the handle lives, so it is a member and
        // not a local.
        curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_error);
        const CURLcode rc = curl_easy_perform(m_curl);
        if (rc != CURLE_OK) {
            const QString detail = m_error[0] != '\0' ? QString::fromUtf8(m_error) : QString::fromUtf8(curl_easy_strerror(rc));
            // The destructor does not run when a constructor throws, so the handle has to be
            // released here.
            curl_easy_cleanup(m_curl);
            m_curl = nullptr;
            throw MailError(QStringLiteral("The mail server %1 could not be reached: %2").arg(ServerText(address), detail));
        }
        // Wait needs the socket itself, since libcurl offers no blocking form of its raw send and
        // receive.
        curl_socket_t socket = CURL_SOCKET_BAD;
        curl_easy_getinfo(m_curl, CURLINFO_ACTIVESOCKET, &socket);
        m_socket = socket;
    }

    ~Transport() override
    {
        if (m_curl != nullptr)
            curl_easy_cleanup(m_curl);
    }

    void Write(const QByteArray& bytes) override
    {
        // One call may take only part of the bytes, so sending resumes at `done` until everything
        // is out. With 1000 bytes and 400 taken, the next call starts at offset 400 with 600 left.
        qsizetype done = 0;
        while (done < bytes.size()) {
            size_t sent = 0;
            const CURLcode rc = curl_easy_send(m_curl, bytes.constData() + done, bytes.size() - done, &sent);
            if (rc == CURLE_AGAIN) {
                Wait(POLLOUT);
                continue;
            }
            if (rc != CURLE_OK)
                throw MailError(QStringLiteral("The connection to the mail server was lost: %1").arg(QString::fromUtf8(curl_easy_strerror(rc))));
            done += static_cast<qsizetype>(sent);
        }
    }

    QByteArray ReadSome() override
    {
        char buffer[16384];
        while (true) {
            size_t got = 0;
            // Receiving is tried before waiting: the TLS layer may already hold decrypted bytes,
            // and polling the socket first could then wait for data that has arrived.
            const CURLcode rc = curl_easy_recv(m_curl, buffer, sizeof buffer, &got);
            if (rc == CURLE_AGAIN) {
                Wait(POLLIN);
                continue;
            }
            if (rc != CURLE_OK)
                throw MailError(QStringLiteral("The connection to the mail server was lost: %1").arg(QString::fromUtf8(curl_easy_strerror(rc))));
            // Success with no bytes is an orderly close by the server. It throws, so a caller gets
            // at least one byte or an exception.
            if (got == 0)
                throw MailError(QStringLiteral("The mail server closed the connection."));
            return QByteArray(buffer, static_cast<qsizetype>(got));
        }
    }

private:
    // The timeout bounds one wait for the socket, not a whole command, so a long answer may take
    // longer in total as long as bytes keep coming. A wait interrupted by a signal returns
    // normally; the caller's loop tries the transfer again and, if need be, waits afresh.
    void Wait(short events)
    {
        pollfd p{static_cast<int>(m_socket), events, 0};
        const int n = poll(&p, 1, m_timeoutMs);
        if (n == 0)
            throw MailError(QStringLiteral("The mail server did not answer in time."));
        if (n < 0 && errno != EINTR)
            throw MailError(QStringLiteral("The connection to the mail server failed."));
    }

    CURL* m_curl = nullptr;
    curl_socket_t m_socket = CURL_SOCKET_BAD;
    int m_timeoutMs;
    char m_error[CURL_ERROR_SIZE];
};

// Name() gives upper case, so `name` has to be passed in upper case to match. Status responses are
// left out even when their code mentions the name.
QList<ImapResponse> ImapConnection::Reply::Data(const QByteArray& name) const
{
    QList<ImapResponse> out;
    for (const ImapResponse& r : untagged) {
        if (!r.IsStatus() && r.Name() == name)
            out.append(r);
    }
    return out;
}

ImapConnection::ImapConnection(const MailServerAddress& address, MailTrace trace)
    : m_address(address), m_trace(std::move(trace))
{
}

// Logout still needs the transport and the reader; the members are destroyed only after this body
// has run.
ImapConnection::~ImapConnection()
{
    Logout();
}

void ImapConnection::Open()
{
    // The reader works on this transport, so the transport is made first. If connecting throws, no
    // transport is stored and IsBroken() stays true.
    m_transport = std::make_unique<Transport>(m_address);
    m_reader = std::make_unique<MailResponseReader>(*m_transport);
    if (m_trace)
        m_trace(QStringLiteral("connected to %1").arg(ServerText(m_address)));
    // Run stores the capabilities as it reads the answer, so the reply itself can be dropped.
    Run("CAPABILITY");
}

void ImapConnection::Login(const QString& user, const QString& password, const QString& actAs)
{
    // LoginWithTicket sets the login state and name itself, hence the early return. The password
    // is not looked at on this path.
    if (user.isEmpty()) {
        LoginWithTicket(actAs);
        return;
    }
    if (password.isEmpty())
        throw MailError(QStringLiteral("The account %1 has no password for mailbox access.").arg(user), MailError::Kind::Refused);
    // Naming oneself is an ordinary login: user "anna" with actAs "Anna" gives false here, and no
    // other identity is passed on.
    const bool admin = !actAs.isEmpty() && actAs.compare(user, Qt::CaseInsensitive) != 0;
    if (Has("AUTH=PLAIN")) {
        Authenticate(*NewPlainLogin(admin ? actAs : QString(), user, password));
    } else if (admin) {
        // The LOGIN command has no place for a second identity, so an administrative login cannot
        // fall back to it.
        throw MailError(QStringLiteral("The mail server offers no administrative login (SASL PLAIN): the mailbox of %1 "
                                       "cannot be opened.").arg(actAs),
                        MailError::Kind::Refused);
    } else if (Has("LOGINDISABLED")) {
        throw MailError(QStringLiteral("The mail server accepts no login that this program can make."), MailError::Kind::Refused);
    } else {
        LoginCommand(user.toUtf8(), password.toUtf8());
    }
    m_loggedIn = true;
    // The name kept is that of the mailbox's user, not of the administrator who authenticated.
    m_loginName = admin ? actAs : user;
}

void ImapConnection::LoginWithTicket(const QString& actAs)
{
    if (!Has("AUTH=GSSAPI"))
        throw MailError(KerberosServiceMissingText(), MailError::Kind::Refused);
    const std::unique_ptr<SaslClient> login = NewKerberosLogin("imap", m_address.host, actAs);
    // The name comes from the login object, as the caller gave none; it decides whether `actAs`
    // means another user's mailbox.
    const QString principal = login->AuthenticationName();
    const bool admin = !actAs.isEmpty() && actAs.compare(principal, Qt::CaseInsensitive) != 0;
    Authenticate(*login);
    m_loggedIn = true;
    m_loginName = admin ? actAs : principal;
}

// Runs one SASL exchange to its tagged answer. With SASL-IR the first message travels in the
// command line; otherwise it answers the server's first continuation. Later continuations are
// challenges for login.Answer. The messages are base64 on the wire and appear in the trace only as
// asterisks.
void ImapConnection::Authenticate(SaslClient& login)
{
    const QByteArray tag = 'T' + QByteArray::number(m_nextTag++);
    const QByteArray command = tag + " AUTHENTICATE " + login.Mechanism();
    const QByteArray first = login.Start().toBase64();
    bool firstSent = Has("SASL-IR");
    // An empty first message is written as "=", which sets it apart from a command that carries no
    // first message at all.
    if (firstSent)
        Send(command + ' ' + (first.isEmpty() ? QByteArray("=") : first) + "\r\n", command + " ****");
    else
        Send(command + "\r\n", command);
    std::optional<MailError> failure;
    while (true) {
        const ImapResponse r = Read();
        if (r.kind == ImapResponse::Kind::Continuation) {
            // The server asks for the first message, or answers with a challenge; a mechanism
            // without an answer, or one that fails, cancels the exchange.
            std::optional<QByteArray> answer;
            if (!firstSent) {
                answer = first;
                firstSent = true;
            } else if (!failure) {
                try {
                    answer = login.Answer(QByteArray::fromBase64(r.text));
                    if (answer)
                        answer = answer->toBase64();
                } catch (const MailError& e) {
                    // The error is kept rather than thrown at once: the server still waits for a
                    // line, and leaving now would put the next command into the middle of this
                    // exchange. The "*" below cancels it.
                    failure = e;
                }
            }
            Send(answer ? *answer + "\r\n" : QByteArray("*\r\n"), answer ? "****" : "*");
            continue;
        }
        if (r.kind != ImapResponse::Kind::Tagged || r.tag != tag) {
            Note(r);
            continue;
        }
        // The exchange has ended on both sides, so the local error can be reported; it says more
        // than the server's answer to the cancellation.
        if (failure)
            throw *failure;
        if (r.status != "OK")
            Fail(r, true);
        ReadCapabilities(r);
        return;
    }
}

// Sends LOGIN with arguments of any bytes. For user anna and a 9-byte password with an accented
// letter, the first piece is T2 LOGIN "anna" {9} and a line end; after the server's go-ahead the 9
// bytes and a line end follow. With LITERAL+ the length is written {9+} and everything goes out in
// one piece.
void ImapConnection::LoginCommand(const QByteArray& user, const QByteArray& password)
{
    const QByteArray tag = 'T' + QByteArray::number(m_nextTag++);
    const QByteArray traced = tag + " LOGIN " + user + " ****";
    const bool nonSync = Has("LITERAL+");
    // Each argument is a quoted string, or a literal when it holds other bytes; the command
    // goes out in pieces where a synchronising literal waits for the server's go-ahead.
    QByteArray piece = tag + " LOGIN ";
    bool first = true;
    // Only the first piece is traced, with the password masked; the empty trace text keeps later
    // pieces, which may hold the password, out of it.
    const auto flush = [&]() {
        Send(piece, first ? traced : QByteArray());
        first = false;
        piece.clear();
    };
    for (int i = 0; i < 2; ++i) {
        const QByteArray& arg = i == 0 ? user : password;
        if (QuotableText(arg)) {
            piece += ImapQuoted(arg);
        } else {
            // The length counts bytes, not characters, so it is taken from the UTF-8 form.
            piece += '{' + QByteArray::number(arg.size()) + (nonSync ? "+}\r\n" : "}\r\n");
            if (!nonSync) {
                flush();
                const ImapResponse r = Read();
                if (r.kind != ImapResponse::Kind::Continuation)
                    Fail(r, true);
            }
            piece += arg;
        }
        piece += i == 0 ? QByteArray(" ") : QByteArray("\r\n");
    }
    flush();
    while (true) {
        const ImapResponse r = Read();
        if (r.kind != ImapResponse::Kind::Tagged || r.tag != tag) {
            Note(r);
            continue;
        }
        if (r.status != "OK")
            Fail(r, true);
        ReadCapabilities(r);
        return;
    }
}

void ImapConnection::ReadCapabilities(const ImapResponse& tagged)
{
    // Capabilities change with the login: the server's answer names them, or they are asked for.
    if (tagged.code.toUpper().startsWith("CAPABILITY ")) {
        // Names are stored in upper case because Has looks them up that way. The first word of the
        // code is CAPABILITY itself and is skipped.
        m_capabilities.clear();
        for (const QByteArray& c : tagged.code.split(' ').mid(1))
            m_capabilities.insert(c.toUpper());
    } else {
        // An untagged CAPABILITY response during the login went to Note, which does not store it,
        // so the list is asked for again.
        Run("CAPABILITY");
    }
}

// Sends one command and collects untagged responses until the answer with the same tag arrives. A
// refusal throws from Fail, and the responses collected so far are lost with it. Continuations and
// answers with another tag are skipped.
ImapConnection::Reply ImapConnection::Run(const QByteArray& command)
{
    const QByteArray tag = 'T' + QByteArray::number(m_nextTag++);
    Send(tag + ' ' + command + "\r\n", tag + ' ' + command);
    Reply reply;
    while (true) {
        ImapResponse r = Read();
        if (r.kind == ImapResponse::Kind::Tagged && r.tag == tag) {
            if (r.status != "OK")
                Fail(r, false);
            reply.tagged = std::move(r);
            return reply;
        }
        if (r.kind == ImapResponse::Kind::Untagged) {
            // Note has to see the response before it is moved into the reply.
            Note(r);
            if (!r.IsStatus() && r.Name() == "CAPABILITY") {
                m_capabilities.clear();
                for (const ImapValue& v : r.data.mid(1))
                    m_capabilities.insert(v.Upper());
            }
            reply.untagged.append(std::move(r));
        }
    }
}

const ImapConnection::Examined& ImapConnection::Examine(const QByteArray& mailbox)
{
    // A repeated request for the same mailbox costs no round trip; its message count is kept
    // current by Note. The returned reference is to the member, so it changes with the next
    // mailbox examined.
    if (!m_examined.mailbox.isEmpty() && m_examined.mailbox == mailbox)
        return m_examined;
    // Cleared before the command: if EXAMINE fails, the server has no mailbox selected, and the
    // old entry must not be taken for a valid one.
    m_examined = Examined();
    const Reply reply = Run("EXAMINE " + ImapQuoted(mailbox));
    Examined e;
    e.mailbox = mailbox;
    for (const ImapResponse& r : reply.untagged) {
        if (!r.IsStatus() && r.Name() == "EXISTS")
            e.exists = r.Number();
        else if (r.IsStatus() && r.code.toUpper().startsWith("UIDVALIDITY "))
            e.uidValidity = r.code.mid(12).trimmed().toLongLong();
    }
    m_examined = e;
    return m_examined;
}

void ImapConnection::Logout() noexcept
{
    if (!m_transport || m_broken || !m_loggedIn) {
        m_loggedIn = false;
        return;
    }
    // Cleared before the command, so a second call, such as the destructor's after an explicit
    // Logout, does nothing.
    m_loggedIn = false;
    try {
        Run("LOGOUT");
    } catch (const MailError&) {
        // A connection that ends badly at its end needs no report.
    }
    // The server closes the line after LOGOUT, so later commands are refused here instead of
    // failing on the socket.
    m_broken = true;
}

ImapResponse ImapConnection::Read()
{
    // Where the server said BYE before closing, its own words explain the loss better than the
    // transport's error, so they are preferred here and below.
    if (m_broken)
        throw MailError(m_byeText.isEmpty() ? QStringLiteral("The connection to the mail server was lost.") : m_byeText);
    QByteArray raw;
    try {
        raw = m_reader->ReadResponse();
    } catch (const MailError& e) {
        m_broken = true;
        throw MailError(m_byeText.isEmpty() ? e.Text() : m_byeText);
    }
    if (m_trace)
        m_trace(TraceText(raw));
    try {
        return ParseImapResponse(raw);
    } catch (const MailError&) {
        m_broken = true; // a server that sends what cannot be read is not spoken to again
        throw;
    }
}

// `traced` is what the trace shows in place of `line`, so secrets stay out of it; when it is
// empty, nothing is traced.
void ImapConnection::Send(const QByteArray& line, const QByteArray& traced)
{
    if (m_broken || !m_transport)
        throw MailError(m_byeText.isEmpty() ? QStringLiteral("The connection to the mail server was lost.") : m_byeText);
    if (m_trace && !traced.isEmpty())
        m_trace(QStringLiteral("C: ") + QString::fromUtf8(traced));
    try {
        m_transport->Write(line);
    } catch (const MailError&) {
        m_broken = true;
        throw;
    }
}

// Takes in what the server may report during any command. A BYE only stores its text; the
// connection counts as broken when reading then fails. A count such as "* 24 EXISTS" updates the
// examined mailbox, but not while Examine is running, as the entry is empty then.
void ImapConnection::Note(const ImapResponse& r)
{
    if (r.kind != ImapResponse::Kind::Untagged)
        return;
    if (r.status == "BYE") {
        m_byeText = r.Message().isEmpty() ? QStringLiteral("The mail server closed the connection.") : r.Message();
    } else if (!r.IsStatus() && r.Name() == "EXISTS" && !m_examined.mailbox.isEmpty()) {
        m_examined.exists = r.Number();
    }
}

void ImapConnection::Fail(const ImapResponse& r, bool login)
{
    QString text = r.Message();
    if (text.isEmpty())
        text = login ? QStringLiteral("The mail server refused the login.") : QStringLiteral("The mail server refused the request.");
    // A refused login is always of the refused kind. For other commands the response code decides,
    // and an answer without a known final code counts as transient.
    const bool refused = login || IsFinalCode(r.code);
    throw MailError(text, refused ? MailError::Kind::Refused : MailError::Kind::Transient);
}
