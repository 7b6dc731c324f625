/*
 * Keeps the report filter, converts its dates and conditions to and from text, and carries the
 * whole record through an archive. Serialize is both writer and reader, so its two halves must
 * handle the fields in the same order. Conditions travel as text, written by MessageConditionText
 * and taken apart again by ParseMessageCondition. ReadFilterFile loads into a copy before it
 * touches the caller's filter, and WriteFilterFile sets the report id first, because storing uses
 * it to choose which empty bucket lists get defaults.
 */
#include "data/Filter.h"
#include "data/FilterValues.h"

#include "platform/win/CRuntime.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/SmallFile.h"

#include <QRegularExpression>

const QStringList& ConditionOperators(const QString& column)
{
    // The lists are static because the function returns references, which have to stay valid after
    // the call.
    static const QStringList size = {QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                                     QStringLiteral(">"), QStringLiteral(">=")};
    static const QStringList subject = {QStringLiteral("="), QStringLiteral("LIKE"), QStringLiteral("NOT LIKE")};
    static const QStringList none;
    if (column == kConditionSizeColumn)
        return size;
    if (column == kConditionSubjectColumn)
        return subject;
    return none;
}

QString MessageConditionText(const MessageCondition& c)
{
    QString text = c.m_strColumn + QLatin1Char(' ') + c.m_strOperator + QLatin1Char(' ');
    // The quotes do more than mark text: a subject operator can hold a blank ("NOT LIKE"), so
    // ParseMessageCondition finds its end by the first quote.
    if (c.m_strColumn == kConditionSubjectColumn)
        text += QLatin1Char('\'') + c.m_strValue + QLatin1Char('\'');
    else
        text += c.m_strValue;
    return text;
}

MessageCondition ParseMessageCondition(const QString& text)
{
    MessageCondition c;
    // The raw text is kept whatever becomes of the parts below, even when they stay empty or the
    // column is replaced.
    c.m_strStoredText = text;
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    // A text without a blank becomes a column alone. Its operator stays empty, and since no column
    // offers an empty operator, IsApplicableCondition refuses it.
    if (blank < 0) {
        c.m_strColumn = text;
        return c;
    }
    const QString column = text.left(blank);
    const QString rest = text.mid(blank + 1);
    if (column == kConditionSubjectColumn) {
        c.m_strColumn = kConditionSubjectColumn;
        // The operator ends at the blank before the first quote; the value runs from after
        // that quote to the last character, the closing quote, which is dropped. Quotes
        // inside the value stay, since nothing was escaped when it was written.
        const qsizetype quote = rest.indexOf(QLatin1Char('\''));
        if (quote < 0) {
            c.m_strValue = rest;
            return c;
        }
        // For "NOT LIKE 'a b'" the quote is at 9, so the operator is the first 8 characters and
        // the blank before the quote is dropped.
        if (quote > 0)
            c.m_strOperator = rest.left(quote - 1);
        // In the same example the rest is 14 characters long, which gives 14 - 9 - 2 = 3
        // characters from position 10: "a b". If the opening quote is the last character, the
        // length would be -1 and is raised to 0, leaving the value empty.
        c.m_strValue = rest.mid(quote + 1, std::max<qsizetype>(0, rest.size() - quote - 2));
        return c;
    }
    // The name that was read is replaced here: "X > 5" becomes a size condition with operator ">"
    // and value "5", and only m_strStoredText still shows the "X".
    c.m_strColumn = kConditionSizeColumn;
    const qsizetype opEnd = rest.indexOf(QLatin1Char(' '));
    // Without a second blank there is an operator but no value. Otherwise the value is everything
    // after that blank, further blanks included.
    if (opEnd < 0) {
        c.m_strOperator = rest;
    } else {
        c.m_strOperator = rest.left(opEnd);
        c.m_strValue = rest.mid(opEnd + 1);
    }
    return c;
}

bool ReadConditionBytes(const QString& value, qint64* bytes)
{
    // The pattern and toLongLong complete each other. toLongLong ignores blanks around a number,
    // which the pattern refuses (" 5"); the pattern accepts any number of digits, while toLongLong
    // fails beyond the 64-bit range (9223372036854775808).
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok || !wholeNumber.match(value).hasMatch())
        return false;
    // A caller that only wants the check passes null. On failure the target keeps its old value.
    if (bytes != nullptr)
        *bytes = n;
    return true;
}

bool IsApplicableCondition(const MessageCondition& c)
{
    // The comparison is exact and case-sensitive, so "like" is not applied where "LIKE" is.
    return ConditionOperators(c.m_strColumn).contains(c.m_strOperator);
}

