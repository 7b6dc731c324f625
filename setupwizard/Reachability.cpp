/*
 * Sends a single ICMP echo to a host and accepts only an exact copy of its payload as an answer.
 * PingHost first relies on a probe made once per process, then turns the name into an IPv4
 * address, sends, and compares the reply. Setup and name failures are told through the reason
 * text, while a bad reply is told through the last error.
 */
#include "setupwizard/Reachability.h"

#include "platform/win/HostAliases.h"
#include "platform/win/IcmpEcho.h"

#include <arpa/inet.h>
#include <atomic>
#include <netdb.h>
#include <sys/socket.h>

namespace {

std::atomic<bool> g_setUp{false};
std::atomic<bool> g_available{false};

} // namespace

// The exchange lets one caller run the probe; later calls return its stored result. The reason is
// therefore filled only by the call whose probe failed.
BOOL LoadIcmpFunctions(QString& reason)
{
    if (!g_setUp.exchange(true)) {
        // The echo service is part of the system; it is there when an ICMP socket can be had.
        IcmpHandle probe = IcmpCreateFile();
        if (probe == INVALID_ICMP_HANDLE) {
            reason = QStringLiteral("Could not load up the ICMP DLL\n");
        } else {
            IcmpCloseHandle(probe);
            g_available = true;
        }
    }
    return g_available ? TRUE : FALSE;
}

BOOL PingHost(const QString& host, QString& reason, DWORD& replyAddress, DWORD& roundTripTime)
{
    if (!LoadIcmpFunctions(reason))
        return FALSE;
    const QByteArray name = ResolveHostAlias(host).toLocal8Bit();
    in_addr address{};
    // A dotted IPv4 address is used directly, and anything else goes to the resolver. AF_INET in
    // the hints is what makes the cast to sockaddr_in below valid.
    if (::inet_pton(AF_INET, name.constData(), &address) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* list = nullptr;
        if (::getaddrinfo(name.constData(), nullptr, &hints, &list) != 0 || !list) {
            reason = QStringLiteral("Could not resolve the host name ") + host;
            return FALSE;
        }
        address = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr; // the first address only
        ::freeaddrinfo(list);
    }
    IcmpHandle handle = IcmpCreateFile();
    if (handle == INVALID_ICMP_HANDLE) {
        reason = QStringLiteral("Could not get a valid ICMP handle\n");
        return FALSE;
    }
    const QByteArray data(32, 'E');
    IP_OPTION_INFORMATION options;
    options.Ttl = 10;
    ICMP_ECHO_REPLY reply;
    const DWORD replies = IcmpSendEcho(handle, address.s_addr, data, &options, &reply, 5000);
    BOOL result = FALSE;
    // Without a reply, the reason is left untouched here.
    if (replies == 1) {
        if (reply.Status != 0) {
            SetLastError(reply.Status);
        } else if (reply.DataSize != 32) {
            SetLastError(59);
        } else if (reply.Data != data) {
            SetLastError(59);
        } else {
            result = TRUE;
        }
    }
    IcmpCloseHandle(handle);
    // On failure the caller's two values keep what they held.
    if (result) {
        replyAddress = reply.Address;
        roundTripTime = reply.RoundTripTime;
    }
    return result;
}
