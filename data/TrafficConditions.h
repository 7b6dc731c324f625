#pragma once
// Conditions that the traffic queries and the OWA reports put into their statements, with
// every value they carry bound to a "?" marker, and the case folding both compare with.

#include "platform/sqlserver/SqlParam.h"

#include <QString>
#include <QStringList>

// The LIKE pattern that matches the text literally: "%", "_", "[" and the escape character
// "\" are escaped with "\" (the statement says ESCAPE '\').
QString EscapeLikePattern(const QString& text);

// The OWA user condition: for each account name, in order, a term "<column> LIKE ? ESCAPE '\'"
// matching every logged name that ends with it, the terms joined by " OR "; a condition that
// is not empty gets " OR " before the first new term. The patterns ("%" and the escaped
// name) are appended to params in term order. The column is the logged user name.
void BuildOwaUserCondition(const QStringList& accountNames, QString& condition, SqlParams& params,
                           const QString& column = QStringLiteral("[dbo].[GetSenderAddByID](OWA_USER_NAME_ID)"));

// Midnight of a date-time column's day, the key the traffic statements group and order by:
// through the digits of style 112 both ways, which every login language and DATEFORMAT reads
// alike (a literal text, for the tables of statements).
#define TSN_DAY_OF(column) "Convert(DateTime, Convert(VarChar(8), " column ", 112), 112)"

// The day that stands for "no time" in the date-time columns, as a literal of the same kind.
#define TSN_NO_TIME "'19000101'"

// The ASCII capitals A to Z as small letters; every other character as it is.
QString LowerAscii(const QString& text);