void FormatFilterDate(const SYSTEMTIME& day, QString& out)
{
    out += QStringLiteral("%1-%2-%3").arg(day.wMonth).arg(day.wDay).arg(day.wYear);
}

QDate ParseFilterDate(const QString& text)
{
    int month = 0;
    int day = 0;
    int year = 0;
    const qsizetype first = text.indexOf(QLatin1Char('-'));
    if (first < 0) {
        // Month and day stay 0, so a text without a dash never gives a valid date.
        year = WcsToLong(text);
    } else {
        month = WcsToLong(text.left(first));
        const qsizetype second = text.indexOf(QLatin1Char('-'), first + 1);
        if (second < 0) {
            // With a single dash the day stays 0, so the result is invalid whatever year is read
            // here.
            year = WcsToLong(text);
        } else {
            // In "3-7-2012" the dashes are at 1 and 3: the month is "3", the day is the one
            // character from 2, and the year starts at 4.
            day = WcsToLong(text.mid(first + 1, second - first - 1));
            year = WcsToLong(text.mid(second + 1));
        }
    }
    // Years before 1601 are not representable as system times either.
    if (year < 1601 || year > 30827)
        return QDate();
    // QDate checks the day against the month, so "2-30-2012" also comes back invalid.
    return QDate(year, month, day);
}

