#pragma once
// The six visual-manager classes of the program's looks, chosen by the look commands 210 to
// 218. Each carries the colours of its look; the current one is installed as the
// application's style sheet.

#include "platform/ui/StyleSheet.h"

#include <memory>

class CMyVisualManager
{
public:
    virtual ~CMyVisualManager() = default;
    virtual const char* ClassName() const { return "CMyVisualManager"; }
    virtual LookPalette Palette() const;
};

class CMyVisualManagerXP : public CMyVisualManager
{
public:
    const char* ClassName() const override { return "CMyVisualManagerXP"; }
    LookPalette Palette() const override;
};

class CMyWinXPVisualManager : public CMyVisualManager
{
public:
    const char* ClassName() const override { return "CMyWinXPVisualManager"; }
    LookPalette Palette() const override;
};

class CMyVisualManager2003 : public CMyVisualManager
{
public:
    const char* ClassName() const override { return "CMyVisualManager2003"; }
    LookPalette Palette() const override;
};

class CMyVisualManagerVS2005 : public CMyVisualManager
{
public:
    const char* ClassName() const override { return "CMyVisualManagerVS2005"; }
    LookPalette Palette() const override;
};

class CMyVisualManager2007 : public CMyVisualManager
{
public:
    // The 2007 colour styles: 0 blue, 1 black, 2 aqua, 3 silver.
    enum Style { LunaBlue = 0, ObsidianBlack = 1, Aqua = 2, Silver = 3 };
    const char* ClassName() const override { return "CMyVisualManager2007"; }
    LookPalette Palette() const override;
    static void SetStyle(Style style);
    static Style GetStyle();
};

// Makes the manager the current one (the previous one is deleted) and applies its look.
void SetDefaultVisualManager(std::unique_ptr<CMyVisualManager> manager);
const CMyVisualManager* GetVisualManager();

// Makes the visual manager of a look command (210 to 218) the current one; any other id gives
// the 2007 manager in its current style.
void SetVisualManagerOfLook(unsigned int lookId);
