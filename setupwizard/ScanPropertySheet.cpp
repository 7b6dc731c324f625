#include "setupwizard/ScanPropertySheet.h"

#include "data/Encryption.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/CRuntime.h"
#include "platform/win/ErrorText.h"
#include "platform/win/IniFile.h"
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

// A drive path of the server ("D:\..."), the only form that needs its share form.
bool IsDrivePath(const QString& path)
{
    return path.size() >= 2 && path[0].isLetter() && path[1] == QLatin1Char(':');
}

// The lines of a UTF-16LE text, each ended by a line feed; past the end: empty lines.
class LineReader
{
public:
    explicit LineReader(const QByteArray& bytes) : m_text(DecodeUtf16Le(bytes)) {}
    QString Next()
    {
        if (m_pos >= m_text.size())
            return QString();
        qsizetype lf = m_text.indexOf(QChar(0x0A), m_pos);
        if (lf < 0)
            lf = m_text.size();
        const QString line = m_text.mid(m_pos, lf - m_pos);
        m_pos = lf + 1;
        return line;
    }

private:
    QString m_text;
    qsizetype m_pos = 0;
};

} // namespace

QString ServerSettingsFilePath(const QString& server)
{
    return GetModuleFolder() + server + QStringLiteral(".bin");
}

QString RegisteredServersFilePath()
{
    return GetModuleFolder() + QStringLiteral("add.bin");
}

