#pragma once
// The tab window of the tab hosts: a strip of tabs over a stack of child windows. Tabs change
// only through SetActiveTab, which subclasses override to act on each activation; a mouse
// click on the strip goes through OnTabClick first, so a subclass can refuse the switch.

#include "platform/win/WindowMessages.h"

#include <QPixmap>
#include <QWidget>

class QHBoxLayout;
class QStackedWidget;
class QTabBar;

class CTabWnd : public CWndT<QWidget>
{
public:
    explicit CTabWnd(QWidget* parent = nullptr);

    // Adds a window as a new tab; returns its index.
    int AddTab(QWidget* wnd, const QString& caption, int imageIndex = -1, bool detachable = true);
    // The parent of the tabs' pages: a page made under it before AddTab is not moved there
    // afterwards (a move restyles every widget it holds).
    QWidget* PageParent() const;
    int GetTabsNum() const;
    int GetActiveTab() const;
    QWidget* GetActiveWnd() const;
    QWidget* GetTabWnd(int index) const;
    QString GetTabLabel(int index) const;
    // Activates the tab at the index; false when there is none.
    virtual bool SetActiveTab(int index);
    // The tab under a point of the strip (strip coordinates), -1 when none.
    int GetTabFromPoint(const QPoint& pt) const;

    // Images for the tabs: a strip of square images imageWidth wide; the transparent
    // colour is masked out.
    void SetImageList(const QPixmap& strip, int imageWidth, QColor transparent = Qt::white);
    void SetActiveTabBoldFont(bool bold);
    void HideScrollButtons();
    void EnableTabSwap(bool enable);
    void EnableAutoColor(bool enable);

    // The width the window needs to show every tab caption whole, the widest drawn bold as the
    // active tab's is, and every widget beside the tabs, shown or not.
    int StripMinimumWidth() const;
    // How much wider the window is than a page in it.
    int PageMargins() const;

    QTabBar* TabBar() const { return m_pBar; }
    // Extra widgets at the right end of the strip (report buttons).
    QHBoxLayout* StripLayout() const { return m_pStripLayout; }

protected:
    // A left click on the strip at tab h (-1 off the tabs). The default activates h.
    virtual void OnTabClick(int hitTab);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTabBar* m_pBar;
    QStackedWidget* m_pStack;
    QHBoxLayout* m_pStripLayout;
    QPixmap m_images;
    int m_nImageWidth = 16;
};
