/*
 * Checks how messages reach a window's handlers: a sent one has been handled when the call
 * returns, even from another thread, while a posted one waits until the queue is pumped. Target
 * records the thread and number of its handler runs, which the tests read after each step. A
 * deleted window gives 0 to a send and false to a post.
 */
#include "platform/win/WindowMessages.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

namespace {

class Target : public CWndT<QObject>
{
public:
    Target()
    {
        // The result depends on both parameters: 2 and 3 must come back as 5, 40 and 2 as 42.
        OnMessage(WM_USER + 1, [this](WPARAM w, LPARAM l) {
            handledOn = QThread::currentThread();
            ++calls;
            return static_cast<LRESULT>(w + l);
        });
        OnCommand(42, [this]() { ++commands; });
    }
    QThread* handledOn = nullptr;
    int calls = 0;
    int commands = 0;
};

} // namespace

TEST(WindowMessages, SendOnOwnThreadIsDirectAndReturnsTheHandlersResult)
{
    Target t;
    EXPECT_EQ(SendMessage(&t, WM_USER + 1, 2, 3), 5);
    EXPECT_EQ(t.handledOn, QThread::currentThread());
    EXPECT_EQ(SendMessage(&t, WM_USER + 99, 0, 0), 0); // unmapped: default handling
    SendMessage(&t, WM_COMMAND, 42, 0);
    EXPECT_EQ(t.commands, 1);
}

TEST(WindowMessages, SendFromWorkerBlocksUntilTheGuiThreadHandledIt)
{
    Target t;
    std::atomic<bool> done{false};
    LRESULT result = 0;
    QThread* worker = QThread::create([&]() {
        result = SendMessage(&t, WM_USER + 1, 40, 2);
        // When SendMessage returns the handler has run, on the GUI thread.
        done = t.calls == 1 && t.handledOn == QCoreApplication::instance()->thread();
    });
    worker->start();
    // The worker is blocked in SendMessage until this thread dispatches, so events are processed
    // here first; calling wait() at once would leave each thread waiting for the other.
    while (!worker->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker->wait();
    delete worker;
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(done);
}

TEST(WindowMessages, PostIsQueuedUntilTheLoopRuns)
{
    Target t;
    EXPECT_TRUE(PostMessage(&t, WM_USER + 1, 1, 1));
    EXPECT_EQ(t.calls, 0);
    PumpWaitingMessages();
    EXPECT_EQ(t.calls, 1);
}

// A row pump dispatches at its first call (a Cancel pressed before the first row counts), and
// a loop that keeps calling it still gets later messages delivered.
TEST(WindowMessages, ARowPumpDeliversAtOnceAndThenNowAndThen)
{
    Target t;
    CRowPump pump;
    PostMessage(&t, WM_USER + 1, 1, 1);
    pump.Pump();
    EXPECT_EQ(t.calls, 1);
    PostMessage(&t, WM_USER + 1, 1, 1);
    QElapsedTimer clock;
    clock.start();
    // A call to Pump may pass without dispatching, so it is repeated until the second message
    // arrives; the 10 seconds only bound a failing run.
    while (t.calls < 2 && clock.elapsed() < 10000)
        pump.Pump();
    EXPECT_EQ(t.calls, 2);
}

TEST(WindowMessages, DeadWindowsGetNothing)
{
    auto* t = new Target();
    HWND h = t;
    EXPECT_TRUE(IsWindow(h));
    EXPECT_TRUE(PostMessage(h, WM_USER + 1, 0, 0));
    delete t;
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 1, 1), 0);
    EXPECT_FALSE(PostMessage(h, WM_USER + 1, 1, 1));
    PumpWaitingMessages(); // the message posted before the window went is dropped
    EXPECT_EQ(SendMessage(nullptr, WM_USER + 1), 0);
}

TEST(WindowMessages, RegisteredMessagesAreStableAndInTheirRange)
{
    const UINT a = RegisterWindowMessage(QStringLiteral("UWM_ARE_YOU_ME-{x}"));
    EXPECT_EQ(a, RegisterWindowMessage(QStringLiteral("UWM_ARE_YOU_ME-{x}")));
    EXPECT_NE(a, RegisterWindowMessage(QStringLiteral("UWM_IS_SCHDULE-{x}")));
    // Registered messages have the range 0xC000 to 0xFFFF to themselves, so they cannot collide
    // with numbers counted from WM_USER.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
}
