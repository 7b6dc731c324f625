#pragma once
// The constants and value records of Active Directory Service Interfaces that the program's
// directory code uses, with their Windows values: bind flags, search preferences, value types,
// result codes. Values are held in Qt types: strings as QString, octet strings as QByteArray,
// times as QDateTime in UTC.

#include "platform/win/SystemErrors.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

using ULONG = std::uint32_t;

// --- result codes (the generic ones are in SystemErrors.h) --------------------------------
constexpr HRESULT E_ADS_BAD_PATHNAME = static_cast<HRESULT>(0x80005000);
constexpr HRESULT E_ADS_INVALID_DOMAIN_OBJECT = static_cast<HRESULT>(0x80005001);
constexpr HRESULT E_ADS_UNKNOWN_OBJECT = static_cast<HRESULT>(0x80005004);
constexpr HRESULT E_ADS_PROPERTY_NOT_SET = static_cast<HRESULT>(0x80005005);
constexpr HRESULT E_ADS_PROPERTY_NOT_SUPPORTED = static_cast<HRESULT>(0x80005006);
constexpr HRESULT E_ADS_BAD_PARAMETER = static_cast<HRESULT>(0x80005008);
constexpr HRESULT E_ADS_OBJECT_UNBOUND = static_cast<HRESULT>(0x80005009);
constexpr HRESULT E_ADS_CANT_CONVERT_DATATYPE = static_cast<HRESULT>(0x8000500C);
constexpr HRESULT E_ADS_PROPERTY_NOT_FOUND = static_cast<HRESULT>(0x8000500D);
constexpr HRESULT E_ADS_COLUMN_NOT_SET = static_cast<HRESULT>(0x80005010);
constexpr HRESULT S_ADS_ERRORSOCCURRED = 0x00005011;
constexpr HRESULT S_ADS_NOMORE_ROWS = 0x00005012;
constexpr HRESULT S_ADS_NOMORE_COLUMNS = 0x00005013;
constexpr HRESULT E_ADS_INVALID_FILTER = static_cast<HRESULT>(0x80005014);

// The Win32 codes that directory failures arrive as (HRESULT_FROM_WIN32).
constexpr HRESULT HRESULT_LOGON_FAILURE = static_cast<HRESULT>(0x8007052E);      // wrong user or password
constexpr HRESULT HRESULT_NO_SUCH_DOMAIN = static_cast<HRESULT>(0x8007054B);     // no directory server known
constexpr HRESULT HRESULT_DS_SERVER_DOWN = static_cast<HRESULT>(0x8007203A);     // server not operational
constexpr HRESULT HRESULT_DS_NO_SUCH_OBJECT = static_cast<HRESULT>(0x80072030);
constexpr HRESULT HRESULT_DS_STRONG_AUTH_REQUIRED = static_cast<HRESULT>(0x80072028);
constexpr HRESULT HRESULT_DS_TIMEOUT = static_cast<HRESULT>(0x800705B4);

// --- bind flags (ADS_AUTHENTICATION_ENUM) --------------------------------------------------
constexpr DWORD ADS_SECURE_AUTHENTICATION = 0x1;
constexpr DWORD ADS_USE_ENCRYPTION = 0x2;
constexpr DWORD ADS_USE_SSL = 0x2;
constexpr DWORD ADS_READONLY_SERVER = 0x4;
constexpr DWORD ADS_NO_AUTHENTICATION = 0x10;
constexpr DWORD ADS_FAST_BIND = 0x20;
constexpr DWORD ADS_USE_SIGNING = 0x40;
constexpr DWORD ADS_USE_SEALING = 0x80;
constexpr DWORD ADS_SERVER_BIND = 0x200;

// --- interfaces asked for by ADsOpenObject --------------------------------------------------
enum class AdsIid { IADs, IDirectorySearch, IADsContainer };
constexpr AdsIid IID_IADs = AdsIid::IADs;
constexpr AdsIid IID_IDirectorySearch = AdsIid::IDirectorySearch;
constexpr AdsIid IID_IADsContainer = AdsIid::IADsContainer;

