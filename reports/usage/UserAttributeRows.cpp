/*
 * Reads one user's object through an ADSI directory search and lays its attributes out in a report
 * grid. The two public row functions differ only in their attribute list, their way of finding a
 * title and their RowRules; both hand these to WriteRows, which binds, searches and fills the
 * cells. Each value found passes through FormatUserAttributeValue, where an empty text means there
 * is nothing to show. A cancel is polled between rows and between attributes, so a cancelled
 * report keeps the cells written so far.
 */
#include "reports/usage/UserAttributeRows.h"

#include "data/CancelFlag.h"
#include "data/ReportText.h"
#include "gridctrl/GridCtrl.h"
#include "platform/directory/Adsi.h"
#include "platform/directory/AttributeSyntax.h"
#include "platform/directory/FormatAdsValue.h"
#include "reports/usage/ReportFrame.h"

#include <functional>

namespace {

QString LocalTimeText(const QDateTime& utc)
{
    // Converted before the parts are taken, since the zone can move the date as well: 23:30 UTC on
    // 5 March 2024 reads "03/06/2024 01:30:00" at UTC+2.
    const QDateTime t = utc.toLocalTime();
    return QString::asprintf("%02d/%02d/%04d %02d:%02d:%02d", t.date().month(), t.date().day(), t.date().year(),
                             t.time().hour(), t.time().minute(), t.time().second());
}

bool IsTimeAttribute(const QString& attribute)
{
    // The directory gives these times the same 64-bit integer type as plain numbers, so only the
    // name tells them apart. The comparison is case-sensitive.
    static const char* const names[] = {"accountExpires", "badPasswordTime", "lastLogon",
                                        "lastLogoff",     "lockoutTime",     "pwdLastSet"};
    for (const char* n : names)
        if (attribute == QLatin1String(n))
            return true;
    return false;
}

bool IsLimitTitle(const QString& title)
{
    // The match is on the displayed title, not the attribute name, so these texts must equal the
    // title map's keys exactly or "Default" no longer appears.
    return title == QLatin1String("Maximum Sending Message Size(KB)") ||
           title == QLatin1String("Maximum Receiving Message Size(KB)") || title == QLatin1String("Recipient Limit");
}

// How the two routines differ.
struct RowRules
{
    int singleWrap;         // a single value of at least this length is broken every singleWrap characters
    int multiHeightPerLine; // characters a line when a joined value's row height is computed
    int lineHeight;
    bool limits;            // "Default" under limit titles, and no value for logonHours
};
const RowRules kAttributeRules{35, 20, 16, false};
const RowRules kLimitRules{30, 30, 17, true};

// Binds the user's object, searches it and writes the attributes two a row.
int WriteRows(const QString& userPath, const QString& user, const QString& password, const QStringList& attributes,
              const std::function<QString(qsizetype)>& titleOf, CGridCtrl* grid, const RowRules& rules)
{
    AdsPtr<IDirectorySearch> search;
    const HRESULT hr = (!user.isEmpty() && !password.isEmpty())
                           ? ADsOpenObject(userPath, user, password, ADS_SECURE_AUTHENTICATION, &search)
                           : ADsGetObject(userPath, &search);
    if (FAILED(hr))
        return 0;
    ADS_SEARCH_HANDLE handle = nullptr;
    // The asterisk requests all attributes, so one search serves whatever list the caller passes.
    if (FAILED(search->ExecuteSearch(QStringLiteral("(&(objectClass=user))"), {QStringLiteral("*")}, &handle)))
        return 1;
    // The cancel flag is tested first, so that no further row is fetched once it is set. Each
    // object found gets its own full set of grid rows.
    while (!g_bCancelRequested && search->GetNextRow(handle) == S_OK) {
        int row = -1;
        for (qsizetype i = 0; i < attributes.size() && !g_bCancelRequested; ++i) {
            // An even index opens a grid row and the odd one after it fills the right half: index
            // 4 adds a row and uses columns 0 and 1, index 5 uses columns 2 and 3 of that row.
            // Index 0 is even, so row is set before its first use.
            if (i % 2 == 0) {
                row = grid->GetRowCount();
                grid->SetRowCount(row + 1);
            }
            const int titleColumn = i % 2 == 0 ? 0 : 2;
            const int valueColumn = titleColumn + 1;
            const QString& attribute = attributes.at(i);
            const QString title = titleOf(i);
            // Written before the value is looked up, so the title shows even when the attribute is
            // not set.
            grid->SetItemTextFont(row, titleColumn, title, 13, 400, FALSE);

            const QString shownDefault = rules.limits && IsLimitTitle(title) ? QStringLiteral("Default") : QString();
            ADS_SEARCH_COLUMN column;
            // An attribute that is not set has no column. There is nothing to free then, so the
            // continue may pass over FreeColumn.
            if (search->GetColumn(handle, attribute, &column) != S_OK) {
                grid->SetItemTextFont(row, valueColumn, shownDefault, 13, 400, FALSE);
                continue;
            }
            if (column.pADsValues.size() == 1) {
                const QString text = FormatUserAttributeValue(&column.pADsValues.first(), attribute);
                const bool skip = rules.limits && attribute == QLatin1String("logonHours");
                if (!skip && !text.isEmpty())
                    WriteWrappedCell(grid, row, valueColumn, text, rules.singleWrap, rules.lineHeight, 13, 400, false);
            } else {
                // Empty texts are dropped before joining, so that no separator stands alone: "a",
                // "" and "b" give "a ^ b". A column without values also comes here and ends as the
                // default text.
                QStringList texts;
                for (const ADSVALUE& value : column.pADsValues) {
                    const QString text = FormatUserAttributeValue(&value, attribute);
                    if (!text.isEmpty())
                        texts << text;
                }
                QString joined = texts.join(QStringLiteral(" ^ "));
                if (joined.isEmpty())
                    joined = shownDefault;
                // Joined values break at 30 characters in both reports; only the row height
                // calculation follows the rules.
                WriteWrappedCell(grid, row, valueColumn, joined, 30, rules.lineHeight, 13, 400, false, rules.multiHeightPerLine);
            }
            // The values belong to the column, so it is released only after the last of them has
            // been formatted.
            search->FreeColumn(&column);
        }
    }
    // A cancel only ends the loops, so the search handle is closed on that path too.
    search->CloseSearchHandle(handle);
    return 1;
}

} // namespace

