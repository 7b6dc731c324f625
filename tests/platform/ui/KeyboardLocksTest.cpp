// The lock keys as an X server keeps them: a private Xvfb whose lock modifiers the test sets.

#include "platform/ui/KeyboardLocks.h"
#include "support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

void LockModifiers(Display* d, unsigned mask, unsigned values)
{
    XkbLockModifiers(d, XkbUseCoreKbd, mask, values);
    XSync(d, False);
}

} // namespace

TEST(KeyboardLocks, FollowTheLockModifiersOfTheXServer)
{
    PrivateXServer x;
    if (x.display() == nullptr)
        GTEST_SKIP() << "Xvfb (package xvfb) is not installed";
    const unsigned numLock = XkbKeysymToModifiers(x.display(), XK_Num_Lock);
    struct Case { unsigned values; bool caps, num; };
    for (const Case c : {Case{LockMask | numLock, true, true}, Case{LockMask, true, false}, Case{0, false, false}}) {
        LockModifiers(x.display(), LockMask | numLock, c.values);
        const std::optional<LockKeyState> keys = QueryLockKeys(x.display());
        ASSERT_TRUE(keys.has_value());
        EXPECT_EQ(keys->caps, c.caps) << c.values;
        EXPECT_EQ(keys->num, c.num) << c.values;
        EXPECT_FALSE(keys->scroll);
    }
    // Not on X11 (the tests run offscreen): nothing is known.
    EXPECT_FALSE(CurrentLockKeys().has_value());
}
