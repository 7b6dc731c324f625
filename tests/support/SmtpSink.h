#pragma once
// The SMTP sink of the tests (tests/servers/smtp.server.sh, see smtp/sink.py): where its
// listeners are, what it recorded, and a small reader of the messages it kept. Tests that need
// it skip with a clear message when the server script did not run. Tests run side by side, so
// each one sends to addresses of its own (UniqueAddress) and looks only for those.

#include "data/MailSettings.h"
#include "platform/mapi/MailText.h"
#include "platform/win/Registry.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <gtest/gtest.h>

namespace smtptest {

inline bool SinkRuns() { return !qEnvironmentVariable("TSN_SMTP_STARTTLS").isEmpty(); }

#define TSN_NEED_SMTP_SINK()                                                                                        \
    if (!smtptest::SinkRuns())                                                                                      \
    GTEST_SKIP() << "TSN_SMTP_STARTTLS is not set: run the tests with tests/servers/with-servers.sh"

// The listeners: "plain" (no TLS, no AUTH), "plainauth" (no TLS, login required), "starttls",
// "relay" (STARTTLS, login required after it), "tls" (implicit, login required), "brokentls"
// (STARTTLS and a login offered in the clear, the handshake broken after STARTTLS). Every one
// shows the same self-signed certificate, CaFile().
inline QString Host() { return QStringLiteral("127.0.0.1"); }
inline int Port(const QString& listener)
{
    const QByteArray var = "TSN_SMTP_" + listener.toUpper().toLatin1();
    return qEnvironmentVariable(var.constData()).section(QLatin1Char(':'), 1).toInt();
}
inline QString User() { return qEnvironmentVariable("TSN_SMTP_USER"); }
inline QString Password() { return qEnvironmentVariable("TSN_SMTP_PASSWORD"); }
inline QString CaFile() { return qEnvironmentVariable("TSN_SMTP_CACERT"); }

// Makes the mailer of this test's program folder trust the sink's certificate and take the
// sink's implicit-TLS port for the SMTPS one.
inline void TrustSink()
{
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("SmtpCaCertFile"), CaFile());
    WriteRegistryInt(SettingsRegistryKey(), QStringLiteral("SmtpImplicitTlsPort"), Port(QStringLiteral("tls")));
}

inline QString UniqueAddress(const QString& tag)
{
    return tag + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral("@tolvane.test");
}

// The E-mail Settings of a report schedule that mails through the sink's listener: the sink's
// account with login, SSL unticked, a sender of its own.
inline MailSettings AccountAt(const QString& listener)
{
    MailSettings mail;
    mail.host = Host();
    mail.port = QString::number(Port(listener));
    mail.user = User();
    mail.password = Password();
    mail.email = UniqueAddress(QStringLiteral("tessarin"));
    mail.authentication = QStringLiteral("1");
    mail.enableSsl = QStringLiteral("0");
    return mail;
}

struct Event
{
    QString event, listener, auth, from, file;
    bool tls = false;
    QStringList rcpt;
};

inline QList<Event> Events()
{
    QList<Event> out;
    QFile f(qEnvironmentVariable("TSN_SMTP_SPOOL") + QStringLiteral("/events.log"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty())
            continue;
        Event e;
        e.event = o.value(QLatin1String("event")).toString();
        e.listener = o.value(QLatin1String("listener")).toString();
        e.auth = o.value(QLatin1String("auth")).toString();
        e.from = o.value(QLatin1String("from")).toString();
        e.file = o.value(QLatin1String("file")).toString();
        e.tls = o.value(QLatin1String("tls")).toBool();
        for (const auto& r : o.value(QLatin1String("rcpt")).toArray())
            e.rcpt << r.toString();
        out << e;
    }
    return out;
}

