#pragma once
// Texts as mail servers write them: mailbox names in modified UTF-7 (IMAP), header words
// encoded by RFC 2047, parameter values by RFC 2231, bodies in base64 or quoted-printable.
// Nothing here fails: what cannot be decoded is kept as it came.

#include <QByteArray>
#include <QString>

// Modified UTF-7 of IMAP mailbox names.
QString DecodeMailboxName(const QByteArray& name);
QByteArray EncodeMailboxName(const QString& name);

// A header text with its encoded words decoded; 8-bit text outside encoded words is read as
// UTF-8 when it is valid UTF-8, otherwise as Latin-1.
QString DecodeHeaderText(const QByteArray& text);

// A MIME parameter value: an RFC 2231 value ("charset'language'%XX...") when `extended`,
// otherwise a plain or RFC 2047-encoded value.
QString DecodeParameterValue(const QByteArray& value, bool extended);

// Bytes in a named character set as text (Latin-1 when the set is unknown).
QString TextFromCharset(const QByteArray& bytes, const QByteArray& charset);

// A body part's content with its content-transfer-encoding undone ("base64",
// "quoted-printable"; anything else is returned as it is).
QByteArray DecodeTransferEncoding(const QByteArray& content, const QByteArray& encoding);
