/*
 * Reads the database's date and time texts, writes them in the forms reports show, and prepares
 * chart series and date conditions. ParseReportDate and ParseReportTime try the fixed database
 * layout first and a pattern after it, and the other readers build on them. The chart fillers
 * append a zero row for each day of the range, then put the counts on the rows whose label
 * matches. A date filter becomes a FilterPeriod, whose Clause and Bind have to be used together.
 */
#include "data/ReportText.h"

#include "data/CancelFlag.h"
#include "data/Filter.h"
#include "platform/win/CRuntime.h"
#include "platform/win/ErrorText.h"

#include <QRegularExpression>

namespace {

// Three numbers separated by '-' or '/', nothing else.
bool SplitDate(const QString& text, int& a, int& b, int& c, int& aDigits, int& cDigits)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,4})[-/](\\d{1,2})[-/](\\d{1,4})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    a = m.captured(1).toInt();
    b = m.captured(2).toInt();
    c = m.captured(3).toInt();
    // The digit counts show which end holds the year; the numbers alone could not, as "0005" and
    // "5" both read as 5.
    aDigits = static_cast<int>(m.capturedLength(1));
    cDigits = static_cast<int>(m.capturedLength(3));
    return true;
}

// A short text built in place: the dates and times that reports write for every row of a
// large grid are made without a string for each of their parts.
class ShortText
{
public:
    void Put(char16_t c) { m_text[m_size++] = c; }
    void Put(const char* s)
    {
        while (*s != 0)
            Put(char16_t(*s++));
    }
    // n in decimal, with zeros in front up to width digits.
    void Number(int n, int width)
    {
        if (n < 0) {
            Put(u'-');
            n = -n;
        }
        char16_t digits[12];
        int count = 0;
        // The loop runs at least once, so 0 still writes a digit. Digits come lowest first and are
        // put out backwards: Number(7, 2) gives "07".
        do {
            digits[count++] = char16_t(u'0' + n % 10);
            n /= 10;
        } while (n > 0);
        for (int i = count; i < width; ++i)
            Put(u'0');
        while (count > 0)
            Put(digits[--count]);
    }
    // The twelve-hour time of FormatTime12h.
    void Time12h(int hour, int minute, int second)
    {
        const bool morning = hour < 12;
        Number(hour <= 12 ? hour : hour - 12, 2);
        Put(u':');
        Number(minute, 2);
        // Seconds are left out up to hour 12 when they are zero: 9:05:00 gives "09:05 AM" and
        // 9:05:07 gives "09:05:07 AM", while 13:05:00 gives "01:05:00 PM". Hour 0 is written as
        // 00.
        if (hour > 12 || second > 0) {
            Put(u':');
            Number(second, 2);
        }
        Put(morning ? " AM" : " PM");
    }
    QString Text() const { return QString(reinterpret_cast<const QChar*>(m_text), m_size); }

private:
    // Put does not test the size, so whatever is written must fit: a full date and time such as
    // "12/31/2024 11:59:59 PM" takes 22 characters.
    char16_t m_text[64];
    int m_size = 0;
};

QString TwoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString DayLabel(const QDate& d)
{
    // The zero padding matters, because PlaceEntries compares these labels with the keys as text.
    return QStringLiteral("%1-%2-%3").arg(d.year(), 4, 10, QLatin1Char('0')).arg(TwoDigits(d.month()), TwoDigits(d.day()));
}

// The day labels from start to end (filter dates); none when either is no date or the end
// lies before the start.
QStringList DayLabels(const QString& start, const QString& end)
{
    QDateTime from, to;
    ParseDbDateTime(start, QString(), from);
    ParseDbDateTime(end, QString(), to);
    QStringList labels;
    if (!from.isValid() || !to.isValid())
        return labels;
    // Both ends are included: 2024-02-28 to 2024-03-01 gives three labels, with the 29th between
    // them.
    for (QDate d = from.date(); d <= to.date(); d = d.addDays(1))
        labels << DayLabel(d);
    return labels;
}

void AppendEmptyDays(const QStringList& labels, ChartSeriesSet& out, qsizetype& first)
{
    // Marks where this call's rows begin, so that rows already in the set are not touched by
    // PlaceEntries.
    first = out.Column0.size();
    for (const QString& label : labels) {
        out.Column0 << label;
        out.Column1 << QStringLiteral("0");
        out.Column2 << QStringLiteral("0");
        out.Column3 << QStringLiteral("0");
        out.Column4 << QStringLiteral("0");
    }
}

