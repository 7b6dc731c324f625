#include "platform/win/InstanceProbe.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/NamedMutex.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(NamedMutex, SecondCreatorSeesItExistsAndItLastsAsLongAsAHolder)
{
    const QString name = QStringLiteral("UWM_TEST-{mutex-1}");
    auto first = std::make_unique<CNamedMutex>(name);
    EXPECT_EQ(first->LastError(), ERROR_SUCCESS);
    {
        // flock is per open file, so a second object in the same process behaves like a
        // second process.
        CNamedMutex second(name);
        EXPECT_EQ(second.LastError(), ERROR_ALREADY_EXISTS);
        first.reset();
        CNamedMutex third(name); // the second holder keeps it alive
        EXPECT_EQ(third.LastError(), ERROR_ALREADY_EXISTS);
    }
    CNamedMutex fresh(name);
    EXPECT_EQ(fresh.LastError(), ERROR_SUCCESS);
}

TEST(NamedMutex, LivesInAPrivateFolderOfTheUser)
{
    CNamedMutex m(QStringLiteral("UWM_TEST-{mutex-2}"));
    const QString folder = GetUserRuntimeFolder();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFileInfo::exists(folder + CNamedMutex::FileNameFor(QStringLiteral("UWM_TEST-{mutex-2}"))));
    EXPECT_FALSE(CNamedMutex::FileNameFor(QStringLiteral("../x/y")).contains(QLatin1Char('/')));
}

namespace {
class Frame : public CWndT<QObject>
{
public:
    Frame()
    {
        OnMessage(0xC123, [](WPARAM, LPARAM) { return LRESULT(0xC123); });
    }
};
} // namespace

TEST(InstanceProbe, AnotherProcessFindsTheFrameAndAsksItForward)
{
    Frame frame;
    int activations = 0;
    CInstanceWindowServer server(&frame, [&]() { ++activations; });
    ASSERT_TRUE(server.IsListening());

    // The client side runs on a worker: the frame answers on this (GUI) thread.
    bool answered = false;
    LRESULT reply = 0;
    bool activated = false;
    QThread* client = QThread::create([&]() {
        // own windows are not listed by process id, so probe the socket directly
        answered = SendInstanceMessage(server.SocketPath(), 0xC123, 0, 0, 2000, &reply);
        activated = ActivateInstanceWindow(server.SocketPath(), 2000);
    });
    client->start();
    while (!client->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    client->wait();
    delete client;
    EXPECT_TRUE(answered);
    EXPECT_EQ(reply, 0xC123);
    EXPECT_TRUE(activated);
    EXPECT_EQ(activations, 1);
}

TEST(InstanceProbe, AHungOrMissingWindowTimesOut)
{
    LRESULT reply = 7;
    EXPECT_FALSE(SendInstanceMessage(GetUserRuntimeFolder() + QStringLiteral("frame-1.sock"), 1, 0, 0, 200, &reply));
    EXPECT_EQ(reply, 7);
    // A listening frame whose thread does not run its loop does not answer in time.
    Frame frame;
    CInstanceWindowServer server(&frame, {});
    EXPECT_FALSE(SendInstanceMessage(server.SocketPath(), 0xC123, 0, 0, 200, &reply));
}
