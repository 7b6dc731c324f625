#pragma once
// The one component that sends mail: a plain-text message with any number of attached files
// to one or more recipients. The caller fills the members, calls SendMail once and drops the
// object. A copy of the message is kept as <base path>.eml until it went out.
//
// Connection security, by the SSL flag and the port:
//   SSL 0, any port:   STARTTLS, encrypting without checking the server's certificate (the
//                      user asked for no secured connection, and the second attempt is plain);
//                      when the line could not be encrypted because the server offers no
//                      STARTTLS (or none answered) a second attempt in plain, with the account
//                      where one is given, and the notice text then says that it went without
//                      encryption. A server that offered STARTTLS and then failed it (refused
//                      it, broke the handshake) gets nothing in plain, and neither does one
//                      that refused on an encrypted line: a plain retry would only hand the
//                      account and the mail over in the clear.
//   SSL 1, port 465:   implicit TLS, twice at most
//   SSL 1, other port: STARTTLS required, one attempt: nothing that was to be secured goes
//                      in plain
// With SSL the server's certificate is always checked: against the CA certificate file of the
// mail settings, else the file of the setting "SmtpCaCertFile", else the system's certificates.
// The setting "SmtpImplicitTlsPort" moves the implicit-TLS port from 465 for servers that keep
// it elsewhere.

#include <QString>
#include <QStringList>

class CMorvikSendEmail
{
public:
    CMorvikSendEmail() = default;
    virtual ~CMorvikSendEmail();
    CMorvikSendEmail(const CMorvikSendEmail&) = delete;
    CMorvikSendEmail& operator=(const CMorvikSendEmail&) = delete;

    QStringList m_arrAttachments; // full paths, in attaching order; unreadable files are skipped
    QString m_strErrorText;       // a failed SendMail's reason, one line (never holds a secret)
    QString m_strNoticeText;      // one line when the account went without encryption, else empty
    QString m_strRecipients;      // one address, or several joined by ","
    QString m_strSmtpHost;
    QString m_strSenderAddress;
    QString m_strSmtpUserName;    // AUTH only when user name and password are both set
    QString m_strSmtpPassword;
    QString m_strSubject;
    QString m_strBody;
    int m_nPort = 25;
    int m_nSsl = 0;
    int m_nAuthentication = 0;    // carried for the callers; SendMail does not consult it
    QString m_strCaCertFile;      // the mail settings' CA certificate file; empty: the setting's

    QStringList GetAttachments() const { return m_arrAttachments; }
    QString GetErrorText() const { return m_strErrorText; }
    QString GetNoticeText() const { return m_strNoticeText; }
    QString GetCaCertFile() const { return m_strCaCertFile; }
    QString GetRecipients() const { return m_strRecipients; }
    QString GetSmtpHost() const { return m_strSmtpHost; }
    QString GetSenderAddress() const { return m_strSenderAddress; }
    QString GetSmtpUserName() const { return m_strSmtpUserName; }
    QString GetSmtpPassword() const { return m_strSmtpPassword; }
    QString GetSubject() const { return m_strSubject; }
    QString GetBody() const { return m_strBody; }

    // 1 when the message was handed to the server, 0 when the last attempt failed (the error
    // text says why; <basePath>.eml stays). `basePath` is a full path without extension.
    int SendMail(const QString& basePath);
};

// The recipients text split at "," with blanks trimmed and empty entries dropped.
QStringList SplitRecipients(const QString& recipients);
