#include "platform/iislog/IisLogReader.h"



namespace {

// Column order of the native layout.
const char* const kNativeNames[] = {"c-ip",  "cs-username", "date",     "time",      "s-sitename",
                                    "s-computername", "s-ip", "time-taken", "cs-bytes", "sc-bytes",
                                    "sc-status", "sc-win32-status", "cs-method", "cs-uri-stem", "cs-uri-query"};
constexpr int kNativeCount = sizeof(kNativeNames) / sizeof(kNativeNames[0]);

QStringList NativeNames()
{
    QStringList names;
    for (const char* n : kNativeNames)
        names.append(QLatin1String(n));
    return names;
}

// A native line holds at least the fixed columns, each followed by ",".
bool LooksNative(const QByteArray& line)
{
    return line.count(',') >= kNativeCount - 1 && !line.startsWith('#');
}

} // namespace

bool CIisLogReader::Open(const QString& path)
{
    Close();
    m_strPath = path;
    if (!m_reader.Open(path)) {
        m_strError = QStringLiteral("The log file %1 cannot be opened: %2").arg(path, m_reader.ErrorText());
        return false;
    }
    // The first line that is not empty tells the layout.
    QByteArray line;
    bool sawLine = false;
    while (m_reader.ReadLine(line)) {
        const QByteArray t = line.trimmed();
        if (t.isEmpty())
            continue;
        sawLine = true;
        // A byte-order mark in front of the first directive.
        const QByteArray bare = t.startsWith("\xEF\xBB\xBF") ? t.mid(3) : t;
        if (bare.startsWith('#')) {
            m_layout = Layout::W3cExtended;
            ParseDirective(bare);
            return true;
        }
        if (LooksNative(bare)) {
            m_layout = Layout::Native;
            SetNames(NativeNames());
            m_pending = bare;
            m_bHavePending = true;
            return true;
        }
        break;
    }
    if (m_reader.HasError()) {
        m_strError = QStringLiteral("The log file %1 cannot be read: %2").arg(path, m_reader.ErrorText());
    } else if (!sawLine) {
        // An empty file is a log without records.
        m_layout = Layout::W3cExtended;
        return true;
    } else {
        m_strError = QStringLiteral("The file %1 is not a web-server log.").arg(path);
    }
    m_reader.Close();
    return false;
}

void CIisLogReader::Close()
{
    m_reader.Close();
    m_layout = Layout::Unknown;
    m_names.clear();
    m_values.clear();
    m_pending.clear();
    m_bHavePending = false;
    m_strError.clear();
    m_nDate = m_nTime = -1;
}

void CIisLogReader::SetNames(const QStringList& names)
{
    m_names = names;
    ++m_nLayoutVersion;
    m_nDate = FieldIndex(QStringLiteral("date"));
    m_nTime = FieldIndex(QStringLiteral("time"));
}

bool CIisLogReader::ParseDirective(const QByteArray& line)
{
    static const QByteArray kFields("#Fields:");
    if (!line.startsWith(kFields))
        return false;
    const QString rest = DecodeLogLine(line.mid(kFields.size()));
    SetNames(rest.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    return true;
}

void CIisLogReader::SplitW3c(const QByteArray& line)
{
    m_values.clear();
    qsizetype start = 0;
    const qsizetype n = line.size();
    const char* d = line.constData();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || d[i] == ' ') {
            if (i > start)
                m_values.append(QByteArray(d + start, i - start));
            start = i + 1;
        }
    }
}

void CIisLogReader::SplitNative(const QByteArray& line)
{
    m_values.clear();
    for (const QByteArray& part : line.split(','))
        m_values.append(part.trimmed());
    // The line ends with "," : the piece after it is not a column.
    if (!m_values.isEmpty() && m_values.constLast().isEmpty())
        m_values.removeLast();
}

bool CIisLogReader::ReadRecord()
{
    if (m_layout == Layout::Unknown)
        return false;
    if (m_bHavePending) {
        m_bHavePending = false;
        SplitNative(m_pending);
        m_pending.clear();
        return true;
    }
    QByteArray line;
    while (m_reader.ReadLine(line)) {
        if (m_layout == Layout::W3cExtended) {
            if (line.isEmpty())
                continue;
            if (line.startsWith('#')) {
                ParseDirective(line);
                continue;
            }
            if (line.endsWith('\r'))
                line.chop(1);
            SplitW3c(line);
            if (m_values.isEmpty())
                continue;
            return true;
        }
        const QByteArray t = line.trimmed();
        if (t.isEmpty())
            continue;
        SplitNative(t);
        return true;
    }
    if (m_reader.HasError())
        m_strError = QStringLiteral("The log file %1 cannot be read: %2").arg(m_strPath, m_reader.ErrorText());
    m_values.clear();
    return false;
}

int CIisLogReader::FieldIndex(const QString& name) const
{
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

std::optional<QString> CIisLogReader::Value(int index) const
{
    if (index < 0 || index >= m_values.size())
        return std::nullopt;
    const QByteArray& v = m_values.at(index);
    if (v == "-")
        return std::nullopt;
    return DecodeLogLine(v);
}

std::optional<qint32> CIisLogReader::IntField(const QString& name) const
{
    const std::optional<QString> v = Field(name);
    if (!v)
        return std::nullopt;
    bool ok = false;
    const qint32 n = v->toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

QDateTime CIisLogReader::DateTime() const
{
    const std::optional<QString> d = Value(m_nDate);
    const std::optional<QString> t = Value(m_nTime);
    if (!d || !t)
        return QDateTime();
    const QDate date = ParseLogDate(*d);
    const QTime time = ParseLogTime(*t);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, m_layout == Layout::Native ? Qt::LocalTime : Qt::UTC);
}
