#pragma once
// The chart pictures of the PDF exports as JPEG files: a packed device-independent bitmap in
// (platform/win/Dib.h), a baseline RGB JPEG of quality 100 out, through libjpeg.

#include <QByteArray>
#include <QString>

#include <cstdint>

constexpr int kJpegWritten = 0;
constexpr int kJpegConversionFailed = 30000; // the rows could not be converted or compressed
constexpr int kJpegInvalidInput = 30001;     // no bitmap, no error-text holder or an empty path
constexpr int kJpegCannotOpen = 30002;       // the file could not be created

// Writes the bitmap as a JPEG file. The quality argument is kept for the callers; the
// encoder always uses 100. The file appears only when it was written completely. Errors of
// the library end this call, never the program.
int WriteBitmapAsJpeg(const QByteArray* dib, int quality, QString path, QString* errorText);

// The bitmap's rows as red, green, blue bytes, top row first: `rows` receives biHeight rows
// of rowLength (3 x width) bytes. False with "Invalid bitmap bit count" or "Invalid input
// data" in the error text.
bool ConvertDibRowsToRgb(const QByteArray* dib, int rowLength, QByteArray* rows, QString* errorText);

// A 5-5-5 pixel as 0x00RRGGBB.
std::uint32_t ExpandRgb555(std::uint16_t pixel);
