#pragma once
// Image lists made from bitmap resources: a bitmap is a strip of equal square images, and
// white (or another mask colour) is transparent.

#include "platform/win/WinTypes.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>

class CImageList
{
public:
    bool Create(int cx, int cy);
    // Cuts the strip into images of the list's width; the mask colour becomes transparent.
    int Add(const QPixmap& strip, QColor mask = Qt::white);
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    QPixmap GetImage(int index) const { return m_images.value(index); }
    QIcon GetIcon(int index) const { return QIcon(m_images.value(index)); }
    bool IsCreated() const { return m_cx > 0; }
    int Width() const { return m_cx; }

private:
    int m_cx = 0;
    int m_cy = 0;
    QList<QPixmap> m_images;
};

// The program's bitmap resources by id: 428 the menu and button images, 429 the E-Mail Flow
// category images, 453 the main tab images, 360 the report tree images (analysis and General
// Reports), 373 the analysis grid images, 424 the status pane's task icons (433 its first caption icon). An unknown id gives
// a null pixmap.
QPixmap LoadBitmapResource(UINT id);

// A 16 x 16 image list from a bitmap resource, white transparent. FALSE when the list cannot be
// made or the bitmap has no image.
BOOL CreateImageList16(CImageList& list, UINT bitmapId);
