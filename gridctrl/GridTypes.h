#pragma once
// Small types of the report grid: cell ids and ranges, rectangles with the framework's edge
// rules, the item record, fonts as the cells store them, and the numbers (draw-text flags,
// state bits, notification codes, key and scroll codes) that the grid and its callers share.

#include "platform/win/WindowMessages.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

// ---- cells and ranges ------------------------------------------------------------------------

// A cell position; -1 in either member means "no cell".
struct CCellID
{
    int row = -1;
    int col = -1;

    CCellID() = default;
    CCellID(int r, int c) : row(r), col(c) {}
    // Valid as a position at all; whether it lies inside a grid is the grid's question.
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CCellID& o) const { return row == o.row && col == o.col; }
    bool operator!=(const CCellID& o) const { return !(*this == o); }
};

struct CellRange
{
    int minRow = -1;
    int minCol = -1;
    int maxRow = -1;
    int maxCol = -1;

    CellRange() = default;
    CellRange(int r1, int c1, int r2, int c2) : minRow(r1), minCol(c1), maxRow(r2), maxCol(c2) {}
    bool IsValid() const
    {
        return minRow >= 0 && minCol >= 0 && maxRow >= 0 && maxCol >= 0 && minRow <= maxRow &&
            minCol <= maxCol;
    }
    // (max col - min col + 1) x (max row - min row + 1): the empty range counts as one cell.
    long long Count() const
    {
        return static_cast<long long>(maxCol - minCol + 1) * (maxRow - minRow + 1);
    }
    bool InRange(int r, int c) const { return r >= minRow && r <= maxRow && c >= minCol && c <= maxCol; }
    CCellID GetTopLeft() const { return CCellID(minRow, minCol); }
    bool operator==(const CellRange& o) const
    {
        return minRow == o.minRow && minCol == o.minCol && maxRow == o.maxRow && maxCol == o.maxCol;
    }
};

// ---- rectangles ------------------------------------------------------------------------------

