/*
 * Turns a packed bitmap into a JPEG on disk in three steps: the pixels are unpacked to top-down
 * RGB rows, libjpeg compresses those rows into memory, and the result goes through a QSaveFile
 * that is committed last. libjpeg reports fatal errors through a callback that must not return, so
 * that step jumps back into its own frame and hands the message over in the error manager. The
 * caller's error text doubles as the success flag between compressing and committing.
 */
#include "export/JpegWriter.h"

#include "platform/win/Dib.h"
#include "platform/win/ModuleFolder.h"

#include <QSaveFile>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

const QString kInvalidInput = QStringLiteral("Invalid input data");

// `base` must stay the first member: libjpeg hands back only a pointer to it, and the handler
// casts that pointer to the whole struct.
struct JpegErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void OnJpegError(j_common_ptr cinfo)
{
    // The message is formatted before the jump, while the compressor that holds its parameters is
    // still alive. Returning instead would let libjpeg continue after a fatal error.
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Compresses the rows into a memory buffer that libjpeg allocates (the caller frees it). This
// frame holds no object with a destructor, so the error handler may jump back into it.
bool CompressRows(JpegErrorManager* err, unsigned char** rows, int width, int height, unsigned char** out,
                  unsigned long* outSize)
{
    jpeg_compress_struct cinfo;
    // Zeroed before the jump point is set, so that the destroy call there finds no memory manager
    // if creation itself fails.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err->base);
    // Has to follow jpeg_std_error, which fills in every handler, including the default one that
    // ends the process.
    err->base.error_exit = OnJpegError;
    err->message[0] = '\0';
    // setjmp gives 0 on the direct pass and 1 when OnJpegError jumps here, so this branch is the
    // cleanup for a failure in any call below.
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // One call takes all rows because a memory destination never suspends.
    jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(height));
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

void SetError(QString* errorText, const QString& text)
{
    if (errorText)
        *errorText = text;
}

// Direct-colour depths give 0, so their pixel data starts right after the header.
int ColourTableEntries(int bitCount)
{
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

std::uint32_t FromTable(const unsigned char* table, int index)
{
    const unsigned char* e = table + 4 * index; // blue, green, red, reserved
    return (std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0];
}

} // namespace

std::uint32_t ExpandRgb555(std::uint16_t pixel)
{
    // Widens 5 bits to 8 with fixed ends: 0 stays 0, 1 becomes 16, 30 becomes 248 and 31 becomes
    // 255. The pixel 0x7C1F thus gives 0xFF00FF.
    const auto expand = [](unsigned v) -> std::uint32_t { return v == 0 ? 0 : v == 31 ? 255 : 8 * v + 8; };
    const std::uint32_t blue = expand(pixel & 0x1F);
    const std::uint32_t green = expand((pixel >> 5) & 0x1F);
    const std::uint32_t red = expand((pixel >> 10) & 0x1F);
    return (red << 16) | (green << 8) | blue;
}

bool ConvertDibRowsToRgb(const QByteArray* dib, int rowLength, QByteArray* rows, QString* errorText)
{
    if (!errorText)
        return false;
    BITMAPINFOHEADER h;
    if (!dib || !rows || rowLength < 1 || dib->size() < qsizetype(sizeof h)) {
        *errorText = kInvalidInput;
        return false;
    }
    std::memcpy(&h, dib->constData(), sizeof h);
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        *errorText = QStringLiteral("Invalid bitmap bit count");
        return false;
    }
    const int width = h.biWidth;
    const int height = h.biHeight;
    // The header's own size is used, so longer header variants are skipped correctly. With a
    // 40-byte header and 8 bits per pixel, the data starts at 40 + 4 * 256 = 1064.
    const qsizetype tableStart = h.biSize;
    const qsizetype dataStart = tableStart + 4 * qsizetype(ColourTableEntries(bits));
    const qsizetype stride = DibRowBytes(width, bits);
    // A negative height, which marks a top-down bitmap, is refused here; the row order below
    // relies on that.
    if (width < 1 || height < 1 || h.biSize < sizeof h || rowLength < 3 * width ||
        dib->size() < dataStart + stride * height) {
        *errorText = kInvalidInput;
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(dib->constData());
    const unsigned char* table = bytes + tableStart;
    rows->resize(qsizetype(rowLength) * height);
    for (int r = 0; r < height; ++r) {
        // The bitmap stores its bottom row first, so output row 0 reads source row height - 1.
        const unsigned char* src = bytes + dataStart + stride * (height - 1 - r);
        auto* dst = reinterpret_cast<unsigned char*>(rows->data()) + qsizetype(rowLength) * r;
        for (int x = 0; x < width; ++x) {
            std::uint32_t rgb = 0;
            switch (bits) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
            case 1: rgb = FromTable(table, (src[x / 8] >> (7 - x % 8)) & 1); break;
            case 4: rgb = FromTable(table, x % 2 == 0 ? src[x / 2] >> 4 : src[x / 2] & 0x0F); break;
            case 8: rgb = FromTable(table, src[x]); break;
            case 16: rgb = ExpandRgb555(static_cast<std::uint16_t>(src[2 * x] | (src[2 * x + 1] << 8))); break;
            case 24: rgb = (std::uint32_t(src[3 * x + 2]) << 16) | (std::uint32_t(src[3 * x + 1]) << 8) | src[3 * x]; break;
            case 32: rgb = (std::uint32_t(src[4 * x + 2]) << 16) | (std::uint32_t(src[4 * x + 1]) << 8) | src[4 * x]; break;
            }
            dst[3 * x] = static_cast<unsigned char>(rgb >> 16);
            dst[3 * x + 1] = static_cast<unsigned char>(rgb >> 8);
            dst[3 * x + 2] = static_cast<unsigned char>(rgb);
        }
    }
    return true;
}

