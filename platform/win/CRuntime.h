#pragma once
// The C runtime's decimal conversions as the program's texts are read with them: optional
// leading white space and a sign, then digits; the first other character ends the number and
// no digits give 0. Values beyond the type's range stop at its limit.

#include <QString>
#include <cstdint>

// wcstol(text, 0, 10) with the 32-bit long of the original platform.
std::int32_t WcsToLong(const QString& text);
// _wcstoi64(text, 0, 10).
std::int64_t WcsToInt64(const QString& text);
