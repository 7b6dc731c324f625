/*
 * Reads log files line by line, from a local descriptor or a share, and turns their bytes into
 * text, dates and times. Opening resets the state and readies one buffer; Next hands out lines as
 * views into it and calls Fill when no whole line is left, which moves the unread bytes to the
 * front and so ends the life of earlier views. Lines over the limit are dropped and reported as
 * TooLong instead of being held. Text is taken as UTF-8 when it is valid UTF-8 and as Windows-1252
 * otherwise. Dates and times have a strict fixed-width reading and a tolerant one.
 */
#include "platform/iislog/LogText.h"

#include "platform/win/ErrorText.h"
#include "platform/win/SmallFile.h"


#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsAscii(const char* data, qsizetype size)
{
    return IsAsciiText(std::string_view(data, size_t(size)));
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const unsigned char* s, qsizetype n)
{
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        std::uint32_t cp = 0;
        // C0 and C1 could only start overlong forms, so two-byte forms begin at C2; longer forms
        // are checked by value below. E2 82 AC gives 2, then 0x82, then 0x20AC.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

} // namespace

// The result points either into bytes or into scratch, so both must outlive it, and a second call
// with the same scratch may end the first result.
std::string_view DecodedUtf8(std::string_view bytes, QByteArray& scratch)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    if (IsAscii(bytes.data(), qsizetype(bytes.size())) || IsValidUtf8(s, qsizetype(bytes.size())))
        return bytes;
    scratch = DecodeWindows1252(bytes.data(), qsizetype(bytes.size())).toUtf8();
    return std::string_view(scratch.constData(), size_t(scratch.size()));
}

QString DecodeLogLine(const char* data, qsizetype size)
{
    if (IsAscii(data, size))
        return QString::fromLatin1(data, size);
    if (IsValidUtf8(reinterpret_cast<const unsigned char*>(data), size))
        return QString::fromUtf8(data, size);
    return DecodeWindows1252(data, size);
}

namespace {

// Drops NUL bytes in place.
std::string_view WithoutNulBytes(char* text, qsizetype n)
{
    // Compaction starts at the first NUL, so "a\0b" becomes "ab". The write position never passes
    // the read position, so no unread byte is overwritten.
    if (char* nul = static_cast<char*>(std::memchr(text, '\0', size_t(n)))) {
        char* out = nul;
        for (const char* in = nul; in < text + n; ++in) {
            if (*in != '\0')
                *out++ = *in;
        }
        n = out - text;
    }
    return std::string_view(text, size_t(n));
}

} // namespace

CLogLineReader::~CLogLineReader()
{
    Close();
}

bool CLogLineReader::Open(const QString& path)
{
    Reset();
    struct stat st {};
    const int fd = OpenRegularFile(path, st);
    if (fd < 0) {
        // errno is read right after the failed call. A failure that leaves it 0 is taken to mean a
        // file that is not regular.
        m_errno = errno;
        m_bNotRegular = m_errno == 0;
        return false;
    }
    m_fd = fd;
    Start();
    return true;
}

bool CLogLineReader::OpenShare(const QString& uncPath, const ShareAccount& account)
{
    Reset();
    ShareEntry entry;
    if (const DWORD code = StatShareEntry(uncPath, account, &entry)) {
        m_dwShareError = code;
        // ErrorText uses the share's own code; EIO only marks the reader as failed, which Next
        // tests through m_errno.
        m_errno = EIO;
        return false;
    }
    if (entry.isFolder) {
        m_bNotRegular = true;
        return false;
    }
    auto file = std::make_unique<CShareFile>();
    if (const DWORD code = file->Open(uncPath, account)) {
        m_dwShareError = code;
        m_errno = EIO;
        return false;
    }
    m_share = std::move(file);
    Start();
    return true;
}

void CLogLineReader::Reset()
{
    Close();
    m_errno = 0;
    m_dwShareError = 0;
    m_bNotRegular = false;
    m_nLine = 0;
    m_nTooLong = 0;
}

void CLogLineReader::Start()
{
    constexpr qsizetype kBlock = qsizetype(1) << 18;
    if (!m_buffer) {
        // Room for one line at the limit plus a block. Next never calls Fill with more than
        // kMaxLineBytes unread, so at least 262144 bytes are free for each read and a result of 0
        // means the end of the file, not a full buffer.
        m_capacity = kMaxLineBytes + kBlock;
        // Not cleared: only bytes that a read filled are ever looked at, and a scan opens many
        // small files.
        m_buffer = std::make_unique_for_overwrite<char[]>(size_t(m_capacity));
    }
    m_begin = m_scan = m_end = 0;
    m_bEof = false;
    m_bSkipping = false;
}

void CLogLineReader::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_share.reset();
}

QString CLogLineReader::ErrorText() const
{
    if (m_bNotRegular)
        return QStringLiteral("It is not a regular file (a pipe, a socket, a device or a folder).");
    QString text;
    return FormatSystemError(text, m_dwShareError != 0 ? m_dwShareError : Win32ErrorFromErrno(m_errno)).trimmed();
}

