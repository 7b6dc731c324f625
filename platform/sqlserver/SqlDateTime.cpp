#include "platform/sqlserver/SqlDateTime.h"

#include <QDate>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthNames[12] = {"january", "february", "march", "april", "may", "june",
                                     "july", "august", "september", "october", "november", "december"};

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

struct Cursor
{
    const char* p;
    const char* end;
    bool AtEnd() const { return p >= end; }
    char Peek() const { return p < end ? *p : '\0'; }
    void SkipBlanks()
    {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
    }
    // Reads digits; returns the count read (0 when none).
    int Number(int& value, int maxDigits = 9)
    {
        int count = 0;
        value = 0;
        while (p < end && count < maxDigits && *p >= '0' && *p <= '9') {
            value = value * 10 + (*p - '0');
            ++p;
            ++count;
        }
        return count;
    }
};

int MonthFromName(Cursor& c)
{
    const char* start = c.p;
    while (c.p < c.end && std::isalpha(static_cast<unsigned char>(*c.p)))
        ++c.p;
    const size_t len = size_t(c.p - start);
    if (len < 3)
        return 0;
    char word[16] = {};
    if (len >= sizeof(word))
        return 0;
    for (size_t i = 0; i < len; ++i)
        word[i] = char(std::tolower(static_cast<unsigned char>(start[i])));
    for (int m = 0; m < 12; ++m) {
        if (std::strncmp(word, kMonthNames[m], len) == 0 && (len == 3 || std::strlen(kMonthNames[m]) == len))
            return m + 1;
    }
    return 0;
}

int ExpandYear(int year, int digits)
{
    if (digits <= 2)
        return year < 50 ? 2000 + year : 1900 + year;
    return year;
}

// h[:mi[:s[.fraction | :msec]]] [AM|PM]
bool ParseTime(Cursor& c, SqlDateTime& out)
{
    int h = 0;
    if (c.Number(h, 2) == 0)
        return false;
    int mi = 0, s = 0, ms = 0;
    if (c.Peek() == ':') {
        ++c.p;
        if (c.Number(mi, 2) == 0)
            return false;
        if (c.Peek() == ':') {
            ++c.p;
            if (c.Number(s, 2) == 0)
                return false;
            if (c.Peek() == '.') {
                ++c.p;
                int digits = 0;
                int scale = 100;
                while (!c.AtEnd() && *c.p >= '0' && *c.p <= '9') {
                    if (digits < 3)
                        ms += (*c.p - '0') * scale;
                    scale /= 10;
                    ++digits;
                    ++c.p;
                }
            } else if (c.Peek() == ':') {
                ++c.p;
                if (c.Number(ms, 3) == 0)
                    return false;
            }
        }
    } else {
        // An hour alone needs AM or PM.
        c.SkipBlanks();
        if (c.AtEnd())
            return false;
    }
    c.SkipBlanks();
    if (c.end - c.p >= 2) {
        const char a = char(std::toupper(static_cast<unsigned char>(c.p[0])));
        const char m = char(std::toupper(static_cast<unsigned char>(c.p[1])));
        if ((a == 'A' || a == 'P') && m == 'M') {
            if (h < 1 || h > 12)
                return false;
            if (a == 'A' && h == 12)
                h = 0;
            else if (a == 'P' && h != 12)
                h += 12;
            c.p += 2;
        }
    }
    if (h > 23 || mi > 59 || s > 59 || ms > 999)
        return false;
    out.hour = h;
    out.minute = mi;
    out.second = s;
    out.msec = ms;
    return true;
}

bool ValidDate(int y, int m, int d)
{
    return y >= 1753 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

} // namespace

