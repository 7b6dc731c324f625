#pragma once
// The abstract grid cell: state bits, merge data and the drawing, printing and measuring that
// every cell shares. CGridCell (GridCell.h) holds the text, colours, font and the report
// additions; the grid falls back to its CGridDefaultCell for whatever a cell leaves unset.

#include "gridctrl/GridDC.h"
#include "gridctrl/GridTypes.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class CGridCtrl;
class CGridDefaultCell;
class CInPlaceEdit;
class QWidget;

// What few cells of a grid hold: merge data, a picture, an open editor, the texts and values
// reports attach. A report grid holds millions of cells of a plain text each, so a cell makes
// this part only when one of these is first given something other than its empty value.
struct CGridCellRare
{
    CellRange spareRange;
    QPixmap pictureBitmap;
    CellRange mergeRange;
    CCellID mergeParent;
    QPointer<CInPlaceEdit> editWnd;
    QString tag;
    QString imageFile;
    // image height, image width, extra values 3 to 9
    std::array<int, 9> values{};
};

class CGridCellBase
{
public:
    CGridCellBase();
    virtual ~CGridCellBase();
    CGridCellBase(const CGridCellBase&) = delete;
    CGridCellBase& operator=(const CGridCellBase&) = delete;

    // ---- setters -----------------------------------------------------------------------------
    virtual void SetText(const QString& text) = 0;
    virtual void SetImage(int nImage) = 0;
    virtual void SetData(LPARAM lParam) = 0;
    virtual void SetState(DWORD nState) { m_nState = nState; }
    virtual void SetFormat(DWORD nFormat) = 0;
    virtual void SetTextClr(COLORREF clr) = 0;
    virtual void SetBackClr(COLORREF clr) = 0;
    virtual void SetFont(const LOGFONTW* plf) = 0;
    virtual void SetMargin(UINT nMargin) = 0;
    virtual void SetGrid(CGridCtrl* pGrid) = 0;
    virtual void SetCoords(int nRow, int nCol) = 0;
    virtual void SetTag(const QString& tag) = 0;
    virtual void SetImageFile(const QString& file) = 0;
    virtual void SetImageHeight(int v) = 0;
    virtual void SetImageWidth(int v) = 0;
    virtual void SetExtraValue3(int v) = 0;
    virtual void SetExtraValue4(int v) = 0;
    virtual void SetExtraValue5(int v) = 0;
    virtual void SetExtraValue6(int v) = 0;
    virtual void SetExtraValue7(int v) = 0;
    virtual void SetExtraValue8(int v) = 0;
    virtual void SetExtraValue9(int v) = 0;

    // ---- getters -----------------------------------------------------------------------------
    virtual QString GetText() const = 0;
    virtual QString GetTag() const = 0;
    virtual QString GetImageFile() const = 0;
    virtual QString GetTipText() const { return GetText(); }
    virtual int GetImage() const = 0;
    virtual int GetImageHeight() const = 0;
    virtual int GetImageWidth() const = 0;
    virtual int GetExtraValue3() const = 0;
    virtual int GetExtraValue4() const = 0;
    virtual int GetExtraValue5() const = 0;
    virtual int GetExtraValue6() const = 0;
    virtual int GetExtraValue7() const = 0;
    virtual int GetExtraValue8() const = 0;
    virtual int GetExtraValue9() const = 0;
    virtual LPARAM GetData() const = 0;
    virtual DWORD GetState() const { return m_nState; }
    virtual DWORD GetFormat() const = 0;
    virtual COLORREF GetTextClr() const = 0;
    virtual COLORREF GetBackClr() const = 0;
    virtual const LOGFONTW* GetFont() const = 0;
    virtual QFont GetFontObject() const = 0;
    virtual CGridCtrl* GetGrid() const = 0;
    virtual CInPlaceEdit* GetEditWnd() const = 0;
    virtual UINT GetMargin() const = 0;
    virtual CGridDefaultCell* GetDefaultCell() const;
    virtual bool IsDefaultFont() const = 0;
    virtual bool IsEditing() const = 0;

    virtual bool IsFocused() const { return (GetState() & GVIS_FOCUSED) != 0; }
    virtual bool IsFixed() const { return (GetState() & GVIS_FIXED) != 0; }
    virtual bool IsFixedCol() const { return (GetState() & GVIS_FIXEDCOL) != 0; }
    virtual bool IsFixedRow() const { return (GetState() & GVIS_FIXEDROW) != 0; }
    virtual bool IsSelected() const { return (GetState() & GVIS_SELECTED) != 0; }
    virtual bool IsReadOnly() const { return (GetState() & GVIS_READONLY) != 0; }
    virtual bool IsModified() const { return (GetState() & GVIS_MODIFIED) != 0; }
    virtual bool IsDropHighlighted() const { return (GetState() & GVIS_DROPHILITED) != 0; }

