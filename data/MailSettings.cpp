/*
 * Loads and saves the mail settings as one ini section, and wipes the password held in memory.
 * Loading and saving mirror each other: user and password pass through a pair of scramble
 * functions, the other values are stored as plain text. A key added to one side has to be added to
 * the other under the same name.
 */
#include "data/MailSettings.h"

#include "data/Encryption.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"

#include <QFileInfo>

namespace {
const QString kSection = QStringLiteral("Email Settings");
}

void MailSettings::WipePassword()
{
    // Overwrites the characters first, because clear() alone would give up the buffer with the
    // password still in it.
    password.fill(QLatin1Char('\0'));
    password.clear();
}

QString MailSettingsPath()
{
    return GetModuleFolder() + QStringLiteral("Settings/MailSettings.ini");
}

bool ReadMailSettingsFile(const QString& path, MailSettings& out)
{
    if (!QFileInfo::exists(path))
        return false;
    CIniFile ini(path, 1);
    if (!ini.IsOpen())
        return false;
    const CIniFile::CIniSection* section = ini.GetSection(kSection);
    if (!section)
        return false;
    // Uses a section obtained from ini, so it works only while ini exists. All checks that can
    // fail come before the first assignment, which is what keeps out unchanged on false.
    const auto value = [section](const char* key) { return section->GetKeyValue(QLatin1String(key)); };
    out.host = value("Host");
    out.port = value("Port");
    out.user = UnscrambleFromStorage(value("User"));
    out.password = UnscrambleFromStorage(value("Password"));
    out.email = value("EMail");
    out.subject = value("Subject");
    out.authentication = value("Authentication");
    out.enableSsl = value("Enable SSL");
    out.caFile = value("CA Certificate File");
    return true;
}

bool WriteMailSettingsFile(const QString& path, const MailSettings& s, QString* error)
{
    if (!EnsureFolder(QFileInfo(path).absolutePath(), true)) {
        if (error)
            *error = QStringLiteral("The folder of %1 cannot be created.").arg(path);
        return false;
    }
    CIniFile ini(path, 0);
    if (!ini.IsOpen()) {
        if (error)
            *error = ini.GetLastError();
        return false;
    }
    // Starting without sections also drops a CA key from an earlier save when caFile is now empty.
    ini.RemoveAllSections();
    CIniFile::CIniSection* section = ini.AddSection(kSection);
    const std::pair<const char*, QString> keys[] = {
        {"Host", s.host},
        {"Port", s.port},
        {"User", ScrambleForStorage(s.user)},
        {"Password", ScrambleForStorage(s.password)},
        {"EMail", s.email},
        {"Subject", s.subject},
        {"Authentication", s.authentication},
        {"Enable SSL", s.enableSsl},
    };
    for (const auto& [key, value] : keys)
        section->AddKey(QLatin1String(key))->SetValue(value);
    if (!s.caFile.isEmpty())
        section->AddKey(QStringLiteral("CA Certificate File"))->SetValue(s.caFile);
    if (!ini.WriteIni()) {
        if (error)
            *error = ini.GetLastError();
        return false;
    }
    return true;
}
