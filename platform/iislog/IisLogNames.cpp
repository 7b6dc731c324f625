#include "platform/iislog/IisLogNames.h"

#include <algorithm>

namespace {

// Two-digit numbers of a text of digits, from position at.
int Pair(const QString& digits, int at)
{
    return digits.mid(at, 2).toInt();
}

// The last day of week `week` of a month whose weeks run from Sunday to Saturday: the first
// week ends on the month's first Saturday, the last one with the month.
QDate EndOfWeek(int year, int month, int week)
{
    const QDate first(year, month, 1);
    if (!first.isValid() || week < 1)
        return QDate();
    const int firstSaturday = 1 + (6 - first.dayOfWeek() + 7) % 7; // dayOfWeek: Monday 1 .. Sunday 7
    const int end = firstSaturday + 7 * (week - 1);
    if (end - 7 >= first.daysInMonth())
        return QDate(); // the month has no such week
    return QDate(year, month, std::min(end, first.daysInMonth()));
}

} // namespace

IisLogName ReadIisLogName(const QString& fileName)
{
    IisLogName name;
    QString rest = fileName;
    if (rest.startsWith(QLatin1String("u_"), Qt::CaseInsensitive))
        rest.remove(0, 2);
    if (!rest.endsWith(QLatin1String(".log"), Qt::CaseInsensitive))
        return name;
    rest.chop(4);
    if (!rest.startsWith(QLatin1String("ex"), Qt::CaseInsensitive) && !rest.startsWith(QLatin1String("in"), Qt::CaseInsensitive))
        return name;
    rest.remove(0, 2);
    if (rest.startsWith(QLatin1String("tend"), Qt::CaseInsensitive)) {
        const QString number = rest.mid(4);
        bool ok = false;
        number.toUInt(&ok);
        if (ok && !number.startsWith(QLatin1Char('+')))
            name.kind = IisLogName::Kind::SizeRolled;
        return name;
    }
    for (const QChar c : std::as_const(rest)) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return name;
    }
    const int year = 2000 + Pair(rest, 0);
    const int month = Pair(rest, 2);
    switch (rest.size()) {
    case 4: // monthly
        name.day = QDate(year, month, 1);
        if (name.day.isValid())
            name.lastDay = QDate(year, month, name.day.daysInMonth());
        break;
    case 6: { // daily, or weekly
        const int n = Pair(rest, 4);
        name.day = QDate(year, month, n);
        const QDate weekEnd = EndOfWeek(year, month, n);
        name.lastDay = weekEnd.isValid() && (!name.day.isValid() || weekEnd > name.day) ? weekEnd : name.day;
        if (!name.day.isValid())
            name.day = name.lastDay;
        break;
    }
    case 8: // hourly
        if (Pair(rest, 6) <= 23) {
            name.day = QDate(year, month, Pair(rest, 4));
            name.lastDay = name.day;
        }
        break;
    default:
        break;
    }
    if (name.day.isValid() && name.lastDay.isValid())
        name.kind = IisLogName::Kind::Dated;
    else
        name = IisLogName();
    return name;
}
