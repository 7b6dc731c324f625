#include "platform/sqlserver/EmbeddedFunctions.h"

#include "platform/sqlserver/SqlDateTime.h"
#include "platform/win/CodePage.h"

#include <QDateTime>
#include <QtEndian>
#include <QString>
#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace {

// Trailing blanks do not count in SQL Server's comparisons.
int TrimmedLength(const char* s, int n)
{
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return n;
}

int CompareNoCase(void*, int n1, const void* v1, int n2, const void* v2)
{
    const auto* a = static_cast<const unsigned char*>(v1);
    const auto* b = static_cast<const unsigned char*>(v2);
    n1 = TrimmedLength(reinterpret_cast<const char*>(a), n1);
    n2 = TrimmedLength(reinterpret_cast<const char*>(b), n2);
    int i = 0;
    const int n = std::min(n1, n2);
    // Paths and addresses share long beginnings: the same ASCII bytes are passed over eight
    // at a time, the rest compared byte by byte below.
    for (; i + 8 <= n; i += 8) {
        quint64 wa, wb;
        std::memcpy(&wa, a + i, 8);
        std::memcpy(&wb, b + i, 8);
        if (wa != wb || (wa & 0x8080808080808080ULL) != 0)
            break;
    }
    for (; i < n; ++i) {
        const unsigned char ca = a[i];
        const unsigned char cb = b[i];
        if (ca >= 0x80 || cb >= 0x80)
            break;
        const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
        const int lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    if (i == n)
        return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
    // Beyond ASCII: compare the rest case-folded.
    const QString ra = QString::fromUtf8(reinterpret_cast<const char*>(a + i), n1 - i).toCaseFolded();
    const QString rb = QString::fromUtf8(reinterpret_cast<const char*>(b + i), n2 - i).toCaseFolded();
    const int c = ra.compare(rb, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareDateTime(void*, int n1, const void* v1, int n2, const void* v2)
{
    const char* a = static_cast<const char*>(v1);
    const char* b = static_cast<const char*>(v2);
    // The same text is the same value in every branch below; grouping by a day compares
    // many such.
    if (n1 == n2 && std::memcmp(a, b, size_t(n1)) == 0)
        return 0;
    // The stored form sorts as text already: compared as three big-endian words (the last
    // overlapping the second), as every b-tree step of a date-time key compares two of them.
    if (IsCanonicalDateTime(a, n1) && IsCanonicalDateTime(b, n2)) {
        for (const int at : {0, 8, 15}) {
            quint64 wa, wb;
            std::memcpy(&wa, a + at, 8);
            std::memcpy(&wb, b + at, 8);
            wa = qFromBigEndian(wa);
            wb = qFromBigEndian(wb);
            if (wa != wb)
                return wa < wb ? -1 : 1;
        }
        return 0;
    }
    SqlDateTime da, db;
    const bool okA = ParseSqlDateTime(a, n1, da);
    const bool okB = ParseSqlDateTime(b, n2, db);
    if (okA && okB) {
        const qint64 ka = da.Key(), kb = db.Key();
        return ka < kb ? -1 : (ka > kb ? 1 : 0);
    }
    // Texts that are no date-times sort after all date-times, among themselves as text.
    if (okA != okB)
        return okA ? -1 : 1;
    const int c = std::memcmp(a, b, size_t(std::min(n1, n2)));
    if (c != 0)
        return c;
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

QString ArgText(sqlite3_value* v)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return t ? QString::fromUtf8(t, sqlite3_value_bytes(v)) : QString();
}

void ResultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

const char* const kDateConversionError = "Conversion failed when converting date and/or time from character string.";

// The date settings of the connection a function runs on (SET DATEFORMAT, DATEFIRST, LANGUAGE).
const SqlSessionDates& Session(sqlite3_context* ctx)
{
    static const SqlSessionDates kDefault;
    const auto* session = static_cast<const SqlSessionDates*>(sqlite3_user_data(ctx));
    return session != nullptr ? *session : kDefault;
}

// The date-time a value stands for: text is parsed, a number counts days from 1900-01-01.
bool ValueToDateTime(sqlite3_value* v, SqlDateTime& out, const SqlDateReading& reading)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const double days = sqlite3_value_double(v);
        const double whole = std::floor(days);
        out = SqlDateTime().AddDays(int(whole));
        qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
        out.hour = int(ms / 3600000);
        out.minute = int(ms / 60000 % 60);
        out.second = int(ms / 1000 % 60);
        out.msec = int(ms % 1000);
        return reading.dateTimeTicks ? out.RoundToTicks() : true;
    }
    default: {
        const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return ParseSqlDateTime(t ? t : "", sqlite3_value_bytes(v), out, reading);
    }
    }
}

