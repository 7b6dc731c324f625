// JPEG encoding of chart pictures: every bit depth read the right way up, the result codes,
// and errors of the library that must not end the program.

#include "ExportTestSupport.h"

#include "export/JpegWriter.h"
#include "platform/win/Dib.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The largest difference of a channel between the decoded JPEG and the expected picture, on
// the top and bottom rows (away from the edge between the halves, which the colour
// subsampling of the format blurs).
int MaxDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (const int y : {0, a.height() - 1})
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// What the DIB of a bit count can hold of the picture: grey levels for the table depths,
// five bits per channel for 16.
QImage AsDepth(const QImage& image, int bitCount)
{
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = out.pixel(x, y);
            const int g = qGray(c);
            switch (bitCount) {
            case 1: out.setPixel(x, y, g >= 128 ? qRgb(255, 255, 255) : qRgb(0, 0, 0)); break;
            case 4: out.setPixel(x, y, qRgb(g / 17 * 17, g / 17 * 17, g / 17 * 17)); break;
            case 8: out.setPixel(x, y, qRgb(g, g, g)); break;
            case 16: {
                const auto five = [](int v) { v >>= 3; return v == 0 ? 0 : v == 31 ? 255 : 8 * v + 8; };
                out.setPixel(x, y, qRgb(five(qRed(c)), five(qGreen(c)), five(qBlue(c))));
                break;
            }
            default: break;
            }
        }
    return out;
}

} // namespace

TEST(JpegWriter, EveryBitDepthComesOutUprightAtItsSize)
{
    QTemporaryDir dir;
    // Odd widths so that rows are padded; a top half unlike the bottom half shows orientation.
    QImage picture(13, 6, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int x = 0; x < 13; ++x)
        for (int y = 0; y < 3; ++y)
            picture.setPixel(x, y, qRgb(200, 40, 40));
    for (const int bits : {1, 4, 8, 16, 24, 32}) {
        const QByteArray dib = MakeDib(picture, bits);
        const QString path = dir.filePath(QStringLiteral("%1.jpg").arg(bits));
        QString error = QStringLiteral("old");
        ASSERT_EQ(WriteBitmapAsJpeg(&dib, 100, path, &error), kJpegWritten) << bits << ": " << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        const QImage jpeg(path, "JPG");
        ASSERT_EQ(jpeg.size(), picture.size()) << bits;
        EXPECT_LE(MaxDifference(jpeg, AsDepth(picture, bits)), 12) << bits << " bits per pixel";
        EXPECT_GT(qRed(jpeg.pixel(6, 0)) - qGreen(jpeg.pixel(6, 0)), bits <= 8 ? -1 : 100) << "top row first";
    }
}

TEST(JpegWriter, RowsOfTheTableDepthsAndFiveBitColours)
{
    EXPECT_EQ(ExpandRgb555(0), 0u);
    EXPECT_EQ(ExpandRgb555(0x8000), 0u);                              // bit 15 is ignored
    EXPECT_EQ(ExpandRgb555((1 << 10) | (30 << 5) | 31), 0x10F8FFu); // 1, 30, 31 -> 16, 248, 255

    // A 4-bit DIB of width 5 reads five pixels per row, the low half of the third byte unused.
    QImage picture(5, 1, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QByteArray dib = MakeDib(picture, 4);
    dib[40 + 16 * 4 + 2] = static_cast<char>(0xF0 | 0x0); // pixel 4 white, the unused half black
    QByteArray rows;
    QString error;
    ASSERT_TRUE(ConvertDibRowsToRgb(&dib, 15, &rows, &error));
    EXPECT_EQ(rows, QByteArray(15, '\xFF'));
}

TEST(JpegWriter, ResultCodesAndTheirTexts)
{
    QTemporaryDir dir;
    const QByteArray dib = MakeDib(FixturePicture(8, 8), 24);
    QString error;
    EXPECT_EQ(WriteBitmapAsJpeg(nullptr, 100, dir.filePath(QStringLiteral("a.jpg")), &error), kJpegInvalidInput);
    EXPECT_EQ(error, QStringLiteral("Invalid input data"));
    EXPECT_EQ(WriteBitmapAsJpeg(&dib, 100, dir.filePath(QStringLiteral("a.jpg")), nullptr), kJpegInvalidInput);
    EXPECT_EQ(WriteBitmapAsJpeg(&dib, 100, QString(), &error), kJpegInvalidInput);
    EXPECT_EQ(error, QStringLiteral("Invalid input data"));
    const QString missing = dir.filePath(QStringLiteral("none/a.jpg"));
    EXPECT_EQ(WriteBitmapAsJpeg(&dib, 100, missing, &error), kJpegCannotOpen);
    EXPECT_EQ(error, QStringLiteral("Cannot open ") + missing);

    // Two bits per pixel: no file is left behind.
    QByteArray twoBits = dib;
    BITMAPINFOHEADER h;
    std::memcpy(&h, twoBits.constData(), sizeof h);
    h.biBitCount = 2;
    std::memcpy(twoBits.data(), &h, sizeof h);
    const QString path = dir.filePath(QStringLiteral("two.jpg"));
    EXPECT_EQ(WriteBitmapAsJpeg(&twoBits, 100, path, &error), kJpegConversionFailed);
    EXPECT_EQ(error, QStringLiteral("Invalid bitmap bit count"));
    EXPECT_FALSE(QFile::exists(path));

    // Pixel rows shorter than the header announces, and a zero width: refused, not read past.
    const QByteArray cut = dib.left(dib.size() - 10);
    EXPECT_EQ(WriteBitmapAsJpeg(&cut, 100, path, &error), kJpegConversionFailed);
    EXPECT_EQ(error, QStringLiteral("Invalid input data"));
    QByteArray empty = dib;
    h.biBitCount = 24;
    h.biWidth = 0;
    std::memcpy(empty.data(), &h, sizeof h);
    EXPECT_EQ(WriteBitmapAsJpeg(&empty, 100, path, &error), kJpegConversionFailed);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(JpegWriter, ALibraryErrorReturnsInsteadOfEndingTheProgram)
{
    // A picture wider than the format allows makes the library give up at the start.
    QTemporaryDir dir;
    BITMAPINFOHEADER h;
    h.biWidth = 70000;
    h.biHeight = 1;
    h.biBitCount = 8;
    QByteArray dib(40 + 1024 + DibRowBytes(70000, 8), '\0');
    std::memcpy(dib.data(), &h, sizeof h);
    QString error;
    const QString path = dir.filePath(QStringLiteral("wide.jpg"));
    EXPECT_EQ(WriteBitmapAsJpeg(&dib, 100, path, &error), kJpegConversionFailed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}
