#pragma once
// Small routines that many parts of the program share: date and size formatting, a
// date-range test on the filter's date texts, string searching and field splitting, and the
// list of directory groups.

#include "platform/win/SystemTime.h"

#include <QString>
#include <QStringList>

// Appends "d-m-yyyy  h:m:s" (no leading zeros) to out.
QString& FormatDateDMY(const SYSTEMTIME& time, QString& out);
// A byte count given as text: "%.2f KB" from 1024 up, else "%.2f Bytes".
QString& FormatByteSize(QString& out, const QString& value);
// Whether the date of time lies between the two filter date texts ("m-d-yyyy"), both included.
bool IsDateInRange(const QString& start, const QString& end, const SYSTEMTIME& time);
// Occurrences of pattern in text, overlapping ones counted.
int CountSubstring(const QString& text, const QString& pattern);
// The n-th field (from 1) with the first character of the separator that ends it, or "NULL".
QString& ExtractNthField(QString& out, const QString& text, int n, const QString& separator);
// Whether the array holds the text exactly; the index of the first match.
bool FindStringInArray(const QStringList& array, const QString& text, int& index);
// The index of the first element equal to the text with letter case ignored, -1 when none.
int FindStringIndex(const QString& text, const QStringList& list);

// One directory group with its members, in a list that owns its nodes.
struct NameListNode
{
    QString m_strName;
    QString m_strMail;
    QStringList m_arrMemberAliases;
    QStringList m_arrMemberMails;
    NameListNode* m_pNext = nullptr;
};

class NameList
{
public:
    NameList() = default;
    ~NameList() { RemoveAll(); }
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;
    void Append(NameListNode* node);
    void RemoveAll();
    NameListNode* m_pHead = nullptr;
    NameListNode* m_pTail = nullptr;
};
