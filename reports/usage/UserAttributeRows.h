#pragma once
// One user's directory attributes written into a report grid as title and value pairs, two
// attributes a row (title and value in columns 0 and 1, then 2 and 3), and the report text of
// one directory value. The users reports call them once per user, after the user's heading.

#include "platform/directory/AdsTypes.h"
#include "platform/win/ErrorText.h"

#include <QMap>
#include <QString>
#include <QStringList>

class CGridCtrl;

// The fixed attribute set of the users report (report 3), in display order: attribute name
// and row title.
struct UserAttribute
{
    const char* attribute;
    const char* title;
};
const QList<UserAttribute>& FixedUserAttributes();

// The fixed attributes of the user at the path; an attribute that is not set gets an empty
// value. The account is used when both its user name and password are set, else the running
// user's logon. 1 when the rows were written (also after a cancel), 0 when the user's object
// cannot be opened (nothing written).
int AddUserAttributeRows(CErrorInfo& error, const QString& userName, const QString& userPath, const QString& user,
                         const QString& password, CGridCtrl* grid);
// The given attributes in the given order, each titled by the key that the title map gives
// it; an attribute that is not set reads "Default" under the three limit titles.
int AddUserLimitRows(CErrorInfo& error, const QString& userName, const QString& userPath, const QString& user,
                     const QString& password, const QStringList& attributes, CGridCtrl* grid,
                     const QMap<QString, QString>& titleMap);

// The report text of one value of the named attribute: strings as they are, booleans
// "TRUE"/"FALSE", integers in decimal, objectGUID as a braced GUID (other octet strings
// empty), times as local "MM/DD/YYYY hh:mm:ss" ("(none)" for the zero or unconvertible
// large-integer times), other large integers in decimal, "(provider specific value) ". Line
// breaks in streetAddress, info and comment become ", ".
QString FormatUserAttributeValue(const ADSVALUE* value, const QString& attribute);
