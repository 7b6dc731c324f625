/*
 * Gives menu items, shortcuts and direct calls one path per command number: ask the update
 * handler, send WM_COMMAND through WindowProc, then refresh the states. Actions carry their number
 * as data and the refresh matches on it, so actions anywhere under the frame follow the same
 * handler. A command without a handler counts as enabled.
 */
#include "platform/ui/FrameWnd.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

CFrameWnd::CFrameWnd(QWidget* parent) : CWndT<QMainWindow>(parent)
{
}

QAction* CFrameWnd::AddMenuCommand(QMenu* menu, UINT id, const QString& text, const QString& prompt,
                                   const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(text);
    action->setData(id);
    if (!prompt.isEmpty())
        action->setStatusTip(prompt);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    QObject::connect(action, &QAction::triggered, this, [this, id]() {
        // Shortcuts reach disabled states too: ask the update handler first.
        if (IsCommandEnabled(id)) {
            WindowProc(WM_COMMAND, id, 0);
            UpdateCommandUI();
        }
    });
    // CommandAction returns the first action added for an id. A later item with the same id still
    // works, since its own connection and data carry the id.
    if (!m_actions.contains(id))
        m_actions.insert(id, action);
    // One connection serves the whole menu; without the unique flag every handler would run once
    // per item at each opening.
    QObject::connect(menu, &QMenu::aboutToShow, this, &CFrameWnd::UpdateCommandUI, Qt::UniqueConnection);
    return action;
}

void CFrameWnd::OnUpdateCommand(UINT id, std::function<void(CCmdUI&)> handler)
{
    m_updates.insert(id, std::move(handler));
}

void CFrameWnd::UpdateCommandUI()
{
    // Each handler runs once; every action with its id (menu item, tool button) follows it.
    QMap<UINT, CCmdUI> states;
    for (auto it = m_updates.cbegin(); it != m_updates.cend(); ++it) {
        CCmdUI ui(it.key());
        it.value()(ui);
        states.insert(it.key(), ui);
    }
    for (QAction* a : findChildren<QAction*>()) {
        // An action without data reads as id 0, so a handler registered for 0 would set those
        // actions too.
        auto st = states.constFind(a->data().toUInt());
        if (st == states.cend())
            continue;
        a->setEnabled(st->m_bEnabled);
        if (st->m_nCheck >= 0) {
            a->setCheckable(true);
            a->setChecked(st->m_nCheck != 0);
        }
    }
}

bool CFrameWnd::IsCommandEnabled(UINT id)
{
    auto upd = m_updates.find(id);
    if (upd == m_updates.end())
        return true;
    CCmdUI ui(id);
    upd.value()(ui);
    return ui.m_bEnabled;
}

bool CFrameWnd::ExecuteCommand(UINT id)
{
    if (!IsCommandEnabled(id))
        return false;
    WindowProc(WM_COMMAND, id, 0);
    UpdateCommandUI();
    return true;
}

QToolBar* CFrameWnd::CreateToolBar(const QString& title)
{
    QToolBar* bar = addToolBar(title);
    bar->setMovable(false);
    return bar;
}
