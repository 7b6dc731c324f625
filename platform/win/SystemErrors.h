#pragma once
// System error codes as the program reports them: the Win32 codes and their texts, the
// mapping from the errno values that the stand-ins meet, and the directory service's last
// extended error (ADsGetLastError), kept per thread.

#include "platform/win/WinTypes.h"

#include <QString>

// The system's text for a Win32 error code, with the system's trailing "\r\n"; an empty
// text when the code is not known.
QString SystemErrorText(DWORD code);
// The Win32 code that stands for an errno value.
DWORD Win32ErrorFromErrno(int err);

// HRESULT helpers.
using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT HResultFromWin32(DWORD code)
{
    return code == 0 ? 0 : static_cast<HRESULT>((code & 0x0000FFFF) | 0x80070000);
}

// The directory service's extended error of the calling thread.
void ADsSetLastError(DWORD error, const QString& errorText, const QString& provider);
HRESULT ADsGetLastError(DWORD* error, QString* errorText, QString* provider);