const QList<UserAttribute>& FixedUserAttributes()
{
    // Built once, on the first call. The list order is the grid order: its 36 entries fill 18
    // rows.
    static const QList<UserAttribute> list = {
        {"givenName", "First Name"},
        {"initials", "Initials"},
        {"sn", "Last Name"},
        {"cn", "Common Name"},
        {"mailNickname", "Mail Nickname"},
        {"postalAddress", "Postal Address"},
        {"title", "Title"},
        {"l", "City"},
        {"company", "Company"},
        {"st", "State"},
        {"department", "Department"},
        {"c", "Country"},
        {"assistant", "Assistant"},
        {"postalcode", "Postal code"},
        {"physicalDeliveryOfficeName", "Office Name"},
        {"mail", "E-Mail"},
        {"telephoneNumber", "Telephone number"},
        {"manager", "Manager"},
        {"description", "Description"},
        {"info", "Notes"},
        {"extensionAttribute1", "Custom Attribute1"},
        {"extensionAttribute2", "Custom Attribute2"},
        {"extensionAttribute3", "Custom Attribute3"},
        {"extensionAttribute4", "Custom Attribute4"},
        {"extensionAttribute5", "Custom Attribute5"},
        {"extensionAttribute6", "Custom Attribute6"},
        {"extensionAttribute7", "Custom Attribute7"},
        {"extensionAttribute8", "Custom Attribute8"},
        {"extensionAttribute9", "Custom Attribute9"},
        {"extensionAttribute10", "Custom Attribute10"},
        {"extensionAttribute11", "Custom Attribute11"},
        {"extensionAttribute12", "Custom Attribute12"},
        {"extensionAttribute13", "Custom Attribute13"},
        {"extensionAttribute14", "Custom Attribute14"},
        {"extensionAttribute15", "Custom Attribute15"},
        {"userPrincipalName", "User Principal Name"},
    };
    return list;
}

int AddUserAttributeRows(CErrorInfo&, const QString&, const QString& userPath, const QString& user,
                         const QString& password, CGridCtrl* grid)
{
    // Taken from the list in its own order, because the title function below looks up the title by
    // the same index.
    QStringList attributes;
    for (const UserAttribute& a : FixedUserAttributes())
        attributes << QString::fromLatin1(a.attribute);
    return WriteRows(userPath, user, password, attributes,
                     [](qsizetype i) { return QString::fromLatin1(FixedUserAttributes().at(i).title); }, grid,
                     kAttributeRules);
}

int AddUserLimitRows(CErrorInfo&, const QString&, const QString& userPath, const QString& user, const QString& password,
                     const QStringList& attributes, CGridCtrl* grid, const QMap<QString, QString>& titleMap)
{
    // The map runs from title to attribute name, so the title is found by searching its values.
    // The lambda borrows the map and the list, which is enough because it is used only during this
    // call.
    return WriteRows(userPath, user, password, attributes,
                     [&](qsizetype i) { return FindKeyByValue(titleMap, attributes.at(i)); }, grid, kLimitRules);
}

QString FormatUserAttributeValue(const ADSVALUE* value, const QString& attribute)
{
    if (value == nullptr)
        return QString();
    QString text;
    switch (value->dwType) {
    case ADSTYPE_OCTET_STRING:
        // A GUID takes 16 bytes; a shorter value is left empty rather than formatted.
        if (attribute == QLatin1String("objectGUID") && value->OctetString.size() >= 16)
            text = FormatGuid(value->OctetString);
        break;
    case ADSTYPE_UTC_TIME:
        text = value->UTCTime.isValid() ? LocalTimeText(value->UTCTime) : QString();
        break;
    case ADSTYPE_LARGE_INTEGER:
        // Zero skips the conversion and leaves an invalid date, so lastLogon 0 reads "(none)",
        // while an attribute outside the time list reads "0".
        if (IsTimeAttribute(attribute)) {
            const QDateTime t = value->LargeInteger == 0 ? QDateTime() : LargeIntegerToDateTime(value->LargeInteger);
            text = t.isValid() ? LocalTimeText(t) : QStringLiteral("(none)");
        } else {
            text = QString::number(value->LargeInteger);
        }
        break;
    case ADSTYPE_NT_SECURITY_DESCRIPTOR:
    case ADSTYPE_UNKNOWN:
        break;
    default:
        text = FormatAdsValue(value);
        break;
    }
    if (attribute == QLatin1String("streetAddress") || attribute == QLatin1String("info") ||
        attribute == QLatin1String("comment"))
        text.replace(QStringLiteral("\r\n"), QStringLiteral(", "));
    return text;
}