// How a text argument reads: in the style's order when the call gives a style, else as the
// session reads it (base: a datetime or a date reading of the session). False (with the error
// set) for a style that date-times do not have.
bool StyleReading(sqlite3_context* ctx, int argc, sqlite3_value** argv, int index, SqlDateReading& reading)
{
    if (argc <= index || sqlite3_value_type(argv[index]) == SQLITE_NULL)
        return true;
    const int style = sqlite3_value_int(argv[index]);
    if (SqlDateOrderOfStyle(style, reading.order)) {
        reading.yearFirstFollowsOrder = false;
        return true;
    }
    const QByteArray msg = QByteArray::number(style) + " is not a valid style number when converting to datetime.";
    sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
    return false;
}

// The stored form of a date-time, digit by digit: a formatted print per row costs more than
// the rest of a grouping by day.
void ResultDateTime(sqlite3_context* ctx, const SqlDateTime& dt)
{
    char out[23];
    if (dt.WriteCanonical(out))
        sqlite3_result_text(ctx, out, 23, SQLITE_TRANSIENT);
    else
        ResultText(ctx, dt.Canonical());
}

// tsn_datetime(x[, style]): CAST(x AS datetime), CONVERT(datetime, x, style), for a value that
// is no date-time yet (a literal, a bound text, a text expression): read as the session or
// the style reads such a text.
void FnDateTime(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const SqlSessionDates& session = Session(ctx);
    SqlDateReading reading = session.DateTimeReading();
    if (!StyleReading(ctx, argc, argv, 1, reading))
        return;
    // The stored form on a tick reads as itself where year-month-day is the reading's order.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && !(reading.yearFirstFollowsOrder && DayBeforeMonth(reading.order))) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        if (IsCanonicalDateTime(t, sqlite3_value_bytes(argv[0])) && (t[22] == '0' || t[22] == '3' || t[22] == '7')) {
            sqlite3_result_value(ctx, argv[0]);
            return;
        }
    }
    SqlDateTime dt;
    if (!ValueToDateTime(argv[0], dt, reading)) {
        sqlite3_result_error(ctx, kDateConversionError, -1);
        return;
    }
    ResultDateTime(ctx, dt);
}

// tsn_datevalue(x): CAST(x AS datetime) of a value that is a date-time already (a date-time
// column, GETDATE()): the stored form stays itself in every session; anything else reads
// as tsn_datetime reads it.
void FnDateValue(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT &&
        IsCanonicalDateTime(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]))) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    FnDateTime(ctx, argc, argv);
}

// tsn_dayof(x, inner, outer): what CAST(CONVERT(varchar(n), x, inner) AS datetime) (inner
// 111 or 112, outer NULL) or CONVERT(datetime, CONVERT(varchar(n), x, inner), outer) gives
// for a date-time x in the stored form, read from the text without the round trip through
// the style's text; NULL for any other value (the caller takes the general way then).
void FnDayOf(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!IsCanonicalDateTime(t, sqlite3_value_bytes(argv[0]))) {
        sqlite3_result_null(ctx);
        return;
    }
    SqlDateReading reading = Session(ctx).DateTimeReading();
    if (argc > 2 && !StyleReading(ctx, argc, argv, 2, reading))
        return;
    const int inner = argc > 1 ? sqlite3_value_int(argv[1]) : 111;
    if (inner == 112) {
        // Style 112's digits are the same day in every session: its midnight, written at once
        // (a report that groups a million rows by day asks this of every row).
        if (!IsValidSqlDate(CanonicalNumber(t, 0, 4), CanonicalNumber(t, 5, 2), CanonicalNumber(t, 8, 2))) {
            sqlite3_result_null(ctx);
            return;
        }
        char midnight[23];
        std::memcpy(midnight, t, 10);
        std::memcpy(midnight + 10, " 00:00:00.000", 13);
        sqlite3_result_text(ctx, midnight, 23, SQLITE_TRANSIENT);
        return;
    }
    // The text the inner style writes for it, read back as the outer conversion reads it:
    // style 112's digits in every session, style 111's year-first text as the reading says.
    char day[10] = {t[0], t[1], t[2], t[3], t[5], t[6], t[8], t[9]};
    qsizetype length = 8;
    if (inner != 112) {
        const char slashed[10] = {t[0], t[1], t[2], t[3], '/', t[5], t[6], '/', t[8], t[9]};
        std::memcpy(day, slashed, sizeof slashed);
        length = 10;
    }
    SqlDateTime dt;
    if (!ParseSqlDateTime(day, length, dt, reading)) {
        sqlite3_result_null(ctx);
        return;
    }
    ResultDateTime(ctx, dt);
}

