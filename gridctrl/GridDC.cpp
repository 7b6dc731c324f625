/*
 * Lays out text for cells and paints it, together with fills, lines, edges and pixmaps, through a
 * QPainter that may be null. GridLayoutLines turns a string into finished lines, and GridDrawText
 * measures or places those lines, so measuring and painting agree on the breaks. CGridDC keeps the
 * text colour and font itself and hands them to the painter around each text call. Without a
 * painter the drawing calls do nothing, while text measuring still works from the font and device.
 */
#include "gridctrl/GridDC.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// A pair is consumed in one step, so "a&&b" gives "a&b" and "&&&x" gives "&x". A lone '&' at the
// very end is dropped too.
QString StripPrefixes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&') {
                out += u'&';
                ++i;
            }
            continue; // a single '&' marks a mnemonic and is not shown
        }
        out += text.at(i);
    }
    return out;
}

// Greedy breaking between words: the longest run of words that fits stays on a line; a word
// wider than the rectangle stands alone on its line (it is clipped, never split).
void WrapParagraph(const QFontMetrics& fm, const QString& para, int width, QStringList& out)
{
    // Each pass either finishes or cuts at least one character from the front of rest, because
    // best is 1 or more by then; that is what ends the loop. With room for seven equal characters,
    // "one two three" gives "one two" and then "three".
    QString rest = para;
    for (;;) {
        if (fm.horizontalAdvance(rest) <= width) {
            out << rest;
            return;
        }
        int best = -1;
        for (int i = 1; i < rest.size(); ++i) {
            // Only the first space of a run is a break candidate, so a line never ends in the
            // spaces before the break. Leading spaces stay with the first word.
            if (rest.at(i) != u' ' || rest.at(i - 1) == u' ')
                continue;
            if (fm.horizontalAdvance(rest.left(i)) <= width)
                best = i;
            else
                break;
        }
        if (best < 0) {
            // The first word alone is too wide: it gets a line of its own.
            int sp = 1;
            while (sp < rest.size() && !(rest.at(sp) == u' ' && rest.at(sp - 1) != u' '))
                ++sp;
            best = sp;
        }
        out << rest.left(best);
        // The spaces at the break belong to neither line. If nothing but spaces is left, the
        // paragraph ends here without an extra empty line.
        int next = best;
        while (next < rest.size() && rest.at(next) == u' ')
            ++next;
        if (next >= rest.size())
            return;
        rest = rest.mid(next);
    }
}

// Drops characters from the end until the rest and the dots fit together. When even the dots are
// too wide, n reaches 0 and the dots are returned alone, so the result can still exceed the width.
QString EndEllipsis(const QFontMetrics& fm, const QString& line, int width)
{
    if (fm.horizontalAdvance(line) <= width)
        return line;
    const QString dots = QStringLiteral("...");
    int n = line.size();
    while (n > 0 && fm.horizontalAdvance(line.left(n) + dots) > width)
        --n;
    return line.left(n) + dots;
}

} // namespace

QStringList GridLayoutLines(const QFontMetrics& fm, const QString& source, int width, UINT format)
{
    // Prefixes go before any measuring, so that widths count only the characters that are shown.
    QString text = (format & DT_NOPREFIX) ? source : StripPrefixes(source);
    QStringList lines;
    if (format & DT_SINGLELINE) {
        // Line ends are removed without a space in their place: "a\r\nb" becomes "ab". This branch
        // also means DT_SINGLELINE overrides DT_WORDBREAK.
        text.remove(u'\r');
        text.remove(u'\n');
        lines << text;
    } else {
        // "\r\n" must come first in the pattern, or one such pair would count as two breaks. Empty
        // text still yields one empty line, and a trailing line end adds one, each taking up a
        // line height.
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
        const QStringList paras = text.split(lineEnd);
        for (const QString& para : paras) {
            if (format & DT_WORDBREAK)
                WrapParagraph(fm, para, width, lines);
            else
                lines << para;
        }
    }
    if (format & DT_END_ELLIPSIS) {
        for (QString& l : lines)
            l = EndEllipsis(fm, l, std::max(0, width));
    }
    return lines;
}