bool CLogLineReader::Fill()
{
    char* base = m_buffer.get();
    if (m_begin > 0) {
        std::memmove(base, base + m_begin, size_t(m_end - m_begin));
        m_scan -= m_begin;
        m_end -= m_begin;
        m_begin = 0;
    }
    qint64 got = 0;
    if (m_share) {
        got = m_share->Read(base + m_end, m_capacity - m_end, &m_dwShareError);
        if (got < 0)
            m_errno = EIO;
    } else {
        do {
            got = ::read(m_fd, base + m_end, size_t(m_capacity - m_end));
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            m_errno = errno;
    }
    if (got < 0)
        return false;
    // Still a success: Next comes round once more with m_bEof set and gives out a last line that
    // has no line end.
    if (got == 0)
        m_bEof = true;
    m_end += got;
    return true;
}

CLogLineReader::Result CLogLineReader::Next(std::string_view& line)
{
    line = {};
    if (!IsOpen() || m_errno != 0)
        return m_errno != 0 ? Result::Error : Result::End;
    for (;;) {
        char* base = m_buffer.get();
        const char* from = base + m_scan;
        const char* stop = base + m_end;
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', size_t(stop - from)));
        // Searched only up to the LF, so the earlier of the two ends the line; CR, LF and CR LF
        // each count as one line end.
        const auto* cr = static_cast<const char*>(std::memchr(from, '\r', size_t((lf != nullptr ? lf : stop) - from)));
        const char* lineEnd = cr != nullptr ? cr : lf;
        // A CR at the end of what was read may be the first half of CR LF.
        const bool undecided = lineEnd == cr && cr != nullptr && cr + 1 == stop && !m_bEof;
        if (lineEnd != nullptr && !undecided) {
            qsizetype next = lineEnd - base + 1;
            if (*lineEnd == '\r' && next < m_end && base[next] == '\n')
                ++next;
            const qsizetype start = m_begin;
            const qsizetype length = lineEnd - base - start;
            m_begin = m_scan = next;
            ++m_nLine;
            // While skipping, length covers just the tail left in the buffer, so the flag and not
            // the length tells that the line was too long.
            if (m_bSkipping || length > kMaxLineBytes) {
                m_bSkipping = false;
                ++m_nTooLong;
                return Result::TooLong;
            }
            line = WithoutNulBytes(base + start, length);
            return Result::Line;
        }
        // When undecided, the search resumes at the CR: "ab\r" with "\n" in the next read gives
        // one line "ab", not "ab" and an empty one.
        m_scan = undecided ? cr - base : m_end;
        if (m_bEof) {
            // Text that ends with a line end gives no extra empty line, while a skipped line
            // without a line end is still reported.
            if (m_begin >= m_end && !m_bSkipping)
                return Result::End;
            // The last line, without a line end.
            const qsizetype start = m_begin;
            const qsizetype length = m_end - start;
            m_begin = m_scan = m_end;
            ++m_nLine;
            if (m_bSkipping || length > kMaxLineBytes) {
                m_bSkipping = false;
                ++m_nTooLong;
                return Result::TooLong;
            }
            line = WithoutNulBytes(base + start, length);
            return Result::Line;
        }
        if (m_bSkipping || m_end - m_begin > kMaxLineBytes) {
            // Too long already: what was read of it is let go, its end is still looked for.
            m_bSkipping = true;
            const qsizetype keep = undecided ? 1 : 0;
            std::memmove(base, base + m_end - keep, size_t(keep));
            m_begin = 0;
            m_scan = 0;
            m_end = keep;
        }
        if (!Fill())
            return Result::Error;
    }
}

// Copies the line, so it outlives the next read. Lines that are too long are passed over, and
// false stands for the end as well as for an error.
bool CLogLineReader::ReadLine(QByteArray& line)
{
    for (;;) {
        std::string_view v;
        switch (Next(v)) {
        case Result::Line:
            line = QByteArray(v.data(), qsizetype(v.size()));
            return true;
        case Result::TooLong:
            continue;
        case Result::End:
        case Result::Error:
            return false;
        }
    }
}

namespace {

// The number of the digits [at, at + n) of a text; false when any is no digit.
bool FixedNumber(std::string_view t, size_t at, size_t n, int& value)
{
    // Reads t[at] to t[at + n - 1] unchecked: callers must test the size first, as the order of
    // their conditions does.
    value = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return false;
        value = value * 10 + (t[i] - '0');
    }
    return true;
}

// Days since 1970-01-01 of a valid day of the proleptic Gregorian calendar.
qint64 DaysFromCivil(int y, int m, int d)
{
    // Years are counted from March, so that the leap day falls last. 1970-01-01 becomes year 1969,
    // era 4, year of era 369, day of year 306 and day of era 135080; 4 * 146097 + 135080 - 719468
    // is 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return qint64(era) * 146097 + doe - 719468;
}

// The Julian day number of 1970-01-01, which turns days since then into the count QDate uses.
constexpr qint64 kUnixEpochJulianDay = 2440588;

} // namespace

