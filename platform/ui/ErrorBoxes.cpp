#include "platform/ui/ErrorBoxes.h"

#include "platform/ui/MessageBox.h"
#include "platform/win/ErrorText.h"

void ShowSystemError(DWORD code, const QString& context)
{
    QString text;
    FormatSystemError(text, code);
    ShowProductMessage(text + context, MB_ICONERROR);
}

void ShowFileError(int err, const QString& context)
{
    // A failure that left no error number (a writer's own refusal) has no reason to name.
    if (err == 0)
        ShowProductMessage(context, MB_ICONERROR);
    else
        ShowSystemError(Win32ErrorFromErrno(err), context);
}

void ShowAdsError(HRESULT code, const QString& context)
{
    ShowProductMessage(AdsErrorText(code, context), MB_ICONERROR);
}
