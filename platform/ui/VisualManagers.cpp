/*
 * Keeps the application's one current visual manager and implements the colours and tasks pane
 * drawing of each look. A look command enters at SetVisualManagerOfLook, which sets the 2007 style
 * where one is needed, then hands a new manager to SetDefaultVisualManager, and that applies its
 * palette as the style sheet. Painting code fetches the manager with GetVisualManager and calls
 * its drawing methods. The base class does the whole drawing, and the derived classes replace only
 * the colours, grounds, fills or text overhang in which they differ. The manager and the 2007
 * style are file-level variables without a lock.
 */
#include "platform/ui/VisualManagers.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {
// Owns the current manager; null until SetDefaultVisualManager is first called.
std::unique_ptr<CMyVisualManager> g_manager;
// Kept outside the manager objects, so a style can be set before a 2007 manager exists and
// outlasts each one.
CMyVisualManager2007::Style g_style2007 = CMyVisualManager2007::LunaBlue;

// The colours are passed by position into LookPalette's aggregate initialiser, so the argument
// order here must follow the member order there.
LookPalette Make(const char* window, const char* panel, const char* text, const char* accent,
                 const char* accentText, const char* border, const char* tabInactive, const char* menuBar)
{
    return LookPalette{QColor(window), QColor(panel), QColor(text), QColor(accent),
                       QColor(accentText), QColor(border), QColor(tabInactive), QColor(menuBar)};
}
} // namespace

namespace {
// A font whose cell (ascent and descent, the leading inside) is the given height, which is what a
// positive logical-font height asks for. The face's cell is 2288/2048 of its em square, so the em
// (Qt's pixel size) is that much smaller; sizing the em to the height would draw the letters some
// 12% taller than designed. The face is asked for by name alone: where it is not installed its
// metric-compatible stand-in takes its place, as the face itself would (the family byte only
// decides when no font of the name exists, and a serif fallback would look nothing like it).
QFont ManagerFont(int cellHeight, QFont::Weight weight)
{
    QFont font(QStringLiteral("Arial"));
    font.setWeight(weight);
    // For the two fonts used here, 20 gives 17.9, rounded to 18 pixels, and 14 gives 12.5, rounded
    // to 13.
    font.setPixelSize(qRound(cellHeight * 2048.0 / 2288.0));
    return font;
}

// Reads the application palette on each call, so a changed palette shows at the next paint.
QColor SystemColour(QPalette::ColorRole role)
{
    return QApplication::palette().color(role);
}
} // namespace

CMyVisualManager::CMyVisualManager()
    : m_fontCaption(ManagerFont(20, QFont::Bold)), m_fontText(ManagerFont(14, QFont::Normal))
{
}

void CMyVisualManager::OnFillTasksPaneBackground(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, Qt::white);
    const QRect panel = area.adjusted(10, 10, -10, -10);
    painter.setPen(QColor(192, 192, 192));
    painter.setBrush(Qt::white);
    // A one-pixel outline covers one pixel more than the rectangle's width and height, so both are
    // reduced by 1 to keep the right and bottom edges inside the panel.
    painter.drawRect(panel.adjusted(0, 0, -1, -1));
    // The painter is not saved here: the brush is reset, but the grey pen stays set for the
    // caller.
    painter.setBrush(Qt::NoBrush);
}

void CMyVisualManager::DrawSpecialCaptionGround(QPainter& painter, const QRect& caption) const
{
    painter.fillRect(caption, Qt::white);
    painter.setPen(QColor(255, 212, 10));
    painter.drawLine(caption.right(), caption.top(), caption.right(), caption.bottom());
}

void CMyVisualManager2007::DrawSpecialCaptionGround(QPainter& painter, const QRect& caption) const
{
    // In place of the 2007 push-button picture: the look's highlight colour.
    painter.fillRect(caption, Palette().accent);
}

// A special group takes the palette's base colour whether highlighted or not. Others turn to the
// highlight colour only when the group can also collapse.
QColor CMyVisualManager::CaptionTextColour(bool special, bool highlighted, bool canCollapse) const
{
    if (special)
        return SystemColour(QPalette::Base);
    return highlighted && canCollapse ? SystemColour(QPalette::Highlight) : QColor(Qt::black);
}

