#pragma once
// Failure codes shown in the product message box with their texts.

#include "platform/win/SystemErrors.h"

#include <QString>

// The same text followed directly by the context, in the product message box (error icon).
void ShowSystemError(DWORD code, const QString& context);
// A failed save or file operation: the system's error number shown as the Windows code that
// means the same (permission denied is 5, "Access is denied."), then the context; without an
// error number (0), the context alone.
void ShowFileError(int err, const QString& context);
// A COM or directory-service failure with the service's extended error and the context.
void ShowAdsError(HRESULT code, const QString& context);