QStringList DefaultBucketValues(int reportId)
{
    // Reports 6 and 12 share the numbers and differ only in the unit DefaultBucketUnit gives them.
    switch (reportId) {
    case 6:
    case 12:
        return {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")};
    case 13:
        return {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("10"),
                QStringLiteral("20"), QStringLiteral("50"), QStringLiteral("100")};
    default:
        return {};
    }
}

QString DefaultBucketUnit(int reportId)
{
    // The ids must match those of DefaultBucketValues, because Serialize repeats this one unit for
    // each default value; an id known only there would get empty units.
    switch (reportId) {
    case 6:
        return QStringLiteral("Second");
    case 12:
        return QStringLiteral("Minute");
    case 13:
        return QStringLiteral("KB");
    default:
        return {};
    }
}

const QList<QPair<QString, QString>>& MailboxPropertyTable()
{
    // Built once, at the first call, and shared by all later ones.
    static const QList<QPair<QString, QString>> table = [] {
        // PropertyAttribute accepts only attributes found in the second place of a pair, so
        // removing a pair makes that property resolve to nothing in filters that already hold it.
        QList<QPair<QString, QString>> t = {
            {QStringLiteral("First Name"), QStringLiteral("givenName")},
            {QStringLiteral("E-mail"), QStringLiteral("mail")},
            {QStringLiteral("Display Name"), QStringLiteral("displayName")},
            {QStringLiteral("Mailbox Store"), QStringLiteral("homeMDB")},
            {QStringLiteral("Last Name"), QStringLiteral("sn")},
            {QStringLiteral("Assistant"), QStringLiteral("assistant")},
            {QStringLiteral("Office"), QStringLiteral("physicalDeliveryOfficeName")},
            {QStringLiteral("Initials"), QStringLiteral("initials")},
            {QStringLiteral("Telephone Number"), QStringLiteral("telephoneNumber")},
            {QStringLiteral("Web-Page"), QStringLiteral("wWWHomePage")},
            {QStringLiteral("Street"), QStringLiteral("streetAddress")},
            {QStringLiteral("P.O. Box"), QStringLiteral("postOfficeBox")},
            {QStringLiteral("City"), QStringLiteral("l")},
            {QStringLiteral("State"), QStringLiteral("st")},
            {QStringLiteral("Postal Code"), QStringLiteral("postalCode")},
            {QStringLiteral("Country"), QStringLiteral("co")},
            {QStringLiteral("Home Telephone"), QStringLiteral("homePhone")},
            {QStringLiteral("Home Pager"), QStringLiteral("pager")},
            {QStringLiteral("Home Mobile"), QStringLiteral("mobile")},
            {QStringLiteral("Home Fax"), QStringLiteral("facsimileTelephoneNumber")},
            {QStringLiteral("Notes"), QStringLiteral("info")},
            {QStringLiteral("Title"), QStringLiteral("title")},
            {QStringLiteral("Department"), QStringLiteral("department")},
            {QStringLiteral("Company"), QStringLiteral("company")},
            {QStringLiteral("Nick Name"), QStringLiteral("mailNickName")},
            {QStringLiteral("Sending Message Size"), QStringLiteral("submissionContLength")},
            {QStringLiteral("Receieving Message Size"), QStringLiteral("delivContLength")},
            {QStringLiteral("Recipient Limit"), QStringLiteral("msExchRecipLimit")},
        };
        // The number follows without a blank on both sides, as in "Custom Attribute1" with
        // "extensionAttribute1".
        for (int i = 1; i <= 15; ++i)
            t.append({QStringLiteral("Custom Attribute%1").arg(i), QStringLiteral("extensionAttribute%1").arg(i)});
        return t;
    }();
    return table;
}

void CFilter::Reset()
{
    // These are the same fields that Serialize carries; one added there needs its line here too,
    // or it would survive a reset.
    m_bAllDates = true;
    m_bAllUsers = true;
    m_strStartDate.clear();
    m_strEndDate.clear();
    m_strSelectedItem.clear();
    m_arrAccountNames.clear();
    m_arrUserNames.clear();
    m_arrDeliveryTimeValues.clear();
    m_arrDeliveryTimeUnits.clear();
    m_arrPropertyTitles.clear();
    m_arrConditions.clear();
    m_arrItemAgeValues.clear();
    m_arrItemAgeUnits.clear();
    m_arrItemSizeValues.clear();
    m_arrItemSizeUnits.clear();
    m_mapPropertyAttributes.clear();
}

void CFilter::SetDateRange(bool allDates, const QString& start, const QString& end)
{
    // The dates are kept as given, unparsed, and also when allDates is true.
    m_bAllDates = allDates;
    m_strStartDate = start;
    m_strEndDate = end;
}

void CFilter::SetUsers(bool allUsers, const QStringList& userNames)
{
    // The list is emptied before userNames is read, so the argument must not be the filter's own
    // m_arrUserNames. The account names run parallel to this list, so a caller that changes the
    // users has to bring them in line itself.
    m_arrUserNames.clear();
    m_bAllUsers = allUsers;
    if (!allUsers)
        m_arrUserNames = userNames;
}

void CFilter::SetDeliveryTimeLevels(const QStringList& values, const QStringList& units)
{
    // A value and its unit share an index, so the two lists are replaced together.
    m_arrDeliveryTimeValues = values;
    m_arrDeliveryTimeUnits = units;
}

void CFilter::SetItemAgeLevels(const QStringList& values, const QStringList& units)
{
    m_arrItemAgeValues = values;
    m_arrItemAgeUnits = units;
}

void CFilter::SetItemSizeLevels(const QStringList& values, const QStringList& units)
{
    m_arrItemSizeValues = values;
    m_arrItemSizeUnits = units;
}

bool CFilter::BucketLists(int reportId, QStringList** values, QStringList** units)
{
    // The pointers lead into this object: a change through them changes the filter, and they must
    // not outlive it. For an id without buckets neither pointer is set, so they may be used only
    // after a true result.
    switch (reportId) {
    case 6:
        *values = &m_arrDeliveryTimeValues;
        *units = &m_arrDeliveryTimeUnits;
        return true;
    case 12:
        *values = &m_arrItemAgeValues;
        *units = &m_arrItemAgeUnits;
        return true;
    case 13:
        *values = &m_arrItemSizeValues;
        *units = &m_arrItemSizeUnits;
        return true;
    default:
        return false;
    }
}

void MergePropertyAttributes(QMap<QString, QString>& map, const QMap<QString, QString>& pairs)
{
    // A pair with an empty side is skipped, so an empty attribute does not remove or blank an
    // entry already there.
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        if (!it.key().isEmpty() && !it.value().isEmpty())
            map.insert(it.key(), it.value());
}

void CFilter::SetMailboxProperties(const QStringList& titles, const QMap<QString, QString>& attributes)
{
    // The titles are replaced while the map only grows, so the map can hold titles that are no
    // longer chosen; m_arrPropertyTitles alone says which are.
    m_arrPropertyTitles = titles;
    MergePropertyAttributes(m_mapPropertyAttributes, attributes);
}

QString CFilter::PropertyAttribute(const QString& title) const
{
    // An unknown title gives an empty text here, which matches no attribute in the table and so
    // ends in the empty result.
    const QString attribute = m_mapPropertyAttributes.value(title);
    for (const auto& offered : MailboxPropertyTable())
        if (offered.second.compare(attribute, Qt::CaseInsensitive) == 0)
            return attribute;
    return {};
}

QStringList CFilter::GetConditionTexts() const
{
    QStringList texts;
    texts.reserve(m_arrConditions.size());
    // Built from column, operator and value, not from m_strStoredText, so a condition made on the
    // page, which has no stored text, is written too.
    for (const MessageCondition& c : m_arrConditions)
        texts.append(MessageConditionText(c));
    return texts;
}

void CFilter::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The record writes no version or field names of its own, so a field is known by its
        // position alone. Inserting or moving one shifts everything behind it for files already
        // written.
        ar.WriteByte(m_bAllDates ? 1 : 0);
        ar.WriteByte(m_bAllUsers ? 1 : 0);
        ar.WriteString(m_strStartDate);
        ar.WriteString(m_strEndDate);
        ar.WriteString(m_strSelectedItem);
        ar.WriteStringList(m_arrUserNames);
        QStringList* values = nullptr;
        QStringList* units = nullptr;
        // BucketLists must come first, since values is still null when it fails. For report 13
        // with no sizes chosen, the lists become 1, 5, 10, 20, 50, 100 and six times "KB". Only
        // the values are tested; units without values are replaced as well.
        if (BucketLists(m_nReportId, &values, &units) && values->isEmpty()) {
            *values = DefaultBucketValues(m_nReportId);
            *units = QStringList(values->size(), DefaultBucketUnit(m_nReportId));
        }
        ar.WriteStringList(m_arrDeliveryTimeValues);
        ar.WriteStringList(m_arrDeliveryTimeUnits);
        ar.WriteStringList(m_arrPropertyTitles);
        ar.WriteStringList(GetConditionTexts());
        ar.WriteStringMap(m_mapPropertyAttributes);
        ar.WriteStringList(m_arrAccountNames);
        ar.WriteStringList(m_arrItemAgeValues);
        ar.WriteStringList(m_arrItemAgeUnits);
        ar.WriteStringList(m_arrItemSizeValues);
        ar.WriteStringList(m_arrItemSizeUnits);
        return;
    }
    // Any byte other than 0 counts as true, not just the 1 written above.
    m_bAllDates = ar.ReadByte() != 0;
    m_bAllUsers = ar.ReadByte() != 0;
    m_strStartDate = ar.ReadString();
    m_strEndDate = ar.ReadString();
    m_strSelectedItem = ar.ReadString();
    ar.ReadStringList(m_arrUserNames);
    ar.ReadStringList(m_arrDeliveryTimeValues);
    ar.ReadStringList(m_arrDeliveryTimeUnits);
    ar.ReadStringList(m_arrPropertyTitles);
    // The texts go into a local list first, so a failure while reading them leaves the conditions
    // held so far in place.
    QStringList conditions;
    ar.ReadStringList(conditions);
    // The loop below appends, so without this the old conditions would stay ahead of the loaded
    // ones.
    m_arrConditions.clear();
    for (const QString& text : conditions)
        m_arrConditions.append(ParseMessageCondition(text));
    ar.ReadStringMap(m_mapPropertyAttributes);
    ar.ReadStringList(m_arrAccountNames);
    ar.ReadStringList(m_arrItemAgeValues);
    ar.ReadStringList(m_arrItemAgeUnits);
    ar.ReadStringList(m_arrItemSizeValues);
    ar.ReadStringList(m_arrItemSizeUnits);
}