int WriteBitmapAsJpeg(const QByteArray* dib, int quality, QString path, QString* errorText)
{
    if (!dib) {
        SetError(errorText, kInvalidInput);
        return kJpegInvalidInput;
    }
    if (!errorText)
        return kJpegInvalidInput;
    if (path.isEmpty()) {
        *errorText = kInvalidInput;
        return kJpegInvalidInput;
    }
    // Must be empty from here on, because any text found after compression counts as failure.
    errorText->clear();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *errorText = QStringLiteral("Cannot open ") + path;
        return kJpegCannotOpen;
    }
    BITMAPINFOHEADER h;
    if (dib->size() >= qsizetype(sizeof h))
        std::memcpy(&h, dib->constData(), sizeof h);
    const int width = h.biWidth;
    const int height = h.biHeight;
    QByteArray rgb;
    if (!ConvertDibRowsToRgb(dib, 3 * width, &rgb, errorText))
        return kJpegConversionFailed; // the unfinished file goes with `file`

    // libjpeg wants an array of row pointers. These point into `rgb`, which must not be resized
    // until compression is done.
    std::vector<unsigned char*> rows(static_cast<size_t>(height));
    for (int r = 0; r < height; ++r)
        rows[static_cast<size_t>(r)] = reinterpret_cast<unsigned char*>(rgb.data()) + qsizetype(3) * width * r;
    JpegErrorManager err;
    // A null pointer makes jpeg_mem_dest allocate the buffer itself with malloc, hence the plain
    // free below.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const bool compressed = CompressRows(&err, rows.data(), width, height, &out, &outSize);
    if (compressed && file.write(reinterpret_cast<const char*>(out), qint64(outSize)) != qint64(outSize))
        *errorText = QStringLiteral("Cannot write ") + path;
    else if (!compressed)
        *errorText = QString::fromLocal8Bit(err.message);
    std::free(out);
    if (!errorText->isEmpty())
        return kJpegConversionFailed;
    if (!CommitWhole(file)) {
        *errorText = QStringLiteral("Cannot write ") + path;
        return kJpegConversionFailed;
    }
    return kJpegWritten;
}