// --- value types (ADSTYPEENUM) ---------------------------------------------------------------
enum ADSTYPE {
    ADSTYPE_INVALID = 0,
    ADSTYPE_DN_STRING = 1,
    ADSTYPE_CASE_EXACT_STRING = 2,
    ADSTYPE_CASE_IGNORE_STRING = 3,
    ADSTYPE_PRINTABLE_STRING = 4,
    ADSTYPE_NUMERIC_STRING = 5,
    ADSTYPE_BOOLEAN = 6,
    ADSTYPE_INTEGER = 7,
    ADSTYPE_OCTET_STRING = 8,
    ADSTYPE_UTC_TIME = 9,
    ADSTYPE_LARGE_INTEGER = 10,
    ADSTYPE_PROV_SPECIFIC = 11,
    ADSTYPE_OBJECT_CLASS = 12,
    ADSTYPE_NT_SECURITY_DESCRIPTOR = 25,
    ADSTYPE_UNKNOWN = 26,
};

// One attribute value. The string members stand for the one text of ADSI's union: they all
// hold the same text whichever string type the value has.
struct ADSVALUE
{
    ADSTYPE dwType = ADSTYPE_INVALID;
    QString DNString;
    QString CaseExactString;
    QString CaseIgnoreString;
    QString PrintableString;
    QString NumericString;
    QString ClassName;
    BOOL Boolean = FALSE;
    DWORD Integer = 0;
    qint64 LargeInteger = 0;
    QByteArray OctetString;        // also the bytes of a security descriptor
    QDateTime UTCTime;             // in UTC
    QByteArray ProviderSpecific;

    void SetText(const QString& text)
    {
        DNString = CaseExactString = CaseIgnoreString = PrintableString = NumericString = ClassName = text;
    }
};

// One column of a search row: the attribute's name as asked for and its values.
struct ADS_SEARCH_COLUMN
{
    QString pszAttrName;
    ADSTYPE dwADsType = ADSTYPE_INVALID;
    QList<ADSVALUE> pADsValues;
    DWORD dwNumValues = 0;
};

// --- search preferences (ADS_SEARCHPREF_ENUM) -----------------------------------------------
enum ADS_SEARCHPREF_ENUM {
    ADS_SEARCHPREF_ASYNCHRONOUS = 0,
    ADS_SEARCHPREF_DEREF_ALIASES = 1,
    ADS_SEARCHPREF_SIZE_LIMIT = 2,
    ADS_SEARCHPREF_TIME_LIMIT = 3,
    ADS_SEARCHPREF_ATTRIBTYPES_ONLY = 4,
    ADS_SEARCHPREF_SEARCH_SCOPE = 5,
    ADS_SEARCHPREF_TIMEOUT = 6,
    ADS_SEARCHPREF_PAGESIZE = 7,
    ADS_SEARCHPREF_PAGED_TIME_LIMIT = 8,
    ADS_SEARCHPREF_CHASE_REFERRALS = 9,
    ADS_SEARCHPREF_SORT_ON = 10,
    ADS_SEARCHPREF_CACHE_RESULTS = 11,
};

enum ADS_SCOPEENUM { ADS_SCOPE_BASE = 0, ADS_SCOPE_ONELEVEL = 1, ADS_SCOPE_SUBTREE = 2 };

enum ADS_STATUSENUM { ADS_STATUS_S_OK = 0, ADS_STATUS_INVALID_SEARCHPREF = 1, ADS_STATUS_INVALID_SEARCHPREFVALUE = 2 };

// A sort key for ADS_SEARCHPREF_SORT_ON.
struct ADS_SORTKEY
{
    QString pszAttrType;
    bool fReverseorder = false;
};

struct ADS_SEARCHPREF_INFO
{
    ADS_SEARCHPREF_ENUM dwSearchPref = ADS_SEARCHPREF_SEARCH_SCOPE;
    ADSVALUE vValue;              // INTEGER or BOOLEAN value; PROV_SPECIFIC for sort keys
    QList<ADS_SORTKEY> sortKeys;  // the keys of ADS_SEARCHPREF_SORT_ON
    ADS_STATUSENUM dwStatus = ADS_STATUS_S_OK;
};

// Helpers that build the two kinds of preference values.
ADS_SEARCHPREF_INFO MakeIntegerPreference(ADS_SEARCHPREF_ENUM pref, DWORD value);
ADS_SEARCHPREF_INFO MakeBooleanPreference(ADS_SEARCHPREF_ENUM pref, bool value);

struct AdsSearch;
using ADS_SEARCH_HANDLE = AdsSearch*;
