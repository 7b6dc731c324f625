#pragma once
// Times of the scan: the logs' UTC texts turned into the computer's local time, the scan's own
// time, and the day of the last scan. All texts are read in fixed forms, never by locale.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <string>
#include <string_view>

// "date time" (date "yyyy-m-d", "m-d-yyyy", "m/d/yyyy"; time "h:m:s[.fff]", optional; a "T"
// between them, a trailing "Z" or " GMT" allowed) read as UTC. Invalid when it does not read.
QDateTime ParseUtcDateTimeText(const QString& text);

// The date and the time of a log line converted from UTC to local time together, so that a
// line near midnight or on either side of a daylight-saving change gets its own local day:
// date "yyyy-MM-dd", time "h:m:s" without leading zeros. False, with the outputs unchanged,
// when the two texts do not read.
bool ConvertUtcDateAndTime(const QString& date, const QString& time, QString& localDate, QString& localTime);

// The computer's time zone read again: a scan reads it once as it begins, not for each of the
// times of its lines, and converts them all in it.
void ReadScanTimeZone();

// A UTC date and time as local "y-m-d h:m:s" without leading zeros; empty when it does not read.
QString UtcToLocalDateTimeText(const QString& text);
// The same two on a log's UTF-8, the results written into the outputs (replacing them; false
// and the outputs unchanged, or out empty, when the texts do not read).
bool ConvertUtcDateAndTime(std::string_view date, std::string_view time, std::string& localDate, std::string& localTime);
bool UtcToLocalDateTimeText(std::string_view text, std::string& out);
// A log record's date and time (UTC, or local already) as local "y-m-d h:m:s" without leading
// zeros, written into out (replacing it). Logs hold millions of times, and asking the system's
// zone rules for each costs file-system calls, so the offset found for a quarter of an hour is
// reused within it when it holds at both of its ends.
void LocalDateTimeText(const QDate& date, const QTime& time, bool utc, std::string& out);
// The same for the texts of a record in the form the servers write ("yyyy-mm-dd",
// "hh:mm:ss"), read without the general parser; false for texts of any other form.
bool LocalDateTimeText(std::string_view date, std::string_view time, bool utc, std::string& out);

// Whether the day of a local date-time text of the conversions above ("y-m-d[ h:m:s]", with
// leading zeros or without) is one that the stored date-time holds, 1753-01-01 to 9999-12-31:
// a log's last second of 9999 is already in the year 10000 east of UTC.
bool IsStoredDay(std::string_view localText);

// A date-time text of the scan ("y-m-d[ h:m:s]", with leading zeros or without) with its
// date as the eight digits "yyyymmdd", which a database server reads alike under every login
// language and date order; any other text as it is.
QString DigitsDateTimeText(std::string_view text);

// The day of a date text whose first ten characters are "yyyy-mm-dd", or a month-first text;
// invalid for "1900-01-01" (the database's "no date") and for text that does not read.
QDate ParseScanDay(const QString& dateText);

// The day, "yyyy-MM-dd", of the first log file that may hold what happened since a local
// moment (the last scan as the database gives it, or a chosen day from its midnight): the
// servers name their log files by the UTC day they cover, so east of UTC the file of the day
// before holds the first hours of a local day. The text unchanged when it does not read.
QString LogFileDayText(const QString& dateText);
