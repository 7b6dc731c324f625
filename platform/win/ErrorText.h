#pragma once
// The error record of queries and report builders and the texts of system and
// directory-service failure codes, as the program shows and logs them.

#include "platform/win/SystemErrors.h"

#include <QString>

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
// The symbolic name of a directory-service error code, or an empty text.
QString& GetAdsErrorName(QString& out, HRESULT code);
// The text ShowAdsError shows.
QString AdsErrorText(HRESULT code, const QString& context);
