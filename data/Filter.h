#pragma once
// The report filter: the period, the chosen users, the bucket bounds of the three histogram
// reports, the chosen mailbox properties, the conditions of the message search and the text of
// the analysis tree item whose details are shown. The main frame holds the current one; the
// queries and report builders read it, the filter sheets write it, and a report schedule keeps
// it as a filter file in its archive form.
//
// No lock of its own: the query workers read it under the program's one critical section.

#include "data/Archive.h"
#include "platform/win/SystemTime.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// The two columns of the message-tracking table a condition can test.
inline const QString kConditionSizeColumn = QStringLiteral("SCAN_LOG_TOTAL_BYTES");
inline const QString kConditionSubjectColumn = QStringLiteral("SCAN_LOG_SUBJECT");

// One condition of the message search.
struct MessageCondition
{
    QString m_strColumn;   // kConditionSizeColumn or kConditionSubjectColumn
    QString m_strOperator; // one of ConditionOperators(column)
    QString m_strValue;    // as typed: a whole number for the size, any text for the subject
    // The text a filter file held, empty for a condition made on the condition page. The
    // message search reads its conditions from it: the reading above keeps what the page
    // shows, the search uses only a text that names a column and operator of its own.
    QString m_strStoredText = {};
    bool operator==(const MessageCondition& o) const
    {
        return m_strColumn == o.m_strColumn && m_strOperator == o.m_strOperator && m_strValue == o.m_strValue;
    }
};

// The operators a column offers, in the order the condition page adds them; empty for any
// other column.
const QStringList& ConditionOperators(const QString& column);
// "COLUMN OP value" for the size, "COLUMN OP 'value'" for the subject; nothing is escaped.
QString MessageConditionText(const MessageCondition& condition);
// The stored text read back. A column other than the subject's is taken as the size column. A
// subject text without a quote, or with the quote right after the column, has no operator.
MessageCondition ParseMessageCondition(const QString& text);
// Whether the query applies the condition: its column and operator are a pair offered above.
// The value itself always reaches the query as a bound parameter.
bool IsApplicableCondition(const MessageCondition& condition);

// Appends the day as month-day-year without leading zeros ("3-7-2012"); the time is ignored.
void FormatFilterDate(const SYSTEMTIME& day, QString& out);
// A filter date text ("m-d-yyyy") as a date, on every locale; invalid when it reads as none.
QDate ParseFilterDate(const QString& text);

// The bucket bounds a histogram report uses when none are chosen (reports 6, 12 and 13; empty
// for any other id), and the unit each of them gets.
QStringList DefaultBucketValues(int reportId);
QString DefaultBucketUnit(int reportId);

// Adds every pair whose title and attribute are both non-empty (a title present gets the new
// attribute); the map is not emptied first.
void MergePropertyAttributes(QMap<QString, QString>& map, const QMap<QString, QString>& pairs);

// The mailbox properties the users' details report offers: (title, directory attribute), in the
// order of the property page.
const QList<QPair<QString, QString>>& MailboxPropertyTable();

class CFilter
{
public:
    CFilter() = default;

    // Back to the state after construction, except the report id and the two run-time lists.
    void Reset();

    void SetDateRange(bool allDates, const QString& start, const QString& end);
    QString GetStartDate() const { return m_strStartDate; }
    QString GetEndDate() const { return m_strEndDate; }
    // Empties the user names, sets the flag and, when not all users, copies the names. The
    // account names are not touched.
    void SetUsers(bool allUsers, const QStringList& userNames);
    // The user names joined with "," and no blank.
    QString GetUserNamesText() const { return m_arrUserNames.join(QLatin1Char(',')); }

    void SetDeliveryTimeLevels(const QStringList& values, const QStringList& units);
    void SetItemAgeLevels(const QStringList& values, const QStringList& units);
    void SetItemSizeLevels(const QStringList& values, const QStringList& units);
    // The values and units lists of a histogram report (6, 12 or 13); false for any other id.
    bool BucketLists(int reportId, QStringList** values, QStringList** units);

    // Replaces the titles; adds every pair whose title and attribute are both non-empty (the
    // map is not emptied first).
    void SetMailboxProperties(const QStringList& titles, const QMap<QString, QString>& attributes);
    // The directory attribute of a chosen title; empty when the stored pair names an attribute
    // the report does not offer, since a filter file may carry any pair.
    QString PropertyAttribute(const QString& title) const;

    void SetSelectedItem(const QString& text) { m_strSelectedItem = text; }
    QString GetSelectedItem() const { return m_strSelectedItem; }

    // The conditions in their stored text form.
    QStringList GetConditionTexts() const;

    // Stores or loads the archive form. Storing for report 6, 12 or 13 first gives that
    // report's empty bucket lists their defaults, here in the record too. A damaged archive
    // throws CArchiveException; the fields read before keep what was read.
    void Serialize(CArchive& ar);

    int m_nReportId = 0; // the report the record is about to be stored for; never stored
    bool m_bAllDates = true;
    bool m_bAllUsers = true;
    QString m_strStartDate;
    QString m_strEndDate;
    QString m_strSelectedItem;
    QStringList m_arrAccountNames; // parallel to m_arrUserNames
    QStringList m_arrUserNames;
    QStringList m_arrDeliveryTimeValues; // report 6
    QStringList m_arrDeliveryTimeUnits;
    QStringList m_arrPropertyTitles; // report 5
    QList<MessageCondition> m_arrConditions; // report 76
    QStringList m_arrItemAgeValues; // report 12
    QStringList m_arrItemAgeUnits;
    QStringList m_arrItemSizeValues; // report 13
    QStringList m_arrItemSizeUnits;
    QMap<QString, QString> m_mapPropertyAttributes;
    // Run-time only, never stored: per user the last mailbox chart report processed,
    // "(Inaccessible)" or empty, and the users whose mailbox did not open.
    QStringList m_arrMailboxMarks;
    QStringList m_arrInaccessibleUsers;
};

// Filter files (the report schedules' RepScheduleDir/Filter_<name>.data).
enum class FilterFileResult {
    Loaded,  // the whole file was read into the filter
    NotRead, // no file, an empty one, or one that does not open: the filter is unchanged
    Damaged, // the file is not a filter archive (nor a file that could hold one: a device, a
             // pipe, megabytes more than a filter takes): the filter is unchanged
};
// Reads the file into a copy of the filter that replaces it only when the whole archive read,
// so a damaged file never leaves a half-loaded filter. error receives why it was not read.
FilterFileResult ReadFilterFile(const QString& path, CFilter& filter, QString* error = nullptr);
// Sets the report id and writes the filter's archive form (replacing the file as a whole);
// false when the file cannot be written.
bool WriteFilterFile(const QString& path, CFilter& filter, int reportId);
