/*
 * Turns one directory value into display text by switching on its type tag, which also decides the
 * field that is read.
 */
#include "platform/directory/FormatAdsValue.h"

#include "platform/directory/AttributeSyntax.h"

QString FormatAdsValue(const ADSVALUE* value)
{
    if (!value)
        return QString();
    switch (value->dwType) {
    case ADSTYPE_DN_STRING:
    case ADSTYPE_CASE_EXACT_STRING:
    case ADSTYPE_CASE_IGNORE_STRING:
    case ADSTYPE_PRINTABLE_STRING:
    case ADSTYPE_NUMERIC_STRING:
    case ADSTYPE_OBJECT_CLASS:
        // All six string types are read from this one field, so whoever fills an ADSVALUE has to
        // put the text there.
        return value->CaseIgnoreString;
    case ADSTYPE_BOOLEAN:
        return value->Boolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ADSTYPE_INTEGER:
        // Shown as signed 32 bits, so a stored 4294967295 prints as -1.
        return QString::number(static_cast<qint32>(value->Integer));
    case ADSTYPE_OCTET_STRING:
        // A value shorter than a GUID is read as if padded with zero bytes.
        return FormatGuid(value->OctetString);
    case ADSTYPE_LARGE_INTEGER:
        return QString::number(value->LargeInteger);
    case ADSTYPE_PROV_SPECIFIC:
        return QStringLiteral("(provider specific value) ");
    case ADSTYPE_NT_SECURITY_DESCRIPTOR:
        return QStringLiteral("IADsSecurityDescriptor");
    default:
        return QString();
    }
}
