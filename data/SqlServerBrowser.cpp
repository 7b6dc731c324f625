/*
 * Finds SQL Server instances with one UDP request. DiscoverSqlServerInstances sends the request
 * byte to the configured target, polls until the time-out and hands each datagram to
 * ParseSqlBrowserAnswer, whose names it merges without regard to case. A broadcast collects
 * answers until the time runs out, while a single computer gets a connected socket and one answer.
 * Failures are not reported: the caller gets an empty list, or what was found until then.
 */
#include "data/SqlServerBrowser.h"

#include "platform/win/Registry.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkInterface>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char kBroadcastRequest = 0x02; // every instance of every computer that hears it
constexpr unsigned char kAnswerType = 0x05;
// An answer's text is at most 64 KiB by its length field; nothing longer is read.
constexpr int kMaxDatagram = 65535 + 3;

class Socket
{
public:
    // A failed socket() leaves -1 here and nothing is thrown, so fd() has to be checked before
    // use.
    Socket() : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time, perhaps after the number was given to
    // another file.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// The limited broadcast, or the directed broadcast of a segment this computer is on.
bool IsBroadcast(const QString& address)
{
    const QHostAddress a(address);
    if (a == QHostAddress(QHostAddress::Broadcast))
        return true;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (!e.broadcast().isNull() && e.broadcast() == a)
                return true;
    return false;
}

} // namespace

SqlBrowserTarget ConfiguredSqlBrowserTarget()
{
    SqlBrowserTarget t;
    t.address = GetRegistryString(SettingsRegistryKey(), QStringLiteral("SqlBrowserAddress"),
                                  QStringLiteral("255.255.255.255")).trimmed();
    const int port = GetRegistryInt(SettingsRegistryKey(), QStringLiteral("SqlBrowserPort"), 1434);
    // The range is checked before the cast, because quint16 would wrap: 65537 would become port 1.
    t.port = (port > 0 && port < 65536) ? static_cast<quint16>(port) : 1434;
    // A negative setting becomes 0 and so turns discovery off too.
    t.timeoutMs = std::max(0, GetRegistryInt(SettingsRegistryKey(), QStringLiteral("SqlBrowserTimeout"), 1000));
    return t;
}

QStringList ParseSqlBrowserAnswer(const QByteArray& datagram)
{
    if (datagram.size() < 3 || static_cast<unsigned char>(datagram[0]) != kAnswerType)
        return {};
    // The length has its low byte first: 0x2C 0x01 gives 300. The unsigned casts keep bytes above
    // 0x7F from turning negative, and mid() takes what is there when the length exceeds the
    // datagram.
    const int length = static_cast<unsigned char>(datagram[1]) | (static_cast<unsigned char>(datagram[2]) << 8);
    const QString text = QString::fromLocal8Bit(datagram.mid(3, length));
    QStringList names;
    // Records end in ";;"; within one, names and values alternate.
    for (const QString& record : text.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QStringList fields = record.split(QLatin1Char(';'));
        QString server, instance;
        // Steps by name and value pairs; a last name without a value is left out.
        for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
            if (fields[i].compare(QLatin1String("ServerName"), Qt::CaseInsensitive) == 0)
                server = fields[i + 1].trimmed();
            else if (fields[i].compare(QLatin1String("InstanceName"), Qt::CaseInsensitive) == 0)
                instance = fields[i + 1].trimmed();
        }
        if (server.isEmpty())
            continue;
        // HOST with instance SALES gives "HOST\SALES"; HOST with MSSQLSERVER, the default
        // instance, gives "HOST".
        names << (instance.isEmpty() || instance.compare(QLatin1String("MSSQLSERVER"), Qt::CaseInsensitive) == 0
                      ? server
                      : server + QLatin1Char('\\') + instance);
    }
    return names;
}

QStringList DiscoverSqlServerInstances(const SqlBrowserTarget& target)
{
    if (target.timeoutMs <= 0)
        return {};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(target.port);
    // inet_pton takes dotted IPv4 only, so a host name in the setting ends here with an empty
    // list.
    if (::inet_pton(AF_INET, target.address.toLatin1().constData(), &to.sin_addr) != 1)
        return {};
    Socket s;
    if (s.fd() < 0)
        return {};
    const bool broadcast = IsBroadcast(target.address);
    if (broadcast) {
        // Without SO_BROADCAST the system refuses to send to a broadcast address.
        const int on = 1;
        ::setsockopt(s.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        if (::sendto(s.fd(), &kBroadcastRequest, 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 1)
            return {};
    } else {
        // One computer: a connected socket hears at once when nothing listens there.
        if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 ||
            ::send(s.fd(), &kBroadcastRequest, 1, 0) != 1)
            return {};
    }
    QStringList found;
    QByteArray buffer(kMaxDatagram, '\0');
    QElapsedTimer clock;
    clock.start();
    // The remaining time is worked out anew each round, also after an interrupted poll, so a
    // stream of answers cannot stretch the wait beyond the time-out.
    for (qint64 left = target.timeoutMs; left > 0; left = target.timeoutMs - clock.elapsed()) {
        pollfd p{s.fd(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = ::recv(s.fd(), buffer.data(), buffer.size(), 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            break; // refused: no browser at that address
        }
        // Only the first n bytes belong to this answer; the buffer may still hold the end of a
        // longer one before it.
        for (const QString& name : ParseSqlBrowserAnswer(buffer.left(static_cast<int>(n))))
            if (!found.contains(name, Qt::CaseInsensitive))
                found << name;
        // One computer answers once; a broadcast waits for everyone until the time-out.
        if (!broadcast)
            break;
    }
    return found;
}
