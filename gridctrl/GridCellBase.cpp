/*
 * Holds what cells share whatever their storage: merge data, copying, measuring, screen drawing,
 * printing and the loading of picture files. Draw and PrintCell both resolve colours against the
 * default cell, paint the background, then edges and images, and put the text on top, shrinking
 * one rectangle as they go so that later steps stay clear of earlier ones. Both save the device
 * state and must restore it on each way out after that. Measuring adds margins and image room to
 * the text size. Picture names are resolved to a file inside the picture folder before being
 * loaded, scaled and centred.
 */
#include "gridctrl/GridCellBase.h"

#include "gridctrl/GridCell.h"
#include "gridctrl/GridCtrl.h"
#include "platform/win/ModuleFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>

namespace {

constexpr COLORREF kSelectedBack = RGB(182, 202, 234);

// The grid's image-list picture for an index, or null.
const QPixmap* ListImage(const CGridCtrl* pGrid, int image)
{
    // The tests run from cheap to dependent: the list is asked for its size only once grid and
    // list are known to exist. An index of -1 means no image.
    if (image < 0 || pGrid == nullptr || pGrid->GetImageList() == nullptr || image >= pGrid->GetImageList()->size())
        return nullptr;
    return &pGrid->GetImageList()->at(image);
}

// A fixed cell's flat edge: light along the top and left, dark along the right and bottom.
void DrawFixedEdgeLines(CGridDC* pDC, const CGridRect& rect)
{
    const COLORREF light = GetGridSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = GetGridSysColor(COLOR_3DDKSHADOW);
    pDC->Line(rect.right, rect.top, rect.left, rect.top, light);
    pDC->Line(rect.left, rect.top, rect.left, rect.bottom, light);
    pDC->Line(rect.right, rect.top, rect.right, rect.bottom, dark);
    pDC->Line(rect.right, rect.bottom, rect.left, rect.bottom, dark);
}

} // namespace

CGridCellBase::CGridCellBase() = default;
CGridCellBase::~CGridCellBase() = default;

// The two fixed bits of the state select the default cell, so a cell's state must be set before
// its defaults are right. Null without a grid.
CGridDefaultCell* CGridCellBase::GetDefaultCell() const
{
    CGridCtrl* pGrid = GetGrid();
    if (pGrid == nullptr)
        return nullptr;
    const DWORD state = GetState();
    return pGrid->GetDefaultCell((state & GVIS_FIXEDROW) != 0, (state & GVIS_FIXEDCOL) != 0);
}

// Once made, the part stays for the life of the cell; later resets only write empty values into
// it.
CGridCellRare& CGridCellBase::Rare()
{
    if (!m_pRare)
        m_pRare = std::make_unique<CGridCellRare>();
    return *m_pRare;
}

const QPixmap& CGridCellBase::GetPictureBitmap() const
{
    // Shared empty pixmap, so that a reference can be returned for a cell without a rare part.
    static const QPixmap none;
    return m_pRare ? m_pRare->pictureBitmap : none;
}

void CGridCellBase::SetMergeRange(const CellRange& range)
{
    SetRare(&CGridCellRare::mergeRange, range);
}

bool CGridCellBase::SetMergeParent(const CCellID& parent)
{
    SetRare(&CGridCellRare::mergeParent, parent);
    // Row -1 means no parent. The flag repeats that outside the rare part and must change together
    // with it.
    m_bHasMergeParent = parent.row != -1;
    return m_bHasMergeParent;
}

