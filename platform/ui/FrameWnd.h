#pragma once
// The frame window: a main window with a menu bar, an optional tool bar and a status bar,
// whose menu items are commands by number (WM_COMMAND with the command id). Update handlers
// set each command's enabled, checked and radio state before a menu opens.

#include "platform/win/WindowMessages.h"

#include <QMainWindow>
#include <QMap>

class QAction;
class QMenu;
class QToolBar;

class CCmdUI
{
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}
    void Enable(BOOL on = TRUE) { m_bEnabled = on != 0; }
    void SetCheck(int check = 1) { m_nCheck = check; m_bRadio = false; }
    void SetRadio(BOOL on = TRUE) { m_nCheck = on ? 1 : 0; m_bRadio = true; }
    UINT m_nID;
    bool m_bEnabled = true;
    int m_nCheck = -1; // -1: not checkable
    bool m_bRadio = false;
};

class CFrameWnd : public CWndT<QMainWindow>
{
public:
    explicit CFrameWnd(QWidget* parent = nullptr);

    // A menu item that sends WM_COMMAND(id) to this frame. The prompt is its status-bar text.
    QAction* AddMenuCommand(QMenu* menu, UINT id, const QString& text, const QString& prompt = {},
                            const QKeySequence& shortcut = {});
    QAction* CommandAction(UINT id) const { return m_actions.value(id); }
    void OnUpdateCommand(UINT id, std::function<void(CCmdUI&)> handler);
    // Runs every update handler (before a menu opens, and after each command).
    void UpdateCommandUI();
    // Runs the command as if its menu item was chosen, when the command is enabled.
    bool ExecuteCommand(UINT id);
    bool IsCommandEnabled(UINT id);

    QToolBar* CreateToolBar(const QString& title);

private:
    QMap<UINT, QAction*> m_actions;
    QMap<UINT, std::function<void(CCmdUI&)>> m_updates;
};
