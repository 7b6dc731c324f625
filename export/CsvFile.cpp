/*
 * Builds a TAB-separated report in memory as UTF-16 little-endian text and saves it through a
 * QSaveFile. Text goes one of two ways: the header, information lines, names and whole rows are
 * passed unchanged to Write, while WriteField first has ShapeOf decide on quotes and an
 * apostrophe. Both ways take their space from Room, which empties the shared buffer into the file
 * when it runs short. A failed write sets m_bFailed, which stays set until the next OpenFile, so
 * later writes are refused and Close commits nothing.
 */
#include "export/CsvFile.h"

#include "platform/win/ModuleFolder.h"
#include "platform/win/Utf16Text.h"

#include <type_traits>

namespace {

// What the file keeps before it writes: large enough that a report of a million rows takes
// a few hundred writes, not one a cell.
constexpr qsizetype kBufferBytes = 1 << 20;

bool StartsFormula(char16_t c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

bool ShiftsCellsOrLines(char16_t c)
{
    return c == u'\t' || c == u',' || c == u'\r' || c == u'\n' || c == u'"';
}

// A Latin-1 character as its UTF-16 unit (a plain char would be negative above 0x7F).
char16_t Unit(char c) { return char16_t(static_cast<unsigned char>(c)); }
char16_t Unit(char16_t c) { return c; }

// How a text stands as a field: the apostrophe that keeps it from running as a formula, and
// the quotes that keep its TABs, commas, quotes and line breaks inside it.
struct FieldShape
{
    bool apostrophe = false;
    bool quoted = false;
};

// The two marks are decided apart: isNumber spares a text the apostrophe but not the quotes. "-5"
// as a number stays bare, as text it becomes '-5, and "1,234" as a number is still quoted for its
// comma.
template <typename Char>
FieldShape ShapeOf(const Char* text, qsizetype size, bool isNumber)
{
    FieldShape shape;
    // A lone "-" is the reports' "none" (no limit, no value), and no formula.
    shape.apostrophe = size > 0 && !isNumber && !(size == 1 && Unit(text[0]) == u'-') && StartsFormula(Unit(text[0]));
    for (qsizetype i = 0; i < size && !shape.quoted; ++i)
        shape.quoted = ShiftsCellsOrLines(Unit(text[i]));
    return shape;
}

// The field's UTF-16 units, one by one through `put`.
template <typename Char, typename Put>
void EmitField(const Char* text, qsizetype size, FieldShape shape, Put&& put)
{
    // The opening quote goes before the apostrophe, so that the apostrophe lies inside the field:
    // =a"b comes out as "'=a""b".
    if (shape.quoted)
        put(u'"');
    if (shape.apostrophe)
        put(u'\'');
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = Unit(text[i]);
        put(c);
        if (shape.quoted && c == u'"')
            put(c);
    }
    if (shape.quoted)
        put(u'"');
}

template <typename Char>
bool IsDigit(Char c)
{
    return c >= '0' && c <= '9';
}

// [-+]?([0-9]+|[0-9]{1,3}(,[0-9]{3})+)(\.[0-9]+)? over the whole text.
template <typename Char>
bool IsPlainNumber(const Char* s, qsizetype n)
{
    qsizetype i = 0;
    if (i < n && (s[i] == '-' || s[i] == '+'))
        ++i;
    const qsizetype first = i;
    while (i < n && IsDigit(s[i]))
        ++i;
    const qsizetype lead = i - first;
    if (lead == 0)
        return false;
    if (i < n && s[i] == ',') {
        if (lead > 3)
            return false;
        while (i < n && s[i] == ',') {
            // The length test comes first, so the three reads stay inside the text: in "1,23" i is
            // 1 and n is 4, and 5 > 4 refuses it before s[4] is read.
            if (i + 4 > n || !IsDigit(s[i + 1]) || !IsDigit(s[i + 2]) || !IsDigit(s[i + 3]))
                return false;
            i += 4;
        }
    }
    if (i < n && s[i] == '.') {
        const qsizetype fraction = ++i;
        while (i < n && IsDigit(s[i]))
            ++i;
        if (i == fraction)
            return false;
    }
    // Anything the pattern left unread refuses the text, as the last 5 of "1,2345" does.
    return i == n;
}

} // namespace

CMakeCsvFile::CMakeCsvFile() = default;
CMakeCsvFile::~CMakeCsvFile() = default; // an unclosed file is discarded

int CMakeCsvFile::OpenFile(QString path)
{
    if (!path.contains(QLatin1String(".csv")))
        path += QLatin1String(".csv");
    m_strPath = path;
    m_bFailed = false;
    m_nBuffered = 0;
    m_nRowFields = 0;
    m_file = std::make_unique<QSaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        // Without m_file, Room returns null, so writes after a failed open fail too and Close
        // returns 0.
        m_file.reset();
        m_strError = QStringLiteral("Unable to open this file");
        return 0;
    }
    m_buffer.resize(kBufferBytes);
    // Room cannot return null here: the file is open, m_bFailed was cleared and the empty buffer
    // holds kBufferBytes.
    char* bom = Room(2);
    bom[0] = '\xFF';
    bom[1] = '\xFE';
    m_nBuffered += 2;
    return 1;
}

int CMakeCsvFile::Failed()
{
    m_bFailed = true;
    m_strError = QStringLiteral("Unable to write to this file");
    return 0;
}

// The count drops to zero even when the write fails; those bytes are gone, but m_bFailed then
// keeps Close from committing. Callers check m_file first.
bool CMakeCsvFile::Flush()
{
    if (m_nBuffered > 0 && m_file->write(m_buffer.constData(), m_nBuffered) != m_nBuffered)
        m_bFailed = true;
    m_nBuffered = 0;
    return !m_bFailed;
}

