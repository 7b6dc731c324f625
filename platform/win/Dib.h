#pragma once
// Packed device-independent bitmaps: a BITMAPINFOHEADER, the colour table the bit count
// needs, then the pixel rows, each padded to four bytes, the bottom row first. The chart
// pictures travel in this form to the JPEG encoder.

#include <QByteArray>
#include <QImage>

#include <cstdint>

#pragma pack(push, 1)
struct BITMAPINFOHEADER
{
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; // positive: rows stored bottom-up
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 24;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The bytes of one stored row: ((width x bits per pixel + 31) div 32) x 4.
inline int DibRowBytes(int width, int bitCount)
{
    return ((width * bitCount + 31) / 32) * 4;
}

// The image as a packed 24-bit DIB (no colour table, bottom-up); empty for a null image.
QByteArray PackedDibOfImage(const QImage& image);
