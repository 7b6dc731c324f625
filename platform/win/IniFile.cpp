#include "platform/win/IniFile.h"

#include "platform/win/ModuleFolder.h"
#include "platform/win/SmallFile.h"
#include "platform/win/Utf16Text.h"

#include "platform/ui/MessageBox.h"
#include "platform/win/UncPath.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QSet>

#include <sys/stat.h>

namespace {

bool IsWide(QChar c)
{
    // The wide white-space class of the C runtime: the ASCII controls and every Unicode space.
    const ushort u = c.unicode();
    return u == 0x20 || (u >= 0x09 && u <= 0x0D) || c.isSpace();
}

ushort FoldAscii(ushort u)
{
    return (u >= 'A' && u <= 'Z') ? static_cast<ushort>(u + 32) : u;
}

// Why a settings file could not be opened for writing, when the cause is that the file or its
// folder cannot be written (a read-only folder or file system, another owner): the text names
// it. Empty for other causes.
QString NotWritableText(const QString& path, bool existed, const QString& reason)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (folder.isDir() && !folder.isWritable())
        return QStringLiteral("The folder %1 cannot be written: %2.").arg(folder.absoluteFilePath(), reason);
    if (existed && !file.isWritable())
        return QStringLiteral("The file %1 cannot be written: %2.").arg(file.absoluteFilePath(), reason);
    return {};
}

// Whether the text is said for the first time in this run: every later save into a folder that
// cannot be written fails for the same reason, and a box per setting would say nothing new.
bool FirstTimeSaid(const QString& text)
{
    static QMutex lock;
    static QSet<QString> said;
    QMutexLocker locked(&lock);
    if (said.contains(text))
        return false;
    said.insert(text);
    return true;
}

} // namespace

QString CIniFile::TrimWhite(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && IsWide(s[end - 1]))
        --end;
    qsizetype start = 0;
    while (start < end && IsWide(s[start]))
        ++start;
    return s.mid(start, end - start);
}

bool CIniFile::NamesEqual(const QString& a, const QString& b)
{
    const QString x = TrimWhite(a);
    const QString y = TrimWhite(b);
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i)
        if (FoldAscii(x[i].unicode()) != FoldAscii(y[i].unicode()))
            return false;
    return true;
}

bool CIniFile::CIniKey::SetKey(const QString& name)
{
    if (m_pSection != nullptr && m_pSection->GetKey(name) != nullptr)
        return false;
    m_strKey = TrimWhite(name);
    return true;
}

bool CIniFile::CIniSection::SetName(const QString& name)
{
    if (m_pFile != nullptr && m_pFile->GetSection(name) != nullptr)
        return false;
    m_strName = TrimWhite(name);
    return true;
}

CIniFile::CIniKey* CIniFile::CIniSection::GetKey(const QString& name) const
{
    for (const auto& k : m_keys)
        if (NamesEqual(k->GetKey(), name))
            return k.get();
    return nullptr;
}

CIniFile::CIniKey* CIniFile::CIniSection::AddKey(const QString& name)
{
    if (CIniKey* k = GetKey(name))
        return k;
    m_keys.push_back(std::make_unique<CIniKey>(this, TrimWhite(name)));
    return m_keys.back().get();
}

void CIniFile::CIniSection::GetKeyList(QList<CIniKey*>& list) const
{
    list.clear();
    for (const auto& k : m_keys)
        list.append(k.get());
}

QString CIniFile::CIniSection::GetKeyValue(const QString& name) const
{
    const CIniKey* k = GetKey(name);
    return k ? k->GetValue() : QString();
}

void CIniFile::CIniSection::SetKeyValue(const QString& name, const QString& value)
{
    AddKey(name)->SetValue(value);
}

void CIniFile::CIniSection::RemoveKey(const QString& name)
{
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it) {
        if (NamesEqual((*it)->GetKey(), name)) {
            m_keys.erase(it);
            return;
        }
    }
}

CIniFile::CIniFile(const QString& path, int readOnly) : m_bReadOnly(readOnly)
{
    OpenIni(path);
}

CIniFile::~CIniFile() = default;

