#pragma once
// Whether a host answers one ICMP echo request, and why not when the reason is known. The
// failure texts that end in a line break carry it into the caller's "Reason" line.

#include "platform/win/WinTypes.h"

#include <QString>

// TRUE when exactly one correct echo reply came back (32 bytes of 'E', sent with time to live
// 10, waited for 5000 ms); the reply's responder (IPv4, network byte order) and round-trip
// time in milliseconds then go to the two values.
BOOL PingHost(const QString& host, QString& reason, DWORD& replyAddress, DWORD& roundTripTime);
// TRUE when the echo service is available; set up once per process and never retried.
BOOL LoadIcmpFunctions(QString& reason);
