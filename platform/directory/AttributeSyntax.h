#pragma once
// The types of directory values. The syntax of an attribute decides how its values are shown:
// the Active Directory and Exchange attributes the program reads have their published
// syntaxes in a table; other attributes are case-ignore strings, except an integer that does
// not fit 32 bits, which is a large integer.

#include "platform/directory/AdsTypes.h"
#include "platform/directory/Variant.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The ADSI type of an attribute by its name (case ignored).
ADSTYPE AttributeAdsType(const QString& attribute);

// One raw value (UTF-8 text or bytes) as an ADSVALUE of the attribute's type.
ADSVALUE MakeAdsValue(const QString& attribute, const QByteArray& raw);
// The same value as IADs::Get hands it out: VT_BSTR for strings, VT_I4 for integers, VT_BOOL,
// VT_I8 for large integers, VT_DATE for times and VT_ARRAY | VT_UI1 for octet strings.
VARIANT MakeVariantValue(const QString& attribute, const QByteArray& raw);

// The braced upper-case text of the first 16 bytes of an octet string, read as a GUID in
// Windows byte order ("{00112233-4455-6677-8899-AABBCCDDEEFF}"); missing bytes count as 0.
QString FormatGuid(const QByteArray& bytes);
// A directory time ("20130305140709.0Z", or the two-digit-year UTC form) in UTC; invalid when
// the text is not one.
QDateTime ParseDirectoryTime(const QString& text);
// A large-integer time (100-nanosecond intervals since 1601-01-01 UTC); invalid for 0 and
// for the "never" value 0x7FFFFFFFFFFFFFFF.
QDateTime LargeIntegerToDateTime(qint64 value);