QColor CMyVisualManager2007::CaptionTextColour(bool special, bool highlighted, bool canCollapse) const
{
    // A special caption uses the button text colour until it is highlighted and can collapse; then
    // the base class answers with the palette's base colour.
    if (special && !(highlighted && canCollapse))
        return SystemColour(QPalette::ButtonText);
    return CMyVisualManager::CaptionTextColour(special, highlighted, canCollapse);
}

// Only computes; the caller draws. For a 200 by 25 caption at 0,0 with no icon and no pane
// offsets, the text starts at 13,10 (7 + 3 down) and is 162 wide and 15 high. With the overhang of
// 30 it is 45 high.
QRect CMyVisualManager::CaptionTextRect(const TaskGroupCaption& group, const QRect& caption, bool& iconShown) const
{
    // Right and bottom one past the last pixel, as the kit counts them.
    const int left = caption.left(), top = caption.top();
    const int right = caption.left() + caption.width(), bottom = caption.top() + caption.height();
    // A square as wide as the caption is high stays free at the right end. An icon that would
    // reach into it is left out, and the text then starts at the normal offset.
    iconShown = group.iconWidth > 0 && group.iconWidth < caption.width() - caption.height();
    const int horz = group.paneCaptionHorzOffset != -1 ? group.paneCaptionHorzOffset : m_metrics.captionHorzOffset;
    const int vert = group.paneCaptionVertOffset != -1 ? group.paneCaptionVertOffset : m_metrics.captionVertOffset;
    // With an icon the horizontal offset plays no part: a 32-pixel icon puts the text at left +
    // 39.
    const int textLeft = left + (iconShown ? m_metrics.captionVertOffset + group.iconWidth : horz);
    const int textTop = top + vert + 3;
    // In a very narrow caption the right edge stops at the left one, giving an empty rectangle
    // rather than a negative width.
    const int textRight = std::max(textLeft, right - caption.height());
    const int textBottom = bottom + CaptionTextOverhang();
    // QRect built from two points includes both corners, so the one-past edges go back by 1.
    return QRect(QPoint(textLeft, textTop), QPoint(textRight - 1, textBottom - 1));
}

void CMyVisualManager::OnDrawTasksGroupCaption(QPainter& painter, const TaskGroupCaption& group, const QRect& caption,
                                               bool highlighted, bool /*selected*/, bool canCollapse) const
{
    painter.save();
    if (group.special)
        DrawSpecialCaptionGround(painter, caption);
    else
        painter.fillRect(caption, Qt::white);
    bool iconShown = false;
    const QRect text = CaptionTextRect(group, caption, iconShown);
    // iconShown depends on the given width alone, so a null pixmap still keeps its space beside
    // the text.
    if (iconShown && !group.icon.isNull())
        painter.drawPixmap(caption.left() + 5, caption.top() + (caption.height() - group.icon.height()) / 2, group.icon);
    painter.setFont(m_fontCaption);
    painter.setBackgroundMode(Qt::TransparentMode);
    // Needs the caption font set above, since the measured width decides where the rule begins.
    const QRect measured = painter.boundingRect(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, group.name);
    painter.setPen(QColor(172, 168, 153));
    // The rule starts 5 pixels after the name and runs 30 past the text rectangle, so it must be
    // drawn before the clip below is set.
    painter.drawLine(measured.right() + 1 + 5, measured.top() + 12, text.right() + 1 + 30, measured.top() + 12);
    painter.setPen(CaptionTextColour(group.special, highlighted, canCollapse));
    // Cuts off a name too long for its rectangle; restore() removes the clip again.
    painter.setClipRect(text);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, group.name);
    painter.restore();
}

// Paints nothing by default, so the pane's background shows through; looks that need a white fill
// override it.
void CMyVisualManager::OnFillTasksGroupInterior(QPainter&, const QRect&) const
{
}

void CMyVisualManager::OnDrawTasksGroupAreaBorder(QPainter&, const QRect&) const
{
}

// Fills the whole area, not just an edge, so anything painted there earlier is covered.
void CMyVisualManagerXP::OnDrawTasksGroupAreaBorder(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, Qt::white);
}

void CMyWinXPVisualManager::OnFillTasksGroupInterior(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, Qt::white);
}

void CMyVisualManager2003::OnFillTasksGroupInterior(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, Qt::white);
}

LookPalette CMyVisualManager::Palette() const
{
    return Make("#d4d0c8", "#ffffff", "#000000", "#0a246a", "#ffffff", "#808080", "#d4d0c8", "#d4d0c8");
}