// The events of one sender (MAIL FROM) or, for messages, one recipient.
inline QList<Event> EventsFrom(const QString& sender, const QString& kind)
{
    QList<Event> out;
    for (const Event& e : Events())
        if (e.event == kind && e.from == sender)
            out << e;
    return out;
}
inline QList<Event> MessagesTo(const QString& recipient)
{
    QList<Event> out;
    for (const Event& e : Events())
        if (e.event == QLatin1String("message") && e.rcpt.contains(recipient))
            out << e;
    return out;
}

// A received message, read as far as the tests look: headers (decoded), the text body and the
// attachments by file name, all decoded.
struct Part
{
    QHash<QString, QByteArray> headers; // lower-case name -> raw value (unfolded)
    QByteArray body;
};
struct Mail
{
    QHash<QString, QByteArray> headers;
    QString subject, text;
    QList<QPair<QString, QByteArray>> attachments; // file name, content
};

inline Part SplitPart(const QByteArray& bytes)
{
    Part p;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    const QByteArray head = end < 0 ? bytes : bytes.left(end);
    p.body = end < 0 ? QByteArray() : bytes.mid(end + 4);
    QByteArray unfolded = head;
    unfolded.replace("\r\n ", " ").replace("\r\n\t", " ");
    for (const QByteArray& line : unfolded.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            p.headers.insert(QString::fromLatin1(line.left(colon)).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return p;
}

inline QByteArray Parameter(const QByteArray& header, const QByteArray& name, bool* extended = nullptr)
{
    for (QByteArray piece : header.split(';')) {
        piece = piece.trimmed();
        const bool ext = piece.startsWith(name + "*=");
        if (ext || piece.startsWith(name + "=")) {
            if (extended)
                *extended = ext;
            QByteArray v = piece.mid(name.size() + (ext ? 2 : 1));
            if (v.startsWith('"') && v.endsWith('"'))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

// The text of a body part; the line break that ends an unencoded body is not part of the text.
inline QString TextOf(const Part& p)
{
    const QByteArray encoding = p.headers.value(QStringLiteral("content-transfer-encoding")).toLower();
    QByteArray bytes = DecodeTransferEncoding(p.body, encoding);
    if (encoding != "base64" && bytes.endsWith("\r\n"))
        bytes.chop(2);
    return QString::fromUtf8(bytes);
}

inline Mail ReadMail(const QString& path)
{
    QFile f(path);
    Mail m;
    if (!f.open(QIODevice::ReadOnly))
        return m;
    const Part top = SplitPart(f.readAll());
    m.headers = top.headers;
    m.subject = DecodeHeaderText(top.headers.value(QStringLiteral("subject")));
    const QByteArray type = top.headers.value(QStringLiteral("content-type"));
    if (!type.startsWith("multipart/")) {
        m.text = TextOf(top);
        return m;
    }
    const QByteArray boundary = "--" + Parameter(type, "boundary");
    const QList<QByteArray> pieces = top.body.split('\n');
    QByteArray current;
    QList<QByteArray> parts;
    bool inside = false;
    for (const QByteArray& rawLine : pieces) {
        const QByteArray line = rawLine.endsWith('\r') ? rawLine.chopped(1) : rawLine;
        if (line == boundary || line == boundary + "--") {
            if (inside)
                parts << current;
            current.clear();
            inside = line == boundary;
            continue;
        }
        if (inside)
            current += line + "\r\n";
    }
    for (const QByteArray& bytes : parts) {
        const Part p = SplitPart(bytes);
        const QByteArray disposition = p.headers.value(QStringLiteral("content-disposition"));
        if (!disposition.startsWith("attachment")) {
            m.text = TextOf(p);
            continue;
        }
        bool extended = false;
        const QByteArray name = Parameter(disposition, "filename", &extended);
        m.attachments << qMakePair(DecodeParameterValue(name, extended),
                                   DecodeTransferEncoding(p.body, p.headers.value(QStringLiteral("content-transfer-encoding")).toLower()));
    }
    return m;
}

} // namespace smtptest
