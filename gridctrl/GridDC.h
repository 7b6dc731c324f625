#pragma once
// The drawing surface the grid and its cells paint and print on: a QPainter with the few
// pieces of device state the cell code works with (text colour, selected font, saved states),
// and the grid's own text layout for the draw-text flags the cells use.

#include "gridctrl/GridTypes.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <vector>

// Lays out and draws text in a rectangle the way the draw-text flags ask: left, centred or
// right; top, vertically centred or bottom (one line only); single line or broken at line ends
// and, with DT_WORDBREAK, between words that pass the right edge; DT_END_ELLIPSIS ends a line
// that does not fit with "..."; without DT_NOPREFIX a single '&' is dropped and "&&" gives
// '&'. Text is clipped to the rectangle unless DT_NOCLIP. With DT_CALCRECT nothing is drawn:
// the rectangle's right edge becomes left + the widest line and its bottom top + the height.
// Returns the height of the text (from the rectangle's top to the text's bottom when it is
// vertically centred or at the bottom). The painter may be null when only measuring.
int GridDrawText(QPainter* painter, const QFontMetrics& fm, const QString& text, CGridRect& rect, UINT format);

// The lines GridDrawText would draw for a rectangle width (exposed for measuring).
QStringList GridLayoutLines(const QFontMetrics& fm, const QString& text, int width, UINT format);

class CGridDC
{
public:
    // Paints through the painter. A printing surface prints cells with the fonts the print
    // code selects; numColors is 2 for a two-colour printer, -1 otherwise.
    explicit CGridDC(QPainter* painter, bool printing = false, int numColors = -1);
    // Measures only (no painting) with the metrics of the device.
    explicit CGridDC(QPaintDevice* device);

    QPainter* Painter() const { return m_painter; }
    QPaintDevice* Device() const { return m_device; }
    bool IsPrinting() const { return m_printing; }
    int GetNumColors() const { return m_numColors; }

    // The area that needs painting, in the painter's logical coordinates.
    void SetClipBox(const CGridRect& r) { m_clipBox = r; }
    CGridRect GetClipBox() const { return m_clipBox; }

    void SaveDC();
    void RestoreDC();

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_textColor; }
    // Selects a font and returns the one it replaced.
    QFont SelectFont(const QFont& font);
    QFont GetFont() const { return m_font; }
    QFontMetrics GetFontMetrics() const;

    void FillSolidRect(const CGridRect& r, COLORREF c);
    // A one-pixel frame along the inside of the rectangle.
    void FrameRect(const CGridRect& r, COLORREF c);
    // A one-pixel line from (x1, y1) up to, not including, (x2, y2).
    void Line(int x1, int y1, int x2, int y2, COLORREF c);
    // The outline of a polygon in one colour.
    void PolygonOutline(const QPolygon& points, COLORREF c);
    // A raised three-dimensional edge around the inside of the rectangle.
    void DrawEdgeRaised(const CGridRect& r);
    void DrawPixmap(const CGridRect& target, const QPixmap& pixmap);

    int DrawText(const QString& text, CGridRect& rect, UINT format);
    QSize GetTextExtent(const QString& text) const;

private:
    struct State
    {
        COLORREF textColor;
        QFont font;
    };
    QPainter* m_painter = nullptr;
    QPaintDevice* m_device = nullptr;
    bool m_printing = false;
    int m_numColors = -1;
    CGridRect m_clipBox;
    COLORREF m_textColor = RGB(0, 0, 0);
    QFont m_font;
    std::vector<State> m_saved;
};
