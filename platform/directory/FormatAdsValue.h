#pragma once
// The text of one directory value by its type, as the reports and the set-up wizard show it.

#include "platform/directory/AdsTypes.h"

#include <QString>

// Strings as they are, booleans "TRUE"/"FALSE", integers "%d", large integers in full,
// octet strings as the braced GUID of their first 16 bytes, "(provider specific value) ",
// "IADsSecurityDescriptor"; empty for no value and for the other types.
QString FormatAdsValue(const ADSVALUE* value);
