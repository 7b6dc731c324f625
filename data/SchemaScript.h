#pragma once
// The schema script TolvaneTessarin.sql: T-SQL batches, each ended by a line that holds only
// the batch separator GO (upper case, blanks around it allowed).

#include <QByteArray>
#include <QString>
#include <QStringList>

// The script's text: UTF-8, or UTF-16 when the file starts with a byte-order mark.
QString DecodeSchemaScript(const QByteArray& bytes);

// The batches of a script in order. A "GO" inside a line is text of the batch, not a
// separator; text after the last separator is a batch of its own when it is not blank.
QStringList SplitSqlBatches(const QString& script);
