/*
 * Sends one finished message over SMTP with libcurl, using a new handle and a blocking transfer
 * for each call. OnRead feeds the upload from the message device, starting at its current
 * position, so the caller has to place it at the first byte. Meanwhile libcurl's trace passes
 * through OnDebug into a Conversation, which follows the encryption of the line and the server's
 * last answer. After the transfer the result's flags are taken from that record, and on failure
 * FailureLine makes the diagnostic out of it.
 */
#include "platform/mail/SmtpClient.h"

#include "platform/mapi/MailTransport.h"

#include <curl/curl.h>

#include <memory>

namespace {

// libcurl's global setup has to come before the first handle. The static object in SendSmtpMessage
// runs it once, on the first call that gets there.
struct CurlGlobal
{
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// What the conversation shows of itself, read from libcurl's trace: whether the line got
// encrypted, whether the AUTH exchange went before that, and the server's last answer. The
// client's own lines are never kept (they carry the credentials).
struct Conversation
{
    // A STARTTLS command leads to StartTlsAsked, a 220 answer to StartTlsAccepted, and the next
    // EHLO or HELO to Secured. Any other answer to STARTTLS leads back to Clear.
    enum class Stage { Clear, StartTlsAsked, StartTlsAccepted, Secured };
    Stage stage = Stage::Clear;
    bool authInClear = false;
    bool startTlsOffered = false;
    bool quitting = false;
    QString lastReply; // the last before QUIT, whose goodbye says nothing about the mail

