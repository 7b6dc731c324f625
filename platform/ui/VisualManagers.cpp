#include "platform/ui/VisualManagers.h"

namespace {
std::unique_ptr<CMyVisualManager> g_manager;
CMyVisualManager2007::Style g_style2007 = CMyVisualManager2007::LunaBlue;

LookPalette Make(const char* window, const char* panel, const char* text, const char* accent,
                 const char* accentText, const char* border, const char* tabInactive, const char* menuBar)
{
    return LookPalette{QColor(window), QColor(panel), QColor(text), QColor(accent),
                       QColor(accentText), QColor(border), QColor(tabInactive), QColor(menuBar)};
}
} // namespace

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
    g_style2007 = style;
}

CMyVisualManager2007::Style CMyVisualManager2007::GetStyle()
{
    return g_style2007;
}

void SetDefaultVisualManager(std::unique_ptr<CMyVisualManager> manager)
{
    g_manager = std::move(manager);
    if (g_manager)
        ApplyStyleSheet(g_manager->Palette());
}

const CMyVisualManager* GetVisualManager()
{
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
    case 215: CMyVisualManager2007::SetStyle(CMyVisualManager2007::LunaBlue);
              SetDefaultVisualManager(std::make_unique<CMyVisualManager2007>()); break;
    case 216: CMyVisualManager2007::SetStyle(CMyVisualManager2007::ObsidianBlack);
              SetDefaultVisualManager(std::make_unique<CMyVisualManager2007>()); break;
    case 217: CMyVisualManager2007::SetStyle(CMyVisualManager2007::Silver);
              SetDefaultVisualManager(std::make_unique<CMyVisualManager2007>()); break;
    case 218: CMyVisualManager2007::SetStyle(CMyVisualManager2007::Aqua);
              SetDefaultVisualManager(std::make_unique<CMyVisualManager2007>()); break;
    default: SetDefaultVisualManager(std::make_unique<CMyVisualManager2007>()); break;
    }
}
