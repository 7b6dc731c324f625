#include "platform/win/Registry.h"
#include "platform/win/RegistryFile.h"

#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/SmallFile.h"

#include <QFile>
#include <QMutex>
#include <QSet>

#include <cstdio>

namespace {

QMutex g_registryLock;
bool g_bKeepSettings = false; // under the lock

// Earlier versions wrote the key paths below the hive's name; such files are still read.
QString HiveSectionName(const QString& key)
{
    return QStringLiteral("HKEY_CURRENT_USER\\") + key;
}

// The section of a key: the key path as the user writes it, else the older hive form.
const CIniSection* FindKeySection(const CIniFile& ini, const QString& key, const QString& name)
{
    for (const QString& section : {key, HiveSectionName(key)}) {
        const CIniSection* s = ini.GetSection(section);
        if (s != nullptr && s->GetKey(name) != nullptr)
            return s;
    }
    return nullptr;
}

// Files already told about in this process: the note is worth one line, not one per read.
QSet<QString>& ReportedFiles()
{
    static QSet<QString> files;
    return files;
}

void ReportUnknownSections(const CIniFile& ini)
{
    if (ReportedFiles().contains(ini.GetPath()))
        return;
    ReportedFiles().insert(ini.GetPath());
    // A file that was not read at all has been named already, with the reason.
    QByteArray bytes;
    if (!ini.IsOpen() || ReadSmallFile(ini.GetPath(), bytes) != SmallFileRead::Read)
        return;
    const QString problem = RegistryFileProblem(ini, bytes);
    if (!problem.isEmpty())
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
}

} // namespace

QString RegistryFilePath()
{
    return GetModuleFolder() + QStringLiteral("Registry.ini");
}

QString RegistryFileProblem(const CIniFile& ini, const QByteArray& bytes)
{
    const QString product = ProductRegistryKey();
    QList<CIniSection*> sections;
    ini.GetSectionList(sections);
    for (const CIniSection* s : sections) {
        const QString name = s->GetName();
        for (const QString& root : {product, HiveSectionName(product)})
            if (CIniFile::NamesEqual(name, root) || name.startsWith(root + QLatin1Char('\\'), Qt::CaseInsensitive))
                return {};
    }
    // UTF-16 text of this script has a zero high byte in nearly every character.
    const bool looksUtf16 = bytes.size() >= 2 && bytes.count('\0') * 3 >= bytes.size();
    return QStringLiteral("%1 holds no section \"[%2\\...]\"%3; its values are not read.")
        .arg(ini.GetPath(), product,
             looksUtf16 ? QString() : QStringLiteral(" and is not UTF-16 text"));
}

QString ProductRegistryKey()
{
    return QStringLiteral("Software\\Tolvane Tessarin");
}

QString WorkspaceRegistryKey()
{
    return ProductRegistryKey() + QStringLiteral("\\Workspace");
}

QString SettingsRegistryKey()
{
    return ProductRegistryKey() + QStringLiteral("\\Settings");
}

QString GetRegistryString(const QString& key, const QString& name, const QString& defaultValue)
{
    QMutexLocker lock(&g_registryLock);
    // A missing registry file is an empty registry, not a reason to complain.
    if (!QFile::exists(RegistryFilePath()))
        return defaultValue;
    CIniFile ini(RegistryFilePath(), 1);
    ReportUnknownSections(ini);
    const CIniSection* section = FindKeySection(ini, key, name);
    return section == nullptr ? defaultValue : section->GetKeyValue(name);
}

void KeepSettingsUnchanged(bool keep)
{
    QMutexLocker lock(&g_registryLock);
    g_bKeepSettings = keep;
}

bool WriteRegistryString(const QString& key, const QString& name, const QString& value)
{
    QMutexLocker lock(&g_registryLock);
    if (g_bKeepSettings)
        return true;
    CIniFile ini(RegistryFilePath(), 0);
    if (!ini.IsOpen())
        return false;
    // A value as it stands already is not written again: each write rewrites the file and
    // waits for the disk, and the windows write their places as they close.
    const CIniSection* section = ini.GetSection(key);
    const CIniSection* older = ini.GetSection(HiveSectionName(key));
    if (section != nullptr && section->GetKey(name) != nullptr && section->GetKeyValue(name) == value &&
        (older == nullptr || older->GetKey(name) == nullptr))
        return true;
    // Written in the form the user writes; an older copy of the value would only confuse.
    if (CIniSection* old = ini.GetSection(HiveSectionName(key))) {
        old->RemoveKey(name);
        QList<CIniKey*> left;
        old->GetKeyList(left);
        if (left.isEmpty())
            ini.RemoveSection(old->GetName());
    }
    ini.AddSection(key)->SetKeyValue(name, value);
    return ini.WriteIni();
}

int GetRegistryInt(const QString& key, const QString& name, int defaultValue)
{
    bool ok = false;
    const int v = GetRegistryString(key, name, QString()).toInt(&ok);
    return ok ? v : defaultValue;
}

bool WriteRegistryInt(const QString& key, const QString& name, int value)
{
    return WriteRegistryString(key, name, QString::number(value));
}
