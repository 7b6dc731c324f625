/*
 * Turns a web-server log into records whose values are found by column name. Opening reads to the
 * first line with content to settle the layout; in a native log that line is already a record and
 * is held back for the first ReadRecord. Each further data line is split into views of the line
 * reader's buffer, checked against the current column names, and either becomes the record or is
 * counted as refused. The value methods read those views, so they must be used before the next
 * ReadRecord. A "#Fields:" line replaces the names mid-file and moves the layout version on.
 */
#include "platform/iislog/IisLogReader.h"

#include <algorithm>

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
bool LooksNative(std::string_view line)
{
    // Fifteen columns have at least fourteen commas between them, so a line without the closing
    // comma passes too. A "#" line is a directive however many commas it has.
    return std::count(line.begin(), line.end(), ',') >= kNativeCount - 1 && !line.empty() && line.front() != '#';
}

std::string_view Trimmed(std::string_view v)
{
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    return v;
}

bool StartsWith(std::string_view v, std::string_view prefix)
{
    return v.size() >= prefix.size() && v.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

bool CIisLogReader::Open(const QString& path)
{
    return Open(path, [&path](CLogLineReader& reader) { return reader.Open(path); });
}

bool CIisLogReader::Open(const QString& path, const std::function<bool(CLogLineReader&)>& open)
{
    Close();
    m_strPath = path;
    // Reset here and not in Close, so the counts can still be read after the log is closed.
    m_refused = RefusedLines();
    if (!open(m_reader)) {
        m_strError = QStringLiteral("The log file %1 cannot be opened: %2").arg(path, m_reader.ErrorText());
        return false;
    }
    // The first line that is not empty tells the layout.
    std::string_view line;
    bool sawLine = false;
    for (;;) {
        const CLogLineReader::Result r = m_reader.Next(line);
        if (r == CLogLineReader::Result::TooLong) {
            m_refused.Add(m_reader.LineNumber());
            continue;
        }
        if (r != CLogLineReader::Result::Line)
            break;
        const std::string_view t = Trimmed(line);
        if (t.empty())
            continue;
        sawLine = true;
        // A byte-order mark in front of the first directive.
        const std::string_view bare = StartsWith(t, "\xEF\xBB\xBF") ? t.substr(3) : t;
        if (!bare.empty() && bare.front() == '#') {
            m_layout = Layout::W3cExtended;
            ParseDirective(bare);
            return true;
        }
        if (LooksNative(bare)) {
            m_layout = Layout::Native;
            SetNames(NativeNames());
            // The view stays good because no further line is read before ReadRecord splits it.
            m_pending = bare;
            m_nPendingLine = m_reader.LineNumber();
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
    // The layout is still Unknown here, so a later ReadRecord returns false at once; the error
    // text stays.
    m_reader.Close();
    return false;
}

// The layout version is left to grow, so a caller keeping column numbers across two files still
// sees a change when the next one sets its names.
void CIisLogReader::Close()
{
    m_reader.Close();
    m_layout = Layout::Unknown;
    m_names.clear();
    m_values.clear();
    m_pending = {};
    m_bHavePending = false;
    m_strError.clear();
    m_nDate = m_nTime = -1;
}

void CIisLogReader::SetNames(const QStringList& names)
{
    m_names = names;
    ++m_nLayoutVersion;
    // FieldIndex searches m_names, so the names must be in place before these two look-ups; a
    // missing column gives -1.
    m_nDate = FieldIndex(QStringLiteral("date"));
    m_nTime = FieldIndex(QStringLiteral("time"));
}

// Other directives return false and change nothing. "#Fields: date time c-ip" gives three names,
// with date at 0 and time at 1.
bool CIisLogReader::ParseDirective(std::string_view line)
{
    static constexpr std::string_view kFields("#Fields:");
    if (!StartsWith(line, kFields))
        return false;
    const QString rest = DecodeLogLine(line.substr(kFields.size()));
    SetNames(rest.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    return true;
}

void CIisLogReader::SplitW3c(std::string_view line)
{
    m_values.clear();
    size_t start = 0;
    const size_t n = line.size();
    // The step at i == n closes the last value. Runs of spaces add no empty values: "a  b" gives
    // two.
    for (size_t i = 0; i <= n; ++i) {
        if (i == n || line[i] == ' ') {
            if (i > start)
                m_values.append(line.substr(start, i - start));
            start = i + 1;
        }
    }
}

void CIisLogReader::SplitNative(std::string_view line)
{
    m_values.clear();
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ',') {
            // Empty pieces in the middle are kept, unlike in SplitW3c, so that the columns after
            // them hold their places: "a, , b," gives "a", "" and "b".
            m_values.append(Trimmed(line.substr(start, i - start)));
            start = i + 1;
        }
    }
    // The line ends with "," : the piece after it is not a column.
    if (!m_values.isEmpty() && m_values.back().empty())
        m_values.removeLast();
}

bool CIisLogReader::IsRecord() const
{
    if (m_names.isEmpty())
        return false;
    // W3C lines must match the column count exactly. A native line may hold more, since a comma
    // inside its last column, the query, makes values past the named ones.
    if (m_layout == Layout::W3cExtended ? m_values.size() != m_names.size() : m_values.size() < m_names.size())
        return false;
    // A line whose time does not read is not a request of that time.
    QDate date;
    QTime time;
    // Checked only when both columns are named, so a W3C log without one of them still gives
    // records. Where both are named, a "-" in either refuses the line.
    if (m_nDate >= 0 && m_nTime >= 0 && !DateAndTime(date, time))
        return false;
    return true;
}

bool CIisLogReader::ReadRecord()
{
    if (m_layout == Layout::Unknown)
        return false;
    // The held-back line is split before any call to Next, which may overwrite the buffer it
    // points into. When it is no record, reading goes on with the next line.
    if (m_bHavePending) {
        m_bHavePending = false;
        SplitNative(m_pending);
        m_pending = {};
        m_nRecordLine = m_nPendingLine;
        if (IsRecord())
            return true;
        m_refused.Add(m_nPendingLine);
    }
    std::string_view line;
    for (;;) {
        const CLogLineReader::Result r = m_reader.Next(line);
        if (r == CLogLineReader::Result::TooLong) {
            m_refused.Add(m_reader.LineNumber());
            continue;
        }
        if (r != CLogLineReader::Result::Line)
            break;
        if (m_layout == Layout::W3cExtended) {
            if (line.empty())
                continue;
            if (line.front() == '#') {
                ParseDirective(line);
                continue;
            }
            SplitW3c(line);
            if (m_values.isEmpty())
                continue;
        } else {
            const std::string_view t = Trimmed(line);
            if (t.empty())
                continue;
            SplitNative(t);
        }
        m_nRecordLine = m_reader.LineNumber();
        if (IsRecord())
            return true;
        m_refused.Add(m_reader.LineNumber());
    }
    if (m_reader.HasError())
        m_strError = QStringLiteral("The log file %1 cannot be read: %2").arg(m_strPath, m_reader.ErrorText());
    // The end and a read error both come here; clearing the values keeps the last record from
    // being read again.
    m_values.clear();
    return false;
}

QString CIisLogReader::ExpectedLinesText() const
{
    if (m_layout == Layout::Native)
        return QStringLiteral("Lines of the web server's own log format were expected: %1 values, each followed by \",\".")
            .arg(kNativeCount);
    return QStringLiteral("W3C extended log lines were expected: the values of the \"#Fields:\" line before them, "
                          "separated by single spaces.");
}

int CIisLogReader::FieldIndex(const QString& name) const
{
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

std::optional<std::string_view> CIisLogReader::View(int index) const
{
    if (index < 0 || index >= m_values.size())
        return std::nullopt;
    const std::string_view v = m_values.at(index);
    if (v == "-")
        return std::nullopt;
    return v;
}

std::optional<QString> CIisLogReader::Value(int index) const
{
    const std::optional<std::string_view> v = View(index);
    if (!v)
        return std::nullopt;
    return DecodeLogLine(*v);
}

std::optional<qint32> CIisLogReader::IntField(const QString& name) const
{
    const std::optional<QString> v = Field(name);
    if (!v)
        return std::nullopt;
    bool ok = false;
    // A number past 2147483647 fails as text would, giving nullopt and not a cut-off value.
    const qint32 n = v->toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

bool CIisLogReader::DateAndTimeTexts(std::string_view& date, std::string_view& time) const
{
    const std::optional<std::string_view> d = View(m_nDate);
    const std::optional<std::string_view> t = View(m_nTime);
    if (!d || !t)
        return false;
    date = *d;
    time = *t;
    return true;
}

bool CIisLogReader::DateAndTime(QDate& date, QTime& time) const
{
    std::string_view d, t;
    if (!DateAndTimeTexts(d, t))
        return false;
    // When a text does not read, date and time are still written, one or both invalid; callers go
    // by the result.
    date = ParseLogDate(QLatin1StringView(d.data(), qsizetype(d.size())));
    time = ParseLogTime(QLatin1StringView(t.data(), qsizetype(t.size())));
    return date.isValid() && time.isValid();
}

QDateTime CIisLogReader::DateTime() const
{
    QDate date;
    QTime time;
    if (!DateAndTime(date, time))
        return QDateTime();
    return QDateTime(date, time, m_layout == Layout::Native ? Qt::LocalTime : Qt::UTC);
}
