/*
 * Cuts the transport's byte stream into whole responses, and checks the form of host names. Bytes
 * arrive in chunks of any size and gather in m_buffer; ReadLine and ReadExact take from its front
 * and leave the surplus for the next call. ReadResponse alternates between the two until a line
 * announces no further literal.
 */
#include "platform/mapi/MailTransport.h"

#include "platform/mapi/ImapResponse.h"
#include "platform/mapi/MailError.h"

#include <QRegularExpression>

namespace {

// The longest line a server has reason to send: a search answer naming every message of a
// folder of millions.
constexpr qsizetype kMaxLineBytes = qsizetype(64) << 20;
// The most one response may carry, literals included: whole messages and attachments are the
// largest, and no mail server stores a message of this size.
constexpr qint64 kMaxResponseBytes = qint64(1) << 30;

QString MebibyteText(qint64 bytes)
{
    return QString::number(bytes >> 20) + QStringLiteral(" MiB");
}

} // namespace

QByteArray MailResponseReader::ReadResponse()
{
    QByteArray response = ReadLine();
    qint64 literal = TrailingLiteralLength(response);
    while (literal >= 0) {
        // Checked before the literal is read, so an oversized one is not buffered first.
        // Subtracting from the limit avoids the overflow that adding to a huge announced length
        // could cause.
        if (literal > kMaxResponseBytes - response.size())
            throw MailError(QStringLiteral("The mail server announced %1 bytes in one response, more than the %2 this "
                                           "program reads.").arg(literal).arg(MebibyteText(kMaxResponseBytes)));
        response += "\r\n";
        response += ReadExact(literal);
        const QByteArray rest = ReadLine();
        response += rest;
        // Just the line after the literal is examined, so content that happens to end in "{5}" is
        // not taken for another announcement.
        literal = TrailingLiteralLength(rest);
    }
    return response;
}

QByteArray MailResponseReader::ReadLine()
{
    qsizetype searched = 0;
    while (true) {
        // Resumes one byte back, since a chunk may end between "\r" and "\n": after "OK\r" the
        // search restarts at 2 and finds the pair once "\n" arrives.
        const qsizetype end = m_buffer.indexOf("\r\n", qMax<qsizetype>(0, searched - 1));
        if (end >= 0) {
            if (end > kMaxLineBytes)
                break;
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 2);
            return line;
        }
        if (m_buffer.size() > kMaxLineBytes)
            break;
        searched = m_buffer.size();
        m_buffer += m_transport.ReadSome();
    }
    m_buffer.clear();
    throw MailError(QStringLiteral("The mail server sent a line longer than the %1 this program reads.")
                        .arg(MebibyteText(kMaxLineBytes)));
}

QByteArray MailResponseReader::ReadExact(qint64 length)
{
    while (m_buffer.size() < length)
        m_buffer += m_transport.ReadSome();
    const QByteArray bytes = m_buffer.left(length);
    m_buffer.remove(0, length);
    return bytes;
}

bool IsPlainHostName(const QString& host)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9_.-]*[A-Za-z0-9])?$"));
    static const QRegularExpression v6(QStringLiteral("^\\[[0-9A-Fa-f:.]+\\]$"));
    return name.match(host).hasMatch() || v6.match(host).hasMatch();
}
