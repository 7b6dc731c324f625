#include "platform/mail/SmtpClient.h"

#include "platform/mapi/MailTransport.h"

#include <curl/curl.h>

#include <memory>

namespace {

struct CurlGlobal
{
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// The conversation as text, with the credentials taken out: the AUTH command keeps only its
// mechanism, and every line the client sends in answer to a 334 challenge is redacted.
struct Transcript
{
    QStringList lines;
    bool challenged = false;

    void Add(curl_infotype type, const char* data, size_t size)
    {
        if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
            return;
        const QStringList parts = QString::fromUtf8(data, static_cast<qsizetype>(size)).split(QLatin1Char('\n'));
        for (QString line : parts) {
            line = line.trimmed();
            if (line.isEmpty())
                continue;
            if (type == CURLINFO_HEADER_IN) {
                challenged = line.startsWith(QLatin1String("334"));
                lines << QStringLiteral("< ") + line;
            } else if (type == CURLINFO_HEADER_OUT) {
                if (challenged) {
                    line = QStringLiteral("<redacted>");
                    challenged = false;
                } else if (line.startsWith(QLatin1String("AUTH "), Qt::CaseInsensitive)) {
                    line = QStringLiteral("AUTH ") + line.mid(5).section(QLatin1Char(' '), 0, 0) + QStringLiteral(" <redacted>");
                }
                lines << QStringLiteral("> ") + line;
            } else {
                lines << QStringLiteral("* ") + line;
            }
        }
    }
};

int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    static_cast<Transcript*>(user)->Add(type, data, size);
    return 0;
}

size_t OnRead(char* buffer, size_t size, size_t count, void* user)
{
    const qint64 n = static_cast<QIODevice*>(user)->read(buffer, static_cast<qint64>(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

bool IsTlsFailure(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return true;
    default:
        return false;
    }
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
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeoutSeconds));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallSeconds));
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(request.security == SmtpSecurity::StartTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    const QByteArray caFile = request.caFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());

    // Credentials travel only over a secured line.
    QByteArray user = request.user.toUtf8();
    QByteArray password = request.password.toUtf8();
    const bool secured = request.security != SmtpSecurity::Plain;
    if (secured && !user.isEmpty() && !password.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }

    const QByteArray from = Bracketed(request.from);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_slist* rcpt = nullptr;
    for (const QString& r : request.recipients)
        rcpt = curl_slist_append(rcpt, Bracketed(r).constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcptList(rcpt, &curl_slist_free_all);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);

    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &OnRead);
    curl_easy_setopt(h, CURLOPT_READDATA, &message);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size() - message.pos()));

    Transcript transcript;
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &OnDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &transcript);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);

    const CURLcode code = curl_easy_perform(h);
    curl.reset(); // QUIT and close before the secrets go
    user.fill('\0');
    password.fill('\0');

    result.sent = code == CURLE_OK;
    result.startTlsMissing = code == CURLE_USE_SSL_FAILED;
    result.tlsFailed = IsTlsFailure(code);
    if (!result.sent) {
        const QString reason = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(code));
        result.diagnostic = QStringLiteral("Error %1: %2\n").arg(static_cast<int>(code)).arg(reason.trimmed())
                            + transcript.lines.join(QLatin1Char('\n'));
    }
    return result;
}
