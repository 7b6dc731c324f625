/*
 * Turns date-time texts into calendar fields and fields back into texts, in SQL Server's forms.
 * The ParseSqlDateTime overloads lead to the one that takes bytes and a reading; it lets
 * ParseDateTime fill the fields and then rounds them to ticks when the reading asks for that.
 * ParseDateTime reads the stored 23-byte form directly and walks other texts with a Cursor, which
 * MonthFromName and ParseTime move forward, while PlaceDate sorts three numbers into year, month
 * and day. Date order and language come from the caller's reading and the constant table
 * kLanguages, so no state is kept between calls.
 */
#include "platform/sqlserver/SqlDateTime.h"

#include <QDate>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// SQL Server's languages as far as date-times go (its syslanguages): the login languages of
// the places that read dates day first, beside us_english.
const SqlLanguage kLanguages[] = {
    {"us_english", "English", SqlDateOrder::MonthDayYear, 7,
     {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
      "December"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
    {"British", "British English", SqlDateOrder::DayMonthYear, 1,
     {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
      "December"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
    {"Deutsch", "German", SqlDateOrder::DayMonthYear, 1,
     {"Januar", "Februar", "M\xc3\xa4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
      "Dezember"},
     {"Jan", "Feb", "M\xc3\xa4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"}},
    {"Fran\xc3\xa7" "ais", "French", SqlDateOrder::DayMonthYear, 1,
     {"janvier", "f\xc3\xa9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\xc3\xbb" "t", "septembre", "octobre",
      "novembre", "d\xc3\xa9" "cembre"},
     {"janv", "f\xc3\xa9vr", "mars", "avr", "mai", "juin", "juil", "ao\xc3\xbb" "t", "sept", "oct", "nov",
      "d\xc3\xa9" "c"}},
};

// The Gregorian rule: 2012 and 2000 are leap years, 1900 is not.
bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table unchecked.
int DaysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// A reading position in bytes that need no ending zero. Peek gives '\0' at the end, so a caller
// can compare the next character without testing for the end first.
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
        // Digits beyond maxDigits stay unread for the next step. Nine digits at most keep the
        // value within an int.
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

// A word equals a name: ASCII letters without case, other bytes (UTF-8) as they are.
bool SameWord(const char* word, size_t len, const char* name)
{
    // The word is a slice without an ending zero, so the lengths are compared first; equal lengths
    // also keep name[i] within the name.
    if (std::strlen(name) != len)
        return false;
    for (size_t i = 0; i < len; ++i) {
        const auto a = static_cast<unsigned char>(word[i]);
        const auto b = static_cast<unsigned char>(name[i]);
        if (a != b && (a >= 0x80 || b >= 0x80 || std::tolower(a) != std::tolower(b)))
            return false;
    }
    return true;
}

// A month name or its abbreviation, in English or the reading's language.
int MonthFromName(Cursor& c, const SqlLanguage* language)
{
    // The whole run of letters is consumed even when no month matches, so a caller that gets 0 has
    // to give up instead of trying another form from here.
    const char* start = c.p;
    while (c.p < c.end && (std::isalpha(static_cast<unsigned char>(*c.p)) || static_cast<unsigned char>(*c.p) >= 0x80))
        ++c.p;
    const size_t len = size_t(c.p - start);
    // No name or abbreviation in the table is shorter than three bytes.
    if (len < 3)
        return 0;
    // English is tried first and a null language is skipped. With Deutsch, "Okt" fails in English,
    // matches at m = 9 and gives 10.
    for (const SqlLanguage* l : {&kLanguages[0], language}) {
        if (l == nullptr)
            continue;
        for (int m = 0; m < 12; ++m) {
            if (SameWord(start, len, l->months[m]) || SameWord(start, len, l->shortMonths[m]))
                return m + 1;
        }
    }
    return 0;
}

// The count of digits decides, not the value: "49" is 2049 and "50" is 1950, while "0049" stays
// 49, which IsValidSqlDate then refuses.
int ExpandYear(int year, int digits)
{
    if (digits <= 2)
        return year < 50 ? 2000 + year : 1900 + year;
    return year;
}

// h[:mi[:s[.fraction | :msec]]] [AM|PM]
bool ParseTime(Cursor& c, SqlDateTime& out)
{
    // The parts are gathered in locals and copied to out only after the range checks, so a time
    // that fails leaves out's time fields as they were.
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
            // The separator decides what the digits mean: ".5" is a fraction and gives 500 ms,
            // ":5" counts milliseconds and gives 5.
            if (c.Peek() == '.') {
                ++c.p;
                int digits = 0;
                int scale = 100;
                while (!c.AtEnd() && *c.p >= '0' && *c.p <= '9') {
                    // Digits after the third are read but dropped without rounding: ".1239" gives
                    // 123.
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
        // Other text after the hour gets past this test. If it is not AM or PM it stays unread,
        // and ParseDateTime refuses the text for what is left over.
        if (c.AtEnd())
            return false;
    }
    c.SkipBlanks();
    if (c.end - c.p >= 2) {
        const char a = char(std::toupper(static_cast<unsigned char>(c.p[0])));
        const char m = char(std::toupper(static_cast<unsigned char>(c.p[1])));
        if ((a == 'A' || a == 'P') && m == 'M') {
            // With AM or PM the hour is on the 12-hour clock: 12 AM becomes 0, 12 PM stays 12, 1
            // PM becomes 13, and 0 or 13 is refused.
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

} // namespace

// Takes the fields as t shows them in its own time zone; nothing is converted.
SqlDateTime SqlDateTime::Of(const QDateTime& t)
{
    SqlDateTime dt;
    dt.year = t.date().year();
    dt.month = t.date().month();
    dt.day = t.date().day();
    dt.hour = t.time().hour();
    dt.minute = t.time().minute();
    dt.second = t.time().second();
    dt.msec = t.time().msec();
    return dt;
}

// Packs the fields side by side as decimal digits: 2012-05-01 10:20:30.400 becomes
// 20120501102030400. The order holds as long as each field stays within its two digits, or three
// for the milliseconds. Widening the year first makes the whole sum 64-bit; it would overflow an
// int.
qint64 SqlDateTime::Key() const
{
    return ((((((qint64(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second) * 1000) + msec;
}

// Tests digit widths only, not the calendar: a month of 0 or 99 is written as it stands. The
// buffer needs 23 bytes and gets no ending zero.
bool SqlDateTime::WriteCanonical(char* out) const
{
    const bool inRange = year >= 0 && year <= 9999 && month >= 0 && month <= 99 && day >= 0 && day <= 99 &&
                         hour >= 0 && hour <= 99 && minute >= 0 && minute <= 99 && second >= 0 && second <= 99 &&
                         msec >= 0 && msec <= 999;
    if (!inRange)
        return false;
    // Written for every date-time a scan stores: without formatted printing.
    const auto put = [out](int at, int value, int width) {
        // Fills from the last digit to the first, so short values get leading zeros: 7 in width 2
        // becomes "07".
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
    // Reached when a field does not fit its width. The widths here are minimums, so the year 12345
    // is printed in full and the text is then longer than the stored form.
    char wide[80];
    std::snprintf(wide, sizeof(wide), "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, hour, minute, second, msec);
    return QString::fromLatin1(wide);
}

// The month must be 1 to 12 for every style, even those that write no month name, because the name
// is looked up before the style is examined.
QString SqlDateTime::Format(int style, const SqlLanguage* language) const
{
    char buf[64];
    // Hours 0 and 12 both show as 12, and 15 shows as 3.
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    const char* ampm = hour < 12 ? "AM" : "PM";
    const char* mon = (language != nullptr ? language : &kLanguages[0])->shortMonths[month - 1];
    const int yy = year % 100;
    // Styles below 100 write the year with two digits, their 100 counterparts with four.
    const bool century = style >= 100;
    // y and yw go together into "%0*d", where yw is the width: 2005 becomes "05" with width 2 and
    // "2005" with width 4.
    const int y = century ? year : yy;
    const int yw = century ? 4 : 2;
    switch (style) {
    case 0:
    case 100:
        // Both styles write four year digits, as do 9, 13 and 20 beside their counterparts.
        // 2012-05-01 15:04 gives "May  1 2012  3:04PM", with blanks padding the day and the hour.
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
    // The month names in the table are UTF-8, so reading the buffer as Latin-1 would garble "Mär"
    // or "févr".
    return QString::fromUtf8(buf);
}

// Leaves order untouched for an unknown style. Styles such as 102, 111 and 120 count as
// month-day-year although they write the year first: PlaceDate recognises a first part of four
// digits as the year by itself, and the order then matters for short years.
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
    return Weekday(7);
}

// dateFirst must be 1 to 7; adding 7 keeps the left side of the remainder from going negative.
// 2012-05-01 is a Tuesday, day 2 in Qt: with dateFirst 7 it gives 2 % 7 + 1 = 3, with dateFirst 1
// it gives 8 % 7 + 1 = 2.
int SqlDateTime::Weekday(int dateFirst) const
{
    // dayOfWeek: Monday 1 .. Sunday 7, as DATEFIRST numbers the days.
    return (QDate(year, month, day).dayOfWeek() - dateFirst + 7) % 7 + 1;
}

bool SqlDateTime::RoundToTicks()
{
    // A tick is 1/300 s: the last digit of the milliseconds goes to 0, 3 or 7, and 9 to the
    // next hundredth.
    static const int kUp[10] = {0, -1, 1, 0, -1, 2, 1, 0, -1, 1};
    // .994 becomes .993, .995 becomes .997 and .999 becomes 1000, the highest sum possible, so one
    // carry into the seconds is enough.
    msec += kUp[msec % 10];
    if (msec < 1000)
        return true;
    msec -= 1000;
    if (++second < 60)
        return true;
    second = 0;
    if (++minute < 60)
        return true;
    minute = 0;
    if (++hour < 24)
        return true;
    hour = 0;
    // There is no next day to carry into. The time fields have already wrapped to midnight, so the
    // value is not usable after false.
    if (year == 9999 && month == 12 && day == 31)
        return false;
    // AddDays carries over the ends of months and years: 2012-02-28 23:59:59.999 becomes
    // 2012-02-29 00:00:00.000.
    const SqlDateTime next = AddDays(1);
    year = next.year;
    month = next.month;
    day = next.day;
    return true;
}

// Tells only how day and month stand to each other; PlaceDate works out the place of the year
// separately.
bool DayBeforeMonth(SqlDateOrder order)
{
    return order == SqlDateOrder::DayMonthYear || order == SqlDateOrder::YearDayMonth ||
           order == SqlDateOrder::DayYearMonth;
}

// us_english has to stay the first entry of the table: Format and MonthFromName also take entry 0
// as English.
const SqlLanguage& UsEnglish()
{
    return kLanguages[0];
}

// The result points into the constant table, so it stays valid for the whole run and is not the
// caller's to free. Case is folded on the decoded text, so accented letters match too.
const SqlLanguage* FindSqlLanguage(QStringView name)
{
    const QString n = name.trimmed().toString();
    for (const SqlLanguage& l : kLanguages) {
        if (n.compare(QString::fromUtf8(l.name), Qt::CaseInsensitive) == 0 ||
            n.compare(QString::fromUtf8(l.alias), Qt::CaseInsensitive) == 0)
            return &l;
    }
    return nullptr;
}

int SqlDateTime::DayOfYear() const
{
    return QDate(year, month, day).dayOfYear();
}

// The time of day is kept, and negative days go back: 2012-03-01 less one day is 2012-02-29. The
// result is not held to the range of datetime.
SqlDateTime SqlDateTime::AddDays(int days) const
{
    const QDate d = QDate(year, month, day).addDays(days);
    SqlDateTime out = *this;
    out.year = d.year();
    out.month = d.month();
    out.day = d.day();
    return out;
}

// The time fields keep their defaults, which is midnight.
SqlDateTime SqlDateTime::DateOnly() const
{
    SqlDateTime out;
    out.year = year;
    out.month = month;
    out.day = day;
    return out;
}

bool IsValidSqlDate(int y, int m, int d)
{
    // The month's range is tested before DaysInMonth runs, which would otherwise read outside its
    // table.
    return y >= 1753 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

// Checks the form, not the values: "2012-99-99 99:99:99.999" passes, so ParseDateTime still tests
// the ranges.
bool IsCanonicalDateTime(const char* t, qsizetype n)
{
    // The exact length is also what keeps the last eight-byte read, from 15 to 22, inside the
    // text.
    if (n != 23)
        return false;
    // Every b-tree step of a date-time index asks this of two texts: eight bytes at a time,
    // the last word overlapping the second. Each byte XOR its pattern byte ('0' for a digit,
    // the separator itself) must be 0-9 for a digit and 0 for a separator; a byte that fails
    // may carry into the next, which changes nothing, as the text fails already.
    static constexpr char kPattern[24] = "0000-00-00 00:00:00.000";
    // Bytes of all ones mark the separators at 4, 7, 10, 13, 16 and 19.
    static constexpr char kSeparators[24] = {0, 0, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0};
    constexpr quint64 kHigh = 0x8080808080808080ULL;
    constexpr quint64 kAboveNine = 0x7676767676767676ULL; // a byte above 9 reaches the high bit
    quint64 bad = 0;
    for (const int at : {0, 8, 15}) {
        quint64 word, pattern, separators;
        // memcpy allows any alignment. The byte order of the machine does not matter, as the three
        // words are loaded alike.
        std::memcpy(&word, t + at, 8);
        std::memcpy(&pattern, kPattern + at, 8);
        std::memcpy(&separators, kSeparators + at, 8);
        const quint64 v = word ^ pattern;
        // '7' XOR '0' is 7, and 7 + 0x76 = 0x7d stays below the high bit, while 10 + 0x76 = 0x80
        // sets it. Or-ing v catches bytes of 0x80 and more, whose sum could wrap past the high
        // bit. The mask term catches a wrong separator whose difference is small, such as ',' for
        // '-', which gives 1.
        bad |= (((v + kAboveNine) | v) & kHigh) | (v & separators);
    }
    return bad == 0;
}

namespace {

// Day and month from two numbers in the order a reading gives them.
void PlaceDayAndMonth(bool dayFirst, int a, int b, int& m, int& d)
{
    m = dayFirst ? b : a;
    d = dayFirst ? a : b;
}

// A date of three numbers with a separator: the part of three or four digits is the year and
// the other two follow the order of day and month; of three short parts each takes its place
// in the order. A four-digit year first reads year-month-day unless the reading says otherwise.
void PlaceDate(const int n[3], const int digits[3], bool iso, const SqlDateReading& r, int& y, int& m, int& d)
{
    const bool dayFirst = DayBeforeMonth(r.order);
    // "2012-05-01" is 1 May here, but 5 January when the reading follows a day-first order and the
    // text is not the ISO form.
    if (digits[0] > 2) {
        y = n[0];
        PlaceDayAndMonth(r.yearFirstFollowsOrder && !iso && dayFirst, n[1], n[2], m, d);
        return;
    }
    if (digits[2] > 2) {
        y = n[2];
        PlaceDayAndMonth(dayFirst, n[0], n[1], m, d);
        return;
    }
    if (digits[1] > 2) {
        y = n[1];
        PlaceDayAndMonth(dayFirst, n[0], n[2], m, d);
        return;
    }
    // Three short parts: "1/2/12" in day-month-year order has its year at 2 and gives 1 February
    // 2012; "12/05/01" in year-month-day order has it at 0 and gives 1 May 2012.
    int yearAt = 2;
    if (r.order == SqlDateOrder::YearMonthDay || r.order == SqlDateOrder::YearDayMonth)
        yearAt = 0;
    else if (r.order == SqlDateOrder::MonthYearDay || r.order == SqlDateOrder::DayYearMonth)
        yearAt = 1;
    y = ExpandYear(n[yearAt], digits[yearAt]);
    // The two places the year left free, in text order: 1 and 2, 0 and 2, or 0 and 1.
    const int first = yearAt == 0 ? 1 : 0;
    const int second = yearAt == 2 ? 1 : 2;
    PlaceDayAndMonth(dayFirst, n[first], n[second], m, d);
}

bool ParseDateTime(const char* text, qsizetype length, SqlDateTime& out, const SqlDateReading& reading)
{
    // Starts from 1900-01-01 midnight, so whatever part the text leaves out keeps that default.
    out = SqlDateTime();
    if (IsCanonicalDateTime(text, length)) {
        out.year = CanonicalNumber(text, 0, 4);
        out.month = CanonicalNumber(text, 5, 2);
        out.day = CanonicalNumber(text, 8, 2);
        // The same exchange PlaceDate makes for a year that comes first. Both paths have to agree,
        // or "2012-05-01" would change its meaning once a full time is added.
        if (reading.yearFirstFollowsOrder && DayBeforeMonth(reading.order))
            std::swap(out.month, out.day);
        out.hour = CanonicalNumber(text, 11, 2);
        out.minute = CanonicalNumber(text, 14, 2);
        out.second = CanonicalNumber(text, 17, 2);
        out.msec = CanonicalNumber(text, 20, 3);
        // The milliseconds need no test, as three digits cannot exceed 999.
        return IsValidSqlDate(out.year, out.month, out.day) && out.hour < 24 && out.minute < 60 && out.second < 60;
    }

    Cursor c{text, text + length};
    c.SkipBlanks();
    // Blanks at the end are cut off here so that the AtEnd tests further down mean that the text
    // is used up.
    while (c.end > c.p && (c.end[-1] == ' ' || c.end[-1] == '\t'))
        --c.end;
    if (c.AtEnd())
        return true; // SQL Server reads an empty text as 1900-01-01

    int y = 1900, m = 1, d = 1;
    bool haveDate = false;
    if (std::isalpha(static_cast<unsigned char>(c.Peek())) || static_cast<unsigned char>(c.Peek()) >= 0x80) {
        // "Mon dd yyyy [time]" (style 0/100)
        m = MonthFromName(c, reading.language);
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
        // Up to eight digits, so that an unseparated yyyymmdd arrives as one number; the count
        // then tells the forms apart.
        const int d1 = c.Number(n1, 8);
        if (d1 == 0)
            return false;
        const char sep = c.Peek();
        if (sep == ':' ) {
            // A time alone: the date is 1900-01-01.
            c.p = start;
        } else if (sep == '-' || sep == '/' || sep == '.') {
            ++c.p;
            int n[3] = {n1, 0, 0};
            int digits[3] = {d1, 0, 0};
            digits[1] = c.Number(n[1], 4);
            // The first read allowed eight digits, so a first part too long for a year is refused
            // here.
            if (digits[1] == 0 || d1 > 4)
                return false;
            // Both separators must be the same: "1/2-2012" is refused.
            if (c.Peek() != sep)
                return false;
            ++c.p;
            digits[2] = c.Number(n[2], 4);
            if (digits[2] == 0)
                return false;
            // The "T" must follow the day directly after a four-digit year and dashes; it fixes
            // year-month-day whatever the session's order.
            const bool iso = sep == '-' && d1 == 4 && (c.Peek() == 'T' || c.Peek() == 't');
            PlaceDate(n, digits, iso, reading, y, m, d);
            haveDate = true;
        } else if (d1 == 8) {
            // 20120501 splits into 2012, 5 and 1.
            y = n1 / 10000;
            m = (n1 / 100) % 100;
            d = n1 % 100;
            haveDate = true;
        } else if (d1 == 6) { // yymmdd
            // The digit count is given as 2 because the number has lost its leading zeros:
            // "050101" arrives as 50101, whose year part 5 becomes 2005.
            y = ExpandYear(n1 / 10000, 2);
            m = (n1 / 100) % 100;
            d = n1 % 100;
            haveDate = true;
        } else if (d1 <= 2 && (sep == ' ')) {
            // "dd Mon yyyy [time]" (style 113)
            c.SkipBlanks();
            m = MonthFromName(c, reading.language);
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
    // Month and day come unchecked from each of the forms above, so 31 April or a month of 13 is
    // caught here.
    if (haveDate && !IsValidSqlDate(y, m, d))
        return false;
    out.year = y;
    out.month = m;
    out.day = d;

    if (haveDate) {
        if (c.Peek() == 'T' || c.Peek() == 't')
            ++c.p;
        c.SkipBlanks();
    }
    // A date without a time ends here and keeps midnight.
    if (!c.AtEnd()) {
        if (!ParseTime(c, out))
            return false;
        c.SkipBlanks();
        // Anything left after the time makes the whole text fail, as in "10:20 xyz".
        if (!c.AtEnd())
            return false;
    }
    return true;
}

} // namespace

// Rounding can fail too: 9999-12-31 23:59:59.999 would pass the last day, so with ticks on the
// text is refused.
bool ParseSqlDateTime(const char* text, qsizetype length, SqlDateTime& out, const SqlDateReading& reading)
{
    if (!ParseDateTime(text, length, out, reading))
        return false;
    return !reading.dateTimeTicks || out.RoundToTicks();
}

// Everything but the order stays at the reading's defaults, so ticks are rounded and month names
// are read in English only.
bool ParseSqlDateTime(const char* text, qsizetype length, SqlDateTime& out, SqlDateOrder order)
{
    SqlDateReading reading;
    reading.order = order;
    return ParseSqlDateTime(text, length, out, reading);
}

bool ParseSqlDateTime(QStringView text, SqlDateTime& out, const SqlDateReading& reading)
{
    // A character beyond Latin-1 is in no date-time.
    for (const QChar ch : text) {
        if (ch.unicode() > 0xff)
            return false;
    }
    // The parser compares month names byte by byte with the UTF-8 of the table, so the text has to
    // be UTF-8 and not Latin-1.
    const QByteArray utf8 = text.toUtf8();
    return ParseSqlDateTime(utf8.constData(), utf8.size(), out, reading);
}

bool ParseSqlDateTime(QStringView text, SqlDateTime& out)
{
    return ParseSqlDateTime(text, out, SqlDateReading());
}

// Stops at the first character that is no digit: " -12abc" gives -12, and a sign alone gives 0.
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
        // Keeps value * 10 + 9 within qint64. Once the value is too large for another digit, the
        // remaining digits are passed over and the value stays as it is.
        if (value < (std::numeric_limits<qint64>::max() - 9) / 10)
            value = value * 10 + (text[i].unicode() - '0');
        ++i;
    }
    return negative ? -value : value;
}
