#pragma once
// The list of registered Exchange servers on the Settings tab. A click on a server, or moving
// through the list with the arrow keys, makes that server the program's current server; the
// right button offers "Add", "Remove" and "Set as Default". "Set as Default" writes the default
// into add.bin itself; for all three the list tells its parent with UWM_SERVER_LIST_MENU
// (WPARAM 1 Add, 2 Remove, 3 the default was rewritten).
//
// CBGGPExButton: a button face that ignores the left mouse button (the panel's header).

#include "platform/win/WindowMessages.h"

#include <QListWidget>
#include <QPushButton>

class IMainFrame;

class CBCGPExListBox : public CWndT<QListWidget>
{
public:
    explicit CBCGPExListBox(QWidget* parent = nullptr);

    // The frame whose current server the list switches; set by the panel.
    void SetFrame(IMainFrame* frame) { m_pFrame = frame; }

    // Makes the server current as a click does (nothing when it is current already).
    void SwitchCurrentServer(const QString& name);

    // The right-button menu at a point of the viewport; chosen: 1017 "Add", 1041 "Remove",
    // 32840 "Set as Default", 0 dismissed. Tests answer the menu through this hook.
    using MenuHook = std::function<UINT(const QList<QPair<UINT, bool>>& commands)>;
    static void SetMenuHook(MenuHook hook);
    void OnRButtonDown(const QPoint& pt);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void SetAsDefault(const QString& name);
    void SendToParent(WPARAM choice);

    IMainFrame* m_pFrame = nullptr;
};

class CBGGPExButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void mousePressEvent(QMouseEvent* e) override;
};