qint64 SqlDateTime::Key() const
{
    return ((((((qint64(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second) * 1000) + msec;
}

bool SqlDateTime::WriteCanonical(char* out) const
{
    const bool inRange = year >= 0 && year <= 9999 && month >= 0 && month <= 99 && day >= 0 && day <= 99 &&
                         hour >= 0 && hour <= 99 && minute >= 0 && minute <= 99 && second >= 0 && second <= 99 &&
                         msec >= 0 && msec <= 999;
    if (!inRange)
        return false;
    // Written for every date-time a scan stores: without formatted printing.
    const auto put = [out](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            out[at + i] = char('0' + value % 10);
    };
    std::memcpy(out, "0000-00-00 00:00:00.000", 23);
    put(0, year, 4);
    put(5, month, 2);
    put(8, day, 2);
    put(11, hour, 2);
    put(14, minute, 2);
    put(17, second, 2);
    put(20, msec, 3);
    return true;
}

QString SqlDateTime::Canonical() const
{
    char buf[23];
    if (WriteCanonical(buf))
        return QString::fromLatin1(buf, 23);
    char wide[80];
    std::snprintf(wide, sizeof(wide), "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, hour, minute, second, msec);
    return QString::fromLatin1(wide);
}

QString SqlDateTime::Format(int style) const
{
    char buf[64];
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    const char* ampm = hour < 12 ? "AM" : "PM";
    const char* mon = kMonths[month - 1];
    const int yy = year % 100;
    // Styles below 100 write the year with two digits, their 100 counterparts with four.
    const bool century = style >= 100;
    const int y = century ? year : yy;
    const int yw = century ? 4 : 2;
    switch (style) {
    case 0:
    case 100:
        std::snprintf(buf, sizeof(buf), "%s %2d %04d %2d:%02d%s", mon, day, year, h12, minute, ampm);
        break;
    case 1:
    case 101:
        std::snprintf(buf, sizeof(buf), "%02d/%02d/%0*d", month, day, yw, y);
        break;
    case 2:
    case 102:
        std::snprintf(buf, sizeof(buf), "%0*d.%02d.%02d", yw, y, month, day);
        break;
    case 3:
    case 103:
        std::snprintf(buf, sizeof(buf), "%02d/%02d/%0*d", day, month, yw, y);
        break;
    case 4:
    case 104:
        std::snprintf(buf, sizeof(buf), "%02d.%02d.%0*d", day, month, yw, y);
        break;
    case 5:
    case 105:
        std::snprintf(buf, sizeof(buf), "%02d-%02d-%0*d", day, month, yw, y);
        break;
    case 6:
    case 106:
        std::snprintf(buf, sizeof(buf), "%02d %s %0*d", day, mon, yw, y);
        break;
    case 7:
    case 107:
        std::snprintf(buf, sizeof(buf), "%s %02d, %0*d", mon, day, yw, y);
        break;
    case 8:
    case 24:
    case 108:
        std::snprintf(buf, sizeof(buf), "%02d:%02d:%02d", hour, minute, second);
        break;
    case 9:
    case 109:
        std::snprintf(buf, sizeof(buf), "%s %2d %04d %2d:%02d:%02d:%03d%s", mon, day, year, h12, minute, second, msec,
                      ampm);
        break;
    case 10:
    case 110:
        std::snprintf(buf, sizeof(buf), "%02d-%02d-%0*d", month, day, yw, y);
        break;
    case 11:
    case 111:
        std::snprintf(buf, sizeof(buf), "%0*d/%02d/%02d", yw, y, month, day);
        break;
    case 12:
    case 112:
        std::snprintf(buf, sizeof(buf), "%0*d%02d%02d", yw, y, month, day);
        break;
    case 13:
    case 113:
        std::snprintf(buf, sizeof(buf), "%02d %s %04d %02d:%02d:%02d:%03d", day, mon, year, hour, minute, second, msec);
        break;
    case 14:
    case 114:
        std::snprintf(buf, sizeof(buf), "%02d:%02d:%02d:%03d", hour, minute, second, msec);
        break;
    case 20:
    case 120:
        std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
        break;
    case 21:
    case 25:
    case 121:
        return Canonical();
    case 22:
        std::snprintf(buf, sizeof(buf), "%02d/%02d/%02d %2d:%02d:%02d %s", month, day, yy, h12, minute, second, ampm);
        break;
    case 23:
        std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d", year, month, day);
        break;
    case 126:
    case 127:
        // The fraction is left out when it is zero.
        if (msec == 0)
            std::snprintf(buf, sizeof(buf), "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
        else
            std::snprintf(buf, sizeof(buf), "%04d-%02d-%02dT%02d:%02d:%02d.%03d", year, month, day, hour, minute,
                          second, msec);
        break;
    default:
        return QString();
    }
    return QString::fromLatin1(buf);
}

bool SqlDateOrderOfStyle(int style, SqlDateOrder& order)
{
    switch (style) {
    case 3:
    case 4:
    case 5:
    case 103:
    case 104:
    case 105:
        order = SqlDateOrder::DayMonthYear;
        return true;
    case 2:
    case 11:
    case 12:
        order = SqlDateOrder::YearMonthDay;
        return true;
    case 0:
    case 1:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 13:
    case 14:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 100:
    case 101:
    case 102:
    case 106:
    case 107:
    case 108:
    case 109:
    case 110:
    case 111:
    case 112:
    case 113:
    case 114:
    case 120:
    case 121:
    case 126:
    case 127:
        order = SqlDateOrder::MonthDayYear;
        return true;
    default:
        return false;
    }
}

int SqlDateTime::Weekday() const
{
    return QDate(year, month, day).dayOfWeek() % 7 + 1;
}

int SqlDateTime::DayOfYear() const
{
    return QDate(year, month, day).dayOfYear();
}

SqlDateTime SqlDateTime::AddDays(int days) const
{
    const QDate d = QDate(year, month, day).addDays(days);
    SqlDateTime out = *this;
    out.year = d.year();
    out.month = d.month();
    out.day = d.day();
    return out;
}

SqlDateTime SqlDateTime::DateOnly() const
{
    SqlDateTime out;
    out.year = year;
    out.month = month;
    out.day = day;
    return out;
}

bool IsCanonicalDateTime(const char* t, qsizetype n)
{
    if (n != 23)
        return false;
    // Every b-tree step of a date-time index asks this of two texts: eight bytes at a time,
    // the last word overlapping the second. Each byte XOR its pattern byte ('0' for a digit,
    // the separator itself) must be 0-9 for a digit and 0 for a separator; a byte that fails
    // may carry into the next, which changes nothing, as the text fails already.
    static constexpr char kPattern[24] = "0000-00-00 00:00:00.000";
    static constexpr char kSeparators[24] = {0, 0, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0};
    constexpr quint64 kHigh = 0x8080808080808080ULL;
    constexpr quint64 kAboveNine = 0x7676767676767676ULL; // a byte above 9 reaches the high bit
    quint64 bad = 0;
    for (const int at : {0, 8, 15}) {
        quint64 word, pattern, separators;
        std::memcpy(&word, t + at, 8);
        std::memcpy(&pattern, kPattern + at, 8);
        std::memcpy(&separators, kSeparators + at, 8);
        const quint64 v = word ^ pattern;
        bad |= (((v + kAboveNine) | v) & kHigh) | (v & separators);
    }
    return bad == 0;
}

bool ParseSqlDateTime(const char* text, qsizetype length, SqlDateTime& out, SqlDateOrder order)
{
    out = SqlDateTime();
    if (IsCanonicalDateTime(text, length)) {
        auto num = [text](int at, int len) {
            int v = 0;
            for (int i = 0; i < len; ++i)
                v = v * 10 + (text[at + i] - '0');
            return v;
        };
        out.year = num(0, 4);
        out.month = num(5, 2);
        out.day = num(8, 2);
        out.hour = num(11, 2);
        out.minute = num(14, 2);
        out.second = num(17, 2);
        out.msec = num(20, 3);
        return ValidDate(out.year, out.month, out.day) && out.hour < 24 && out.minute < 60 && out.second < 60;
    }

    Cursor c{text, text + length};
    c.SkipBlanks();
    while (c.end > c.p && (c.end[-1] == ' ' || c.end[-1] == '\t'))
        --c.end;
    if (c.AtEnd())
        return true; // SQL Server reads an empty text as 1900-01-01

    int y = 1900, m = 1, d = 1;
    bool haveDate = false;
    if (std::isalpha(static_cast<unsigned char>(c.Peek()))) {
        // "Mon dd yyyy [time]" (style 0/100)
        m = MonthFromName(c);
        if (m == 0)
            return false;
        c.SkipBlanks();
        if (c.Number(d, 2) == 0)
            return false;
        if (c.Peek() == ',')
            ++c.p;
        c.SkipBlanks();
        int digits = c.Number(y, 4);
        if (digits == 0)
            return false;
        y = ExpandYear(y, digits);
        haveDate = true;
    } else {
        const char* start = c.p;
        int n1 = 0;
        const int d1 = c.Number(n1, 8);
        if (d1 == 0)
            return false;
        const char sep = c.Peek();
        if (sep == ':' ) {
            // A time alone: the date is 1900-01-01.
            c.p = start;
        } else if (sep == '-' || sep == '/' || sep == '.') {
            ++c.p;
            int n2 = 0, n3 = 0;
            if (c.Number(n2, 2) == 0)
                return false;
            if (c.Peek() != sep)
                return false;
            ++c.p;
            const int d3 = c.Number(n3, 4);
            if (d3 == 0)
                return false;
            if (d1 == 4) { // year first
                y = n1;
                m = n2;
                d = n3;
            } else if (order == SqlDateOrder::YearMonthDay) {
                y = ExpandYear(n1, d1);
                m = n2;
                d = n3;
            } else if (order == SqlDateOrder::DayMonthYear) {
                d = n1;
                m = n2;
                y = ExpandYear(n3, d3);
            } else { // month-day-year, the us_english order
                m = n1;
                d = n2;
                y = ExpandYear(n3, d3);
            }
            haveDate = true;
        } else if (d1 == 8) {
            y = n1 / 10000;
            m = (n1 / 100) % 100;
            d = n1 % 100;
            haveDate = true;
        } else if (d1 == 6) { // yymmdd
            y = ExpandYear(n1 / 10000, 2);
            m = (n1 / 100) % 100;
            d = n1 % 100;
            haveDate = true;
        } else if (d1 <= 2 && (sep == ' ')) {
            // "dd Mon yyyy [time]" (style 113)
            c.SkipBlanks();
            m = MonthFromName(c);
            if (m == 0)
                return false;
            d = n1;
            c.SkipBlanks();
            const int dy = c.Number(y, 4);
            if (dy == 0)
                return false;
            y = ExpandYear(y, dy);
            haveDate = true;
        } else {
            return false;
        }
    }
    if (haveDate && !ValidDate(y, m, d))
        return false;
    out.year = y;
    out.month = m;
    out.day = d;

    if (haveDate) {
        if (c.Peek() == 'T' || c.Peek() == 't')
            ++c.p;
        c.SkipBlanks();
    }
    if (!c.AtEnd()) {
        if (!ParseTime(c, out))
            return false;
        c.SkipBlanks();
        if (!c.AtEnd())
            return false;
    }
    return true;
}

bool ParseSqlDateTime(QStringView text, SqlDateTime& out)
{
    const QByteArray latin = text.toLatin1();
    return ParseSqlDateTime(latin.constData(), latin.size(), out);
}

qint64 LeadingInteger(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t') || text[i] == QLatin1Char('\n') ||
                     text[i] == QLatin1Char('\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        if (value < (std::numeric_limits<qint64>::max() - 9) / 10)
            value = value * 10 + (text[i].unicode() - '0');
        ++i;
    }
    return negative ? -value : value;
}
