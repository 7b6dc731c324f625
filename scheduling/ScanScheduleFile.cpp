/*
 * Turns the state collected by the wizard into the sections of a schedule's INI file and supplies
 * the folder such files live in. The writer opens the file, drops its old sections, fills in the
 * schedule's settings, the log folders and the store paths, and saves once at the end. Settings
 * that the chosen scan type or account does not use are left out or written blank. An error in
 * opening or saving is handed back as text if the caller asked for it.
 */
#include "scheduling/ScanScheduleFile.h"

#include "data/Encryption.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"

#include <QDir>
#include <QFile>
#include <utility>

namespace {

QString Flag(bool on) { return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

} // namespace

QString ScanScheduleFolder()
{
    const QString folder = GetModuleFolder() + QStringLiteral("SchScan");
    // The permissions are set only on a folder created here; one that already exists keeps its
    // own. The path is returned without a closing slash, even when the folder could not be made.
    if (!QDir(folder).exists() && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

bool WriteScanScheduleFile(const QString& path, const ScanScheduleState& s, QString* error)
{
    CIniFile ini(path, 0);
    if (!ini.IsOpen()) {
        if (error)
            *error = ini.GetLastError();
        return false;
    }
    // Every key is written afresh: nothing of a replaced schedule may survive into this one.
    ini.RemoveAllSections();

    // Any scan type other than 2 is written as FULL, including the initial 0. The two account
    // flags are turned round here: the state says "current account", while these say that a
    // specific one was entered.
    const bool incremental = s.m_nScanType == 2;
    const bool sqlLogin = s.m_bSqlAuthentication != FALSE;
    const bool domainAccount = s.m_bCurrentDomainAccount == FALSE;
    const bool exchangeAccount = s.m_bCurrentExchangeAccount == FALSE;
    // Values of an unused login become empty, so a name or password left in the state from an
    // earlier choice does not reach the file.
    const auto scrambledIf = [](bool used, const QString& clear) { return used ? ScrambleForStorage(clear) : QString(); };

    QList<std::pair<const char*, QString>> info{
        {"PDCName", s.m_strPrimaryDC},
        {"DCName", s.m_strDirectoryServer},
        {"ScanType", incremental ? QStringLiteral("INCREMENTAL") : QStringLiteral("FULL")},
    };
    // A full scan gets neither key. For an incremental scan both are present, but the date is
    // blank when scanning from the last scan: TRUE with no date, or FALSE with "2010-03-07".
    if (incremental) {
        info.append({"ScanFromLast", Flag(s.m_bScanFromLast != 0)});
        info.append({"ScanFromDate", s.m_bScanFromLast ? QString() : s.m_strScanFromDate});
    }
    info.append({
        {"ScheduleName", s.m_strScheduleName},
        {"SQLServerName", s.m_strSqlServer},
        {"SQLAuthMode", Flag(sqlLogin)},
        {"SQLLoginName", scrambledIf(sqlLogin, s.m_strSqlLogin)},
        {"SQLLoginPasword", scrambledIf(sqlLogin, s.m_strSqlPassword)},
        {"SQLDatabaseName", s.m_strDatabase},
        {"CurrentDomainCredential", Flag(!domainAccount)},
        {"DomainUserName", scrambledIf(domainAccount, s.m_strDomainUser)},
        {"DomainUserPassword", scrambledIf(domainAccount, s.m_strDomainPassword)},
        {"DomainName", domainAccount ? s.m_strDomain : QString()},
        {"ExchangeServerName", s.m_strExchangeServer},
        {"CurrentExchangeCredential", Flag(!exchangeAccount)},
        {"ExchangeUserName", scrambledIf(exchangeAccount, s.m_strExchangeUser)},
        {"ExchangeUserPassword", scrambledIf(exchangeAccount, s.m_strExchangePassword)},
    });
    CIniSection* section = ini.AddSection(QStringLiteral("ScheduleInfo"));
    for (const auto& [key, value] : info)
        section->AddKey(QLatin1String(key))->SetValue(value);

    section = ini.AddSection(QStringLiteral("LogPath"));
    section->AddKey(QStringLiteral("MessageTrackingFileLocation"))->SetValue(s.m_strTrackingLogFolder);
    section->AddKey(QStringLiteral("IISFileLocation"))->SetValue(s.m_strIisLogFolder);
    section->AddKey(QStringLiteral("ExchangeUserDN"))->SetValue(s.m_strExchangeUserDN);

    // Keys count from zero: two paths give path0 and path1. An empty list still adds its section,
    // without keys.
    const auto writePaths = [&ini](const char* name, const QStringList& paths) {
        CIniSection* list = ini.AddSection(QLatin1String(name));
        for (qsizetype i = 0; i < paths.size(); ++i)
            list->AddKey(QStringLiteral("path%1").arg(i))->SetValue(paths[i]);
    };
    writePaths("InformationStoreEDBPath", s.m_arrEdbPaths);
    writePaths("InformationStoreSTMPath", s.m_arrStmPaths);

    if (!ini.WriteIni()) {
        if (error)
            *error = ini.GetLastError();
        return false;
    }
    return true;
}