// The reading of a value that may be a date-time already: the stored form is itself in every
// session, any other text reads as the session reads a literal.
SqlDateReading DateValueReading(sqlite3_context*, sqlite3_value* v, SqlDateReading reading)
{
    if (sqlite3_value_type(v) == SQLITE_TEXT &&
        IsCanonicalDateTime(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)))
        reading.yearFirstFollowsOrder = false;
    return reading;
}

// tsn_date(x[, style]): CAST(x AS date), written "YYYY-MM-DD" as SQL Server's driver does.
void FnDate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    SqlDateReading reading = DateValueReading(ctx, argv[0], Session(ctx).DateReading());
    if (!StyleReading(ctx, argc, argv, 1, reading))
        return;
    SqlDateTime dt;
    if (!ValueToDateTime(argv[0], dt, reading)) {
        sqlite3_result_error(ctx, kDateConversionError, -1);
        return;
    }
    ResultText(ctx, dt.Format(23));
}

// tsn_convert(x, style, length, scale): CONVERT(varchar(length), x, style). A date-time (a text
// in the stored form) is written in the style; a number of a known decimal scale with that
// many decimals; any other value converts as text, the style ignored.
void Convert(sqlite3_context* ctx, sqlite3_value** argv, int scale)
{
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int length = sqlite3_value_type(argv[2]) == SQLITE_NULL ? 30 : sqlite3_value_int(argv[2]);
    QString text;
    if (type == SQLITE_TEXT) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int n = sqlite3_value_bytes(v);
        // A text to a text of its length (every new path's key): itself.
        if ((length <= 0 || n <= length) && !IsCanonicalDateTime(t, n) && IsAsciiText(std::string_view(t, size_t(n)))) {
            sqlite3_result_text(ctx, t, n, SQLITE_TRANSIENT);
            return;
        }
        if (IsCanonicalDateTime(t, n)) {
            SqlDateTime dt;
            ParseSqlDateTime(t, n, dt);
            const int style = sqlite3_value_type(argv[1]) == SQLITE_NULL ? 0 : sqlite3_value_int(argv[1]);
            text = dt.Format(style, Session(ctx).language);
            if (text.isNull()) {
                const QByteArray msg = QByteArray::number(style) +
                                       " is not a valid style number when converting from datetime to a character string.";
                sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
                return;
            }
        } else {
            text = QString::fromUtf8(t, n);
        }
    } else if (type == SQLITE_INTEGER) {
        text = scale > 0 ? QString::number(double(sqlite3_value_int64(v)), 'f', scale)
                         : QString::number(sqlite3_value_int64(v));
    } else if (type == SQLITE_FLOAT) {
        // A decimal keeps its scale; a float is written as SQL Server writes one (six digits).
        text = scale >= 0 ? QString::number(sqlite3_value_double(v), 'f', scale)
                          : QString::number(sqlite3_value_double(v), 'g', 6);
    } else {
        text = ArgText(v);
    }
    if (length > 0 && text.size() > length)
        text.truncate(length);
    ResultText(ctx, text);
}

void FnConvert(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Convert(ctx, argv, sqlite3_value_type(argv[3]) == SQLITE_NULL ? -1 : sqlite3_value_int(argv[3]));
}

// The three-argument form, as views stored by earlier versions call it: no scale.
void FnConvert3(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Convert(ctx, argv, -1);
}

