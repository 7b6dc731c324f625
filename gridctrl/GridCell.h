#pragma once
// The cell the grid creates at every position, and the grid's default cells. A cell keeps only
// what differs from its default cell: format and margin -1, the colour CLR_DEFAULT and no own
// font mean "as the default cell".

#include "gridctrl/GridCellBase.h"

#include <memory>

// The fonts of the cells are few and never change once made: every cell with a font of its own
// points at the one copy of that font, which lives as long as the program. Any thread.
const LOGFONTW* SharedGridFont(const LOGFONTW& lf);

class CGridCell : public CGridCellBase
{
public:
    CGridCell();
    ~CGridCell() override;

    // Cells come from the grid's own pool of cell memory (see CellPool.h); a class derived
    // from this one, of another size, from the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // Cells made and not yet freed, of every grid: what a grid that is gone still holds.
    static std::size_t LiveCells();

    void SetText(const QString& text) override { m_strText = text; }
    void SetImage(int nImage) override { m_nImage = nImage; }
    void SetData(LPARAM lParam) override { m_lParam = lParam; }
    void SetFormat(DWORD nFormat) override { m_nFormat = nFormat; }
    void SetTextClr(COLORREF clr) override { m_crFgClr = clr; }
    void SetBackClr(COLORREF clr) override { m_crBkClr = clr; }
    void SetFont(const LOGFONTW* plf) override;
    void SetMargin(UINT nMargin) override { m_nMargin = nMargin; }
    void SetGrid(CGridCtrl* pGrid) override { m_pGrid = pGrid; }
    void SetCoords(int, int) override {}
    void SetTag(const QString& tag) override { SetRare(&CGridCellRare::tag, tag); }
    void SetImageFile(const QString& file) override { SetRare(&CGridCellRare::imageFile, file); }
    void SetImageHeight(int v) override { SetValue(0, v); }
    void SetImageWidth(int v) override { SetValue(1, v); }
    void SetExtraValue3(int v) override { SetValue(2, v); }
    void SetExtraValue4(int v) override { SetValue(3, v); }
    void SetExtraValue5(int v) override { SetValue(4, v); }
    void SetExtraValue6(int v) override { SetValue(5, v); }
    void SetExtraValue7(int v) override { SetValue(6, v); }
    void SetExtraValue8(int v) override { SetValue(7, v); }
    void SetExtraValue9(int v) override { SetValue(8, v); }

    QString GetText() const override { return m_strText; }
    QString GetTag() const override { return m_pRare ? m_pRare->tag : QString(); }
    QString GetImageFile() const override { return m_pRare ? m_pRare->imageFile : QString(); }
    int GetImage() const override { return m_nImage; }
    int GetImageHeight() const override { return Value(0); }
    int GetImageWidth() const override { return Value(1); }
    int GetExtraValue3() const override { return Value(2); }
    int GetExtraValue4() const override { return Value(3); }
    int GetExtraValue5() const override { return Value(4); }
    int GetExtraValue6() const override { return Value(5); }
    int GetExtraValue7() const override { return Value(6); }
    int GetExtraValue8() const override { return Value(7); }
    int GetExtraValue9() const override { return Value(8); }
    LPARAM GetData() const override { return m_lParam; }
    DWORD GetFormat() const override;
    COLORREF GetTextClr() const override { return m_crFgClr; }
    COLORREF GetBackClr() const override { return m_crBkClr; }
    const LOGFONTW* GetFont() const override;
    QFont GetFontObject() const override;
    CGridCtrl* GetGrid() const override { return m_pGrid; }
    CInPlaceEdit* GetEditWnd() const override;
    UINT GetMargin() const override;
    bool IsDefaultFont() const override { return m_plfFont == nullptr; }
    bool IsEditing() const override { return m_bEditing; }

    void Reset() override;

    BOOL Edit(int nRow, int nCol, const CGridRect& rect, const QPoint& point, UINT nID, UINT nChar) override;
    void EndEdit() override;
    void OnEndEdit() override;

protected:
    int Value(int i) const { return m_pRare ? m_pRare->values[std::size_t(i)] : 0; }
    void SetValue(int i, int v)
    {
        if (m_pRare || v != 0)
            Rare().values[std::size_t(i)] = v;
    }

    QString m_strText;
    LPARAM m_lParam = 0;
    int m_nImage = -1;
    DWORD m_nFormat = static_cast<DWORD>(-1);
    COLORREF m_crFgClr = CLR_DEFAULT;
    COLORREF m_crBkClr = CLR_DEFAULT;
    const LOGFONTW* m_plfFont = nullptr; // the grid's one copy of the cell's own font
    UINT m_nMargin = static_cast<UINT>(-1);
    bool m_bEditing = false;
    CGridCtrl* m_pGrid = nullptr;
};

class CGridDefaultCell : public CGridCell
{
public:
    CGridDefaultCell();

    // Rebuilds the font and measures the margin and the default size with it.
    void SetFont(const LOGFONTW* plf) override;
    DWORD GetState() const override { return CGridCell::GetState() | GVIS_READONLY; }
    const LOGFONTW* GetFont() const override { return &m_lfFont; }
    QFont GetFontObject() const override { return m_Font; }
    void SetData(LPARAM) override {}
    void SetState(DWORD) override {}
    // A default cell is its own default: its format and margin are what it holds.
    DWORD GetFormat() const override { return m_nFormat; }
    UINT GetMargin() const override { return m_nMargin; }

    int GetSpareValue() const { return m_nSpareValue; }
    void SetSpareValue(int v) { m_nSpareValue = v; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    void SetWidth(int w) { m_nWidth = w; }
    void SetHeight(int h) { m_nHeight = h; }

private:
    int m_nWidth = 30;
    int m_nHeight = 10;
    LOGFONTW m_lfFont;
    QFont m_Font;
    int m_nSpareValue = 0;
};
