/*
 * Builds the failure texts from three sources: system codes, directory-service codes and failed
 * file writes. AdsErrorText is the widest: it sorts a code by its bits into a directory name, a
 * system text or bare hex digits, and for the first two adds what the directory reports as its
 * extended error.
 */
#include "platform/win/ErrorText.h"

#include <QFileInfo>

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

} // namespace

QString& FormatSystemError(QString& out, DWORD code)
{
    // The code is printed signed, so 0x80070005 reads -2147024891. The system text goes in last,
    // so a percent sign in it is not taken for a place marker.
    out = QStringLiteral("Error:%1-%2").arg(static_cast<int>(code)).arg(SystemErrorText(code));
    out.truncate(259);
    return out;
}

// A code with both bits but no entry in the table, such as 0x80005011, leaves the text empty, as
// does a code of another kind.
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

QString FileWriteFailureText(const QString& what, const QString& filePath, const QString& reason)
{
    // Only the folder of the path is shown, so `what` has to name the file. The three texts are
    // filled in by one call, so a "%1" inside a path stays as it is.
    return QStringLiteral("%1 could not be written to the folder %2: %3.")
        .arg(what, QFileInfo(filePath).absolutePath(), reason.isEmpty() ? SystemErrorReason(0) : reason);
}

QString SystemErrorReason(int err)
{
    return err != 0 ? qt_error_string(err) : QStringLiteral("the write failed");
}
