#include "support/TestHome.h"

#include "platform/win/ModuleFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestHome::TestHome()
{
    SetModuleFolderOverride(m_dir.path());
}

TestHome::~TestHome()
{
    SetModuleFolderOverride(QString());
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