// tsn_datepart(part, x): DATEPART(part, x)
void FnDatePart(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const SqlSessionDates& session = Session(ctx);
    SqlDateTime dt;
    if (!ValueToDateTime(argv[1], dt, DateValueReading(ctx, argv[1], session.DateTimeReading()))) {
        sqlite3_result_error(ctx, kDateConversionError, -1);
        return;
    }
    const QString part = ArgText(argv[0]).toLower();
    int r;
    if (part == QLatin1String("year") || part == QLatin1String("yy") || part == QLatin1String("yyyy"))
        r = dt.year;
    else if (part == QLatin1String("quarter") || part == QLatin1String("qq") || part == QLatin1String("q"))
        r = (dt.month - 1) / 3 + 1;
    else if (part == QLatin1String("month") || part == QLatin1String("mm") || part == QLatin1String("m"))
        r = dt.month;
    else if (part == QLatin1String("dayofyear") || part == QLatin1String("dy") || part == QLatin1String("y"))
        r = dt.DayOfYear();
    else if (part == QLatin1String("day") || part == QLatin1String("dd") || part == QLatin1String("d"))
        r = dt.day;
    else if (part == QLatin1String("week") || part == QLatin1String("wk") || part == QLatin1String("ww")) {
        SqlDateTime first = dt;
        first.month = 1;
        first.day = 1;
        r = (dt.DayOfYear() + first.Weekday(session.dateFirst) - 2) / 7 + 1;
    } else if (part == QLatin1String("weekday") || part == QLatin1String("dw"))
        r = dt.Weekday(session.dateFirst);
    else if (part == QLatin1String("hour") || part == QLatin1String("hh"))
        r = dt.hour;
    else if (part == QLatin1String("minute") || part == QLatin1String("mi") || part == QLatin1String("n"))
        r = dt.minute;
    else if (part == QLatin1String("second") || part == QLatin1String("ss") || part == QLatin1String("s"))
        r = dt.second;
    else if (part == QLatin1String("millisecond") || part == QLatin1String("ms"))
        r = dt.msec;
    else {
        const QByteArray msg = ("'" + part + "' is not a recognized datepart option.").toUtf8();
        sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
        return;
    }
    sqlite3_result_int(ctx, r);
}

// tsn_decimal(x, scale): CAST(x AS decimal(p, scale)), rounded half away from zero.
void FnDecimal(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const double x = sqlite3_value_double(argv[0]);
    const int scale = std::clamp(sqlite3_value_int(argv[1]), 0, 12);
    const double f = std::pow(10.0, scale);
    sqlite3_result_double(ctx, std::round(x * f) / f);
}

// tsn_divisor(x): x, the right side of "/" or "%"; SQL Server refuses to divide by zero.
void FnDivisor(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_numeric_type(v);
    if ((type == SQLITE_INTEGER && sqlite3_value_int64(v) == 0) || (type == SQLITE_FLOAT && sqlite3_value_double(v) == 0.0)) {
        sqlite3_result_error(ctx, "Divide by zero error encountered.", -1);
        return;
    }
    sqlite3_result_value(ctx, v);
}

// tsn_int(x, type): x as an int, smallint or tinyint, as CAST and the arithmetic of ints give
// it: a fraction cut off, a value beyond the type's range an error.
void FnInt(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray name = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    qint64 low = -2147483648LL, high = 2147483647LL;
    if (name == "smallint") {
        low = -32768;
        high = 32767;
    } else if (name == "tinyint") {
        low = 0;
        high = 255;
    }
    bool inRange;
    qint64 n = 0;
    if (type == SQLITE_FLOAT) {
        const double d = std::trunc(sqlite3_value_double(v));
        inRange = d >= double(low) && d <= double(high);
        n = inRange ? qint64(d) : 0;
    } else {
        n = sqlite3_value_int64(v);
        inRange = n >= low && n <= high;
    }
    if (!inRange) {
        const QByteArray msg = type == SQLITE_TEXT
                                   ? "The conversion of the varchar value '" + QByteArray(reinterpret_cast<const char*>(
                                                                                  sqlite3_value_text(v))) +
                                         "' overflowed an " + name + " column."
                                   : "Arithmetic overflow error converting expression to data type " + name + ".";
        sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
        return;
    }
    sqlite3_result_int64(ctx, n);
}

