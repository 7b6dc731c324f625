#pragma once
// Small routines that many parts of the program share: the error record of queries and
// report builders, error texts and boxes, date and size formatting, a date-range test on the
// filter's date texts, string searching and field splitting, and the list of directory groups.

#include "platform/win/SystemErrors.h"
#include "platform/win/SystemTime.h"

#include <QString>
#include <QStringList>

class CImageList;

// What a query or report builder failed with. The code stays 0; callers decide on the
// builder's result and show the message when it is not empty.
class CErrorInfo
{
public:
    CErrorInfo() = default;
    void SetMessage(QString message) { m_strMessage = std::move(message); }
    QString GetMessageText() const { return m_strMessage; }
    int m_nCode = 0;

private:
    QString m_strMessage;
};

// "Error:%d-%s" of the code and the system's text for it (the text keeps its line break).
QString& FormatSystemError(QString& out, DWORD code);
// The same text followed directly by the context, in the product message box (error icon).
void ShowSystemError(DWORD code, const QString& context);
// The symbolic name of a directory-service error code, or an empty text.
QString& GetAdsErrorName(QString& out, HRESULT code);
// A COM or directory-service failure with the service's extended error and the context.
void ShowAdsError(HRESULT code, const QString& context);
// The text ShowAdsError shows.
QString AdsErrorText(HRESULT code, const QString& context);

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

// The directory server named on line 2 of the current server's settings file; out stays as
// it was when the file cannot be opened. Always 1.
int ReadDirectoryServerName(QString& out);

// A 16 x 16 image list from a bitmap resource, white transparent.
BOOL CreateImageList16(CImageList& list, UINT bitmapId);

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
