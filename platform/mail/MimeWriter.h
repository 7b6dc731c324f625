#pragma once
// The Internet message of one mail: headers (encoded words for text that is not plain ASCII),
// a UTF-8 text body and the attached files as base64 parts. Lines end in CRLF. Attachments
// are streamed from their files, so a large report never sits in memory whole.

#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QStringList>

struct MailContent
{
    QString from;             // the sender's address
    QStringList to;           // one address each
    QString subject;
    QString body;             // plain text
    QStringList attachments;  // full paths, in attaching order
    QDateTime date;           // local time; the header carries its zone offset
};

// A header value as it may stand in a message: line breaks and other control characters
// become blanks (a value never starts a header of its own), and text that is not printable
// ASCII becomes UTF-8 encoded words ("=?UTF-8?B?...?=") on folded lines.
QByteArray EncodeHeaderText(const QString& text);

// "Wed, 15 May 2013 10:04:05 +0200": the date header of a local time.
QByteArray FormatMailDate(const QDateTime& local);

// The content type that a file's extension stands for (application/octet-stream otherwise).
QByteArray ContentTypeForFile(const QString& path);

// True for an address that can go into an envelope and a header as it is: not empty, and
// without line breaks, NUL, blanks at its ends, angle brackets or commas.
bool IsSafeMailAddress(const QString& address);

// Writes the message. A file that cannot be read is left out (its path is added to `skipped`
// when given) and the rest goes on. False only when the device refuses bytes.
bool WriteMimeMessage(QIODevice& out, const MailContent& mail, QStringList* skipped = nullptr);