bool CIniFile::OpenIni(const QString& path)
{
    m_strPath = ToLocalPath(path);
    m_bOpen = false;
    m_sections.clear();
    // Read before anything is opened for writing or its mode changed: what stands in place of
    // a settings file that is no such file (a link to a device, a pipe, gigabytes) is neither
    // read nor written, and the message names it.
    QByteArray bytes;
    const SmallFileRead read = ReadSmallFile(m_strPath, bytes, &m_strError);
    if (read == SmallFileRead::Refused) {
        if (FirstTimeSaid(m_strError))
            ShowProductMessage(m_strError, MB_ICONERROR);
        return false;
    }
    if (m_bReadOnly && read != SmallFileRead::Read) {
        ShowProductMessage(QStringLiteral("Missing configuration setting file please re-install the software."), MB_ICONERROR);
        return false;
    }
    if (!m_bReadOnly) {
        // A file that holds settings is its user's alone.
        QFile file(m_strPath);
        if (!file.open(QIODevice::ReadWrite)) {
            m_strError = file.errorString();
            const QString notWritable = NotWritableText(m_strPath, read != SmallFileRead::Missing, m_strError);
            if (notWritable.isEmpty())
                ShowProductMessage(QStringLiteral("Missing configuration setting file please re-install the software."), MB_ICONERROR);
            else if (FirstTimeSaid(notWritable))
                ShowProductMessage(notWritable, MB_ICONERROR);
            return false;
        }
        KeepOwnerOnly(m_strPath);
        // Writable, and still not to be read (a failing disk): its settings are not replaced
        // by none.
        if (read == SmallFileRead::Unreadable)
            return false;
    }
    m_strError.clear();
    m_bOpen = true;
    return ParseBytes(bytes);
}

bool CIniFile::ReadIni()
{
    if (!m_bOpen)
        return false;
    QByteArray bytes;
    if (ReadSmallFile(m_strPath, bytes, &m_strError) != SmallFileRead::Read) {
        m_sections.clear();
        return false;
    }
    return ParseBytes(bytes);
}

bool CIniFile::ParseBytes(const QByteArray& bytes)
{
    m_sections.clear();
    const QString text = DecodeUtf16Le(bytes);

    qsizetype pos = 0;
    // A byte-order mark written by another tool is not part of the first line.
    if (!text.isEmpty() && text[0].unicode() == 0xFEFF)
        pos = 1;

    CIniSection* current = nullptr;
    while (pos < text.size()) {
        qsizetype lf = text.indexOf(QChar(0x0A), pos);
        if (lf < 0)
            lf = text.size();
        const QString line = TrimWhite(text.mid(pos, lf - pos));
        pos = lf + 1;
        if (line.isEmpty())
            continue;
        if (line.size() >= 2 && line.front() == QLatin1Char('[') && line.back() == QLatin1Char(']')) {
            current = AddSection(line.mid(1, line.size() - 2));
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        // A key before any section joins the unnamed section instead of losing the file.
        if (current == nullptr)
            current = AddSection(QString());
        current->AddKey(line.left(eq))->SetValue(line.mid(eq + 1));
    }
    return true;
}

QByteArray CIniFile::SerializeBytes() const
{
    QByteArray out;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const CIniSection* s = m_sections[i].get();
        // The unnamed section of keys that stood before any section line stays headerless
        // at the top of the file, as it was read.
        const bool headerless = (i == 0 && s->GetName().isEmpty());
        if (!headerless)
            out += EncodeUtf16Le(QStringLiteral("[") + s->GetName() + QStringLiteral("]\n"));
        QList<CIniKey*> keys;
        s->GetKeyList(keys);
        for (const CIniKey* k : keys)
            out += EncodeUtf16Le(k->GetKey() + QLatin1Char('=') + k->GetValue() + QLatin1Char('\n'));
    }
    // A file that would begin with U+FEFF (a headerless key whose name does) gets a byte-order
    // mark first: the reader takes a leading U+FEFF for one, and would take it from the key.
    if (out.startsWith("\xFF\xFE"))
        out.prepend("\xFF\xFE");
    return out;
}

bool CIniFile::WriteIni()
{
    if (!m_bOpen || m_bReadOnly) {
        m_strError = QStringLiteral("The file was not opened for writing.");
        return false;
    }
    QSaveFile out(m_strPath);
    if (!out.open(QIODevice::WriteOnly)) {
        m_strError = out.errorString();
        return false;
    }
    const QByteArray bytes = SerializeBytes();
    if (out.write(bytes) != bytes.size()) {
        m_strError = out.errorString();
        out.cancelWriting();
        return false;
    }
    // Settings, schedules and the registry file (which may hold the key of the stored
    // passwords) are their user's alone from the first byte, whatever the umask.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!CommitWhole(out)) {
        m_strError = out.errorString();
        return false;
    }
    KeepOwnerOnly(m_strPath);
    return true;
}

void CIniFile::Close()
{
    m_sections.clear();
}

CIniFile::CIniSection* CIniFile::GetSection(const QString& name) const
{
    for (const auto& s : m_sections)
        if (NamesEqual(s->GetName(), name))
            return s.get();
    return nullptr;
}

void CIniFile::GetSectionList(QList<CIniSection*>& list) const
{
    list.clear();
    for (const auto& s : m_sections)
        list.append(s.get());
}

CIniFile::CIniSection* CIniFile::AddSection(const QString& name)
{
    if (CIniSection* s = GetSection(name))
        return s;
    m_sections.push_back(std::make_unique<CIniSection>(this, TrimWhite(name)));
    return m_sections.back().get();
}

void CIniFile::RemoveSection(const QString& name)
{
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        if (NamesEqual((*it)->GetName(), name)) {
            m_sections.erase(it);
            return;
        }
    }
}
