#pragma once
// The settings files are UTF-16LE text without byte-order mark.

#include <QByteArray>
#include <QString>

// The units of the bytes, two bytes each, low byte first; an odd last byte is dropped.
QString DecodeUtf16Le(const QByteArray& bytes);
QByteArray EncodeUtf16Le(const QString& text);