// A rectangle in the framework's manner: filling covers [left, right) x [top, bottom), so a
// cell rectangle whose right and bottom edges are its grid-line pixels is grown by one before
// it is filled.
struct CGridRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    CGridRect() = default;
    CGridRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    static CGridRect FromQRect(const QRect& r) { return CGridRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool PtInRect(const QPoint& p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
    QPoint TopLeft() const { return QPoint(left, top); }
    void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void InflateRect(int dx, int dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    // Filled area as a Qt rectangle.
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    bool operator==(const CGridRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// ---- colours ---------------------------------------------------------------------------------

// "Use the default cell's colour".
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// System colour indexes the grid reads; answered from the application palette.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;

COLORREF GetGridSysColor(int index);
QColor ToQColor(COLORREF c);
COLORREF FromQColor(const QColor& c);

// ---- fonts -----------------------------------------------------------------------------------

// A font description as cells keep it (92 bytes, as the record the item record carries).
// A negative height is the character height in pixels, a positive one the cell height
// (ascent + descent).
struct LOGFONTW
{
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char16_t lfFaceName[32] = {};
};
static_assert(sizeof(LOGFONTW) == 92, "the font record keeps its size");

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

void SetFaceName(LOGFONTW& lf, const QString& face);
QString GetFaceName(const LOGFONTW& lf);
// The font to draw with; positive heights are mapped to the pixel size whose line height fits.
QFont LogFontToQFont(const LOGFONTW& lf);
// The record of a Qt font (pixel height as a negative height).
LOGFONTW QFontToLogFont(const QFont& font);
// The stock user-interface font: the application's family at 11 pixels, normal weight.
LOGFONTW DefaultGuiLogFont();

// ---- draw-text flags ------------------------------------------------------------------------

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// ---- the item record -------------------------------------------------------------------------

constexpr UINT GVIF_TEXT = 0x001;
constexpr UINT GVIF_IMAGE = 0x002;
constexpr UINT GVIF_PARAM = 0x004;
constexpr UINT GVIF_STATE = 0x008;
constexpr UINT GVIF_BKCLR = 0x010;
constexpr UINT GVIF_FGCLR = 0x020;
constexpr UINT GVIF_FORMAT = 0x040;
constexpr UINT GVIF_FONT = 0x080;
constexpr UINT GVIF_MARGIN = 0x100;

struct GV_ITEM
{
    int row = 0;
    int col = 0;
    UINT mask = 0;
    UINT nState = 0;
    UINT nFormat = 0;
    int iImage = -1;
    COLORREF crBkClr = CLR_DEFAULT;
    COLORREF crFgClr = CLR_DEFAULT;
    LPARAM lParam = 0;
    LOGFONTW lfFont;
    UINT nMargin = 0;
    QString strText;
};

// ---- cell states -----------------------------------------------------------------------------

constexpr DWORD GVIS_FOCUSED = 0x01;
constexpr DWORD GVIS_SELECTED = 0x02;
constexpr DWORD GVIS_DROPHILITED = 0x04;
constexpr DWORD GVIS_READONLY = 0x08;
constexpr DWORD GVIS_FIXED = 0x10;
constexpr DWORD GVIS_FIXEDROW = 0x20;
constexpr DWORD GVIS_FIXEDCOL = 0x40;
constexpr DWORD GVIS_MODIFIED = 0x80;

// The marks the report builders put into a styled cell's data (with the tag "Set").
enum CellStyleCode : int {
    CELLSTYLE_TITLE = 1,          // the report title cell
    CELLSTYLE_SECTION_HEADING = 3, // a section heading row
    CELLSTYLE_COLUMN_HEADING = 4, // a column heading cell on grey
};
inline const QString kCellStyleTag = QStringLiteral("Set");

// ---- grid settings ---------------------------------------------------------------------------

constexpr int GVL_NONE = 0;
constexpr int GVL_HORZ = 1;
constexpr int GVL_VERT = 2;
constexpr int GVL_BOTH = 3;

constexpr UINT GVS_HEADER = 1; // auto-size over the fixed rows
constexpr UINT GVS_DATA = 2;   // auto-size over the data rows
constexpr UINT GVS_BOTH = 3;

// The built-in report ids that change how a report prints.
constexpr int GRIDREPORT_USERS_DETAILS = 5;
constexpr int GRIDREPORT_FOLDER_PERMISSIONS = 9;
constexpr int GRIDREPORT_ATTACHMENTS_PER_MAILBOX = 16;
constexpr int GRIDREPORT_WIDE_TABLE = 103; // no catalogue report has it: title tips, capped paper

// The grid's control id in the report view.
constexpr UINT IDC_REPORT_GRID = 103;
// The in-place editor's control id.
constexpr UINT IDC_INPLACE_EDIT = 8;

// ---- notifications ---------------------------------------------------------------------------

constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT LVN_ITEMCHANGING = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT LVN_BEGINDRAG = static_cast<UINT>(-109);
constexpr UINT LVN_BEGINLABELEDITW = static_cast<UINT>(-175);
constexpr UINT LVN_ENDLABELEDITW = static_cast<UINT>(-176);

// What the grid sends with WM_NOTIFY: the header and the cell.
struct NM_GRIDVIEW
{
    NMHDR hdr;
    int iRow = -1;
    int iColumn = -1;
};

// What the in-place editor sends when an edit ends: the cell, the text and, in lParam, the
// key that ended it.
struct GridDispInfo
{
    NMHDR hdr;
    GV_ITEM item;
};

// ---- keys, mouse, scrolling, drag and drop ---------------------------------------------------

constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F2 = 0x71;

constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;

constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_LEFT = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_RIGHT = 7;
constexpr UINT SB_ENDSCROLL = 8;

using DROPEFFECT = DWORD;
constexpr DROPEFFECT DROPEFFECT_NONE = 0;
constexpr DROPEFFECT DROPEFFECT_COPY = 1;
constexpr DROPEFFECT DROPEFFECT_MOVE = 2;

// Edit commands the grid answers.
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_SELECT_ALL = 57642;

// Message-free flags of the mouse and keyboard state, from Qt's.
UINT MouseFlagsFrom(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
