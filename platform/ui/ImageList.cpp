#include "platform/ui/ImageList.h"

#include <QApplication>
#include <QBitmap>
#include <QHash>
#include <QPainter>
#include <QStyle>

bool CImageList::Create(int cx, int cy)
{
    if (cx <= 0 || cy <= 0)
        return false;
    m_cx = cx;
    m_cy = cy;
    m_images.clear();
    return true;
}

int CImageList::Add(const QPixmap& strip, QColor mask)
{
    if (!IsCreated() || strip.isNull())
        return -1;
    const int first = GetImageCount();
    for (int x = 0; x + m_cx <= strip.width(); x += m_cx) {
        QPixmap image = strip.copy(x, 0, m_cx, m_cy);
        image.setMask(image.createMaskFromColor(mask));
        m_images.append(image);
    }
    return first;
}

static void InitPictureResources()
{
    Q_INIT_RESOURCE(pictures);
}

namespace {
// A strip drawn for the program: its square pictures stand one under another in the resource,
// where each can be read and edited, and are set side by side here.
QPixmap DrawnStrip(const QString& resource)
{
    InitPictureResources();
    const QPixmap column(resource);
    const int side = column.width();
    if (column.isNull() || side <= 0)
        return QPixmap();
    const int count = column.height() / side;
    QPixmap strip(side * count, side);
    QPainter p(&strip);
    for (int i = 0; i < count; ++i)
        p.drawPixmap(i * side, 0, column, 0, i * side, side, side);
    return strip;
}

// A strip of the style's standard icons; CustomBase leaves a slot empty. The pictures stand on
// a clear ground, not on the strip's mask colour: their soft edges would take on that colour,
// stay opaque after masking and show as a coloured fringe around each image.
QPixmap Strip(const std::initializer_list<QStyle::StandardPixmap>& icons)
{
    QStyle* style = QApplication::style();
    QPixmap strip(16 * static_cast<int>(icons.size()), 16);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    int x = 0;
    for (QStyle::StandardPixmap icon : icons) {
        if (icon != QStyle::SP_CustomBase)
            p.drawPixmap(x, 0, style->standardIcon(icon).pixmap(16, 16));
        x += 16;
    }
    return strip;
}

// The strip of a bitmap resource, drawn from the current style's icons.
QPixmap DrawBitmapResource(UINT id)
{
    using S = QStyle;
    switch (id) {
    case 428: // menu and button images, by their numbers in the menus and the tab strip
        return DrawnStrip(QStringLiteral(":/pictures/428.xpm"));
    case 429: // E-Mail Flow categories
        return Strip({S::SP_DirHomeIcon, S::SP_FileIcon, S::SP_ArrowForward, S::SP_ArrowBack, S::SP_FileDialogListView,
                      S::SP_DriveHDIcon});
    case 373: // analysis grids, masked magenta: closed and open envelope, exclamation mark, arrow down,
              // nothing, paper clip
        return Strip({S::SP_FileIcon, S::SP_DirOpenIcon, S::SP_MessageBoxWarning, S::SP_ArrowDown, S::SP_CustomBase,
                      S::SP_FileLinkIcon});
    case 453: // main tabs (image 0 unused)
        return Strip({S::SP_FileIcon, S::SP_ArrowRight, S::SP_DirIcon, S::SP_DriveNetIcon, S::SP_FileDialogDetailedView,
                      S::SP_BrowserReload, S::SP_ComputerIcon, S::SP_FileDialogInfoView});
    case 360: // report trees, masked red 155, green 50, blue 50: the analysis trees use images 0 to 6
              // (people, calendar, group, document, page, folder with people, scroll) and 11, the
              // General Reports categories 7 to 14
        return Strip({S::SP_DirHomeIcon, S::SP_FileDialogContentsView, S::SP_DriveNetIcon, S::SP_FileIcon,
                      S::SP_FileDialogDetailedView, S::SP_DirLinkIcon, S::SP_FileDialogListView, S::SP_DirIcon,
                      S::SP_ArrowForward, S::SP_FileDialogContentsView,
                      S::SP_BrowserReload, S::SP_DriveNetIcon, S::SP_DirOpenIcon, S::SP_ComputerIcon, S::SP_DriveHDIcon});
    case 424: // the status pane's task icons 1 to 15 (mail server, database, domain, log folders,
              // connected and not, configured and not, scan and the report tasks; 3 is a caption's
              // only; 0, 4 and 7 are not shown), masked magenta
        return Strip({S::SP_CustomBase, S::SP_DriveNetIcon, S::SP_DriveHDIcon, S::SP_FileDialogListView, S::SP_CustomBase,
                      S::SP_ComputerIcon, S::SP_DirIcon, S::SP_CustomBase, S::SP_DialogApplyButton,
                      S::SP_DialogCancelButton, S::SP_DialogApplyButton, S::SP_DialogCancelButton,
                      S::SP_FileDialogContentsView, S::SP_DirOpenIcon, S::SP_DriveNetIcon, S::SP_FileDialogDetailedView});
    case 433: // the status pane's "Server Settings" caption icon
        return Strip({S::SP_ComputerIcon});
    default:
        return QPixmap();
    }
}
} // namespace

QPixmap LoadBitmapResource(UINT id)
{
    if (QApplication::instance() == nullptr || QApplication::style() == nullptr)
        return QPixmap();
    // Every view makes its image lists from these strips, and drawing one decodes the style's
    // icon files again: each strip is drawn once per style (and shared, as pixmaps are).
    // They go with the application, before the pixmaps' platform does.
    static QHash<QPair<QString, UINT>, QPixmap> drawn;
    if (drawn.isEmpty())
        qAddPostRoutine([] { drawn.clear(); });
    const QPair<QString, UINT> key(QApplication::style()->name(), id);
    auto it = drawn.constFind(key);
    if (it == drawn.constEnd())
        it = drawn.insert(key, DrawBitmapResource(id));
    return it.value();
}

BOOL CreateImageList16(CImageList& list, UINT bitmapId)
{
    if (!list.Create(16, 16))
        return FALSE;
    return list.Add(LoadBitmapResource(bitmapId), Qt::white) >= 0;
}
