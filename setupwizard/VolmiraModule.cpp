/*
 * Gives the wizard pages one folder for their files and one look shared with the program. The
 * environment decides the folder first, then the library's own location.
 */
#include "setupwizard/VolmiraModule.h"

#include "platform/ui/VisualManagers.h"
#include "platform/win/Registry.h"

#include <QApplication>
#include <QFileInfo>
#include <dlfcn.h>

namespace volmira {

QString GetModuleFolder()
{
    const QByteArray home = qgetenv("TESSARIN_HOME");
    QString folder;
    if (!home.isEmpty()) {
        folder = QFileInfo(QString::fromLocal8Bit(home)).absoluteFilePath();
    } else {
        // Looking up this function's own address finds the library that holds it, even when the
        // running program lies in another folder.
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(&GetModuleFolder), &info) != 0 && info.dli_fname != nullptr)
            folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
        else
            folder = QCoreApplication::applicationDirPath();
    }
    // Callers can append a file name directly; a root folder "/" already ends in the separator and
    // is not doubled.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void ApplyApplicationLook(int lookId)
{
    // The override cursor needs a QApplication; with a plain QCoreApplication or none, the look is
    // set without it.
    const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    SetVisualManagerOfLook(static_cast<unsigned int>(lookId));
    if (gui)
        QApplication::restoreOverrideCursor();
}

int StoredApplicationLook()
{
    return GetRegistryInt(WorkspaceRegistryKey(), QStringLiteral("ApplicationLook"), 0);
}

} // namespace volmira
