#pragma once
// The number and text rules every chart of the program shares: the rounded value-axis
// maximum, the date labels of the chart reports, and the case-blind search of a text list.

#include "data/Utilities.h"

#include <QString>
#include <QStringList>

// The value axis fixed from 0 to top with the major step: the largest value M rounded so that
// the top bar keeps some room (M = 37: top 40, step 3; M = 0: top 0, step 0).
struct RoundedAxis
{
    long long top = 0;
    long long step = 0;
};
RoundedAxis RoundedMaximum(long long largest);

// "M/D/YYYY" of the first 10 characters ("YYYY-MM-DD"), then a blank and the 12-hour clock of
// the rest when there is one; empty when the date does not parse.
QString FormatChartDate(const QString& text);
// Two digits each; "hh:mm[:ss] AM|PM" up to 12 o'clock (seconds only when not 0),
// "hh:mm:ss PM" after.
QString FormatClockTime12(int hour, int minute, int second);
// "M/D/YYYY" + " " + the rest of the text unchanged (the blank also when there is no rest).
QString FormatLineChartDate(const QString& text);

// Number texts as the charts read them: not a number counts as 0.
long long ReadInteger(const QString& text);       // a leading signed decimal integer
double ReadDouble(const QString& text);
long long RoundedValue(const QString& text);      // the value + 0.5, rounded down
long long Megabytes(const QString& text);         // integer bytes / 1048576
