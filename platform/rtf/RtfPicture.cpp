// The metafile that carries a picture inside an RTF document: the header, the mapping mode
// with the picture's extent in pixels, one stretch-DIB record and the end record.

#include "platform/rtf/RtfWriter.h"
#include "platform/win/Dib.h"

#include <QImageReader>

namespace {

constexpr quint16 kMetaSetMapMode = 0x0103;
constexpr quint16 kMetaSetWindowOrg = 0x020B;
constexpr quint16 kMetaSetWindowExt = 0x020C;
constexpr quint16 kMetaStretchDib = 0x0F43;
constexpr quint16 kMetaEof = 0x0000;
constexpr quint16 kMapAnisotropic = 8;
constexpr quint32 kSrcCopy = 0x00CC0020;

void Put16(QByteArray& out, quint16 v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void Put32(QByteArray& out, quint32 v)
{
    Put16(out, static_cast<quint16>(v & 0xFFFF));
    Put16(out, static_cast<quint16>(v >> 16));
}

// One record: its size in 16-bit words, its function, then the parameters.
QByteArray Record(quint16 function, const QByteArray& params)
{
    QByteArray r;
    Put32(r, static_cast<quint32>((6 + params.size() + 1) / 2));
    Put16(r, function);
    r += params;
    if (r.size() % 2)
        r += '\0';
    return r;
}

} // namespace

QByteArray MetafileOfImageFile(const QString& path, int* widthPixels, int* heightPixels)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull() || image.width() > 0x7FFF || image.height() > 0x7FFF)
        return {};
    const int w = image.width();
    const int h = image.height();

    QByteArray params;
    Put16(params, kMapAnisotropic);
    QByteArray records = Record(kMetaSetMapMode, params);
    params.clear();
    Put16(params, 0);
    Put16(params, 0);
    records += Record(kMetaSetWindowOrg, params);
    params.clear();
    Put16(params, static_cast<quint16>(h));
    Put16(params, static_cast<quint16>(w));
    records += Record(kMetaSetWindowExt, params);

    params.clear();
    Put32(params, kSrcCopy);
    Put16(params, 0); // colours are RGB values, not palette indexes
    Put16(params, static_cast<quint16>(h)); // source height, width, y, x
    Put16(params, static_cast<quint16>(w));
    Put16(params, 0);
    Put16(params, 0);
    Put16(params, static_cast<quint16>(h)); // destination height, width, y, x
    Put16(params, static_cast<quint16>(w));
    Put16(params, 0);
    Put16(params, 0);
    params += PackedDibOfImage(image);
    const QByteArray stretch = Record(kMetaStretchDib, params);
    records += stretch;
    records += Record(kMetaEof, {});

    QByteArray header;
    Put16(header, 1);      // in memory
    Put16(header, 9);      // header words
    Put16(header, 0x0300); // version
    Put32(header, static_cast<quint32>((18 + records.size()) / 2));
    Put16(header, 0); // objects
    Put32(header, static_cast<quint32>(stretch.size() / 2));
    Put16(header, 0);
    if (widthPixels)
        *widthPixels = w;
    if (heightPixels)
        *heightPixels = h;
    return header + records;
}
