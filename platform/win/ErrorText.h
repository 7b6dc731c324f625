#pragma once
// The error record of queries and report builders and the texts of system and
// directory-service failure codes, as the program shows and logs them.

#include "platform/win/SystemErrors.h"

#include <QString>

// What a query or report builder failed with. The code stays 0; callers decide on the
// builder's result and show the message when it is not empty. A builder that read its data
// and found nothing to report marks that: its false then stands for an empty report, which
// a caller may still save, and not for a read that failed.
class CErrorInfo
{
public:
    CErrorInfo() = default;
    void SetMessage(QString message) { m_strMessage = std::move(message); }
    QString GetMessageText() const { return m_strMessage; }
    void SetNothingFound() { m_bNothingFound = true; }
    bool NothingFound() const { return m_bNothingFound; }
    int m_nCode = 0;

private:
    QString m_strMessage;
    bool m_bNothingFound = false;
};

// "Error:%d-%s" of the code and the system's text for it (the text keeps its line break).
QString& FormatSystemError(QString& out, DWORD code);
// The symbolic name of a directory-service error code, or an empty text.
QString& GetAdsErrorName(QString& out, HRESULT code);
// The text ShowAdsError shows.
QString AdsErrorText(HRESULT code, const QString& context);

// "<what> could not be written to the folder <folder>: <reason>." for a file whose writing
// failed (a full disk, a file-size limit, a folder that went away): the reason as the file
// object or the system (SystemErrorReason) gives it.
QString FileWriteFailureText(const QString& what, const QString& filePath, const QString& reason);
// The system's text for an errno value; 0 stands for a fault the system did not name.
QString SystemErrorReason(int err);
