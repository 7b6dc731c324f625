/*
 * Translates between the Win32-style values the grid works with and Qt's own: colours, font
 * records and mouse state. System colours come out of the palette through FromQColor. The two font
 * conversions are opposites: one reads the face name with GetFaceName, the other stores it with
 * SetFaceName. Nothing is cached, so the application's palette and font are asked for whenever
 * they are needed.
 */
#include "gridctrl/GridTypes.h"

#include "platform/ui/CellFont.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>

#include <algorithm>
#include <cstdlib>

COLORREF FromQColor(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The palette is fetched on every call, so a changed palette shows at the next paint that asks; an
// index without a case gives black.
COLORREF GetGridSysColor(int index)
{
    const QPalette pal = QApplication::palette();
    switch (index) {
    case COLOR_WINDOW: return FromQColor(pal.color(QPalette::Base));
    case COLOR_WINDOWTEXT: return FromQColor(pal.color(QPalette::WindowText));
    case COLOR_HIGHLIGHTTEXT: return FromQColor(pal.color(QPalette::HighlightedText));
    case COLOR_BTNFACE: return FromQColor(pal.color(QPalette::Button));
    case COLOR_BTNSHADOW: return FromQColor(pal.color(QPalette::Mid));
    case COLOR_BTNHIGHLIGHT: return FromQColor(pal.color(QPalette::Light));
    case COLOR_3DDKSHADOW: return FromQColor(pal.color(QPalette::Shadow));
    case COLOR_3DLIGHT: return FromQColor(pal.color(QPalette::Midlight));
    case COLOR_INFOTEXT: return FromQColor(pal.color(QPalette::ToolTipText));
    case COLOR_INFOBK: return FromQColor(pal.color(QPalette::ToolTipBase));
    default: return RGB(0, 0, 0);
    }
}

void SetFaceName(LOGFONTW& lf, const QString& face)
{
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
    // At most 31 units are copied, so the last of the 32 keeps the zero written above and a longer
    // name is cut.
    const int n = std::min<int>(face.size(), 31);
    for (int i = 0; i < n; ++i)
        lf.lfFaceName[i] = face.at(i).unicode();
}

QString GetFaceName(const LOGFONTW& lf)
{
    int n = 0;
    // The bound also ends the scan for a name that fills all 32 units without a terminator.
    while (n < 32 && lf.lfFaceName[n] != u'\0')
        ++n;
    return QString(reinterpret_cast<const QChar*>(lf.lfFaceName), n);
}

QFont LogFontToQFont(const LOGFONTW& lf)
{
    QString family = GetFaceName(lf);
    if (family.isEmpty())
        family = QApplication::font().family();
    QFont f(family);
    // Height 20 asks for a font whose line fits 20 pixels, -13 gives 13 pixel characters, and 0
    // falls back to 11.
    if (lf.lfHeight > 0)
        f = CellHeightFont(family, lf.lfHeight);
    else
        f.setPixelSize(lf.lfHeight < 0 ? -lf.lfHeight : 11);
    // Zero or less means no weight was set and becomes 400; other values are kept within Qt's
    // range of 1 to 1000.
    const int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 1, 1000);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

LOGFONTW QFontToLogFont(const QFont& font)
{
    LOGFONTW lf;
    int px = font.pixelSize();
    // A font sized in points reports pixel size -1, so it is converted at 96 dpi: 9 points give
    // 12.5, cut to 12.
    if (px <= 0)
        px = static_cast<int>(font.pointSizeF() * 96.0 / 72.0 + 0.5);
    // At least 1, because a height of 0 would be read back as the 11 pixel default.
    lf.lfHeight = -std::max(1, px);
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    SetFaceName(lf, font.family());
    return lf;
}

LOGFONTW DefaultGuiLogFont()
{
    LOGFONTW lf;
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    SetFaceName(lf, QApplication::font().family());
    return lf;
}

UINT MouseFlagsFrom(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (mods & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}
