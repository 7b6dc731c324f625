/*
 * Sends an ICMP echo over a socket and waits for the matching reply. The handle from
 * IcmpCreateFile carries the socket, its kind and a running sequence number; IcmpSendEcho uses all
 * three, and IcmpCloseHandle ends the handle's life. The last-error code is kept per thread and is
 * touched only by its own two functions here.
 */
#include "platform/win/IcmpEcho.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

struct IcmpHandleData
{
    int fd = -1;
    bool raw = false;
    uint16_t sequence = 0;
};

namespace {

thread_local DWORD t_lastError = 0;

// The Internet checksum: the complement of the 16-bit big-endian sum, with carries folded back in.
// An odd last byte counts as the high half of a word. Bytes 08 00 00 00 00 01 00 01 sum to 0x0802
// and give 0xF7FD.
uint16_t Checksum(const unsigned char* data, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += static_cast<uint32_t>(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

} // namespace

void SetLastError(DWORD code) { t_lastError = code; }
DWORD GetLastError() { return t_lastError; }

IcmpHandle IcmpCreateFile()
{
    auto* h = new IcmpHandleData;
    h->fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (h->fd < 0) {
        h->fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        h->raw = true;
    }
    if (h->fd < 0) {
        delete h;
        return INVALID_ICMP_HANDLE;
    }
    return h;
}

BOOL IcmpCloseHandle(IcmpHandle handle)
{
    if (!handle)
        return FALSE;
    ::close(handle->fd);
    delete handle;
    return TRUE;
}

// Every return of 0 leaves the reply untouched.
DWORD IcmpSendEcho(IcmpHandle h, DWORD destination, const QByteArray& data, const IP_OPTION_INFORMATION* options,
                   ICMP_ECHO_REPLY* reply, DWORD timeout)
{
    if (!h || !reply)
        return 0;
    const int ttl = options ? options->Ttl : 128;
    ::setsockopt(h->fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    const uint16_t id = static_cast<uint16_t>(::getpid() & 0xFFFF);
    // A new number for each echo lets the loop below drop a late reply to an earlier one that
    // timed out.
    const uint16_t seq = ++h->sequence;
    QByteArray packet(static_cast<qsizetype>(sizeof(icmphdr)), '\0');
    auto* hdr = reinterpret_cast<icmphdr*>(packet.data());
    hdr->type = ICMP_ECHO;
    hdr->code = 0;
    hdr->un.echo.id = htons(id);
    hdr->un.echo.sequence = htons(seq);
    packet.append(data);
    // Appending may move the packet's bytes, so the header pointer is taken afresh. The checksum
    // comes last, over the data too, while its own field is still zero.
    hdr = reinterpret_cast<icmphdr*>(packet.data());
    hdr->checksum = htons(Checksum(reinterpret_cast<const unsigned char*>(packet.constData()),
                                   static_cast<size_t>(packet.size())));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = destination;
    QElapsedTimer clock;
    clock.start();
    if (::sendto(h->fd, packet.constData(), static_cast<size_t>(packet.size()), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to) < 0)
        return 0;
    char buffer[65536];
    while (true) {
        // The remaining time is worked out anew each round, so unrelated packets cannot prolong
        // the wait.
        const qint64 left = static_cast<qint64>(timeout) - clock.elapsed();
        if (left <= 0)
            return 0;
        pollfd p{h->fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            return 0;
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t n = ::recvfrom(h->fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n <= 0)
            continue;
        const char* icmp = buffer;
        ssize_t size = n;
        if (h->raw) { // raw sockets hand over the IP header too
            // The header length is counted in 4-byte words: 5 means 20 bytes, so a shorter packet
            // than 28 is dropped.
            const size_t ipLength = static_cast<size_t>(reinterpret_cast<const iphdr*>(buffer)->ihl) * 4;
            if (static_cast<size_t>(n) < ipLength + sizeof(icmphdr))
                continue;
            icmp += ipLength;
            size -= static_cast<ssize_t>(ipLength);
        }
        if (size < static_cast<ssize_t>(sizeof(icmphdr)))
            continue;
        const auto* r = reinterpret_cast<const icmphdr*>(icmp);
        if (r->type != ICMP_ECHOREPLY || ntohs(r->un.echo.sequence) != seq)
            continue;
        // Raw sockets also receive replies meant for other processes. On a datagram socket the
        // kernel sets the id itself and delivers only matching replies, so comparing it with ours
        // would fail.
        if (h->raw && ntohs(r->un.echo.id) != id)
            continue;
        reply->Address = from.sin_addr.s_addr;
        reply->Status = 0;
        reply->RoundTripTime = static_cast<DWORD>(clock.elapsed());
        reply->Data = QByteArray(icmp + sizeof(icmphdr), static_cast<qsizetype>(size - static_cast<ssize_t>(sizeof(icmphdr))));
        reply->DataSize = static_cast<WORD>(reply->Data.size());
        return 1;
    }
}