bool ReadFixedLogDay(std::string_view t, qint64& days)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int y = 0, m = 0, d = 0;
    // The size test comes first, so the indexes after it are in range. Years up to 31 are refused,
    // as ParseDate takes such a first number for a month.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-' || !FixedNumber(t, 0, 4, y) || !FixedNumber(t, 5, 2, m) ||
        !FixedNumber(t, 8, 2, d) || y <= 31 || m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return false;
    days = DaysFromCivil(y, m, d);
    return true;
}

// "08:05:09" gives 29109. The output is written only on success, and both "24:00:00" and a leap
// second of 60 are refused.
bool ReadFixedLogTime(std::string_view t, int& second)
{
    int h = 0, m = 0, s = 0;
    if (t.size() != 8 || t[2] != ':' || t[5] != ':' || !FixedNumber(t, 0, 2, h) || !FixedNumber(t, 3, 2, m) ||
        !FixedNumber(t, 6, 2, s) || h > 23 || m > 59 || s > 59)
        return false;
    second = h * 3600 + m * 60 + s;
    return true;
}

namespace {

// The character at i of a text or of a log's bytes.
template <class Text>
char16_t At(const Text& s, qsizetype i)
{
    return char16_t(s[i].unicode());
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The digits at i (at most up to 100000), -1 when there are none.
template <class Text>
int ReadNumber(const Text& s, qsizetype& i)
{
    int v = -1;
    // Stops once v reaches 100000, so v stays below 1000000 and cannot overflow. Digits left over
    // then make the date or time fail in the caller.
    while (i < s.size() && IsDigit(At(s, i)) && v < 100000) {
        v = (v < 0 ? 0 : v * 10) + (At(s, i) - u'0');
        ++i;
    }
    return v;
}

template <class Text>
QDate ParseDate(const Text& s)
{
    qsizetype i = 0;
    const int a = ReadNumber(s, i);
    if (a < 0 || i >= s.size())
        return QDate();
    const char16_t sep = At(s, i++);
    const int b = ReadNumber(s, i);
    if (b < 0 || i >= s.size() || At(s, i) != sep)
        return QDate();
    ++i;
    const int c = ReadNumber(s, i);
    if (c < 0 || i != s.size())
        return QDate();
    if (sep != u'-' && sep != u'/')
        return QDate();
    // The year comes first when it has more digits than a month can.
    if (a > 31)
        return QDate(a, b, c);
    // Month, day, year: "3/7/24" is 2024-03-07 and "3/7/98" is 1998-03-07. A month 13 or a day the
    // month lacks gives an invalid QDate.
    return QDate(c < 100 ? (c < 70 ? 2000 + c : 1900 + c) : c, a, b);
}

// "h:mm:ss" with optional fractions.
template <class Text>
QTime ParseTime(const Text& s)
{
    qsizetype i = 0;
    const int h = ReadNumber(s, i);
    if (h < 0 || i >= s.size() || At(s, i) != u':')
        return QTime();
    ++i;
    const int m = ReadNumber(s, i);
    if (m < 0 || i >= s.size() || At(s, i) != u':')
        return QTime();
    ++i;
    const int sec = ReadNumber(s, i);
    if (sec < 0)
        return QTime();
    int ms = 0;
    if (i < s.size() && At(s, i) == u'.') {
        ++i;
        int digits = 0;
        while (i < s.size() && IsDigit(At(s, i))) {
            // Digits past the third are cut off, not rounded, and missing ones count as zeros:
            // ".25" gives 250 and ".1239" gives 123.
            if (digits < 3)
                ms = ms * 10 + (At(s, i) - u'0');
            ++digits;
            ++i;
        }
        for (; digits < 3; ++digits)
            ms *= 10;
    }
    if (i != s.size())
        return QTime();
    return QTime(h, m, sec, ms);
}

} // namespace

QDate ParseLogDate(const QString& s)
{
    return ParseDate(s);
}

QTime ParseLogTime(const QString& s)
{
    return ParseTime(s);
}

QDate ParseLogDate(QLatin1StringView s)
{
    qint64 days = 0;
    // Takes only the ten-character "yyyy-mm-dd" form; other texts, such as "2024-3-7" or "3/7/24",
    // fall through to ParseDate.
    if (ReadFixedLogDay(std::string_view(s.data(), size_t(s.size())), days))
        return QDate::fromJulianDay(days + kUnixEpochJulianDay);
    return ParseDate(s);
}

QTime ParseLogTime(QLatin1StringView s)
{
    int second = 0;
    if (ReadFixedLogTime(std::string_view(s.data(), size_t(s.size())), second))
        return QTime::fromMSecsSinceStartOfDay(second * 1000);
    return ParseTime(s);
}