FilterFileResult ReadFilterFile(const QString& path, CFilter& filter, QString* error)
{
    QByteArray bytes;
    QString why;
    switch (ReadSmallFile(path, bytes, &why)) {
    case SmallFileRead::Read:
        break;
    // error is left alone here, which is how a caller can tell a missing file from one that exists
    // but cannot be read.
    case SmallFileRead::Missing:
        return FilterFileResult::NotRead;
    case SmallFileRead::Unreadable:
        if (error)
            *error = why;
        return FilterFileResult::NotRead;
    case SmallFileRead::Refused:
        if (error)
            *error = why + QStringLiteral(" The filter was not changed.");
        return FilterFileResult::Damaged;
    }
    // An empty file stops here instead of reaching the archive, so it counts as not read rather
    // than damaged.
    if (bytes.isEmpty())
        return FilterFileResult::NotRead;
    // Starting from a copy also keeps what Serialize does not load: the report id and the two
    // run-time lists.
    CFilter loaded = filter;
    try {
        CArchive ar(bytes);
        loaded.Serialize(ar);
    } catch (const CArchiveException& e) {
        if (error)
            *error = QStringLiteral("The filter file %1 is damaged (%2); the filter was not changed.")
                         .arg(path, QString::fromLatin1(e.what()));
        return FilterFileResult::Damaged;
    }
    // Reached only when Serialize came through without an exception.
    filter = loaded;
    return FilterFileResult::Loaded;
}

bool WriteFilterFile(const QString& path, CFilter& filter, int reportId)
{
    // Must precede Serialize, which looks at this id for the defaults. They are filled into the
    // caller's own filter and remain there, which is why it is not const.
    filter.m_nReportId = reportId;
    QByteArray bytes;
    // Given a pointer, the archive stores; ReadFilterFile passes the bytes themselves and loads.
    // The record is built completely in memory before the file is touched.
    CArchive ar(&bytes);
    filter.Serialize(ar);
    // Kept beside the schedule, and as private as it.
    return WritePrivateFile(path, bytes);
}
