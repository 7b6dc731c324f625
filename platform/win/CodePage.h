#pragma once
// Windows-1252, the ANSI code page of the servers and of the documents the program writes.

#include <QByteArray>
#include <QString>

#include <string_view>

// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, undefined in the code page, map to U+0081 and so on.
QString DecodeWindows1252(const char* data, qsizetype size);
// Characters the code page lacks become "?", as the system's conversion writes them.
QByteArray EncodeWindows1252(const QString& text);
// Whether the code page holds every character of the text.
bool FitsWindows1252(const QString& text);

// UTF-8 held as bytes: a view of a byte array's bytes, and the text of UTF-8 bytes.
inline std::string_view BytesView(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}
inline QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Whether every byte is ASCII.
bool IsAsciiText(std::string_view bytes);
// ASCII text in small letters, written into out (as many bytes); false, with out unfinished,
// when the text has a byte above ASCII.
bool LowerAscii(std::string_view text, char* out);
