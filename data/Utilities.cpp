#include "data/Utilities.h"

#include "data/Filter.h"
#include "platform/win/CRuntime.h"

#include <QDate>

QString& FormatDateDMY(const SYSTEMTIME& t, QString& out)
{
    out += QStringLiteral("%1-%2-%3  %4:%5:%6").arg(t.wDay).arg(t.wMonth).arg(t.wYear).arg(t.wHour).arg(t.wMinute).arg(t.wSecond);
    return out;
}

QString& FormatByteSize(QString& out, const QString& value)
{
    const double bytes = static_cast<double>(WcsToInt64(value));
    if (bytes >= 1024.0)
        out = QString::asprintf("%.2f KB", bytes / 1024.0);
    else
        out = QString::asprintf("%.2f Bytes", bytes);
    return out;
}

bool IsDateInRange(const QString& start, const QString& end, const SYSTEMTIME& time)
{
    const QDate from = ParseFilterDate(start);
    const QDate to = ParseFilterDate(end);
    const QDate date = (time.wYear >= 1601) ? QDate(time.wYear, time.wMonth, time.wDay) : QDate();
    return from.isValid() && to.isValid() && date.isValid() && from <= date && date <= to;
}

int CountSubstring(const QString& text, const QString& pattern)
{
    if (pattern.isEmpty())
        return static_cast<int>(text.size()) + 1;
    int count = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype hit = text.indexOf(pattern, pos);
        if (hit < 0)
            break;
        ++count;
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
    m_pTail = nullptr;
}

int FindStringIndex(const QString& text, const QStringList& list)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
