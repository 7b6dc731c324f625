// The data of a picture inside an RTF document: the image as PNG, which Word and LibreOffice
// both read in a "\pngblip" group. A chart keeps its flat colours losslessly in a small part
// of the bytes an uncompressed bitmap takes, so that a document of pictures stays small
// enough to be mailed.

#include "platform/rtf/RtfWriter.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

QByteArray PngOfImageFile(const QString& path, int* widthPixels, int* heightPixels)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Pictures are written once and mailed often: the smallest file is worth the time. For
    // PNG, quality 0 asks for the strongest compression.
    writer.setQuality(0);
    if (!writer.write(image))
        return {};
    if (widthPixels)
        *widthPixels = image.width();
    if (heightPixels)
        *heightPixels = image.height();
    return png;
}