// Copies through the virtual setters and getters, so the two cells may be of different classes. A
// CGridCell returns its format and margin already resolved, so the copy holds the values of this
// moment and no longer follows the default cell; colours and font keep their "unset" state.
void CGridCellBase::CopyFrom(const CGridCellBase& other)
{
    if (&other == this)
        return;
    SetGrid(other.GetGrid());
    SetText(other.GetText());
    SetImage(other.GetImage());
    SetData(other.GetData());
    SetState(other.GetState());
    SetFormat(other.GetFormat());
    SetTextClr(other.GetTextClr());
    SetBackClr(other.GetBackClr());
    // Without this test the default cell's font would be stored as the copy's own.
    SetFont(other.IsDefaultFont() ? nullptr : other.GetFont());
    SetMargin(other.GetMargin());
    SetTag(other.GetTag());
    SetImageFile(other.GetImageFile());
    SetMergeParent(other.GetMergeParent());
    SetMergeRange(other.GetMergeRange());
    SetMerged(other.IsMerged());
    SetRare(&CGridCellRare::spareRange, other.GetSpareRange());
    m_bSpareFlag2 = other.m_bSpareFlag2;
    SetExtraValue6(other.GetExtraValue6());
    SetExtraValue5(other.GetExtraValue5());
    SetExtraValue3(other.GetExtraValue3());
    SetExtraValue4(other.GetExtraValue4());
    m_bSpareFlag1 = other.m_bSpareFlag1;
    SetExtraValue7(other.GetExtraValue7());
    SetExtraValue8(other.GetExtraValue8());
    SetExtraValue9(other.GetExtraValue9());
}

void CGridCellBase::Reset()
{
    m_nState = 0;
    // Empty values make no rare part in a cell that has none, so resetting a plain cell allocates
    // nothing.
    SetMergeRange(CellRange());
    SetMergeParent(CCellID());
    m_bMerged = false;
    m_bSpareFlag2 = false;
}

BOOL CGridCellBase::OnSetCursor(QWidget* window)
{
    if (window)
        window->setCursor(Qt::ArrowCursor);
    return TRUE;
}

// Moves only the left edge, past the image: a picture 16 wide with margin 3 shifts it by 20.
BOOL CGridCellBase::GetTextRect(CGridRect& rect)
{
    if (const QPixmap* pm = ListImage(GetGrid(), GetImage()))
        rect.left += pm->width() + static_cast<int>(GetMargin()) + 1;
    return TRUE;
}

QSize CGridCellBase::GetTextExtent(const QString& text, CGridDC* pDC)
{
    CGridCtrl* pGrid = GetGrid();
    CGridDefaultCell* pDefault = GetDefaultCell();
    // With no text, or nothing to measure on, the default cell's size is the answer, so empty
    // cells still get a usable extent.
    if (text.isEmpty() || (pDC == nullptr && pGrid == nullptr)) {
        if (pDefault == nullptr)
            return QSize(0, 0);
        return QSize(pDefault->GetWidth(), pDefault->GetHeight());
    }

    CGridDC screenDC(pGrid ? static_cast<QPaintDevice*>(pGrid->viewport()) : nullptr);
    CGridDC* dc = pDC ? pDC : &screenDC;
    const QFont oldFont = dc->SelectFont(GetFontObject());

    const DWORD format = GetFormat();
    QSize size;
    // DT_SINGLELINE overrides DT_WORDBREAK: the text is then measured as one line.
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
        size = dc->GetTextExtent(text);
    } else {
        // The rectangle is made as wide as the longest line, plus one, so that the measuring call
        // breaks only at the line ends already in the text.
        int widest = 0;
        for (const QString& piece : text.split(u'\n'))
            widest = std::max(widest, dc->GetTextExtent(piece).width());
        CGridRect rc(0, 0, widest + 1, 0);
        dc->DrawText(text, rc, format | DT_CALCRECT);
        size = QSize(rc.Width(), rc.Height());
    }
    const int margin = static_cast<int>(GetMargin());
    // Text of 50 x 14 with margin 3 becomes 62 x 20.
    size.rwidth() += 4 * margin; // Qt fonts report no overhang
    size.rheight() += 2 * margin;

    const LOGFONTW* plf = GetFont();
    // Escapement is in tenths of a degree, so these are quarter turns: width and height swap, and
    // 62 x 20 becomes 20 x 74.
    if (plf && (plf->lfEscapement == 900 || plf->lfEscapement == -900))
        size = QSize(size.height(), size.width() + 4 * margin);

    // The device may be the caller's, so its font is put back.
    dc->SelectFont(oldFont);
    return size;
}