int GridDrawText(QPainter* painter, const QFontMetrics& fm, const QString& text, CGridRect& rc, UINT format)
{
    // The incoming width drives wrapping and the ellipsis even with DT_CALCRECT, so a caller that
    // measures must set the rectangle's width first.
    const QStringList lines = GridLayoutLines(fm, text, rc.Width(), format);
    const int lineHeight = fm.height();
    const int total = lineHeight * static_cast<int>(lines.size());

    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const QString& l : lines)
            widest = std::max(widest, fm.horizontalAdvance(l));
        rc.right = rc.left + widest;
        rc.bottom = rc.top + total;
        return total;
    }

    int y = rc.top;
    int result = total;
    if (format & DT_SINGLELINE) {
        if (format & DT_BOTTOM)
            y = rc.bottom - lineHeight;
        else if (format & DT_VCENTER)
            y = rc.top + (rc.Height() - lineHeight) / 2;
        // The offset above the line counts towards the result. With top 10, bottom 50 and a line
        // height of 16, centring gives y = 22 and a result of 28; DT_BOTTOM gives y = 34 and 40.
        if (format & (DT_BOTTOM | DT_VCENTER))
            result = y - rc.top + lineHeight;
    }
    if (painter == nullptr)
        return result;

    const bool clip = (format & DT_NOCLIP) == 0;
    painter->save();
    if (clip) {
        if (rc.IsRectEmpty()) {
            painter->restore();
            return result;
        }
        // Intersecting keeps a clip the caller has already set in force; the save and restore
        // around the loop bring it back afterwards.
        painter->setClipRect(rc.ToQRect(), painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    for (const QString& l : lines) {
        const int w = fm.horizontalAdvance(l);
        int x = rc.left;
        if (format & DT_RIGHT)
            x = rc.right - w;
        else if (format & DT_CENTER)
            x = (rc.left + rc.right - w) / 2;
        // drawText takes the baseline, hence the ascent added to the line's top. Empty lines draw
        // nothing but still move y down.
        if (!l.isEmpty())
            painter->drawText(QPoint(x, y + fm.ascent()), l);
        y += lineHeight;
    }
    painter->restore();
    return result;
}

// ---- CGridDC ---------------------------------------------------------------------------------

CGridDC::CGridDC(QPainter* painter, bool printing, int numColors)
    : m_painter(painter), m_device(painter ? painter->device() : nullptr), m_printing(printing),
      m_numColors(numColors)
{
    // The font starts as the painter's own, while the text colour starts as black whatever the
    // painter's pen. Until SetClipBox is called the clip box spans the whole device.
    if (m_painter) {
        m_font = m_painter->font();
        if (m_device)
            m_clipBox = CGridRect(0, 0, m_device->width(), m_device->height());
    }
}

CGridDC::CGridDC(QPaintDevice* device) : m_device(device)
{
}

void CGridDC::SaveDC()
{
    // The saved entry and the painter's own state are pushed together and must be popped together.
    // The clip box is not part of the saved state.
    m_saved.push_back({m_textColor, m_font});
    if (m_painter)
        m_painter->save();
}

void CGridDC::RestoreDC()
{
    // An unmatched call stops here, before it could pop a painter state that SaveDC did not push.
    if (m_saved.empty())
        return;
    m_textColor = m_saved.back().textColor;
    m_font = m_saved.back().font;
    m_saved.pop_back();
    if (m_painter)
        m_painter->restore();
}

COLORREF CGridDC::SetTextColor(COLORREF c)
{
    const COLORREF old = m_textColor;
    m_textColor = c;
    return old;
}

QFont CGridDC::SelectFont(const QFont& font)
{
    QFont old = m_font;
    m_font = font;
    if (m_painter)
        m_painter->setFont(font);
    return old;
}

QFontMetrics CGridDC::GetFontMetrics() const
{
    // Passing the device makes the metrics follow its resolution, which matters when a printer and
    // the screen differ.
    return m_device ? QFontMetrics(m_font, m_device) : QFontMetrics(m_font);
}

void CGridDC::FillSolidRect(const CGridRect& r, COLORREF c)
{
    if (m_painter && !r.IsRectEmpty())
        m_painter->fillRect(r.ToQRect(), ToQColor(c));
}

void CGridDC::FrameRect(const CGridRect& r, COLORREF c)
{
    if (!m_painter || r.IsRectEmpty())
        return;
    const QColor col = ToQColor(c);
    // Right and bottom lie just outside the rectangle, so its last column is right - 1 and its
    // last row bottom - 1.
    m_painter->fillRect(QRect(r.left, r.top, r.Width(), 1), col);
    m_painter->fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), col);
    m_painter->fillRect(QRect(r.left, r.top, 1, r.Height()), col);
    m_painter->fillRect(QRect(r.right - 1, r.top, 1, r.Height()), col);
}

