#pragma once
// What the name of a web-server log file says about the days it covers. The server names its
// files by its rollover setting, with "u_" in front when it writes the names in UTF-8:
//   hourly  exYYMMDDHH.log   daily  exYYMMDD.log   weekly  exYYMMWW.log (week WW of the month,
//   weeks from Sunday to Saturday)   monthly  exYYMM.log   by size  extendN.log
// ("in" in place of "ex" for the server's own layout). The days are those the server's clock
// for naming gives, UTC unless the site names its files by local time.

#include <QDate>
#include <QString>

struct IisLogName
{
    enum class Kind { Other, Dated, SizeRolled };
    Kind kind = Kind::Other;
    // Dated: the date digits read as a day (the first of the month for a monthly name), and the
    // last day the file may hold. A weekly name cannot be told from a daily one of the first
    // days of a month; the last day is then the later of the two readings.
    QDate day;
    QDate lastDay;
};

IisLogName ReadIisLogName(const QString& fileName);
