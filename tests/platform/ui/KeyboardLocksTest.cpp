// The lock keys as an X server keeps them: a private Xvfb whose lock modifiers the test sets.

#include "platform/ui/KeyboardLocks.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

// An Xvfb of its own; the display number is the one the server picked and told.
class PrivateXServer
{
public:
    PrivateXServer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                                 QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                                 QStringLiteral("640x480x24")});
        if (!m_server.waitForStarted(10000))
            return;
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        if (!number.trimmed().isEmpty())
            m_display = XOpenDisplay((":" + number.trimmed()).constData());
    }
    ~PrivateXServer()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    Display* display() const { return m_display; }

private:
    QProcess m_server;
    Display* m_display = nullptr;
};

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
