#pragma once
// How the values of filter conditions are read: one rule for the page that takes them and
// the queries that apply them.

#include <QString>

// A size condition's value read as a whole number of bytes (an optional sign, then digits):
// false for anything else ("abc", "1.5", "10 KB", ""), which no query can apply.
bool ReadConditionBytes(const QString& value, qint64* bytes = nullptr);
