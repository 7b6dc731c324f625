// The program's image strips as the controls load them: cut and masked with the colour each
// caller gives.

#include "platform/ui/ImageList.h"

#include <QImage>
#include <QPoint>

#include <algorithm>
#include <gtest/gtest.h>

// A picture drawn on the mask colour loses its soft edges: the edge pixels blend with that
// colour, are not the mask colour itself and so stay opaque, a coloured fringe around the image.
TEST(ImageListTest, StripImagesKeepTheirSoftEdgesUnderEachMask)
{
    const struct
    {
        UINT id;
        QColor mask;
    } strips[] = {
        {373, QColor(255, 0, 255)}, {424, QColor(255, 0, 255)}, {433, QColor(255, 0, 255)},
        {360, QColor(155, 50, 50)}, {429, Qt::white},           {453, Qt::white},
    };
    for (const auto& s : strips) {
        CImageList list;
        ASSERT_TRUE(list.Create(16, 16));
        list.Add(LoadBitmapResource(s.id), s.mask);
        ASSERT_GT(list.GetImageCount(), 0) << s.id;
        for (int i = 0; i < list.GetImageCount(); ++i) {
            const QImage image = list.GetImage(i).toImage().convertToFormat(QImage::Format_ARGB32);
            int visible = 0;
            int soft = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const int alpha = qAlpha(image.pixel(x, y));
                    visible += alpha > 0;
                    soft += alpha > 0 && alpha < 255;
                }
            if (visible > 0) {
                EXPECT_GT(soft, 0) << "strip " << s.id << ", image " << i;
            }
        }
    }
}

// The menu and button pictures are drawn pixel by pixel on white, their transparent colour: an
// outline pixel that came out near white would show as a pale fringe on a dark menu, so every
// opaque pixel beside a transparent one keeps clear of white.
TEST(ImageListTest, DrawnPicturesHaveNoPaleFringe)
{
    CImageList list;
    ASSERT_TRUE(CreateImageList16(list, 428));
    ASSERT_EQ(list.GetImageCount(), 21);
    for (int i = 0; i < list.GetImageCount(); ++i) {
        const QImage image = list.GetImage(i).toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAlpha(p) == 0)
                    continue;
                ++opaque;
                bool edge = false;
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint n(x + d.x(), y + d.y());
                    edge = edge || !image.rect().contains(n) || qAlpha(image.pixel(n)) == 0;
                }
                if (edge) {
                    EXPECT_LT(std::min({qRed(p), qGreen(p), qBlue(p)}), 0xE0) << "image " << i << " at " << x << "," << y;
                }
            }
        EXPECT_GT(opaque, 20) << "image " << i;
    }
}
