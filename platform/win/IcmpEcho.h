#pragma once
// Stand-in for the platform's ICMP echo service (IcmpCreateFile, IcmpSendEcho,
// IcmpCloseHandle): an unprivileged ICMP socket, or a raw socket where those are not allowed.

#include "platform/win/WinTypes.h"

#include <QByteArray>

struct IcmpHandleData;
using IcmpHandle = IcmpHandleData*;
inline IcmpHandle const INVALID_ICMP_HANDLE = nullptr;

struct IP_OPTION_INFORMATION
{
    BYTE Ttl = 128;
    BYTE Tos = 0;
    BYTE Flags = 0;
};

struct ICMP_ECHO_REPLY
{
    DWORD Address = 0;       // the responder, in network byte order as Windows keeps it
    DWORD Status = 0;        // 0 = success
    DWORD RoundTripTime = 0; // milliseconds
    QByteArray Data;         // the echoed bytes
    WORD DataSize = 0;
};

IcmpHandle IcmpCreateFile();
// Sends one echo to the IPv4 address (network byte order) and waits up to timeout ms;
// the number of replies (0 or 1), with the reply filled in.
DWORD IcmpSendEcho(IcmpHandle handle, DWORD destination, const QByteArray& data, const IP_OPTION_INFORMATION* options,
                   ICMP_ECHO_REPLY* reply, DWORD timeout);
BOOL IcmpCloseHandle(IcmpHandle handle);

// The thread's last-error code, as the echo check sets it.
void SetLastError(DWORD code);
DWORD GetLastError();