// The pointer holds only until the next call, which may empty or enlarge the buffer, and the
// caller adds what it wrote to m_nBuffered itself.
char* CMakeCsvFile::Room(qsizetype bytes)
{
    if (!m_file || m_bFailed)
        return nullptr;
    if (m_nBuffered + bytes > m_buffer.size()) {
        if (!Flush())
            return nullptr;
        // A Write of 600,000 characters needs 1,200,000 bytes, more than the 1,048,576 of
        // kBufferBytes, so the buffer, just emptied by Flush, grows to fit.
        if (bytes > m_buffer.size())
            m_buffer.resize(bytes);
    }
    return m_buffer.data() + m_nBuffered;
}

int CMakeCsvFile::Write(QStringView text)
{
    char* out = Room(text.size() * 2);
    if (out == nullptr)
        return Failed();
    m_nBuffered = PutUtf16Le(out, text) - m_buffer.constData();
    return 1;
}

// `text` is Latin-1 (char) or UTF-16 (char16_t).
template <typename Char>
int CMakeCsvFile::WriteUnits(const Char* text, qsizetype size, bool isNumber)
{
    // At most: the separator, quotes, apostrophe, and every character a doubled quote.
    char* const start = Room((size * 2 + 4) * 2);
    if (start == nullptr)
        return Failed();
    char* out = start;
    const auto put = [&out](char16_t c) {
        *out++ = static_cast<char>(c & 0xFF);
        *out++ = static_cast<char>(c >> 8);
    };
    // Even an empty field is counted, so the next one still gets its TAB; EndRow takes the count
    // as the row's columns.
    if (m_nRowFields++ > 0)
        put(u'\t');
    const FieldShape shape = ShapeOf(text, size, isNumber);
    if (shape.quoted || shape.apostrophe)
        EmitField(text, size, shape, put);
    else if constexpr (sizeof(Char) == 1)
        out = PutUtf16Le(out, QLatin1StringView(text, size));
    else
        out = PutUtf16Le(out, QStringView(text, size));
    m_nBuffered += out - start;
    return 1;
}

int CMakeCsvFile::WriteField(QAnyStringView text, bool isNumber)
{
    return text.visit([this, isNumber](auto view) {
        if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
            return WriteUnits(view.data(), view.size(), isNumber);
        } else if constexpr (std::is_same_v<decltype(view), QStringView>) {
            return WriteUnits(view.utf16(), view.size(), isNumber);
        } else { // UTF-8: not what a grid holds, but taken all the same
            // `wide` must outlive the call, which reads its units through a bare pointer.
            const QString wide = view.toString();
            return WriteUnits(reinterpret_cast<const char16_t*>(wide.utf16()), wide.size(), isNumber);
        }
    });
}

int CMakeCsvFile::EndRow()
{
    const int fields = m_nRowFields;
    m_nRowFields = 0;
    if (fields == 0)
        return 1;
    m_nColumns = fields;
    return Write(u"\r\n");
}

int CMakeCsvFile::WriteHeader(const QString& productText, const QString& dateText, const QString& timeText)
{
    return Write(productText + QStringLiteral("\r\n\r\n\r\nCreation Date/Time   :") + dateText + QStringLiteral("  ") +
                 timeText + QStringLiteral("\r\n"));
}

int CMakeCsvFile::WriteLine(const QString& text)
{
    return Write(text) && Write(u"\r\n");
}

int CMakeCsvFile::WriteCells(const QStringList& cells, int count)
{
    for (int i = 0; i < count; ++i) {
        // With a count of 3 and two cells, both cells are already in the buffer by now; Failed
        // marks the whole export, so that Close drops it.
        if (i >= cells.size())
            return Failed();
        if (!Write(cells[i]) || !Write(i + 1 < count ? QStringView(u"\t") : QStringView(u"\r\n")))
            return 0;
    }
    return 1;
}

int CMakeCsvFile::WriteColumnNames(const QStringList& names)
{
    return WriteCells(names, static_cast<int>(names.size()));
}

int CMakeCsvFile::WriteRow(const QStringList& cells, int count)
{
    m_nColumns = count;
    return WriteCells(cells, count);
}

int CMakeCsvFile::Close()
{
    if (!m_file)
        return 0;
    // The commit is reached only when no write failed and the rest of the buffer went out;
    // otherwise resetting m_file discards the temporary file.
    const bool ok = !m_bFailed && Flush() && CommitWhole(*m_file);
    m_file.reset();
    m_buffer = QByteArray();
    m_nBuffered = 0;
    if (!ok) {
        m_strError = QStringLiteral("Unable to close this file");
        return 0;
    }
    return 4096;
}

bool IsPlainNumberText(QAnyStringView text)
{
    return text.visit([](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>)
            return IsPlainNumber(view.utf16(), view.size());
        else // Latin-1 or UTF-8: the digits and signs are the same bytes in both
            return IsPlainNumber(view.data(), view.size());
    });
}

// Separators and quotes in the text stay as they are, so the result is not yet a field: =1,2
// becomes '=1,2 without quotes.
QString InertCsvText(const QString& text, bool isNumber)
{
    const FieldShape shape = ShapeOf(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), isNumber);
    return shape.apostrophe ? u'\'' + text : text;
}

QString CsvField(const QString& text, bool isNumber)
{
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    const FieldShape shape = ShapeOf(s, text.size(), isNumber);
    if (!shape.quoted && !shape.apostrophe)
        return text;
    QString field;
    // The 3 covers two quotes and the apostrophe; doubled quotes inside the text can make the
    // string grow further.
    field.reserve(text.size() + 3);
    EmitField(s, text.size(), shape, [&field](char16_t c) { field.append(QChar(c)); });
    return field;
}