// Puts each entry's count (and megabytes) on every row of the days just added whose label
// equals the entry's key.
void PlaceEntries(ChartSeriesSet& out, qsizetype first, const QStringList& keys, const QStringList& counts,
                  const QStringList* bytes, QStringList& countColumn, QStringList* megabyteColumn, bool wholeKey)
{
    for (qsizetype j = 0; j < keys.size(); ++j) {
        // The first ten characters cut a time off the key, so "2024-03-05 00:00:00.000" matches
        // the label "2024-03-05".
        const QString key = wholeKey ? keys.at(j) : keys.at(j).left(10);
        for (qsizetype i = first; i < out.Column0.size(); ++i) {
            if (out.Column0.at(i) != key)
                continue;
            // A later entry with the same key replaces the earlier one and is not added to it.
            countColumn[i] = counts.value(j);
            // Whole megabytes, rounded down: 5242879 bytes give 4.
            if (bytes && megabyteColumn)
                (*megabyteColumn)[i] = QString::number(WcsToInt64(bytes->value(j)) / 1048576);
        }
    }
}

} // namespace

namespace {

// The number of the digits at [at, at + n) of text, -1 when one of them is no digit: the
// fixed forms that the database writes are read without a pattern match, which a grid of
// many rows would pay for every cell.
int FixedDigits(QStringView text, int at, int n)
{
    // The caller must have checked that the digits lie within the text.
    int v = 0;
    for (int i = at; i < at + n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

} // namespace

QDate ParseReportDate(QStringView text)
{
    // "YYYY-MM-DD", as the database writes a date.
    if (text.size() == 10 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-')) {
        const int y = FixedDigits(text, 0, 4), m = FixedDigits(text, 5, 2), d = FixedDigits(text, 8, 2);
        // Digits that make no real date, such as 2024-02-30, give an invalid date here without a
        // try at the pattern.
        if (y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d);
    }
    int a = 0, b = 0, c = 0, aDigits = 0, cDigits = 0;
    if (!SplitDate(text.toString(), a, b, c, aDigits, cDigits))
        return QDate();
    if (aDigits == 4)
        return QDate(a, b, c);
    // A year at the end means that the month comes first: "3/5/2024" is the 5th of March. Without
    // four digits at either end there is no date.
    if (cDigits == 4)
        return QDate(c, a, b);
    return QDate();
}

QTime ParseReportTime(QStringView text)
{
    // "hh:mm:ss"
    if (text.size() == 8 && text[2] == QLatin1Char(':') && text[5] == QLatin1Char(':')) {
        const int h = FixedDigits(text, 0, 2), m = FixedDigits(text, 3, 2), s = FixedDigits(text, 6, 2);
        if (h >= 0 && m >= 0 && s >= 0)
            return QTime(h, m, s);
    }
    // Seconds may be missing and a fraction is dropped: "9:05" reads as 09:05:00 and
    // "09:05:07.123" as 09:05:07.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:[.:]\\d*)?)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed().toString());
    if (!m.hasMatch())
        return QTime();
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
}

void ParseDbDateTime(QStringView date, QStringView time, QDateTime& out)
{
    // This day stands for no date, so a range that starts with it gets no day labels.
    if (date == QLatin1String("1900-01-01")) {
        out = QDateTime();
        return;
    }
    const QDate d = ParseReportDate(date);
    if (!d.isValid()) {
        out = QDateTime();
        return;
    }
    // Eight characters leave the fraction out, so that the fixed form applies. A time that is
    // empty or unreadable becomes midnight and does not spoil the date.
    QTime t = ParseReportTime(time.left(8));
    if (!t.isValid())
        t = QTime(0, 0);
    out = QDateTime(d, t, Qt::UTC); // a wall-clock value: no zone, no summer-time gap
}

void FormatDbTimestamp(const QDateTime& value, QString& out)
{
    if (!value.isValid()) {
        // ParseReportDate finds no date in this text either, so "no date" survives being written
        // and read back.
        out = QStringLiteral("-1--1--1 -1:-1:-1.000");
        return;
    }
    const QDate d = value.date();
    const QTime t = value.time();
    // The parts are not padded: the 5th of March 2024 at 09:05:07 becomes 2024-3-5 9:5:7.000.
    out = QStringLiteral("%1-%2-%3 %4:%5:%6.000")
              .arg(d.year())
              .arg(d.month())
              .arg(d.day())
              .arg(t.hour())
              .arg(t.minute())
              .arg(t.second());
}

void FormatDbDateTime(QStringView whole, QString& out)
{
    const QStringView timePart = whole.size() > 10 ? whole.mid(10).trimmed() : QStringView();
    const QDate d = ParseReportDate(whole.left(10));
    // An unreadable date leaves out as the caller set it.
    if (!d.isValid())
        return;
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    ShortText shown;
    shown.Number(month, 1);
    shown.Put(u'/');
    shown.Number(day, 1);
    shown.Put(u'/');
    shown.Number(year, 1);
    // Midnight in exactly this form counts as a date without a time. "2024-03-05 14:07:09.000"
    // becomes "3/5/2024 02:07:09 PM".
    if (!timePart.isEmpty() && timePart != QLatin1String("00:00:00.000")) {
        const QTime t = ParseReportTime(timePart);
        if (t.isValid()) {
            shown.Put(u' ');
            shown.Time12h(t.hour(), t.minute(), t.second());
        }
    }
    out = shown.Text();
}

void FormatTime12h(int hour, int minute, int second, QString& out)
{
    ShortText shown;
    shown.Time12h(hour, minute, second);
    out = shown.Text();
}

void WeekdayName(const QStringList& dates, QStringList& out)
{
    static const char* const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (const QString& text : dates) {
        const QDate d = ParseReportDate(text.left(10));
        // dayOfWeek counts from 1 for Monday. Unreadable dates are skipped, so out can end up
        // shorter than dates.
        if (d.isValid())
            out << QString::fromLatin1(names[d.dayOfWeek() - 1]);
    }
}

void HourName(const QStringList& texts, QStringList& out)
{
    for (const QString& text : texts) {
        // The last twelve characters are the time with its fraction: "2024-03-05 14:07:09.000"
        // gives "14:07:09" and then "14".
        const QTime t = ParseReportTime(text.right(12).left(8));
        if (t.isValid())
            out << TwoDigits(t.hour());
    }
}

QString FindKeyByValue(const QMap<QString, QString>& map, const QString& value)
{
    // The map runs in key order, so the lowest of several matching keys is returned. A cancel
    // gives the same empty result as no match.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (g_bCancelRequested)
            break;
        if (it.value() == value)
            return it.key();
    }
    return QString();
}

void FillDailySeries(const QStringList& datesA, const QStringList& countsA, const QStringList& bytesA,
                     const QStringList& datesB, const QStringList& countsB, const QStringList& bytesB,
                     const QString& start, const QString& end, ChartSeriesSet& out)
{
    qsizetype first = 0;
    AppendEmptyDays(DayLabels(start, end), out, first);
    // Both series share the day rows: the first fills columns 1 and 3, the second columns 2 and 4,
    // and days without an entry keep "0".
    PlaceEntries(out, first, datesA, countsA, &bytesA, out.Column1, &out.Column3, false);
    PlaceEntries(out, first, datesB, countsB, &bytesB, out.Column2, &out.Column4, false);
}

void FillDailyCountSeries(const QStringList& dates, const QStringList& counts, const QString& start,
                          const QString& end, ChartSeriesSet& out)
{
    qsizetype first = 0;
    AppendEmptyDays(DayLabels(start, end), out, first);
    // Keys are compared whole here, so one with a time part matches no label.
    PlaceEntries(out, first, dates, counts, nullptr, out.Column1, nullptr, true);
}

QString BuildQuotedInList(const QStringList& list)
{
    QStringList quoted;
    quoted.reserve(list.size());
    // Each item is copied because replace changes it: O'Neil becomes 'O''Neil'. An empty list
    // gives an empty text.
    for (QString item : list)
        quoted << QLatin1Char('\'') + item.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    return quoted.join(QLatin1Char(','));
}

ReportPeriod WholeDaysPeriod(const QDate& start, const QDate& end)
{
    ReportPeriod period;
    if (!start.isValid() || !end.isValid() || end < start)
        return period;
    period.from = QDateTime(start, QTime(0, 0), Qt::UTC);
    // The upper bound is the midnight after the last day and is itself excluded: for the 5th of
    // March alone the period runs to the 6th at 00:00, so the last moments of the 5th still count.
    period.to = QDateTime(end.addDays(1), QTime(0, 0), Qt::UTC);
    return period;
}

ReportPeriod WholeDaysPeriod(const QString& startDate, const QString& endDate)
{
    return WholeDaysPeriod(ParseReportDate(startDate), ParseReportDate(endDate));
}

QString FilterPeriod::Clause(const QString& column) const
{
    if (all)
        return QString();
    // One arg call fills both %1 marks. The two question marks take the values that Bind adds, so
    // Bind has to be called at the matching place in the parameter order.
    return QStringLiteral(" AND %1 >= ? AND %1 < ?").arg(column);
}

void FilterPeriod::Bind(SqlParams& params) const
{
    if (!all)
        params << SqlParam(bounds.from) << SqlParam(bounds.to);
}

bool ReadFilterPeriod(CErrorInfo& error, const CFilter& filter, FilterPeriod& out)
{
    out = FilterPeriod();
    // With all dates chosen the fresh period is returned and the filter's dates are not even
    // parsed.
    return filter.m_bAllDates || ReadWholeDays(error, filter.GetStartDate(), filter.GetEndDate(), out);
}

bool ReadWholeDays(CErrorInfo& error, const QString& start, const QString& end, FilterPeriod& out)
{
    // Cleared before the dates are tested, so after a false result the bounds are not valid and
    // the period must not be used.
    out.all = false;
    out.bounds = WholeDaysPeriod(start, end);
    if (out.bounds.IsValid())
        return true;
    error.SetMessage(QStringLiteral("Please select valid date range. End date can not be lesser then the Start date."));
    return false;
}
