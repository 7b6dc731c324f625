/*
 * Reads the Caps, Num and Scroll Lock states from the X keyboard extension's named indicators.
 * CurrentLockKeys finds the running application's X display and hands it to QueryLockKeys, which
 * asks for the indicators one by one. Without a display or the extension the result is empty, not
 * three false values.
 */
#include "platform/ui/KeyboardLocks.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

namespace {

bool IndicatorOn(Display* display, const char* name)
{
    // True looks up only an atom that already exists, so an indicator name unknown to the server
    // gives None and counts as off.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return false;
    int index = 0;
    Bool on = False;
    return XkbGetNamedIndicator(display, atom, &index, &on, nullptr, nullptr) && on;
}

} // namespace

std::optional<LockKeyState> QueryLockKeys(void* x11Display)
{
    auto* display = static_cast<Display*>(x11Display);
    if (display == nullptr)
        return std::nullopt;
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor))
        return std::nullopt;
    return LockKeyState{IndicatorOn(display, "Caps Lock"), IndicatorOn(display, "Num Lock"),
                        IndicatorOn(display, "Scroll Lock")};
}

std::optional<LockKeyState> CurrentLockKeys()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? QueryLockKeys(x11->display()) : std::nullopt;
}
