/*
 * Turns report ids, view tags and grid values into the titles, column widths and texts that the
 * writers put into a document. The titles come from constant tables searched by id, tag or kind,
 * and a search without a match leaves the caller's variables alone, so callers set their defaults
 * first. Grid values are sorted by type in KindOfValue and then formatted by ValueText;
 * VariantSystemText handles a few more types itself and hands the rest to ValueText. Apart from
 * two compiled date patterns nothing is kept between calls.
 */
#include "export/ExportTitles.h"

#include <QDate>
#include <QRegularExpression>

// The extern declaration in the included header gives this constant external linkage. Without it a
// const at namespace scope would be private to this file, and the HTML writer that uses it would
// not link.
const QString kProductText = QStringLiteral("Tolvane Tessarin");
const QString kPdfProductLine = QStringLiteral("Tolvane Tessarin - https://www.tolvane.example/tessarin/");

namespace {

struct BuiltinTitle
{
    int id;
    const char* title;
    int width;
};

// The search stops at the first row with a matching id, so ids must stay unique. Each width
// divides by ten without a remainder, which keeps the tenths form exact: 2250 gives 225.
const BuiltinTitle kBuiltinTitles[] = {
    {1, "Directory Objects", 5000},
    {2, "Distribution Groups", 3500},
    {3, "Recipient Details", 2500},
    {4, "Users with Mailbox", 5000},
    {5, "Users' Details", 2500},
    {7, "Message Delivery Detail", 2500},
    {9, "Permissions on Mailbox Folders", 5000},
    {10, "E-Mail Rules", 2500},
    {14, "Mailbox Content by Folder", 3500},
    {15, "Mailbox Content by Message", 3500},
    {16, "Attachments Per Mailbox", 2000},
    {17, "Action Performed on Messages", 5000},
    {19, "Daily Traffic", 2000},
    {22, "Mailbox by Traffic Level", 2500},
    {23, "Traffic Comparison", 2500},
    {26, "Resource Request details", 3500},
    {30, "Access Permission on Public Folders", 5000},
    {31, "Public Folder Contents", 3500},
    {32, "Traffic per Domain", 3500},
    {44, "Public Store Restrictions", 2250},
    {45, "Mailbox Store Restrictions", 2250},
    {74, "Chronological Traffic Activity", 3500},
    {76, "Find Message Detail", 2000},
    {77, "General Traffic", 2000},
    {81, "Traffic Between Users", 2500},
};

// Analysis titles: a fixed text with the item (and the second text) between quotes.
enum class ItemPart { Item, First10, DateForTitle, ItemAndSecond, PairOfItems };

// A title is the prefix, the part made from the selection and a closing quote, so each prefix has
// to end with the opening quote.
struct AnalysisTitle
{
    int tag;
    const char* prefix;
    ItemPart part;
    int width;
};

const AnalysisTitle kAnalysisTitles[] = {
    {1, "Details of mail(s) sent by '", ItemPart::Item, 1500},
    {17, "Details of mail(s) sent by '", ItemPart::Item, 1500},
    {2, "Details of mail(s) received by '", ItemPart::Item, 1500},
    {18, "Details of mail(s) received by '", ItemPart::Item, 1500},
    {3, "Details of mail(s) interaction among '", ItemPart::PairOfItems, 1500},
    {19, "Details of mail(s) interaction among '", ItemPart::PairOfItems, 1500},
    {4, "Details of mail(s) with subject '", ItemPart::Item, 1500},
    {9, "Details of mail(s) sent to '", ItemPart::Item, 1500},
    {10, "Details of mail(s) sent to '", ItemPart::Item, 1500},
    {12, "Details of mail(s) received from '", ItemPart::Item, 1500},
    {13, "Details of mail(s) received from '", ItemPart::Item, 1500},
    {14, "Details of mail(s) sent on '", ItemPart::First10, 1500},
    {15, "Details of mail(s) received on '", ItemPart::First10, 1500},
    {16, "Details of mail(s) interaction on '", ItemPart::DateForTitle, 1500},
    {51, "Details of '", ItemPart::ItemAndSecond, 2000},
};

// Tags whose title is a fixed name and whose width stays.
struct NamedTitle
{
    int tag;
    const char* title;
};

// None of these tags occurs in kAnalysisTitles or equals kOwaViewTag, so the order in which the
// tables are searched does not affect the result. A tag added to two tables would take its title
// from this one.
const NamedTitle kNamedTitles[] = {
    {30, "RES_TRAFFIC_USER_MAIN_VIEW_ID"},
    {31, "RES_TRAFFIC_SUBJECT_MAIN_VIEW_ID"},
    {32, "RES_TRAFFIC_ATTACHMENT_MAIN_VIEW_ID"},
    {33, "RES_TRAFFIC_TO_MAIN_VIEW_ID"},
    {34, "RES_TRAFFIC_FROM_MAIN_VIEW_ID"},
    {35, "RES_TRAFFIC_DATE_MAIN_VIEW_ID"},
    {36, "RES_TRAFFIC_SIZE_MAIN_VIEW_ID"},
    {50, "RES_TRAFFIC_ANALYSIS_VIEW_ID"},
    {56, "RES_BUILTIN_REPORTS_VIEW_ID"},
};

struct OwaTitle
{
    int kind;
    const char* prefix; // followed by the item and a quote when `quoted`
    bool quoted;
    int width;
};

const OwaTitle kOwaTitles[] = {
    {1, "Outlook web access details of '", true, 1400},
    {2, "Outlook web access details of client '", true, 1400},
    {3, "Outlook web access details of server '", true, 1400},
    {4, "Details of maximum usage of owa by user", false, 1200},
    {6, "Details of maximum request made by client", false, 1200},
    {7, "Details of maximum responce made by server", false, 1200},
    {8, "Details of maximum data request received from client", false, 1200},
    {9, "Details of maximum data downloaded at client", false, 1200},
};

constexpr int kOwaViewTag = 52;

// Reads year-month-day with dashes, or month, day and year with slashes or dashes. Text that fits
// neither pattern gives an invalid date, and so does text that fits but names no real day, such as
// 13/5/2024 with its month 13, so callers test isValid().
QDate ParseTitleDate(const QString& text)
{
    // The anchors make the pattern cover the whole trimmed text, and static compiles it once for
    // all calls.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})[/-](\\d{1,2})[/-](\\d{4})$"));
    const QString t = text.trimmed();
    if (const auto m = iso.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (const auto m = us.match(t); m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    return {};
}

QString TwoDigits(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

} // namespace

void GetBuiltinReportTitle(QString& title, int& titleWidth, bool tenths, int reportId)
{
    for (const BuiltinTitle& t : kBuiltinTitles) {
        if (t.id == reportId) {
            title = QString::fromLatin1(t.title);
            titleWidth = tenths ? t.width / 10 : t.width;
            return;
        }
    }
}

void BuildAnalysisReportTitle(int viewTag, const ExportSelection& selection, QString& title, int& titleWidth)
{
    const QString& item = selection.item;
    // OWA titles depend on the node kind, not on the tag. The return after the loop also ends the
    // search for an unknown kind, with title and width as the caller set them.
    if (viewTag == kOwaViewTag) {
        for (const OwaTitle& t : kOwaTitles) {
            if (t.kind == selection.kind) {
                title = QString::fromLatin1(t.prefix);
                // The prefix already holds the opening quote: kind 2 with the item HOST1 gives
                // "Outlook web access details of client 'HOST1'".
                if (t.quoted)
                    title += item + u'\'';
                titleWidth = t.width;
                return;
            }
        }
        return;
    }
    for (const NamedTitle& t : kNamedTitles) {
        if (t.tag == viewTag) {
            title = QString::fromLatin1(t.title);
            return;
        }
    }
    for (const AnalysisTitle& t : kAnalysisTitles) {
        if (t.tag != viewTag)
            continue;
        // Has to start empty, because FormatDateForTitle writes nothing for a text that is no
        // date; the title then ends in two quotes with nothing between them.
        QString part;
        switch (t.part) {
        case ItemPart::Item: part = item; break;
        case ItemPart::First10: part = item.left(10); break;
        case ItemPart::DateForTitle: FormatDateForTitle(item, part); break;
        case ItemPart::ItemAndSecond: part = item + u'\\' + selection.second; break;
        // Supplies only the inner quotes, since the prefix opens the first item and the code below
        // closes the last: A and B give "among 'A' and 'B'".
        case ItemPart::PairOfItems: part = item + QStringLiteral("' and '") + selection.second; break;
        }
        title = QString::fromLatin1(t.prefix) + part + u'\'';
        titleWidth = t.width;
        return;
    }
}

void FormatDateForTitle(const QString& text, QString& result)
{
    // The date is looked for in the first ten characters only, and the rest is carried over as
    // text: "2024-03-05 14:30" gives "3/5/2024", two blanks and "14:30".
    const QDate date = ParseTitleDate(text.left(10));
    if (!date.isValid())
        return;
    result = QString::number(date.month()) + u'/' + QString::number(date.day()) + u'/' + QString::number(date.year()) +
             QStringLiteral("  ") + text.mid(10).trimmed();
}

void GetCreationDateTime(const QDateTime& moment, QString& date, QString& time)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    date = QString::number(d.month()) + u'/' + QString::number(d.day()) + u'/' + QString::number(d.year());
    FormatTime12Hour(t.hour(), t.minute(), t.second(), time);
}

void FormatTime12Hour(int hour, int minute, int second, QString& result)
{
    // Hours up to 12 are shown as they are and later ones lose 12, so 15:04:09 becomes "03:04:09
    // PM". Unlike in FormatDateValue the hour is padded to two digits.
    const int shown = hour > 12 ? hour % 12 : hour;
    result = TwoDigits(shown) + u':' + TwoDigits(minute) + u':' + TwoDigits(second) +
             (hour >= 12 ? QStringLiteral(" PM") : QStringLiteral(" AM"));
}

// Goes by the stored type and tries no conversion, so a double, a bool or a 64-bit integer counts
// as Other even though Qt could turn it into text.
ValueKind KindOfValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return ValueKind::Text;
    case QMetaType::Int: return ValueKind::Integer;
    case QMetaType::Float: return ValueKind::Real;
    case QMetaType::QDateTime:
    case QMetaType::QDate: return ValueKind::Date;
    default: return ValueKind::Other;
    }
}

