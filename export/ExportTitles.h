#pragma once
// The small routines of every writer's header block: the titles of built-in and analysis
// reports, the creation date and time, and the texts of grid values. Every number and date
// is written in one fixed form, whatever the user's locale.

#include "export/ExportTypes.h"

#include <QString>
#include <QVariant>

#include <optional>

// The title and column width (twips; tenths of it when `tenths`) of a built-in grid report.
// An id without a title leaves both unchanged.
void GetBuiltinReportTitle(QString& title, int& titleWidth, bool tenths, int reportId);

// The title and width of an analysis grid's export, made of the selected item. A view tag or
// OWA kind without a title leaves both unchanged.
void BuildAnalysisReportTitle(int viewTag, const ExportSelection& selection, QString& title, int& titleWidth);

// The first ten characters read as a date give "M/D/YYYY", two blanks and the trimmed rest;
// the result is left as it was when they are no date.
void FormatDateForTitle(const QString& text, QString& result);

// The creation date "M/D/YYYY" and time "hh:mm:ss AM" of a moment.
void GetCreationDateTime(const QDateTime& moment, QString& date, QString& time);
void FormatTime12Hour(int hour, int minute, int second, QString& result);

// How a grid value becomes text.
enum class ValueKind { Text, Integer, Real, Date, Other };
ValueKind KindOfValue(const QVariant& value);
// The text of a value of the four kinds ("%d", "%0.2f", the date form); none for Other.
std::optional<QString> ValueText(const QVariant& value);
// The date form of a date value: "M/D/YYYY h:mm:ss AM", the date alone at midnight.
QString FormatDateValue(const QDateTime& value);
// A value as the system's variant conversion gives any type as text: reals with their
// significant digits, booleans as -1 and 0, empty values as an empty text.
QString VariantSystemText(const QVariant& value);

// True for the last row's text of a report: "Report completed at:..." or the cancel text.
bool IsClosingText(const QString& text);