void CGridDC::Line(int x1, int y1, int x2, int y2, COLORREF c)
{
    if (!m_painter)
        return;
    const QColor col = ToQColor(c);
    if (x1 == x2 || y1 == y2) {
        // Axis-aligned lines are filled pixel runs so that they look the same under any
        // transform; like a line to a point, they leave the end point out.
        const int dx = (x2 > x1) - (x2 < x1);
        const int dy = (y2 > y1) - (y2 < y1);
        if (dx == 0 && dy == 0)
            return;
        // QRect built from two points includes both, so the end is first pulled back by one pixel.
        // From (2, 5) to (6, 5) covers x 2 to 5; drawn the other way it covers 3 to 6.
        const int ex = x2 - dx;
        const int ey = y2 - dy;
        m_painter->fillRect(QRect(QPoint(std::min(x1, ex), std::min(y1, ey)), QPoint(std::max(x1, ex), std::max(y1, ey))), col);
        return;
    }
    m_painter->save();
    // A pen of width 0 is cosmetic: it stays one pixel wide under any scaling.
    m_painter->setPen(QPen(col, 0));
    m_painter->drawLine(x1, y1, x2, y2);
    m_painter->restore();
}

void CGridDC::PolygonOutline(const QPolygon& points, COLORREF c)
{
    if (!m_painter)
        return;
    m_painter->save();
    m_painter->setPen(QPen(ToQColor(c), 0));
    // Without this the painter's current brush would fill the polygon.
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawPolygon(points);
    m_painter->restore();
}

void CGridDC::DrawEdgeRaised(const CGridRect& r)
{
    // Two rings, each lit along the top and left and shaded along the right and bottom.
    auto ring = [this](const CGridRect& e, COLORREF lit, COLORREF shaded) {
        if (e.IsRectEmpty())
            return false;
        // The order settles the corners: the shaded lines come last, so the bottom left pixel,
        // covered by both, ends up shaded. The top line stops short of the top right pixel, which
        // the shaded right side paints.
        Line(e.left, e.bottom - 1, e.left, e.top, lit);
        Line(e.left, e.top, e.right - 1, e.top, lit);
        Line(e.right - 1, e.top, e.right - 1, e.bottom, shaded);
        Line(e.left, e.bottom - 1, e.right - 1, e.bottom - 1, shaded);
        return true;
    };
    if (ring(r, GetGridSysColor(COLOR_3DLIGHT), GetGridSysColor(COLOR_3DDKSHADOW)))
        ring(CGridRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), GetGridSysColor(COLOR_BTNHIGHLIGHT),
             GetGridSysColor(COLOR_BTNSHADOW));
}

void CGridDC::DrawPixmap(const CGridRect& target, const QPixmap& pixmap)
{
    if (m_painter && !pixmap.isNull() && !target.IsRectEmpty())
        m_painter->drawPixmap(target.ToQRect(), pixmap);
}

int CGridDC::DrawText(const QString& text, CGridRect& rect, UINT format)
{
    const QFontMetrics fm = GetFontMetrics();
    // Passing a null painter on the other path lets GridDrawText measure without drawing; the
    // rectangle changes only with DT_CALCRECT.
    if (m_painter && !(format & DT_CALCRECT)) {
        m_painter->save();
        m_painter->setPen(ToQColor(m_textColor));
        m_painter->setFont(m_font);
        const int h = GridDrawText(m_painter, fm, text, rect, format);
        m_painter->restore();
        return h;
    }
    return GridDrawText(nullptr, fm, text, rect, format);
}

// Measures the raw string as one line: '&' characters count and line ends add no height, so the
// result can differ from what DrawText lays out.
QSize CGridDC::GetTextExtent(const QString& text) const
{
    const QFontMetrics fm = GetFontMetrics();
    return QSize(fm.horizontalAdvance(text), fm.height());
}