QString FormatDateValue(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    const QDate d = value.date();
    const QTime t = value.time();
    QString text = QString::number(d.month()) + u'/' + QString::number(d.day()) + u'/' + QString::number(d.year());
    // Midnight stands for a date without a time. Milliseconds are not looked at, so half a second
    // past midnight also gives the date alone.
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0)
        return text;
    // Hours 0 and 12 both leave no remainder and are shown as 12; 13:07:09 becomes "1:07:09 PM",
    // without a leading zero.
    const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return text + u' ' + QString::number(h12) + u':' + TwoDigits(t.minute()) + u':' + TwoDigits(t.second()) +
           (t.hour() >= 12 ? QStringLiteral(" PM") : QStringLiteral(" AM"));
}

// No value means that the type has no text form, which is not the same as an empty text: an
// invalid date still returns an empty string, and the analysis grid writers add that as a cell.
std::optional<QString> ValueText(const QVariant& value)
{
    switch (KindOfValue(value)) {
    case ValueKind::Text: return value.toString();
    case ValueKind::Integer: return QString::number(value.toInt());
    case ValueKind::Real: return QString::number(static_cast<double>(value.value<float>()), 'f', 2);
    case ValueKind::Date:
        // A bare date is widened to the start of its day so that one formatter serves both types;
        // the midnight rule there then drops the time again.
        return FormatDateValue(value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime());
    case ValueKind::Other: break;
    }
    return std::nullopt;
}

QString VariantSystemText(const QVariant& value)
{
    // These types have to be caught before ValueText, which would fix a float at two decimals and
    // give nothing for the others. A float of 2.5 stays "2.5" here but becomes "2.50" there.
    switch (value.typeId()) {
    case QMetaType::Float: return QString::number(static_cast<double>(value.value<float>()), 'g', 7);
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UInt: return value.toString();
    default: break;
    }
    return ValueText(value).value_or(QString());
}

// The first text is matched as a prefix because more follows its colon, while the cancel text must
// match exactly. The built-in grid PDF relies on this to hold the sentence back until the end of
// the document.
bool IsClosingText(const QString& text)
{
    return text.startsWith(QLatin1String("Report completed at:")) ||
           text == QLatin1String("Report generation was canceled by user.");
}
