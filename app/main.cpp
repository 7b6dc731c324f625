// Tessarin: reports on an Exchange organisation's mail traffic, web mail, stores and directory.

#include "app/TessarinApp.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // A scheduled run needs no display.
    if (DecideRunMode(args) != RunMode::Interactive && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(ProductName());
    QApplication::setQuitOnLastWindowClosed(DecideRunMode(args) == RunMode::Interactive);
    theApp.SetCommandLine(args);
    return theApp.Run();
}