LookPalette CMyVisualManagerXP::Palette() const
{
    return Make("#f7f6f3", "#ffffff", "#000000", "#b6bdd2", "#000000", "#8a867a", "#e9e7e1", "#f7f6f3");
}

LookPalette CMyWinXPVisualManager::Palette() const
{
    return Make("#ece9d8", "#ffffff", "#000000", "#316ac5", "#ffffff", "#7f9db9", "#e3e1d1", "#ece9d8");
}

LookPalette CMyVisualManager2003::Palette() const
{
    return Make("#c4dafa", "#ffffff", "#000000", "#ffd38b", "#000000", "#6a8ccb", "#dbe8fb", "#9ebef5");
}

LookPalette CMyVisualManagerVS2005::Palette() const
{
    return Make("#ece9d8", "#ffffff", "#000000", "#ffffff", "#000000", "#a0a0a0", "#dcdad0", "#f3f2eb");
}

LookPalette CMyVisualManager2007::Palette() const
{
    // Reads the shared style at the time of the call, so one manager object can return different
    // palettes after SetStyle.
    switch (g_style2007) {
    case ObsidianBlack:
        return Make("#535353", "#ffffff", "#000000", "#ffd86b", "#000000", "#2c2c2c", "#9a9a9a", "#cfcfcf");
    case Silver:
        return Make("#d9dce3", "#ffffff", "#000000", "#ffd86b", "#000000", "#9ca4b0", "#e9ebef", "#eef0f3");
    case Aqua:
        return Make("#cbe5e9", "#ffffff", "#000000", "#ffd86b", "#000000", "#7fa9b3", "#e1f1f3", "#e6f3f5");
    case LunaBlue:
    default:
        return Make("#bfdbff", "#ffffff", "#15428b", "#ffd86b", "#000000", "#6593cf", "#dbe8f8", "#d7e6f9");
    }
}

void CMyVisualManager2007::SetStyle(Style style)
{
    // Changes only the variable. The installed style sheet keeps the old colours until
    // SetDefaultVisualManager runs again.
    g_style2007 = style;
}

CMyVisualManager2007::Style CMyVisualManager2007::GetStyle()
{
    return g_style2007;
}

void SetDefaultVisualManager(std::unique_ptr<CMyVisualManager> manager)
{
    // The previous manager is destroyed here, so pointers obtained from GetVisualManager earlier
    // become invalid. Passing null clears the manager but leaves the last style sheet in place.
    g_manager = std::move(manager);
    if (g_manager)
        ApplyStyleSheet(g_manager->Palette());
}

const CMyVisualManager* GetVisualManager()
{
    // The caller does not own the result and must expect null before a manager is set.
    return g_manager.get();
}

void SetVisualManagerOfLook(unsigned int id)
{
    switch (id) {
    case 210: SetDefaultVisualManager(std::make_unique<CMyVisualManager>()); break;
    case 211: SetDefaultVisualManager(std::make_unique<CMyVisualManagerXP>()); break;
    case 212: SetDefaultVisualManager(std::make_unique<CMyWinXPVisualManager>()); break;
    case 213: SetDefaultVisualManager(std::make_unique<CMyVisualManager2003>()); break;
    case 214: SetDefaultVisualManager(std::make_unique<CMyVisualManagerVS2005>()); break;
    // The style must be set before the manager is installed, because SetDefaultVisualManager reads
    // the palette at once.
    case 215: CMyVisualManager2007::SetStyle(CMyVisualManager2007::LunaBlue);
              SetDefaultVisualManager(std::make_unique<CMyVisualManager2007>()); break;
    case 216: CMyVisualManager2007::SetStyle(CMyVisualManager2007::ObsidianBlack);
              SetDefaultVisualManager(std::make_unique<CMyVisualManager2007>()); break;
    case 217: CMyVisualManager2007::SetStyle(CMyVisualManager2007::Silver);
              SetDefaultVisualManager(std::make_unique<CMyVisualManager2007>()); break;
    case 218: CMyVisualManager2007::SetStyle(CMyVisualManager2007::Aqua);
              SetDefaultVisualManager(std::make_unique<CMyVisualManager2007>()); break;
    // Leaves the style alone: after 217 an unknown id stays silver, and with no style chosen yet
    // it gives blue.
    default: SetDefaultVisualManager(std::make_unique<CMyVisualManager2007>()); break;
    }
}