// Adds the image beside the text: 62 x 20 with a 16 x 24 picture gives 79 x 25.
QSize CGridCellBase::GetCellExtent(CGridDC* pDC)
{
    QSize size = GetTextExtent(GetText(), pDC);
    if (const QPixmap* pm = ListImage(GetGrid(), GetImage())) {
        size.rwidth() += pm->width() + 1;
        size.setHeight(std::max(size.height(), pm->height() + 1));
    }
    return size;
}

// The rectangle is a copy, changed freely below. Its right and bottom are where the grid lines
// run, so fills widen it by one to cover them and then step back.
BOOL CGridCellBase::Draw(CGridDC* pDC, int nRow, int nCol, CGridRect rect, BOOL bEraseBkgnd)
{
    // A covered cell of a merged range: its range's top-left cell paints the whole range.
    if (IsCoveredCell())
        return TRUE;

    CGridCtrl* pGrid = GetGrid();
    if (pGrid == nullptr || pDC == nullptr || rect.Width() <= 0 || rect.Height() <= 0)
        return FALSE;

    pDC->SaveDC();
    CGridDefaultCell* pDefault = GetDefaultCell();
    if (pDefault == nullptr) {
        pDC->RestoreDC();
        return FALSE;
    }

    COLORREF textClr = GetTextClr() == CLR_DEFAULT ? pDefault->GetTextClr() : GetTextClr();
    COLORREF backClr;
    if (GetBackClr() == CLR_DEFAULT) {
        backClr = pDefault->GetBackClr();
    } else {
        // A cell with its own background is filled even when the caller asked for no erasing.
        bEraseBkgnd = TRUE;
        backClr = GetBackClr();
    }

    if (IsFocused() || IsDropHighlighted()) {
        if (IsSelected()) {
            textClr = GetGridSysColor(COLOR_HIGHLIGHTTEXT);
            backClr = kSelectedBack;
            bEraseBkgnd = TRUE;
        }
        rect.right++;
        rect.bottom++;
        if (bEraseBkgnd)
            pDC->FillSolidRect(rect, backClr);
        // The frame goes inside the grid lines when there are any, else over the full fill. Both
        // paths end alike: (0, 0, 100, 20) leaves as (0, 1, 99, 19).
        if (pGrid->GetGridLines() != GVL_NONE) {
            rect.right--;
            rect.bottom--;
        }
        if (pGrid->GetFrameFocusCell())
            pDC->FrameRect(rect, textClr);
        pDC->SetTextColor(textClr);
        if (pGrid->GetGridLines() == GVL_NONE) {
            rect.right--;
            rect.bottom--;
        }
        rect.top++;
        rect.right--;
        rect.bottom--;
    } else if (IsSelected()) {
        rect.right++;
        rect.bottom++;
        // Filled whatever bEraseBkgnd says, as the selection colour would not show otherwise.
        pDC->FillSolidRect(rect, kSelectedBack);
        rect.right--;
        rect.bottom--;
        pDC->SetTextColor(GetGridSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        if (bEraseBkgnd) {
            rect.right++;
            rect.bottom++;
            pDC->FillSolidRect(rect, backClr);
            rect.right--;
            rect.bottom--;
        }
        pDC->SetTextColor(textClr);
    }

    if (IsFixed()) {
        const CCellID focus = pGrid->GetFocusCell();
        // Headers in line with the focus cell are drawn raised, the others flat. IsValid keeps a
        // missing focus cell from matching.
        if (pGrid->GetTrackFocusCell() && pGrid->IsValid(focus) && (focus.row == nRow || focus.col == nCol)) {
            CGridRect edge = rect;
            edge.right++;
            edge.bottom++;
            pDC->DrawEdgeRaised(edge);
        } else {
            DrawFixedEdgeLines(pDC, rect);
        }
        rect.DeflateRect(1, 1);
    }

    // When printing, the font already selected in the device stays.
    if (!pDC->IsPrinting())
        pDC->SelectFont(GetFontObject());

    const int margin = static_cast<int>(GetMargin());
    rect.DeflateRect(margin, 0);

    if (const QPixmap* pm = ListImage(pGrid, GetImage())) {
        // An image too large for the cell is left out rather than cut; two margins of excess are
        // tolerated.
        if (rect.left + pm->width() + 1 <= rect.right + 2 * margin && rect.top + pm->height() + 1 <= rect.bottom + 2 * margin)
            pDC->DrawPixmap(CGridRect(rect.right - 10, rect.top, rect.right - 10 + pm->width(), rect.top + pm->height()), *pm);
    }

    const QString pictureFile = GetImageFile();
    if (!pictureFile.isEmpty()) {
        QPixmap& bitmap = Rare().pictureBitmap;
        // Cleared before loading, so that after a failure GetPictureBitmap doesn't return the
        // previous picture. The file is read again at each drawing.
        bitmap = QPixmap();
        const QString path = ResolveGridPictureFile(pictureFile);
        if (!path.isEmpty()) {
            const QImage picture(path);
            // An image width or height of zero or less gives a null bitmap, and then nothing is
            // drawn.
            if (!picture.isNull())
                bitmap = PictureToBitmap(picture, GetImageWidth(), GetImageHeight());
        }
        if (!bitmap.isNull()) {
            // The target is larger than the cell: with (100, 50, 200, 70) and a 40 x 30 picture it
            // is (25, 30, 240, 100), and the picture lands at (112, 50, 152, 80), below the cell's
            // bottom edge.
            CGridRect pictureRect = rect;
            pictureRect.left -= 75;
            pictureRect.top -= 20;
            pictureRect.right += GetImageWidth();
            pictureRect.bottom += GetImageHeight();
            DrawBitmapFitted(pDC, bitmap, pictureRect);
        }
    }

    if (nRow == 0 && pGrid->GetSortColumn() == nCol && nCol >= 0) {
        // The sort mark follows the text height, 16 giving 12; in a rectangle only 12 high it
        // falls to 8. Very low rows can make it negative, hence the test for size > 0 below.
        int size = pDC->GetTextExtent(QStringLiteral("M")).height() - 4;
        if (size >= rect.Height())
            size = rect.Height() - 4;
        const LOGFONTW* plf = GetFont();
        const bool vertical = plf && plf->lfEscapement == 900;
        if (size > 0 && rect.left + size < rect.right + 2 * margin) {
            const int top = rect.bottom - size - 2;
            const int left = vertical ? (rect.left + rect.right - size) / 2 : rect.right - size;
            QPolygon tri;
            // Ascending points up, descending down.
            if (pGrid->GetSortAscending())
                tri << QPoint(left + size / 2, top) << QPoint(left, top + size) << QPoint(left + size, top + size);
            else
                tri << QPoint(left, top) << QPoint(left + size, top) << QPoint(left + size / 2, top + size);
            // The light outline, one pixel right and down, goes first so that the dark one lies
            // over it.
            pDC->PolygonOutline(tri.translated(1, 1), GetGridSysColor(COLOR_BTNHIGHLIGHT));
            pDC->PolygonOutline(tri, GetGridSysColor(COLOR_BTNSHADOW));
            // Keeps horizontal text from running under the mark; with vertical text the mark is
            // centred at the bottom instead.
            if (!vertical)
                rect.right -= size;
        }
    }

    GetTextRect(rect);
    // DT_NOPREFIX shows an ampersand as itself rather than as an underline.
    pDC->DrawText(GetText(), rect, GetFormat() | DT_NOPREFIX);

    pDC->RestoreDC();
    return TRUE;
}

// Follows the order of Draw but ignores focus, selection, picture files and the sort mark.
BOOL CGridCellBase::PrintCell(CGridDC* pDC, int nRow, int nCol, CGridRect rect)
{
    if (IsCoveredCell())
        return TRUE;

    CGridCtrl* pGrid = GetGrid();
    if (pGrid == nullptr || pDC == nullptr)
        return FALSE;

    // Title and section heading cells (and the closing line of the attachments report) sit in
    // the hidden first column and widen their rectangle to their text below, so a zero width
    // does not stop them; every other cell with no area prints nothing.
    const LPARAM data = GetData();
    const QString text = GetText();
    const bool widensToTitle = data == CELLSTYLE_TITLE || data == CELLSTYLE_SECTION_HEADING;
    const bool widensToClosingLine = !widensToTitle &&
        pGrid->GridReportType == GRIDREPORT_ATTACHMENTS_PER_MAILBOX &&
        (text.contains(QStringLiteral("Report completed at: ")) ||
         text.contains(QStringLiteral("Report generation was canceled by user")));
    if (rect.Height() <= 0 || (rect.Width() <= 0 && !widensToTitle && !widensToClosingLine))
        return FALSE;

    pDC->SaveDC();
    CGridDefaultCell* pDefault = GetDefaultCell();
    if (pDefault == nullptr) {
        pDC->RestoreDC();
        return FALSE;
    }

    // An ordinary cell is filled only when its own colour differs from the default, so plain cells
    // leave the paper untouched.
    bool hasBack = false;
    COLORREF backClr = 0;
    if (IsFixed()) {
        hasBack = true;
        backClr = GetBackClr() == CLR_DEFAULT ? pDefault->GetBackClr() : GetBackClr();
    } else if (GetBackClr() != CLR_DEFAULT && GetBackClr() != pDefault->GetBackClr()) {
        hasBack = true;
        backClr = GetBackClr();
    }
    COLORREF textClr = GetTextClr() == CLR_DEFAULT ? pDefault->GetTextClr() : GetTextClr();
    // On a two-colour device text without a fill is darkened channel by channel: RGB(101, 101,
    // 101) becomes RGB(30, 59, 11).
    if (pDC->GetNumColors() == 2 && !hasBack) {
        textClr = RGB(static_cast<int>(GetRValue(textClr) * 0.3), static_cast<int>(GetGValue(textClr) * 0.59),
                      static_cast<int>(GetBValue(textClr) * 0.11));
    }
    if (hasBack) {
        CGridRect fill = rect;
        fill.right++;
        fill.bottom++;
        if ((pGrid->GridReportType == GRIDREPORT_USERS_DETAILS || pGrid->GridReportType == GRIDREPORT_FOLDER_PERMISSIONS) &&
            data == CELLSTYLE_SECTION_HEADING) {
            // Across the grid's whole printed width.
            int right = -1;
            // The sum starts at -1 and gets 1 back below: columns of 100 and 50 give a right edge
            // of 150, counted from zero and not from this cell's left.
            for (int c = 0; c < pGrid->GetColumnCount(); ++c)
                right += pGrid->GetPrintColumnWidth(c);
            fill.right = right + 1;
        }
        pDC->FillSolidRect(fill, backClr);
    }
    pDC->SetTextColor(textClr);

    // Must come before the text is measured below, or the widths would belong to another font.
    pDC->SelectFont(GetFontObject());

    if (IsFixed() && pGrid->GetGridLines() != GVL_NONE) {
        DrawFixedEdgeLines(pDC, rect);
        rect.DeflateRect(1, 1);
    }

    const int margin = static_cast<int>(GetMargin());
    rect.DeflateRect(margin, 0);
    if (const QPixmap* pm = ListImage(pGrid, GetImage())) {
        pDC->DrawPixmap(CGridRect(rect.left, rect.top, rect.left + pm->width(), rect.top + pm->height()), *pm);
        // Makes room for the image here, since printing doesn't call GetTextRect.
        rect.left += pm->width() + margin;
    }

    // Measured on a copy, so that only the cells that may widen change their rectangle. A title
    // grows only if its text needs more room; the closing line is always set to its text.
    CGridRect needed = rect;
    pDC->DrawText(text, needed, DT_CALCRECT);
    if (widensToTitle) {
        if (rect.Width() < needed.right)
            rect.right = needed.right + 15;
    } else if (widensToClosingLine) {
        rect.right = needed.right + 15;
    }

    pDC->DrawText(text, rect, GetFormat() | DT_NOPREFIX);
    pDC->RestoreDC();
    return TRUE;
}

// ---- pictures ----------------------------------------------------------------------------------

QString GridPictureFolder()
{
    return GetModuleFolder() + QStringLiteral("Images/");
}

// Returns empty for every refusal, which Draw treats as no picture. The name is first judged as
// text, then by where it really leads on disk.
QString ResolveGridPictureFile(const QString& name)
{
    if (name.isEmpty())
        return QString();
    QString relative = name;
    // Done first, so that the tests below need to know only one separator.
    relative.replace(u'\\', u'/');
    // Only names inside the picture folder: no absolute paths, drives, schemes or resources.
    if (relative.startsWith(u'/') || relative.contains(u':') || QDir::isAbsolutePath(relative))
        return QString();
    // The root is made canonical too, because it is compared with a canonical path; a link in the
    // program's own path would otherwise make every name fail. Empty when the folder doesn't
    // exist.
    const QString root = QDir(GridPictureFolder()).canonicalPath();
    if (root.isEmpty())
        return QString();
    const QFileInfo info(QDir(root).absoluteFilePath(relative));
    // Resolves ".." and links, and is empty for a file that doesn't exist.
    const QString canonical = info.canonicalFilePath();
    // The added slash matters: with root /app/Images, the path /app/Images2/a.png starts with the
    // root but not with the root and a slash.
    if (canonical.isEmpty() || !canonical.startsWith(root + u'/'))
        return QString();
    if (!QFileInfo(canonical).isFile())
        return QString();
    return canonical;
}

// Stretches the picture to exactly the given size; its proportions are not kept.
QPixmap RenderPictureToBitmap(const QImage& picture, int width, int height)
{
    if (picture.isNull() || width <= 0 || height <= 0)
        return QPixmap();
    QPixmap bitmap(width, height);
    bitmap.fill(Qt::white);
    QPainter p(&bitmap);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, width, height), picture);
    // The painter must let go of the pixmap before it is returned.
    p.end();
    return bitmap;
}

QPixmap PictureToBitmap(const QImage& picture, int width, int height)
{
    return RenderPictureToBitmap(picture, width, height);
}

// Limits width first, then height on the already reduced size, keeping proportions up to rounding.
// A 200 x 100 bitmap in (0, 0, 100, 40) becomes 100 x 50, then 80 x 40, placed at (10, 0, 90, 40).
CGridRect FitBitmapRect(int w, int h, const CGridRect& rect)
{
    const int W = rect.Width();
    const int H = rect.Height();
    if (w > W && w > 0) {
        h = W * h / w;
        w = W;
    }
    if (h > H && h > 0) {
        w = H * w / h;
        h = H;
    }
    const int x = (rect.left + rect.right - w) / 2;
    const int y = (rect.top + rect.bottom - h) / 2;
    return CGridRect(x, y, x + w, y + h);
}

CGridRect DrawBitmapFitted(CGridDC* pDC, const QPixmap& bitmap, const CGridRect& rect)
{
    const CGridRect used = FitBitmapRect(bitmap.width(), bitmap.height(), rect);
    // Without a device the call only computes the rectangle.
    if (pDC)
        pDC->DrawPixmap(used, bitmap);
    return used;
}
