/*
 * Turns raw directory bytes into typed values, choosing the type from the attribute's name.
 * MakeAdsValue looks the name up in a fixed table, parses the bytes and falls back to a string
 * when they don't fit the type; MakeVariantValue builds on its result, so both forms always agree
 * on the type. The time and GUID helpers keep no state. The one shared object is the table, built
 * on first use and only read afterwards.
 */
#include "platform/directory/AttributeSyntax.h"

#include <QHash>
#include <QTimeZone>

namespace {

// Keys are stored in lower case, so a lookup must lower its name too, as AttributeAdsType does. A
// name listed under two types would keep the later one, because insert replaces.
const QHash<QString, ADSTYPE>& SyntaxTable()
{
    static const QHash<QString, ADSTYPE> table = [] {
        QHash<QString, ADSTYPE> t;
        auto add = [&t](ADSTYPE type, std::initializer_list<const char*> names) {
            for (const char* n : names)
                t.insert(QString::fromLatin1(n).toLower(), type);
        };
        add(ADSTYPE_DN_STRING,
            {"distinguishedName", "objectCategory", "member", "memberOf", "manager", "directReports", "assistant",
             "homeMDB", "homeMTA", "homeMDBBL", "msExchOwningServer", "nCName", "serverReference", "managedBy",
             "defaultNamingContext", "configurationNamingContext", "schemaNamingContext",
             "rootDomainNamingContext", "namingContexts", "dsServiceName", "showInAddressBook",
             "publicDelegates", "altRecipient", "defaultObjectCategory", "wellKnownObjects"});
        add(ADSTYPE_INTEGER,
            {"userAccountControl", "msExchRecipientDisplayType", "mDBStorageQuota", "mDBOverQuotaLimit",
             "mDBOverHardQuotaLimit", "messageSizeLimit", "instanceType", "groupType", "sAMAccountType",
             "primaryGroupID", "logonCount", "badPwdCount", "codePage", "countryCode", "versionNumber",
             "systemFlags", "adminCount", "msExchUserAccountControl", "supportedLDAPVersion",
             "domainFunctionality", "forestFunctionality", "domainControllerFunctionality",
             "garbageCollPeriod", "deletedItemFlags", "msExchMinAdminVersion", "msExchCurrentServerRoles",
             "submissionContLength", "delivContLength"});
        // Both times and plain counters are here; values stay bare 64-bit numbers, and turning one
        // into a date is a separate call to LargeIntegerToDateTime.
        add(ADSTYPE_LARGE_INTEGER,
            {"accountExpires", "badPasswordTime", "lastLogon", "lastLogoff", "lastLogonTimestamp", "pwdLastSet",
             "lockoutTime", "uSNChanged", "uSNCreated", "msExchVersion", "msExchRecipientTypeDetails", "maxPwdAge",
             "minPwdAge", "lockoutDuration", "lockOutObservationWindow", "forceLogoff", "creationTime",
             "modifiedCount", "highestCommittedUSN"});
        add(ADSTYPE_OCTET_STRING,
            {"objectGUID", "objectSid", "msExchMailboxGuid", "msExchMasterAccountSid", "sIDHistory", "tokenGroups",
             "thumbnailPhoto", "jpegPhoto", "userCertificate", "mS-DS-ConsistencyGuid", "invocationId"});
        add(ADSTYPE_BOOLEAN,
            {"isCriticalSystemObject", "showInAdvancedViewOnly", "isDeleted", "msExchHideFromAddressLists",
             "mDBUseDefaults", "isGlobalCatalogReady", "isSynchronized", "msExchEnableModeration"});
        add(ADSTYPE_UTC_TIME, {"whenCreated", "whenChanged", "dSCorePropagationData", "currentTime",
                               "msExchWhenMailboxCreated"});
        add(ADSTYPE_NT_SECURITY_DESCRIPTOR, {"nTSecurityDescriptor", "msExchMailboxSecurityDescriptor"});
        return t;
    }();
    return table;
}

// Accepts decimal text with surrounding white space. On failure, which includes empty text and
// overflow, *value is left untouched.
bool ParseInt64(const QByteArray& raw, qint64* value)
{
    bool ok = false;
    const qint64 v = raw.trimmed().toLongLong(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

} // namespace

ADSTYPE AttributeAdsType(const QString& attribute)
{
    // A name not in the table is a string even when its value is all digits.
    return SyntaxTable().value(attribute.toLower(), ADSTYPE_CASE_IGNORE_STRING);
}

QDateTime ParseDirectoryTime(const QString& text)
{
    QString t = text.trimmed();
    // Only times marked Z are accepted; one with a numeric offset such as +0100 gives an invalid
    // result.
    if (!t.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive))
        return QDateTime();
    t.chop(1);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    QString digits = dot < 0 ? t : t.left(dot);
    // Years 00 to 49 become 20xx and 50 to 99 become 19xx: "130305140709Z" is read as
    // 20130305140709.
    if (digits.size() == 12) { // UTCTime, two-digit year
        const int yy = digits.left(2).toInt();
        digits.prepend(yy < 50 ? QStringLiteral("20") : QStringLiteral("19"));
    }
    if (digits.size() != 14)
        return QDateTime();
    QDateTime dt = QDateTime::fromString(digits, QStringLiteral("yyyyMMddHHmmss"));
    if (!dt.isValid())
        return QDateTime();
    // fromString yields local time; this relabels the same clock reading as UTC without shifting
    // it.
    dt.setTimeSpec(Qt::UTC);
    if (dot >= 0) {
        // Padding then cutting to three digits gives milliseconds: ".5" becomes "500", and ".1239"
        // becomes "123".
        const QString frac = (t.mid(dot + 1) + QStringLiteral("000")).left(3);
        dt = dt.addMSecs(frac.toInt());
    }
    return dt;
}

QDateTime LargeIntegerToDateTime(qint64 value)
{
    // Negative values, as stored for durations, are also turned away here.
    if (value <= 0 || value == 0x7FFFFFFFFFFFFFFFLL)
        return QDateTime();
    // 11644473600 seconds lie between 1601-01-01 and 1970-01-01.
    const qint64 msecs = value / 10000 - 11644473600000LL;
    // For example, 116444736000000000 / 10000 is 11644473600000, which leaves 0, the start of
    // 1970.
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QString FormatGuid(const QByteArray& bytes)
{
    QByteArray b = bytes.left(16);
    // Padding to exactly 16 bytes keeps the fixed indexes below in range, even for empty input.
    b.append(QByteArray(16 - b.size(), '\0'));
    auto hex = [&b](std::initializer_list<int> idx) {
        QString s;
        for (int i : idx)
            s += QStringLiteral("%1").arg(static_cast<unsigned char>(b[i]), 2, 16, QLatin1Char('0'));
        return s;
    };
    // The first three groups are little-endian, so their bytes are reversed: 33 22 11 00 prints as
    // 00112233. The last two groups keep stored order.
    const QString text = QStringLiteral("{%1-%2-%3-%4-%5}")
                             .arg(hex({3, 2, 1, 0}), hex({5, 4}), hex({7, 6}), hex({8, 9}),
                                  hex({10, 11, 12, 13, 14, 15}));
    return text.toUpper();
}

ADSVALUE MakeAdsValue(const QString& attribute, const QByteArray& raw)
{
    ADSVALUE v;
    ADSTYPE type = AttributeAdsType(attribute);
    qint64 number = 0;
    // This first pass settles the final type, since parsing may change it; the second switch then
    // fills the member that matches.
    switch (type) {
    case ADSTYPE_INTEGER:
        if (!ParseInt64(raw, &number))
            type = ADSTYPE_CASE_IGNORE_STRING;
        else if (number > 0xFFFFFFFFLL || number < -0x80000000LL)
            type = ADSTYPE_LARGE_INTEGER;
        break;
    case ADSTYPE_LARGE_INTEGER:
        if (!ParseInt64(raw, &number))
            type = ADSTYPE_CASE_IGNORE_STRING;
        break;
    case ADSTYPE_UTC_TIME:
        v.UTCTime = ParseDirectoryTime(QString::fromUtf8(raw));
        // An unreadable time keeps its original text as a string.
        if (!v.UTCTime.isValid())
            type = ADSTYPE_CASE_IGNORE_STRING;
        break;
    default:
        break;
    }
    v.dwType = type;
    switch (type) {
    case ADSTYPE_BOOLEAN:
        // Anything other than TRUE, including empty input, counts as false.
        v.Boolean = raw.trimmed().compare("TRUE", Qt::CaseInsensitive) == 0 ? TRUE : FALSE;
        break;
    case ADSTYPE_INTEGER:
        // A negative number wraps here, -1 to 4294967295, and MakeVariantValue's cast to qint32
        // brings it back to -1.
        v.Integer = static_cast<DWORD>(number);
        break;
    case ADSTYPE_LARGE_INTEGER:
        v.LargeInteger = number;
        break;
    case ADSTYPE_OCTET_STRING:
    case ADSTYPE_NT_SECURITY_DESCRIPTOR:
        v.OctetString = raw;
        break;
    case ADSTYPE_UTC_TIME:
        break;
    default:
        v.SetText(QString::fromUtf8(raw));
        break;
    }
    return v;
}

VARIANT MakeVariantValue(const QString& attribute, const QByteArray& raw)
{
    const ADSVALUE a = MakeAdsValue(attribute, raw);
    VARIANT v;
    switch (a.dwType) {
    case ADSTYPE_BOOLEAN:
        v.vt = VT_BOOL;
        v.boolVal = a.Boolean ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case ADSTYPE_INTEGER:
        v.vt = VT_I4;
        v.lVal = static_cast<qint32>(a.Integer);
        break;
    case ADSTYPE_LARGE_INTEGER:
        v.vt = VT_I8;
        v.llVal = a.LargeInteger;
        break;
    case ADSTYPE_OCTET_STRING:
    case ADSTYPE_NT_SECURITY_DESCRIPTOR:
        v.vt = VT_ARRAY | VT_UI1;
        v.bytes = a.OctetString;
        break;
    case ADSTYPE_UTC_TIME:
        v.vt = VT_DATE;
        v.date = a.UTCTime;
        break;
    default:
        v.vt = VT_BSTR;
        // DN strings land here as well, so this relies on SetText filling CaseIgnoreString for
        // them too.
        v.bstrVal = a.CaseIgnoreString;
        break;
    }
    return v;
}
