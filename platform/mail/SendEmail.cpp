#include "platform/mail/SendEmail.h"

#include "platform/mail/MimeWriter.h"
#include "platform/mail/SmtpClient.h"
#include "platform/mapi/MailTransport.h"
#include "platform/win/ErrorText.h"
#include "platform/win/Registry.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

// The copy of the message: created for this user alone, never through a link someone else
// placed under that name. Null when it cannot be made, with errno saying why.
std::unique_ptr<QFile> CreateMessageCopy(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

void Wipe(QString& secret)
{
    secret.fill(QLatin1Char('\0'));
    secret.clear();
}

} // namespace

QStringList SplitRecipients(const QString& recipients)
{
    QStringList out;
    for (const QString& part : recipients.split(QLatin1Char(',')))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

CMorvikSendEmail::~CMorvikSendEmail()
{
    Wipe(m_strSmtpPassword);
}

int CMorvikSendEmail::SendMail(const QString& basePath)
{
    const QString host = GetSmtpHost();
    const QString sender = GetSenderAddress().trimmed();
    const QStringList recipients = SplitRecipients(GetRecipients());

    // The server becomes a URL, and addresses from files and settings go into the envelope and
    // the headers: one that could add a command, a header or a recipient is refused before
    // anything is sent.
    if (!IsPlainHostName(host) || m_nPort <= 0 || m_nPort > 65535) {
        m_strErrorText = QStringLiteral("Invalid SMTP server: \"%1\" port %2").arg(host.simplified()).arg(m_nPort);
        return 0;
    }
    if (!IsSafeMailAddress(sender)) {
        m_strErrorText = QStringLiteral("Invalid sender address: \"%1\"").arg(sender.simplified());
        return 0;
    }
    if (recipients.isEmpty()) {
        m_strErrorText = QStringLiteral("No recipient address.");
        return 0;
    }
    for (const QString& r : recipients)
        if (!IsSafeMailAddress(r)) {
            m_strErrorText = QStringLiteral("Invalid recipient address: \"%1\"").arg(r.simplified());
            return 0;
        }

    MailContent mail;
    mail.from = sender;
    mail.to = recipients;
    mail.subject = GetSubject();
    mail.body = GetBody();
    mail.attachments = GetAttachments();
    mail.date = QDateTime::currentDateTime();

    // The copy on disk is also what is uploaded. One that could not be written whole (a full
    // disk, a size limit) ends here: a short copy would be announced at its full size and
    // leave the server waiting for the rest.
    const QString emlPath = basePath + QStringLiteral(".eml");
    errno = 0;
    std::unique_ptr<QFile> message = CreateMessageCopy(emlPath);
    if (!message || !WriteMimeMessage(*message, mail) || !message->flush()) {
        const int err = errno;
        const QString reason = message && err == 0 ? message->errorString() : SystemErrorReason(err);
        if (message) {
            message.reset();
            QFile::remove(emlPath);
        }
        m_strErrorText = FileWriteFailureText(QStringLiteral("The copy of the mail"), emlPath, reason) +
                         QStringLiteral(" Nothing was sent.");
        return 0;
    }

    SmtpRequest request;
    request.host = host;
    request.port = m_nPort;
    request.user = GetSmtpUserName();
    request.password = GetSmtpPassword();
    request.caFile = GetCaCertFile().isEmpty() ? GetRegistryString(SettingsRegistryKey(), QStringLiteral("SmtpCaCertFile"))
                                               : GetCaCertFile();
    request.verifyPeer = m_nSsl != 0;
    request.from = sender;
    request.recipients = recipients;

    // Implicit TLS is the SMTPS port's (465; the setting "SmtpImplicitTlsPort" names another
    // for servers that keep it elsewhere).
    const int smtpsPort = GetRegistryInt(SettingsRegistryKey(), QStringLiteral("SmtpImplicitTlsPort"), 465);
    const bool implicitTls = m_nSsl != 0 && m_nPort == smtpsPort;
    request.security = implicitTls ? SmtpSecurity::ImplicitTls : SmtpSecurity::StartTls;
    message->seek(0);
    SmtpResult result = SendSmtpMessage(request, *message);
    bool accountInClear = result.accountInClear;
    // A second attempt: implicit TLS again on 465; in plain when SSL was not asked for and the
    // first attempt could not encrypt the line because the server offers no STARTTLS (or could
    // not be reached). A server that offered STARTTLS and then failed it is not given the
    // account and the mail in plain: that is what a box in the path that strips TLS would want.
    const bool tlsOfferedAndFailed = !implicitTls && result.startTlsOffered && !result.secured;
    if (!result.sent && (implicitTls || (m_nSsl == 0 && !result.secured && !tlsOfferedAndFailed))) {
        if (!implicitTls)
            request.security = SmtpSecurity::Plain;
        message->seek(0);
        result = SendSmtpMessage(request, *message);
        accountInClear = accountInClear || result.accountInClear;
    }
    Wipe(request.password);

    if (accountInClear)
        m_strNoticeText = QStringLiteral("The SMTP account \"%1\" was sent to the SMTP server %2 port %3 without encryption.")
                              .arg(request.user.simplified(), host)
                              .arg(m_nPort);
    if (!result.sent) {
        m_strErrorText = result.diagnostic;
        if (tlsOfferedAndFailed && m_nSsl == 0)
            m_strErrorText += QStringLiteral(" The server offers STARTTLS but the encrypted connection could not be made, so "
                                             "neither the account nor the mail was sent without encryption.");
        return 0;
    }
    message.reset();
    QFile::remove(emlPath);
    return 1;
}