    // ---- operations --------------------------------------------------------------------------
    virtual void CopyFrom(const CGridCellBase& other);
    virtual void Reset();

    virtual BOOL Draw(CGridDC* pDC, int nRow, int nCol, CGridRect rect, BOOL bEraseBkgnd = TRUE);
    virtual BOOL GetTextRect(CGridRect& rect);
    virtual BOOL GetTipTextRect(CGridRect& rect) { return GetTextRect(rect); }
    virtual QSize GetTextExtent(const QString& text, CGridDC* pDC = nullptr);
    virtual QSize GetCellExtent(CGridDC* pDC = nullptr);

    virtual BOOL Edit(int nRow, int nCol, const CGridRect& rect, const QPoint& point, UINT nID, UINT nChar)
    {
        return FALSE;
    }
    virtual BOOL ValidateEdit(const QString& text) { return TRUE; }
    virtual void EndEdit() {}
    virtual BOOL PrintCell(CGridDC* pDC, int nRow, int nCol, CGridRect rect);
    virtual void OnEndEdit() {}

    // Mouse hooks; points are relative to the cell's origin.
    virtual void OnMouseEnter() {}
    virtual void OnMouseOver() {}
    virtual void OnMouseLeave() {}
    virtual void OnClick(const QPoint& pointCellRelative) {}
    virtual void OnClickDown(const QPoint& pointCellRelative) {}
    virtual void OnRClick(const QPoint& pointCellRelative) {}
    virtual void OnDblClick(const QPoint& pointCellRelative) {}
    // Sets the cursor over the cell; TRUE when it did.
    virtual BOOL OnSetCursor(QWidget* window);

    // ---- merge data --------------------------------------------------------------------------
    bool IsUnmerged() const { return !m_bMerged; }
    bool IsMerged() const { return m_bMerged; }
    void SetMerged(bool merged) { m_bMerged = merged; }
    CellRange GetMergeRange() const { return m_pRare ? m_pRare->mergeRange : CellRange(); }
    void SetMergeRange(const CellRange& range);
    bool HasMergeParent() const { return m_bHasMergeParent; }
    CCellID GetMergeParent() const { return m_pRare ? m_pRare->mergeParent : CCellID(); }
    bool SetMergeParent(const CCellID& parent);
    // True for the top-left cell of a range that covers more than one cell.
    bool IsMergeOwner() const { return GetMergeRange().Count() > 1; }
    // True for a cell that a range covers but that is not the range's top-left cell.
    bool IsCoveredCell() const { return m_bMerged && GetMergeRange().Count() <= 1; }

    bool GetSpareFlag2() const { return m_bSpareFlag2; }
    bool GetSpareFlag1() const { return m_bSpareFlag1; }
    CellRange GetSpareRange() const { return m_pRare ? m_pRare->spareRange : CellRange(); }

    // The last bitmap rendered from the picture file (null when none).
    const QPixmap& GetPictureBitmap() const;

protected:
    // The rare part, made on first use.
    CGridCellRare& Rare();
    // Stores a value of the rare part; an empty value of a cell without one makes none.
    template <typename T>
    void SetRare(T CGridCellRare::*member, const T& value)
    {
        if (m_pRare || !(value == T()))
            Rare().*member = value;
    }

    DWORD m_nState = 0;
    bool m_bHasMergeParent = false;
    bool m_bMerged = false;
    bool m_bSpareFlag1 = false;
    bool m_bSpareFlag2 = false;
    std::unique_ptr<CGridCellRare> m_pRare;
};

// ---- picture routines --------------------------------------------------------------------------

// The folder the cells' picture files come from: "Images" in the program folder. A cell's
// picture file names a file in it; nothing outside it is ever opened.
QString GridPictureFolder();
// The full path of a picture file inside the picture folder, or an empty text when the name is
// absolute, climbs out of the folder (also through links) or names no regular file.
QString ResolveGridPictureFile(const QString& name);

// Renders a loaded picture into a new width x height bitmap (null for no picture). A picture
// with transparent parts is rendered on white.
QPixmap PictureToBitmap(const QImage& picture, int width, int height);
QPixmap RenderPictureToBitmap(const QImage& picture, int width, int height);
// Draws the bitmap centred in the rectangle, shrunk to fit but never enlarged, and returns
// the rectangle it used.
CGridRect DrawBitmapFitted(CGridDC* pDC, const QPixmap& bitmap, const CGridRect& rect);
// The rectangle DrawBitmapFitted would use for a bitmap of that size.
CGridRect FitBitmapRect(int width, int height, const CGridRect& rect);