QStringList RegisteredServers()
{
    QStringList servers;
    // The first registration finds no list: that is no server, not a broken installation.
    if (!QFile::exists(RegisteredServersFilePath()))
        return servers;
    CIniFile ini(RegisteredServersFilePath(), 1);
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

void CScanPropertySheet::SetServerAndLoad(const QString& server)
{
    m_strRequestedServer = server;
    if (!m_bFromAdd)
        LoadServerSettings(*this, ServerSettingsFilePath(server));
}

int CScanPropertySheet::DetectExchangeVersion() const
{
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

void CScanPropertySheet::ClearStoreArrays()
{
    for (QStringList* l : {&m_arrEdbFiles, &m_arrStmFiles, &m_arrStoreNames, &m_arrStoreKinds, &m_arrStorageGroups,
                           &m_arrStoreLimit1, &m_arrStoreLimit2, &m_arrStoreLimit3})
        l->clear();
}

QString CScanPropertySheet::AdministrativeForm(const QString& text) const
{
    if (!IsDrivePath(text))
        return text;
    QString t = text;
    t.replace(QLatin1Char(':'), QLatin1Char('$'));
    return QStringLiteral("\\\\") + m_strExchangeServer + QLatin1Char('\\') + t;
}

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
    for (qsizetype i = 0; i < s.m_arrEdbFiles.size(); ++i) {
        const QString& entry = s.m_arrEdbFiles[i];
        if (entry.contains(QLatin1Char('/'))) {
            lines << QStringLiteral("EDB_") + entry;
            continue;
        }
        lines << QStringLiteral("EDB_") + QStringList{entry, s.m_arrStoreNames.value(i), s.m_arrStorageGroups.value(i),
                                                      s.m_arrStoreKinds.value(i), s.m_arrStoreLimit1.value(i),
                                                      s.m_arrStoreLimit2.value(i), s.m_arrStoreLimit3.value(i)}
                                              .join(QLatin1Char('/'));
    }
    for (const QString& stm : s.m_arrStmFiles)
        lines << QStringLiteral("STM_") + stm;
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    return EncodeUtf16Le(text);
}

bool LoadServerSettings(CScanPropertySheet& s, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    LineReader lines(file.readAll());
    s.m_bSettingsLoaded = true;
    auto flag = [](const QString& line) { return line == QLatin1String("true"); };
    lines.Next(); // the PDC is found again by the domain page
    s.m_strDirectoryServer = lines.Next();
    s.m_bDomainCurrentAccount = flag(lines.Next());
    s.m_strDomainUser = lines.Next();
    s.m_strDomainPassword = UnscrambleFromStorage(lines.Next());
    s.m_strDomain = lines.Next();
    s.m_strExchangeServer = lines.Next();
    s.m_bExchangeCurrentAccount = flag(lines.Next());
    s.m_strExchangeUser = lines.Next();
    s.m_strExchangePassword = UnscrambleFromStorage(lines.Next());
    s.m_nDatabaseType = lines.Next() == QLatin1String("1") ? 1 : 2;
    s.m_strSqlServer = lines.Next();
    s.m_bSqlLogin = flag(lines.Next());
    s.m_strSqlLogin = lines.Next();
    s.m_strSqlPassword = UnscrambleFromStorage(lines.Next());
    s.m_strDatabase = lines.Next();
    s.m_nConnectionTimeout = WcsToLong(lines.Next());
    s.m_nQueryTimeout = WcsToLong(lines.Next());
    s.m_strTrackingLogFolder = lines.Next();
    s.m_strIisLogFolder = lines.Next();
    s.m_strLegacyExchangeDN = lines.Next();
    for (;;) {
        const QString line = lines.Next();
        if (line.startsWith(QLatin1String("EDB_"))) {
            QString rest = line.mid(4);
            QString fields[7];
            for (int f = 0; f < 6; ++f) {
                const qsizetype slash = rest.indexOf(QLatin1Char('/'));
                if (slash < 0)
                    break;
                fields[f] = rest.left(slash);
                rest = rest.mid(slash + 1);
            }
            fields[6] = rest;
            s.m_arrEdbFiles << fields[0];
            s.m_arrStoreNames << fields[1];
            s.m_arrStorageGroups << fields[2];
            s.m_arrStoreKinds << fields[3];
            s.m_arrStoreLimit1 << fields[4];
            s.m_arrStoreLimit2 << fields[5];
            s.m_arrStoreLimit3 << fields[6];
        } else if (line.startsWith(QLatin1String("STM_"))) {
            s.m_arrStmFiles << line.mid(4);
        } else {
            break;
        }
    }
    return true;
}

bool CScanPropertySheet::SaveServerSettings(bool askForDefault)
{
    QString line6 = m_strDomain;
    if (line6.isEmpty())
        line6 = DomainOfDomainController(m_strExchangeServer, m_strDirectoryServer, m_strDomainUser,
                                         m_strDomainPassword);

    // Written beside the old file and renamed over it, owner-only: a crash or a full disk
    // leaves the old settings, and the scrambled passwords are no one else's to read.
    QSaveFile out(ServerSettingsFilePath(m_strExchangeServer));
    const QByteArray bytes = SerializeServerSettings(*this, line6);
    bool written = out.open(QIODevice::WriteOnly);
    int err = errno;
    if (written) {
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        written = out.write(bytes) == bytes.size();
        err = errno;
        written = written && out.commit();
        if (!written && err == 0)
            err = errno;
    }
    if (!written) {
        QString text;
        ShowProductMessage(FormatSystemError(text, Win32ErrorFromErrno(err != 0 ? err : EIO)), MB_ICONERROR);
        return false;
    }

    bool writeDefault = true;
    if (askForDefault) {
        writeDefault = ShowProductMessage(QStringLiteral("Do you want to set default exchange server ?"),
                                          MB_YESNO | MB_ICONQUESTION) == IDYES;
        if (writeDefault)
            m_bMadeDefault = 1;
    }
    CIniFile ini(RegisteredServersFilePath(), 0);
    if (ini.IsOpen()) {
        ini.AddSection(m_strExchangeServer);
        if (writeDefault && m_bUpdateDefault) {
            CIniSection* section = ini.GetSection(QStringLiteral("Default"));
            if (section == nullptr)
                section = ini.AddSection(QStringLiteral("Default"));
            section->SetKeyValue(QStringLiteral("Name"), m_strExchangeServer);
        }
        ini.SetPrivate();
        if (!ini.WriteIni())
            ShowProductMessage(ini.GetLastError(), MB_ICONERROR);
    }
    return true;
}

} // namespace volmira
