/*
 * Formats dates and sizes, tests a date against a filter range, searches and splits strings, and
 * keeps the linked list of groups. The routines do not depend on each other, except that
 * FormatByteSize uses HundredthsText. Output parameters behave differently: FormatDateDMY appends,
 * FormatByteSize and ExtractNthField replace, and FindStringInArray sets the index only on a
 * match.
 */
#include "data/Utilities.h"

#include "data/Filter.h"
#include "platform/win/CRuntime.h"

#include <QDate>

#include <cstdint>
#include <cstring>

QString& FormatDateDMY(const SYSTEMTIME& t, QString& out)
{
    out += QStringLiteral("%1-%2-%3  %4:%5:%6").arg(t.wDay).arg(t.wMonth).arg(t.wYear).arg(t.wHour).arg(t.wMinute).arg(t.wSecond);
    return out;
}

namespace {

// "%.2f" of hundredths, followed by the unit.
QString HundredthsText(std::int64_t hundredths, const char* unit)
{
    // Filled from the end backwards; a 64-bit number with point and sign takes at most 21
    // characters, which leaves 27 for the unit.
    char digits[48];
    const bool negative = hundredths < 0;
    // Negating as unsigned stays defined even for the smallest 64-bit value.
    std::uint64_t n = negative ? 0 - std::uint64_t(hundredths) : std::uint64_t(hundredths);
    int at = sizeof digits;
    for (const char* u = unit + std::strlen(unit); u != unit;)
        digits[--at] = *--u;
    digits[--at] = char('0' + n % 10);
    n /= 10;
    digits[--at] = char('0' + n % 10);
    n /= 10;
    digits[--at] = '.';
    // Runs at least once, so that 5 hundredths read "0.05" and not ".05".
    do {
        digits[--at] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    if (negative)
        digits[--at] = '-';
    return QString::fromLatin1(digits + at, qsizetype(sizeof digits) - at);
}

} // namespace

QString& FormatByteSize(QString& out, const QString& value)
{
    // A report writes this for every message: the text is made from the whole numbers, rounded
    // as QString::asprintf rounds the exact quotient (halves away from zero), not through it.
    const std::int64_t bytes = WcsToInt64(value);
    // Within this bound the products with 25 and 100 below cannot overflow 64 bits.
    constexpr std::int64_t kExact = std::int64_t(1) << 52;
    if (bytes < -kExact || bytes > kExact) {
        const double b = static_cast<double>(bytes);
        out = b >= 1024.0 ? QString::asprintf("%.2f KB", b / 1024.0) : QString::asprintf("%.2f Bytes", b);
    } else if (bytes >= 1024) {
        // bytes / 1024 to two places: bytes * 25 / 256 hundredths.
        const std::int64_t scaled = bytes * 25;
        // 1152 bytes give 28800 / 256 = 112, rest 128, which rounds up to "1.13 KB".
        std::int64_t hundredths = scaled / 256;
        const std::int64_t rest = scaled % 256;
        if (rest >= 128)
            ++hundredths;
        out = HundredthsText(hundredths, " KB");
    } else {
        out = HundredthsText(bytes * 100, " Bytes");
    }
    return out;
}

bool IsDateInRange(const QString& start, const QString& end, const SYSTEMTIME& time)
{
    const QDate from = ParseFilterDate(start);
    const QDate to = ParseFilterDate(end);
    // The time of day is dropped, so any hour of the end date is still in range. An invalid date
    // on any side gives false.
    const QDate date = (time.wYear >= 1601) ? QDate(time.wYear, time.wMonth, time.wDay) : QDate();
    return from.isValid() && to.isValid() && date.isValid() && from <= date && date <= to;
}

int CountSubstring(const QString& text, const QString& pattern)
{
    // An empty pattern matches before each character and at the end: "abc" gives 4.
    if (pattern.isEmpty())
        return static_cast<int>(text.size()) + 1;
    int count = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype hit = text.indexOf(pattern, pos);
        if (hit < 0)
            break;
        ++count;
        // Moving on by one character finds overlaps: "aa" occurs twice in "aaa".
        pos = hit + 1;
    }
    return count;
}

QString& ExtractNthField(QString& out, const QString& text, int n, const QString& separator)
{
    qsizetype start = 0;
    for (int field = 1;; ++field) {
        const qsizetype hit = text.indexOf(separator, start);
        if (hit < 0) {
            out = QStringLiteral("NULL");
            return out;
        }
        // For "a;b;" field 2 is "b;". With n below 1 no field matches, and the search ends in
        // "NULL".
        if (field == n) {
            out = text.mid(start, hit - start + 1);
            return out;
        }
        start = hit + 1;
    }
}

bool FindStringInArray(const QStringList& array, const QString& text, int& index)
{
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (array.at(i) == text) {
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

void NameList::Append(NameListNode* node)
{
    // The list takes ownership, so the node must come from new and be in no other list. A link it
    // still carries is cut here.
    node->m_pNext = nullptr;
    if (m_pTail)
        m_pTail->m_pNext = node;
    else
        m_pHead = node;
    m_pTail = node;
}

void NameList::RemoveAll()
{
    while (m_pHead) {
        NameListNode* next = m_pHead->m_pNext;
        delete m_pHead;
        m_pHead = next;
    }
    // Without this, the next Append would write through a pointer to a deleted node.
    m_pTail = nullptr;
}

int FindStringIndex(const QString& text, const QStringList& list)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