// upper(x), lower(x): every letter, not only A to Z, as SQL Server's UPPER and LOWER map them
// (one character for one).
template <bool upper>
void FnCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    QByteArray out(t, n);
    bool ascii = true;
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        ascii = ascii && b < 0x80;
        if (upper && b >= 'a' && b <= 'z')
            c = char(b - 32);
        else if (!upper && b >= 'A' && b <= 'Z')
            c = char(b + 32);
    }
    if (!ascii) {
        QString text = QString::fromUtf8(t, n);
        for (QChar& c : text) {
            if (!c.isSurrogate())
                c = QChar(char16_t(upper ? QChar::toUpper(c.unicode()) : QChar::toLower(c.unicode())));
        }
        out = text.toUtf8();
    }
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

void FnGetDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    // A datetime, on one of its ticks.
    SqlDateTime dt = SqlDateTime::Of(QDateTime::currentDateTime());
    dt.RoundToTicks();
    ResultDateTime(ctx, dt);
}

void FnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // SQLite passes like(pattern, value[, escape]).
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QChar escape;
    if (argc == 3) {
        const QString e = ArgText(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "The escape character of LIKE must be one character.", -1);
            return;
        }
        escape = e[0];
    }
    sqlite3_result_int(ctx, SqlServerLike(ArgText(argv[1]), ArgText(argv[0]), escape) ? 1 : 0);
}

bool CharEq(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// Matches a "[...]" set at pattern position p (just after "["); sets next to the position
// after "]". False with next = -1 when the set is not closed (then "[" is an ordinary character).
bool MatchSet(const QString& pattern, qsizetype p, QChar c, qsizetype& next)
{
    qsizetype i = p;
    bool negate = false;
    if (i < pattern.size() && pattern[i] == QLatin1Char('^')) {
        negate = true;
        ++i;
    }
    bool matched = false;
    bool first = true;
    while (i < pattern.size() && (pattern[i] != QLatin1Char(']') || first)) {
        first = false;
        const QChar lo = pattern[i];
        if (i + 2 < pattern.size() && pattern[i + 1] == QLatin1Char('-') && pattern[i + 2] != QLatin1Char(']')) {
            const QChar hi = pattern[i + 2];
            const QChar fc = c.toCaseFolded();
            if ((c >= lo && c <= hi) || (fc >= lo.toCaseFolded() && fc <= hi.toCaseFolded()))
                matched = true;
            i += 3;
        } else {
            if (CharEq(lo, c))
                matched = true;
            ++i;
        }
    }
    if (i >= pattern.size()) {
        next = -1;
        return false;
    }
    next = i + 1;
    return matched != negate;
}

// Matches one pattern element at pi against c; end is set after the element.
bool MatchElement(const QString& p, qsizetype pi, QChar c, QChar escape, qsizetype& end)
{
    const QChar pc = p[pi];
    if (!escape.isNull() && pc == escape && pi + 1 < p.size()) {
        end = pi + 2;
        return CharEq(c, p[pi + 1]);
    }
    if (pc == QLatin1Char('_')) {
        end = pi + 1;
        return true;
    }
    if (pc == QLatin1Char('[')) {
        qsizetype next = -1;
        const bool m = MatchSet(p, pi + 1, c, next);
        if (next >= 0) {
            end = next;
            return m;
        }
    }
    end = pi + 1;
    return CharEq(c, pc);
}

bool IsPercent(const QString& p, qsizetype pi, QChar escape)
{
    return p[pi] == QLatin1Char('%') && (escape.isNull() || p[pi] != escape);
}

// Wildcard matching with one backtracking point per "%", linear in practice and never worse
// than value length times pattern length.
bool LikeMatch(const QString& v, const QString& p, QChar escape)
{
    qsizetype vi = 0, pi = 0;
    qsizetype starP = -1, starV = 0;
    while (vi < v.size()) {
        if (pi < p.size()) {
            if (IsPercent(p, pi, escape)) {
                while (pi < p.size() && IsPercent(p, pi, escape))
                    ++pi;
                starP = pi;
                starV = vi;
                continue;
            }
            qsizetype end = pi;
            if (MatchElement(p, pi, v[vi], escape, end)) {
                ++vi;
                pi = end;
                continue;
            }
        }
        if (starP < 0)
            return false;
        vi = ++starV;
        pi = starP;
    }
    while (pi < p.size() && IsPercent(p, pi, escape))
        ++pi;
    return pi == p.size();
}

} // namespace

