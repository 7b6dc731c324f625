#include "support/TestHome.h"

#include "platform/win/ModuleFolder.h"
#include "platform/win/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestHome::TestHome() : m_previous(qgetenv("TESSARIN_HOME"))
{
    // Without its own folder a test would write into the folder of the test programs (or "/")
    // and replace what the others read, the programs too: it cannot go on.
    if (!m_dir.isValid())
        qFatal("A private program folder cannot be made: %s", qPrintable(m_dir.errorString()));
    SetModuleFolderOverride(m_dir.path());
    // A test's program folder starts with one setting: the wizards ask the local network for
    // SQL Servers, and tests ask only this computer, where no browser answers unless a test
    // starts one.
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("SqlBrowserAddress"), QStringLiteral("127.0.0.1"));
}

TestHome::~TestHome()
{
    SetModuleFolderOverride(QString::fromLocal8Bit(m_previous));
}

QString TestHome::Path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TestHome::WriteFile(const QString& relative, const QByteArray& bytes) const
{
    const QString path = Path() + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

QByteArray TestHome::ReadFile(const QString& relative) const
{
    QFile f(Path() + relative);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
