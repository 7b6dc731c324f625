/*
 * Converts an image to 24-bit RGB and lays header and pixel rows into one block, turning the row
 * order and the colour order round.
 */
#include "platform/win/Dib.h"

#include <cstring>

QByteArray PackedDibOfImage(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width();
    const int h = rgb.height();
    const int rowBytes = DibRowBytes(w, 24);
    BITMAPINFOHEADER header;
    header.biWidth = w;
    header.biHeight = h;
    header.biSizeImage = static_cast<std::uint32_t>(rowBytes) * static_cast<std::uint32_t>(h);
    // The zero fill also supplies the row padding: 5 pixels need 15 bytes, stored as 16.
    QByteArray dib(static_cast<qsizetype>(sizeof header) + qsizetype(rowBytes) * h, '\0');
    std::memcpy(dib.data(), &header, sizeof header);
    for (int y = 0; y < h; ++y) {
        const uchar* src = rgb.constScanLine(h - 1 - y);
        char* dst = dib.data() + sizeof header + qsizetype(rowBytes) * y;
        for (int x = 0; x < w; ++x) {
            // QImage holds red, green, blue; a DIB wants blue first.
            dst[3 * x] = static_cast<char>(src[3 * x + 2]);
            dst[3 * x + 1] = static_cast<char>(src[3 * x + 1]);
            dst[3 * x + 2] = static_cast<char>(src[3 * x]);
        }
    }
    return dib;
}