bool SqlServerLike(const QString& value, const QString& pattern, QChar escape)
{
    // Trailing blanks of the value do not hinder a match, as in SQL Server's varchar LIKE.
    QString v = value;
    while (!v.isEmpty() && v.back() == QLatin1Char(' ') && !pattern.endsWith(QLatin1Char(' ')))
        v.chop(1);
    return LikeMatch(v, pattern, escape);
}

void SetCacheKiB(sqlite3* db, int kib)
{
    sqlite3_exec(db, QByteArray("PRAGMA cache_size=-" + QByteArray::number(kib)).constData(), nullptr, nullptr, nullptr);
}

void ApplyEmbeddedFileSettings(sqlite3* db)
{
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, (QByteArray("PRAGMA synchronous=") + kEmbeddedSynchronous).constData(), nullptr, nullptr, nullptr);
    // The tracking tables carry several indexes; with SQLite's small default page cache a
    // scan of a large log spends its time re-reading index pages from the file.
    SetCacheKiB(db, kEmbeddedFileCacheKiB);
    sqlite3_exec(db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
}

QString FoldedText(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    const QChar* d = s.constData();
    bool ascii = true;
    for (qsizetype i = 0; i < n && ascii; ++i)
        ascii = d[i].unicode() < 0x80;
    if (!ascii)
        return s.left(n).toCaseFolded();
    // Case folding of ASCII is lower-casing.
    QString t(n, Qt::Uninitialized);
    QChar* o = t.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        o[i] = QChar(c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c);
    }
    return t;
}

void FoldUtf8(std::string_view text, QByteArray& out)
{
    size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ')
        --n;
    out.resize(qsizetype(n));
    // Case folding of ASCII is lower-casing.
    if (!LowerAscii(text.substr(0, n), out.data()))
        out = FoldedText(FromUtf8(text)).toUtf8();
}

qint64 FoldedUtf8Hash(std::string_view folded)
{
    quint64 h = 0xcbf29ce484222325ULL;
    for (const char c : folded) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return static_cast<qint64>(h);
}

namespace {
void FnFoldHash(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Every path a scan stores is hashed here: folded into a buffer kept for the purpose.
    thread_local QByteArray folded;
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    FoldUtf8(std::string_view(t != nullptr ? t : "", size_t(sqlite3_value_bytes(argv[0]))), folded);
    sqlite3_result_int64(ctx, FoldedUtf8Hash(std::string_view(folded.constData(), size_t(folded.size()))));
}
} // namespace

void RegisterEmbeddedFunctions(sqlite3* db, const SqlSessionDates* session)
{
    // A double-quoted name is a name: a misspelt column is an error, never a text.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_create_collation(db, "TSN_NOCASE", SQLITE_UTF8, nullptr, CompareNoCase);
    sqlite3_create_collation(db, "TSN_DATETIME", SQLITE_UTF8, nullptr, CompareDateTime);
    using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);
    const struct
    {
        const char* name;
        int args;
        Fn fn;
        bool session; // reads the session's date settings
    } functions[] = {
        {"tsn_datetime", 1, FnDateTime, true},  {"tsn_datetime", 2, FnDateTime, true},
        {"tsn_datevalue", 1, FnDateValue, true}, {"tsn_dayof", 1, FnDayOf, true},
        {"tsn_dayof", 3, FnDayOf, true},         {"tsn_date", 1, FnDate, true},
        {"tsn_date", 2, FnDate, true},           {"tsn_convert", 3, FnConvert3, true},
        {"tsn_convert", 4, FnConvert, true},     {"tsn_datepart", 2, FnDatePart, true},
        {"tsn_fold_hash", 1, FnFoldHash, false}, {"tsn_divisor", 1, FnDivisor, false},
        {"tsn_int", 2, FnInt, false},            {"upper", 1, FnCase<true>, false},
        {"lower", 1, FnCase<false>, false},      {"tsn_decimal", 2, FnDecimal, false},
        {"like", 2, FnLike, false},              {"like", 3, FnLike, false},
    };
    // The session's date settings stay the same within a statement, which is all that SQLite
    // takes a deterministic function to promise.
    for (const auto& f : functions)
        sqlite3_create_function(db, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                f.session ? const_cast<SqlSessionDates*>(session) : nullptr, f.fn, nullptr, nullptr);
    sqlite3_create_function(db, "tsn_getdate", 0, SQLITE_UTF8, nullptr, FnGetDate, nullptr, nullptr);
}
