/*
 * Holds the answers the wizard's pages share and moves them to and from the server's settings
 * file. For an existing server the file is loaded into the sheet before the pages show it; at the
 * end the sheet is written out as plain lines in a fixed order, and the server is entered in the
 * list of registered servers. The store lists run in parallel, with one index standing for one
 * store, and paths added to them are first put into administrative share form.
 */
#include "setupwizard/ScanPropertySheet.h"

#include "data/Encryption.h"
#include "data/RegisteredServers.h"
#include "data/ServerSettings.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/CRuntime.h"
#include "platform/win/ErrorText.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/SmallFile.h"
#include "platform/win/Utf16Text.h"
#include "setupwizard/DomainDirectory.h"
#include "setupwizard/ExchangeDirectory.h"
#include "setupwizard/VolmiraModule.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>

namespace volmira {

namespace {

QString Flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

// Each section of the list is a server, except "Default", which holds the name of the default one
// and so must not be counted.
QStringList RegisteredServers()
{
    QStringList servers;
    // The first registration finds no list: that is no server, not a broken installation.
    if (!QFile::exists(RegisteredServersFile()))
        return servers;
    CIniFile ini(RegisteredServersFile(), 1);
    QList<CIniSection*> sections;
    ini.GetSectionList(sections);
    for (const CIniSection* s : sections)
        if (s->GetName().compare(QLatin1String("Default"), Qt::CaseInsensitive) != 0)
            servers << s->GetName();
    return servers;
}

CScanPropertySheet::CScanPropertySheet() : CWizardSheet(QString())
{
    SetWizardMode();
}

BOOL CScanPropertySheet::OnInitDialog()
{
    const BOOL result = CWizardSheet::OnInitDialog();
    ApplyApplicationLook(StoredApplicationLook());
    raise();
    activateWindow();
    return result;
}

// When adding a server nothing is loaded, so m_bSettingsLoaded is not set here and the file
// locations page offers defaults. If the file cannot be read, the sheet likewise stays as it was.
void CScanPropertySheet::SetServerAndLoad(const QString& server)
{
    m_strRequestedServer = server;
    if (!m_bFromAdd)
        LoadServerSettings(*this, ServerSettingsPath(server));
}

int CScanPropertySheet::DetectExchangeVersion() const
{
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // arguments.
    return ::DetectExchangeVersion(m_strExchangeServer, m_strDirectoryServer, m_strDomainUser, m_strDomainPassword);
}

SqlServerChoice CScanPropertySheet::SqlChoice() const
{
    SqlServerChoice c;
    c.server = m_strSqlServer;
    c.sqlLogin = m_bSqlLogin;
    c.login = m_strSqlLogin;
    c.password = m_strSqlPassword;
    c.database = m_strDatabase;
    return c;
}

// All eight lists are cleared together, since entries left in one would be matched by index with
// the stores added next.
void CScanPropertySheet::ClearStoreArrays()
{
    for (QStringList* l : {&m_arrEdbFiles, &m_arrStmFiles, &m_arrStoreNames, &m_arrStoreKinds, &m_arrStorageGroups,
                           &m_arrStoreLimit1, &m_arrStoreLimit2, &m_arrStoreLimit3})
        l->clear();
}

QString CScanPropertySheet::AdministrativeForm(const QString& text) const
{
    return AdministrativeSharePath(m_strExchangeServer, text);
}

// An empty account stands for the current user, so a stored name and password are not handed out
// while that option is on.
ShareAccount CScanPropertySheet::ExchangeShareAccount() const
{
    if (m_bExchangeCurrentAccount)
        return {};
    return {m_strExchangeUser, m_strDomain, m_strExchangePassword};
}

// The record already carries name, group, kind and limits after the path, so only m_arrEdbFiles
// grows and the parallel lists stay as they are.
void CScanPropertySheet::AddStoreRecord(const QString& record)
{
    m_arrEdbFiles.append(AdministrativeForm(record));
}

void CScanPropertySheet::AddStmPath(const QString& path)
{
    m_arrStmFiles.append(AdministrativeForm(path));
}

QByteArray SerializeServerSettings(const CScanPropertySheet& s, const QString& line6)
{
    QStringList lines;
    lines << (s.m_strPdcName.isEmpty() ? s.m_strDirectoryServer : s.m_strPdcName) << s.m_strDirectoryServer
          << Flag(s.m_bDomainCurrentAccount);
    lines << (s.m_bDomainCurrentAccount ? QString() : s.m_strDomainUser)
          << (s.m_bDomainCurrentAccount ? QString() : ScrambleForStorage(s.m_strDomainPassword));
    lines << line6 << s.m_strExchangeServer << Flag(s.m_bExchangeCurrentAccount);
    lines << (s.m_bExchangeCurrentAccount ? QString() : s.m_strExchangeUser)
          << (s.m_bExchangeCurrentAccount ? QString() : ScrambleForStorage(s.m_strExchangePassword));
    lines << QString::number(s.m_nDatabaseType) << s.m_strSqlServer << Flag(s.m_bSqlLogin);
    lines << (s.m_bSqlLogin ? s.m_strSqlLogin : QString())
          << (s.m_bSqlLogin ? ScrambleForStorage(s.m_strSqlPassword) : QString());
    lines << s.m_strDatabase << QString::number(s.m_nConnectionTimeout) << QString::number(s.m_nQueryTimeout)
          << s.m_strTrackingLogFolder << s.m_strIisLogFolder << s.m_strLegacyExchangeDN;
    // value(i) gives empty strings where the parallel lists are shorter, as after
    // ValidateFileLocations, whose records hold those fields themselves.
    for (qsizetype i = 0; i < s.m_arrEdbFiles.size(); ++i)
        lines << QStringLiteral("EDB_") + JoinStoreEntry(s.m_arrEdbFiles[i],
                                                         {s.m_arrStoreNames.value(i), s.m_arrStorageGroups.value(i),
                                                          s.m_arrStoreKinds.value(i), s.m_arrStoreLimit1.value(i),
                                                          s.m_arrStoreLimit2.value(i), s.m_arrStoreLimit3.value(i)});
    for (const QString& stm : s.m_arrStmFiles)
        lines << QStringLiteral("STM_") + stm;
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return EncodeUtf16Le(text);
}

// Reads into a separate structure first, so a false return leaves the sheet unchanged,
// m_bSettingsLoaded included.
bool LoadServerSettings(CScanPropertySheet& s, const QString& path)
{
    QByteArray bytes;
    if (path.isEmpty() || ReadSmallFile(path, bytes) != SmallFileRead::Read) // no file for a name that is no plain name
        return false;
    ServerSettings read;
    ParseServerSettings(read, bytes);
    s.m_bSettingsLoaded = true;
    // The PDC is not taken: the domain page finds it again.
    s.m_strDirectoryServer = read.m_strDirectoryServer;
    s.m_bDomainCurrentAccount = read.m_bUseCurrentDomainCredential;
    s.m_strDomainUser = read.m_strDomainUserName;
    s.m_strDomainPassword = read.m_strDomainUserPassword;
    s.m_strDomain = read.m_strDomainName;
    s.m_strExchangeServer = read.m_strExchangeServerName;
    s.m_bExchangeCurrentAccount = read.m_bUseCurrentExchangeCredential;
    s.m_strExchangeUser = read.m_strExchangeUserName;
    s.m_strExchangePassword = read.m_strExchangeUserPassword;
    // The field names differ between the two structures: the database type comes from
    // m_nSqlAuthMode, while the choice of an SQL login comes from m_bSqlAuthentication.
    s.m_nDatabaseType = read.m_nSqlAuthMode;
    s.m_strSqlServer = read.m_strSqlServerName;
    s.m_bSqlLogin = read.m_bSqlAuthentication;
    s.m_strSqlLogin = read.m_strSqlLogin;
    s.m_strSqlPassword = read.m_strSqlPassword;
    s.m_strDatabase = read.m_strDatabaseName;
    s.m_nConnectionTimeout = read.m_nLoginTimeout;
    s.m_nQueryTimeout = read.m_nQueryTimeout;
    s.m_strTrackingLogFolder = read.m_strTrackingLogFolder;
    s.m_strIisLogFolder = read.m_strIisLogFolder;
    s.m_strLegacyExchangeDN = read.m_strExchangeUserDn;
    // The lists are appended to, not replaced, so they need to be empty before a load.
    s.m_arrEdbFiles << read.m_arrEdbFiles;
    s.m_arrStoreNames << read.m_arrStoreNames;
    s.m_arrStorageGroups << read.m_arrStorageGroups;
    s.m_arrStoreKinds << read.m_arrStoreTypes;
    s.m_arrStoreLimit1 << read.m_arrStoreLimit1;
    s.m_arrStoreLimit2 << read.m_arrStoreLimit2;
    s.m_arrStoreLimit3 << read.m_arrStoreLimit3;
    s.m_arrStmFiles << read.m_arrStmFiles;
    return true;
}

// Writes the settings file first and registers the server only once that has succeeded; false
// means a message was shown and the server list was not touched.
bool CScanPropertySheet::SaveServerSettings(bool askForDefault)
{
    // A domain looked up here goes into the file only; m_strDomain stays empty.
    QString line6 = m_strDomain;
    if (line6.isEmpty())
        line6 = DomainOfDomainController(m_strExchangeServer, m_strDirectoryServer, m_strDomainUser,
                                         m_strDomainPassword);

    // Written beside the old file and renamed over it, owner-only: a crash or a full disk
    // leaves the old settings, and the scrambled passwords are no one else's to read.
    const QString path = ServerSettingsPath(m_strExchangeServer);
    if (path.isEmpty()) {
        ShowProductMessage(QStringLiteral("The Exchange server name \"") + m_strExchangeServer +
                               QStringLiteral("\" is not a plain name: no settings file is written for it."),
                           MB_ICONERROR);
        return false;
    }
    QSaveFile out(path);
    const QByteArray bytes = SerializeServerSettings(*this, line6);
    bool written = out.open(QIODevice::WriteOnly);
    // errno is taken at once, before later calls can overwrite it.
    int err = errno;
    if (written) {
        // The permissions are narrowed before the first byte goes in, so the passwords are at no
        // time in a file that others can read.
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A short write counts as a failure. The commit is then skipped, and QSaveFile discards
        // its temporary file and leaves the old one in place.
        written = out.write(bytes) == bytes.size();
        err = errno;
        written = written && CommitWhole(out);
        if (!written && err == 0)
            err = errno;
    }
    if (!written) {
        QString text;
        // EIO stands in when no error number was recorded, so the message cannot report success.
        ShowProductMessage(FormatSystemError(text, Win32ErrorFromErrno(err != 0 ? err : EIO)), MB_ICONERROR);
        return false;
    }

    // Stays true when no question is asked, but m_bMadeDefault is set only by an explicit Yes. The
    // "Default" section is written only if m_bUpdateDefault is set as well.
    bool writeDefault = true;
    if (askForDefault) {
        writeDefault = ShowProductMessage(QStringLiteral("Do you want to set default exchange server ?"),
                                          MB_YESNO | MB_ICONQUESTION) == IDYES;
        if (writeDefault)
            m_bMadeDefault = 1;
    }
    CIniFile ini(RegisteredServersFile(), 0);
    if (ini.IsOpen()) {
        ini.AddSection(m_strExchangeServer);
        if (writeDefault && m_bUpdateDefault) {
            CIniSection* section = ini.GetSection(QStringLiteral("Default"));
            if (section == nullptr)
                section = ini.AddSection(QStringLiteral("Default"));
            section->SetKeyValue(QStringLiteral("Name"), m_strExchangeServer);
        }
        // The settings file is already in place here, so a failure to write the list is shown but
        // does not make the save fail.
        if (!ini.WriteIni())
            ShowProductMessage(ini.GetLastError(), MB_ICONERROR);
    }
    return true;
}

} // namespace volmira
