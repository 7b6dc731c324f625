#pragma once
// The six visual-manager classes of the program's looks, chosen by the look commands 210 to
// 218. Each carries the colours of its look (installed as the application's style sheet) and
// draws the tasks pane of the home page: its white panel, the group captions with their rule,
// and the group interiors. The pane asks the current manager while it paints.

#include "platform/ui/StyleSheet.h"

#include <QFont>
#include <QPixmap>
#include <QRect>

#include <memory>

class QPainter;

// The tasks pane's spacing, the same in every look; a pane value of -1 means "the manager's".
struct TaskPaneMetrics
{
    int paneVertMargin = 12;
    int paneHorzMargin = 12;
    int groupVertOffset = 15;
    int groupCaptionHeight = 25;
    int captionHorzOffset = 13;
    int captionVertOffset = 7;
    int tasksHorzOffset = 12;
    int iconToTextOffset = 5;
    int tasksIconVertOffset = 4;
};

// What the caption drawing needs of a group and its pane.
struct TaskGroupCaption
{
    QString name;
    bool special = false;
    int iconWidth = 0;               // 0: no icon
    QPixmap icon;
    int paneCaptionHorzOffset = -1;  // the pane's own values, -1 when it has none
    int paneCaptionVertOffset = -1;
};

class CMyVisualManager
{
public:
    CMyVisualManager();
    virtual ~CMyVisualManager() = default;
    virtual const char* ClassName() const { return "CMyVisualManager"; }
    virtual LookPalette Palette() const;

    const QFont& CaptionFont() const { return m_fontCaption; }
    const QFont& TextFont() const { return m_fontText; }
    const TaskPaneMetrics& Metrics() const { return m_metrics; }

    // The pane's work area: white, with a grey-bordered white panel 10 pixels inside.
    virtual void OnFillTasksPaneBackground(QPainter& painter, const QRect& area) const;
    // A group's caption: white ground, icon, the name in the caption font and a rule after it.
    virtual void OnDrawTasksGroupCaption(QPainter& painter, const TaskGroupCaption& group, const QRect& caption,
                                         bool highlighted, bool selected, bool canCollapse) const;
    virtual void OnFillTasksGroupInterior(QPainter& painter, const QRect& area) const;
    virtual void OnDrawTasksGroupAreaBorder(QPainter& painter, const QRect& area) const;

    // The caption's text colour (special groups use the window colour).
    virtual QColor CaptionTextColour(bool special, bool highlighted, bool canCollapse) const;
    // Where the caption's text goes; iconShown is whether the icon fits and was drawn.
    QRect CaptionTextRect(const TaskGroupCaption& group, const QRect& caption, bool& iconShown) const;

protected:
    // How far below the caption its text may run (the Office XP look lets it run 30 further).
    virtual int CaptionTextOverhang() const { return 0; }
    virtual void DrawSpecialCaptionGround(QPainter& painter, const QRect& caption) const;

private:
    QFont m_fontCaption;
    QFont m_fontText;
    TaskPaneMetrics m_metrics;
};

class CMyVisualManagerXP : public CMyVisualManager
{
public:
    const char* ClassName() const override { return "CMyVisualManagerXP"; }
    LookPalette Palette() const override;
    void OnDrawTasksGroupAreaBorder(QPainter& painter, const QRect& area) const override;

protected:
    int CaptionTextOverhang() const override { return 30; }
};

class CMyWinXPVisualManager : public CMyVisualManager
{
public:
    const char* ClassName() const override { return "CMyWinXPVisualManager"; }
    LookPalette Palette() const override;
    void OnFillTasksGroupInterior(QPainter& painter, const QRect& area) const override;
};

class CMyVisualManager2003 : public CMyVisualManager
{
public:
    const char* ClassName() const override { return "CMyVisualManager2003"; }
    LookPalette Palette() const override;
    void OnFillTasksGroupInterior(QPainter& painter, const QRect& area) const override;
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
    QColor CaptionTextColour(bool special, bool highlighted, bool canCollapse) const override;
    static void SetStyle(Style style);
    static Style GetStyle();

protected:
    void DrawSpecialCaptionGround(QPainter& painter, const QRect& caption) const override;
};

// Makes the manager the current one (the previous one is deleted) and applies its look.
void SetDefaultVisualManager(std::unique_ptr<CMyVisualManager> manager);
const CMyVisualManager* GetVisualManager();

// Makes the visual manager of a look command (210 to 218) the current one; any other id gives
// the 2007 manager in its current style.
void SetVisualManagerOfLook(unsigned int lookId);