    void Add(curl_infotype type, const char* data, size_t size)
    {
        // Only protocol lines count; libcurl's own remarks and the message data are passed over.
        if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
            return;
        const QStringList parts = QString::fromUtf8(data, static_cast<qsizetype>(size)).split(QLatin1Char('\n'));
        for (QString line : parts) {
            line = line.simplified();
            if (line.isEmpty())
                continue;
            if (type == CURLINFO_HEADER_IN)
                Received(line);
            else
                Sent(line);
        }
    }

private:
    void Received(const QString& line)
    {
        // Server answers begin with a three-digit code. After QUIT they are ignored, so
        // `lastReply` keeps what was said about the mail.
        if (quitting || line.size() < 3 || !line.at(0).isDigit() || !line.at(1).isDigit() || !line.at(2).isDigit())
            return;
        lastReply = line;
        // An EHLO answer's keyword lines: "250-STARTTLS", or "250 STARTTLS" as the last.
        if (stage == Stage::Clear && line.startsWith(QLatin1String("250")) && line.size() > 4 &&
            line.mid(4).section(QLatin1Char(' '), 0, 0).compare(QLatin1String("STARTTLS"), Qt::CaseInsensitive) == 0)
            startTlsOffered = true;
        // "220 Ready" accepts; "454 TLS not available" sets the line back to Clear, and an AUTH
        // after that counts as sent in the clear.
        if (stage == Stage::StartTlsAsked)
            stage = line.startsWith(QLatin1String("220")) ? Stage::StartTlsAccepted : Stage::Clear;
    }
    void Sent(const QString& line)
    {
        // If the handshake fails after the 220, no new EHLO follows, the stage stays
        // StartTlsAccepted and the line is not reported as secured.
        const auto is = [&line](const char* command) { return line.startsWith(QLatin1String(command), Qt::CaseInsensitive); };
        if (is("QUIT"))
            quitting = true;
        else if (is("STARTTLS"))
            stage = Stage::StartTlsAsked;
        else if (stage == Stage::StartTlsAccepted && (is("EHLO") || is("HELO"))) // sent only once the handshake is done
            stage = Stage::Secured;
        else if (is("AUTH ") && stage != Stage::Secured)
            authInClear = true;
    }
};

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    static_cast<Conversation*>(user)->Add(type, data, size);
    return 0;
}

// Returning 0 tells libcurl that the upload is complete, so a read error must abort instead, or a
// cut-off message would pass as whole.
size_t OnRead(char* buffer, size_t size, size_t count, void* user)
{
    const qint64 n = static_cast<QIODevice*>(user)->read(buffer, static_cast<qint64>(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

// The one line of a failed conversation: the server's refusal where its last answer was one,
// else libcurl's reason, with what the user can do about a certificate or a missing STARTTLS.
QString FailureLine(const SmtpRequest& request, CURLcode code, const char* error, const QString& lastReply)
{
    const QString server = QStringLiteral("the SMTP server %1 port %2").arg(request.host).arg(request.port);
    // 4xx is a temporary and 5xx a permanent refusal; the server's own words then take the place
    // of libcurl's general reason.
    if (lastReply.startsWith(QLatin1Char('4')) || lastReply.startsWith(QLatin1Char('5')))
        return QStringLiteral("The mail was not sent: %1 answered \"%2\".").arg(server, lastReply);
    // libcurl may leave the error buffer empty, in which case the standard text of the code is
    // used.
    QString reason = (error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(code))).simplified();
    switch (code) {
    case CURLE_USE_SSL_FAILED:
        reason = QStringLiteral("the server offers no STARTTLS, and with SSL enabled nothing is sent without encryption");
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        reason += QStringLiteral(" (the server's certificate is not trusted: give the file of its CA certificate in "
                                 "the E-mail Settings)");
        break;
    case CURLE_SSL_CACERT_BADFILE:
        reason += QStringLiteral(" (the CA certificate file \"%1\" cannot be read)").arg(request.caFile);
        break;
    default:
        break;
    }
    return QStringLiteral("The mail was not sent through %1: %2.").arg(server, reason);
}

QByteArray Bracketed(const QString& address)
{
    return "<" + address.toUtf8() + ">";
}

} // namespace

SmtpResult SendSmtpMessage(const SmtpRequest& request, QIODevice& message)
{
    static CurlGlobal global;
    SmtpResult result;
    // The host goes into the URL as it stands, where a character such as "/" or "@" would change
    // what the URL means.
    if (!IsPlainHostName(request.host) || request.port <= 0 || request.port > 65535) {
        result.diagnostic = QStringLiteral("Invalid SMTP server: \"%1\" port %2").arg(request.host).arg(request.port);
        return result;
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        result.diagnostic = QStringLiteral("The mail library could not be started.");
        return result;
    }
    CURL* h = curl.get();
    const bool implicit = request.security == SmtpSecurity::ImplicitTls;
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(implicit ? QLatin1String("smtps") : QLatin1String("smtp"), request.host).arg(request.port).toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeoutSeconds));
    // Gives up when less than one byte a second moves for `stallSeconds`. There is no limit on the
    // whole transfer, so a large report on a slow line can finish.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallSeconds));
    // CURLUSESSL_ALL makes the transfer fail when STARTTLS is not to be had, rather than go on in
    // plain. Implicit TLS needs no such option because the smtps scheme encrypts from the first
    // byte.
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(request.security == SmtpSecurity::StartTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    const QByteArray caFile = request.caFile.toLocal8Bit();
    // The line can still be encrypted then, but neither the certificate's issuer nor its host name
    // is checked.
    if (!request.verifyPeer) {
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    } else if (!caFile.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    }

    QByteArray user = request.user.toUtf8();
    QByteArray password = request.password.toUtf8();
    // With one of the two missing no login is set up, and the mail is offered without AUTH.
    if (!user.isEmpty() && !password.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }

    const QByteArray from = Bracketed(request.from);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_slist* rcpt = nullptr;
    for (const QString& r : request.recipients)
        rcpt = curl_slist_append(rcpt, Bracketed(r).constData());
    // libcurl does not copy the recipient list, so it has to live until the transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcptList(rcpt, &curl_slist_free_all);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);

    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &OnRead);
    curl_easy_setopt(h, CURLOPT_READDATA, &message);
    // Large reports: a megabyte a read and a send, not the default 64 KiB.
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 1L << 20);
    // The number of bytes still to come from the device; libcurl expects the upload to have this
    // size.
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size() - message.pos()));

    // Declared after `curl` and so destroyed before it. The handle must therefore be closed by
    // hand below, since closing sends QUIT and still traces into this object.
    Conversation conversation;
    // No STARTTLS is exchanged on such a line, so the stage starts as Secured and an AUTH is not
    // counted as sent in the clear.
    if (implicit)
        conversation.stage = Conversation::Stage::Secured;
    // Without the verbose option libcurl does not call the debug function.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &OnDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &conversation);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);

    const CURLcode code = curl_easy_perform(h);
    curl.reset(); // QUIT and close before the secrets go
    user.fill('\0');
    password.fill('\0');

    result.sent = code == CURLE_OK;
    // Implicit TLS counts as secured only once its handshake got as far as the greeting.
    result.secured = conversation.stage == Conversation::Stage::Secured && (!implicit || !conversation.lastReply.isEmpty());
    result.accountInClear = conversation.authInClear;
    result.startTlsOffered = conversation.startTlsOffered;
    if (!result.sent)
        result.diagnostic = FailureLine(request, code, error, conversation.lastReply);
    return result;
}
