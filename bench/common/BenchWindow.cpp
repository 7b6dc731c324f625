/*
 * Sets up the display and runtime folder through environment variables, and times a bare window.
 */
#include "BenchWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>

std::unique_ptr<QTemporaryDir> PrepareWindowEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto runtime = std::make_unique<QTemporaryDir>();
    qputenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());
    return runtime;
}

double PlainMainWindowSeconds()
{
    QElapsedTimer clock;
    clock.start();
    QMainWindow window;
    window.resize(1000, 700);
    window.show();
    // show() leaves the first paint queued; without this pass the time would omit it.
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e9;
}
