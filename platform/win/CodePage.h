#pragma once
// Windows-1252, the ANSI code page of the servers and of the documents the program writes.

#include <QByteArray>
#include <QString>

#include <string_view>

// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, undefined in the code page, map to U+0081 and so on.
QString DecodeWindows1252(const char* data, qsizetype size);
// Characters the code page lacks become "?", as the system's conversion writes them.
QByteArray EncodeWindows1252(const QString& text);

// ASCII text in small letters, written into out (as many bytes); false, with out unfinished,
// when the text has a byte above ASCII.
bool LowerAscii(std::string_view text, char* out);
