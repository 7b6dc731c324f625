#include "platform/mapi/MailTransport.h"

#include "platform/mapi/ImapResponse.h"

#include <QRegularExpression>

QByteArray MailResponseReader::ReadResponse()
{
    QByteArray response = ReadLine();
    qint64 literal = TrailingLiteralLength(response);
    while (literal >= 0) {
        response += "\r\n";
        response += ReadExact(literal);
        const QByteArray rest = ReadLine();
        response += rest;
        literal = TrailingLiteralLength(rest);
    }
    return response;
}

QByteArray MailResponseReader::ReadLine()
{
    qsizetype searched = 0;
    while (true) {
        const qsizetype end = m_buffer.indexOf("\r\n", qMax<qsizetype>(0, searched - 1));
        if (end >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 2);
            return line;
        }
        searched = m_buffer.size();
        m_buffer += m_transport.ReadSome();
    }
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
