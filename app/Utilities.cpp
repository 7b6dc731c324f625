#include "app/Utilities.h"

#include "app/ServerSettings.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/CRuntime.h"
#include "scan/ServerSettingsReader.h"

#include <QDate>

namespace {

struct AdsName { HRESULT code; const char* name; };
// Directory-service codes carry both bits of 0x5000; codes of other facilities that share one
// of them (the task scheduler's 0x8004130x) are not directory errors.
const AdsName kAdsNames[] = {
    {static_cast<HRESULT>(0x80005000), "E_ADS_BAD_PATHNAME"},
    {static_cast<HRESULT>(0x80005001), "E_ADS_INVALID_DOMAIN_OBJECT"},
    {static_cast<HRESULT>(0x80005002), "E_ADS_INVALID_USER_OBJECT"},
    {static_cast<HRESULT>(0x80005003), "E_ADS_INVALID_COMPUTER_OBJECT"},
    {static_cast<HRESULT>(0x80005004), "E_ADS_UNKNOWN_OBJECT"},
    {static_cast<HRESULT>(0x80005005), "E_ADS_PROPERTY_NOT_SET"},
    {static_cast<HRESULT>(0x80005006), "E_ADS_PROPERTY_NOT_SUPPORTED"},
    {static_cast<HRESULT>(0x80005007), "E_ADS_PROPERTY_INVALID"},
    {static_cast<HRESULT>(0x80005008), "E_ADS_BAD_PARAMETER"},
    {static_cast<HRESULT>(0x80005009), "E_ADS_OBJECT_UNBOUND"},
    {static_cast<HRESULT>(0x8000500A), "E_ADS_PROPERTY_NOT_MODIFIED"},
    {static_cast<HRESULT>(0x8000500B), "E_ADS_PROPERTY_MODIFIED"},
    {static_cast<HRESULT>(0x8000500C), "E_ADS_CANT_CONVERT_DATATYPE"},
    {static_cast<HRESULT>(0x8000500D), "E_ADS_PROPERTY_NOT_FOUND"},
    {static_cast<HRESULT>(0x8000500E), "E_ADS_OBJECT_EXISTS"},
    {static_cast<HRESULT>(0x8000500F), "E_ADS_SCHEMA_VIOLATION"},
    {static_cast<HRESULT>(0x80005010), "E_ADS_COLUMN_NOT_SET"},
    {static_cast<HRESULT>(0x80005014), "E_ADS_INVALID_FILTER"},
};

// The month, day and year of a filter date text ("m-d-yyyy").
QDate ParseFilterDate(const QString& text)
{
    int month = 0;
    int day = 0;
    int year = 0;
    const qsizetype first = text.indexOf(QLatin1Char('-'));
    if (first < 0) {
        year = WcsToLong(text);
    } else {
        month = WcsToLong(text.left(first));
        const qsizetype second = text.indexOf(QLatin1Char('-'), first + 1);
        if (second < 0) {
            year = WcsToLong(text);
        } else {
            day = WcsToLong(text.mid(first + 1, second - first - 1));
            year = WcsToLong(text.mid(second + 1));
        }
    }
    // Years before 1601 are not representable as system times either.
    if (year < 1601 || year > 30827)
        return QDate();
    return QDate(year, month, day);
}

} // namespace

QString& FormatSystemError(QString& out, DWORD code)
{
    out = QStringLiteral("Error:%1-%2").arg(static_cast<int>(code)).arg(SystemErrorText(code));
    out.truncate(259);
    return out;
}

void ShowSystemError(DWORD code, const QString& context)
{
    QString text;
    FormatSystemError(text, code);
    ShowProductMessage(text + context, MB_ICONERROR);
}

QString& GetAdsErrorName(QString& out, HRESULT code)
{
    out.clear();
    if ((code & 0x5000) != 0x5000)
        return out;
    for (const AdsName& n : kAdsNames) {
        if (n.code == code) {
            out = QString::fromLatin1(n.name);
            break;
        }
    }
    return out;
}

QString AdsErrorText(HRESULT code, const QString& context)
{
    QString text;
    if ((code & 0x5000) == 0x5000) {
        GetAdsErrorName(text, code);
    } else if ((static_cast<DWORD>(code) & 0x1FFF0000u) != 0x00070000u) {
        return QStringLiteral("%1").arg(static_cast<DWORD>(code), 0, 16).toUpper() + context;
    } else {
        text = SystemErrorText(static_cast<DWORD>(code) & 0xFFFFu);
        if (text.isEmpty())
            text = QStringLiteral("Error %1").arg(static_cast<long>(code));
    }
    DWORD extended = 0;
    QString extendedText;
    QString provider;
    if (ADsGetLastError(&extended, &extendedText, &provider) == S_OK && extended != 13 && !extendedText.isEmpty())
        text += QStringLiteral("  -- Extended Error --- ") + provider + QStringLiteral(" : ") + extendedText;
    return text + context;
}

void ShowAdsError(HRESULT code, const QString& context)
{
    ShowProductMessage(AdsErrorText(code, context), MB_ICONERROR);
}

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

int ReadDirectoryServerName(QString& out)
{
    ServerSettings file;
    if (ReadServerSettingsFile(file, CurrentServerSettingsPath()))
        out = file.GetDirectoryServer();
    return 1;
}

BOOL CreateImageList16(CImageList& list, UINT bitmapId)
{
    if (!list.Create(16, 16))
        return FALSE;
    list.Add(LoadBitmapResource(bitmapId), Qt::white);
    return TRUE;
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
