#pragma once
// Stand-in for reading the lock keys (GetKeyState of VK_CAPITAL, VK_NUMLOCK, VK_SCROLL) that
// the status bar's CAP, NUM and SCRL panes show. X11 keeps them as the keyboard extension's
// indicators; Wayland tells a program nothing of them, so there they are unknown.

#include <optional>

struct LockKeyState
{
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// The indicators of the X display (an Xlib Display*); nothing when it has no keyboard extension.
std::optional<LockKeyState> QueryLockKeys(void* x11Display);
// The lock keys of the display the program shows its windows on; nothing but on X11.
std::optional<LockKeyState> CurrentLockKeys();
