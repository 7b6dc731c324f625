/*
 * Both conversions share one template, which differs only in the limits of its type.
 */
#include "platform/win/CRuntime.h"

#include <limits>

namespace {
template <class T>
T ParseDecimal(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i].isSpace() || (text[i].unicode() >= 0x09 && text[i].unicode() <= 0x0D)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Accumulate as a negative number so that the minimum fits.
    T value = 0;
    bool overflow = false;
    const T lowest = std::numeric_limits<T>::lowest();
    for (; i < text.size(); ++i) {
        const ushort u = text[i].unicode();
        if (u < '0' || u > '9')
            break;
        const T digit = static_cast<T>(u - '0');
        // With 32 bits and value -214748364, digit 8 gives a bound of -214748364 and is taken,
        // while 9 gives -214748363 and overflows. The flag stays set, as a later digit could pass
        // against the unchanged value.
        if (value < (lowest + digit) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (overflow)
        return negative ? lowest : std::numeric_limits<T>::max();
    // The lowest value has no positive counterpart: "2147483648" becomes 2147483647.
    if (!negative)
        return value == lowest ? std::numeric_limits<T>::max() : static_cast<T>(-value);
    return value;
}
} // namespace

std::int32_t WcsToLong(const QString& text)
{
    return ParseDecimal<std::int32_t>(text);
}

std::int64_t WcsToInt64(const QString& text)
{
    return ParseDecimal<std::int64_t>(text);
}
