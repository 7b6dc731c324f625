#pragma once
// The settings files are UTF-16LE text without byte-order mark.

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

// The units of the bytes, two bytes each, low byte first; an odd last byte is dropped.
QString DecodeUtf16Le(const QByteArray& bytes);
QByteArray EncodeUtf16Le(const QString& text);
// The same bytes written at `out`, which has room for two a character; the end of them.
char* PutUtf16Le(char* out, QStringView text);
char* PutUtf16Le(char* out, QLatin1StringView text);
