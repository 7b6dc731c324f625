/*
 * Drives the message boxes and the modal dialog without a user. A message goes to the sink set by
 * SetMessageSink, or to a real QMessageBox when the sink is empty. Tests that need real boxes hold
 * a RealBoxes and arrange the click beforehand, because the call that shows a box blocks until it
 * is answered. The other message tests install a sink that records requests and returns
 * UnattendedAnswer.
 */
#include "platform/ui/Dialog.h"
#include "platform/ui/ErrorBoxes.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <iterator>

namespace {
// Presses a button of the message box that is about to open.
void PressWhenShown(QMessageBox::StandardButton which, QString* caption = nullptr, QString* text = nullptr)
{
    // The zero timer fires once an event loop runs, which is the loop of the modal box itself. The
    // pointers are captured by value because this function has returned by then; the strings they
    // point to must still exist.
    QTimer::singleShot(0, [=]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (caption)
            *caption = box->windowTitle();
        if (text)
            *text = box->text();
        box->button(which)->click();
    });
}

struct RealBoxes
{
    RealBoxes() { SetMessageSink({}); }
    // Puts the unattended sink back even when an assertion leaves the test early, so later tests
    // do not block on a real box.
    ~RealBoxes() { SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); }); }
};
} // namespace

TEST(MessageBox, QuestionsAnswerYesOrNoUnderTheProductCaption)
{
    RealBoxes real;
    QString caption, text;
    PressWhenShown(QMessageBox::Yes, &caption, &text);
    // Style 36 is 32 + 4, in Win32 terms a question icon with Yes and No buttons.
    EXPECT_EQ(ShowProductMessage(QStringLiteral("Go on?"), 36), IDYES);
    EXPECT_EQ(caption, QStringLiteral("Tolvane Tessarin"));
    EXPECT_EQ(text, QStringLiteral("Go on?"));
    PressWhenShown(QMessageBox::No);
    EXPECT_EQ(ShowProductMessage(QStringLiteral("Go on?"), 36), IDNO);
    PressWhenShown(QMessageBox::Ok);
    EXPECT_EQ(ShowMessageBoxEx(nullptr, QStringLiteral("Sent."), QStringLiteral("Send Test Mail"), 64), IDOK);
}

TEST(MessageBox, AWorkerThreadsBoxIsShownOnTheGuiThread)
{
    RealBoxes real;
    int answer = 0;
    QThread* worker = QThread::create([&]() { answer = ShowProductMessage(QStringLiteral("Failed."), 16); });
    // The box appears whenever the worker gets to it, so a repeating timer looks for it; a single
    // shot could fire too early. The ticks go on inside the modal loop of the box.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll.start(10);
    worker->start();
    while (!worker->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The thread must have ended before it is deleted and before answer, which it writes, is read.
    worker->wait();
    delete worker;
    EXPECT_EQ(answer, IDOK);
}

TEST(MessageBox, ASinkTakesEveryMessageAndUnattendedQuestionsMeanNo)
{
    std::vector<MessageRequest> seen;
    SetMessageSink([&](const MessageRequest& r) { seen.push_back(r); return UnattendedAnswer(r.style); });
    EXPECT_EQ(ShowProductMessage(QStringLiteral("Stop?"), 36), IDNO);
    EXPECT_EQ(ShowProductMessage(QStringLiteral("Done."), 64), IDOK);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, QStringLiteral("Tolvane Tessarin"));
    EXPECT_EQ(seen[1].style, 64u);
    // The sink above refers to the local vector, so it must be replaced before the vector goes
    // away.
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
}

TEST(Dialog, DoModalReturnsWhatEndedTheDialog)
{
    struct Dlg : CDialog
    {
        int inits = 0;
        BOOL OnInitDialog() override { ++inits; return TRUE; }
    };
    Dlg dlg;
    QTimer::singleShot(0, [&]() { dlg.OnOK(); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    QTimer::singleShot(0, [&]() { dlg.OnCancel(); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Two runs of the same object initialise it once.
    EXPECT_EQ(dlg.inits, 1);
}

// A failed save names the Windows code that means what the system's error number means.
TEST(MessageBox, FileErrorsShowTheMatchingWindowsCode)
{
    QStringList shown;
    SetMessageSink([&](const MessageRequest& r) {
        shown << r.text;
        return UnattendedAnswer(r.style);
    });
    const struct
    {
        int err;
        const char* text;
    } cases[] = {{EACCES, "Error:5-Access is denied.\r\n"},
                 {EPERM, "Error:5-Access is denied.\r\n"},
                 {EROFS, "Error:19-The media is write protected.\r\n"},
                 {ENOENT, "Error:2-The system cannot find the file specified.\r\n"},
                 {ENOTDIR, "Error:3-The system cannot find the path specified.\r\n"},
                 {ENOSPC, "Error:112-There is not enough space on the disk.\r\n"},
                 {EDQUOT, "Error:112-There is not enough space on the disk.\r\n"},
                 {0, ""}}; // a refusal that set no number names no reason
    for (const auto& c : cases)
        ShowFileError(c.err, QStringLiteral("Report could not be saved."));
    // Stops here if a message is missing, since the loop below indexes shown by case.
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(shown[i], QString::fromLatin1(cases[i].text) + QStringLiteral("Report could not be saved."));
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
}
