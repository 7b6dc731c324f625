/*
 * Routes a message either to an installed sink or to a modal Qt box. ShowProductMessage and
 * ShowResourceMessage fill in arguments for ShowMessageBoxEx, which tries the sink first, then
 * answers by itself when there is no GUI application, and otherwise shows the box on the GUI
 * thread. The sink hangs on the application object as a pointer property, so SetMessageSink has an
 * effect only while that object exists.
 */
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QMutex>
#include <QPushButton>
#include <QThread>

namespace {

// The sink is kept on the application object, so that the program and the wizard library,
// which carries its own copy of this code, share one sink.
const char* const kSinkProperty = "tsnMessageSink";
QMutex g_sinkLock;

MessageSink CurrentSink()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return {};
    auto* sink = static_cast<MessageSink*>(app->property(kSinkProperty).value<void*>());
    return sink ? *sink : MessageSink();
}

int ShowBoxOnGuiThread(QWidget* owner, const QString& text, const QString& caption, UINT style)
{
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    // The style packs the icon in bits 4 to 7 and the buttons in bits 0 to 3: 36 is 0x24, so 0x20
    // picks the question icon and 4 the Yes and No buttons.
    switch (style & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (style & 0x0F) {
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return IDOK;
    }
}

} // namespace

QString ProductName()
{
    return QStringLiteral("Tolvane Tessarin");
}

int UnattendedAnswer(UINT style)
{
    // Questions get the answer that declines; a style with other buttons gets IDOK.
    switch (style & 0x0F) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDNO;
    case MB_OKCANCEL: return IDCANCEL;
    default: return IDOK;
    }
}

void SetMessageSink(MessageSink sink)
{
    QMutexLocker lock(&g_sinkLock);
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    // Sinks are few and set for the life of a run; the previous one stays allocated so that
    // a caller that has just copied it is never left with a dangling pointer.
    void* holder = sink ? new MessageSink(std::move(sink)) : nullptr;
    app->setProperty(kSinkProperty, QVariant::fromValue<void*>(holder));
}

bool HasMessageSink()
{
    return static_cast<bool>(CurrentSink());
}

int ShowMessageBoxEx(QWidget* owner, const QString& text, const QString& caption, UINT style)
{
    MessageSink sink;
    {
        // The lock covers only the copying. The sink runs after its release, so it may call
        // SetMessageSink or show a message itself without deadlocking on this non-recursive mutex.
        QMutexLocker lock(&g_sinkLock);
        sink = CurrentSink();
    }
    if (sink)
        return sink(MessageRequest{text, caption, style});

    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr)
        return UnattendedAnswer(style);
    // A blocking queued call to the caller's own thread would deadlock, so the GUI thread shows
    // the box directly.
    if (QThread::currentThread() == app->thread())
        return ShowBoxOnGuiThread(owner, text, caption, style);
    int result = IDOK;
    // The caller sleeps until the box is closed, which keeps the locals captured by reference
    // alive. The box gets no owner on this path.
    QMetaObject::invokeMethod(
        app, [&]() { result = ShowBoxOnGuiThread(nullptr, text, caption, style); }, Qt::BlockingQueuedConnection);
    return result;
}

int ShowProductMessage(const QString& text, UINT style)
{
    return ShowMessageBoxEx(nullptr, text, ProductName(), style);
}

int ShowResourceMessage()
{
    return ShowMessageBoxEx(nullptr,
        QStringLiteral("OLE initialization failed.  Make sure that the OLE libraries are the correct version."),
        ProductName(), MB_ICONINFORMATION);
}
