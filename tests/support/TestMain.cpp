// Runs the tests of one program inside a QApplication (widget tests run offscreen). Message
// boxes never wait for a person: they are answered as unattended runs answer them, unless a
// test installs its own sink.

#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lock files and instance sockets of the tests stay out of the user's own folder.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // The ticket in the default cache of the person who runs the tests does not reach them: a
    // test that needs one names the test realm's ticket cache itself.
    if (qEnvironmentVariableIsEmpty("KRB5CCNAME"))
        qputenv("KRB5CCNAME", ("FILE:" + runtime.path() + "/no-ticket").toLocal8Bit());
    QApplication app(argc, argv);
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
