/*
 * Speaks just enough LDAP over loopback TCP to answer, refuse or ignore requests as the chosen
 * mode demands. The constructor binds a port and starts one thread, whose poll loop accepts
 * connections, gathers their bytes and cuts them into complete BER messages. Answer turns each
 * message into a reply from the mode and that connection's own state, using the small encoders
 * above it. The connection list belongs to the thread alone; other threads see only atomic
 * counters, and a pipe wakes the loop at destruction.
 */
#include "support/FakeDirectory.h"

#include <QByteArray>
#include <QList>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kStartTlsOid = "1.3.6.1.4.1.1466.20037";
const QByteArray kPagedResultsOid = "1.2.840.113556.1.4.319";

// --- BER, as far as LDAP messages need it -------------------------------------------------

QByteArray Tlv(unsigned char tag, const QByteArray& content)
{
    QByteArray out(1, char(tag));
    const qsizetype n = content.size();
    // Lengths below 128 take one byte. Longer ones take 0x80 plus the count of length bytes, then
    // the length with its high byte first: 300 becomes 82 01 2C.
    if (n < 0x80) {
        out.append(char(n));
    } else {
        QByteArray length;
        for (qsizetype v = n; v > 0; v >>= 8)
            length.prepend(char(v & 0xFF));
        out.append(char(0x80 | length.size())).append(length);
    }
    return out + content;
}

QByteArray Integer(unsigned char tag, int value)
{
    QByteArray bytes;
    // The body runs at least once, so that zero still gets its one content byte.
    do {
        bytes.prepend(char(value & 0xFF));
        value >>= 8;
    } while (value > 0);
    // BER integers are signed, so a first byte with its top bit set would read as negative; 128 is
    // therefore sent as 00 80.
    if (static_cast<unsigned char>(bytes[0]) & 0x80)
        bytes.prepend('\0');
    return Tlv(tag, bytes);
}

QByteArray Text(const QByteArray& s) { return Tlv(0x04, s); }

struct Element
{
    unsigned char tag = 0;
    qsizetype start = 0;  // of the whole element
    qsizetype offset = 0; // of the content
    qsizetype length = 0;
    qsizetype End() const { return offset + length; }
};

// The element at pos, when it is complete in the buffer.
bool ReadElement(const QByteArray& in, qsizetype pos, Element* e)
{
    // A tag and one length byte are the least an element can have. To Serve, false means waiting
    // for more bytes; to Answer, it means leaving the request unanswered.
    if (pos + 2 > in.size())
        return false;
    e->start = pos;
    e->tag = static_cast<unsigned char>(in[pos++]);
    qsizetype length = static_cast<unsigned char>(in[pos++]);
    if (length & 0x80) {
        const int bytes = length & 0x7F;
        if (pos + bytes > in.size())
            return false;
        length = 0;
        for (int i = 0; i < bytes; ++i)
            length = (length << 8) | static_cast<unsigned char>(in[pos++]);
    }
    e->offset = pos;
    e->length = length;
    // The fields are filled in even when the content is still incomplete, so callers must test the
    // result before using them.
    return e->End() <= in.size();
}

// --- the answers ------------------------------------------------------------------------------

QByteArray Message(const QByteArray& id, const QByteArray& op) { return Tlv(0x30, id + op); }

QByteArray Result(unsigned char tag, int code, const QByteArray& text = {})
{
    return Tlv(tag, Integer(0x0a, code) + Text({}) + Text(text));
}

QByteArray Entry(const QByteArray& dn, const QList<std::pair<QByteArray, QByteArray>>& attributes)
{
    QByteArray list;
    for (const auto& a : attributes)
        list += Tlv(0x30, Text(a.first) + Tlv(0x31, Text(a.second)));
    return Tlv(0x64, Text(dn) + Tlv(0x30, list));
}

QByteArray PagedDone(const QByteArray& id, const QByteArray& cookie)
{
    // The control's value is BER of its own, wrapped in an octet string: a size estimate of 0
    // (unknown) and the cookie. A cookie that isn't empty tells the client to ask for another
    // page.
    const QByteArray value = Tlv(0x30, Integer(0x02, 0) + Text(cookie));
    return Tlv(0x30, id + Result(0x65, 0) + Tlv(0xa0, Tlv(0x30, Text(kPagedResultsOid) + Text(value))));
}

struct Connection
{
    int fd = -1;
    QByteArray in = {};
    bool tlsAnswered = false;
    int subtreePages = 0;
};

// The answers to one request; nothing for requests that go unanswered.
QByteArray Answer(FakeDirectory::Mode mode, Connection& c, const QByteArray& request)
{
    using Mode = FakeDirectory::Mode;
    Element message, id, op;
    if (!ReadElement(request, 0, &message) || !ReadElement(request, message.offset, &id) ||
        !ReadElement(request, id.End(), &op))
        return {};
    // The message ID is copied with its tag and length, so each reply repeats it byte for byte and
    // the client can match it to its request.
    const QByteArray idBytes = request.mid(id.start, id.End() - id.start);
    const QByteArray body = request.mid(op.offset, op.length);
    if (op.tag == 0x77 && body.contains(kStartTlsOid)) { // ExtendedRequest: StartTLS
        if (mode == Mode::Silent || c.tlsAnswered)
            return {};
        c.tlsAnswered = true;
        if (mode == Mode::GrantsStartTls)
            return Message(idBytes, Tlv(0x78, Integer(0x0a, 0) + Text({}) + Text({}) + Tlv(0x8a, kStartTlsOid)));
        return Message(idBytes, Tlv(0x78, Integer(0x0a, 52) + Text({}) + Text("TLS is not offered")));
    }
    // Past StartTLS, the other three modes stay silent for good, and the client has to rely on its
    // own timeout.
    if (mode != Mode::BusyAfterFirstPage)
        return {};
    if (op.tag == 0x60) // BindRequest
        return Message(idBytes, Result(0x61, 0));
    if (op.tag != 0x63) // only searches besides
        return {};
    Element base, scope;
    // A search request starts with the base DN and the scope. Nothing after them is read, so
    // filter and attribute list don't change the answer.
    if (!ReadElement(request, op.offset, &base) || !ReadElement(request, base.End(), &scope))
        return {};
    const QByteArray dn = request.mid(base.offset, base.length);
    const int scopeValue = scope.length > 0 ? static_cast<unsigned char>(request[scope.offset]) : 0;
    if (scopeValue == 0) { // a read of one object
        const QByteArray entry = dn.isEmpty() ? Entry(dn, {{"defaultNamingContext", "DC=fake,DC=test"}})
                                              : Entry(dn, {{"objectClass", "domainDNS"}});
        return Message(idBytes, entry) + Message(idBytes, Result(0x65, 0));
    }
    // Pages are counted per connection and the cookie sent back isn't looked at: the first subtree
    // search gets the groups, each later one gets result 51. A new connection starts over.
    if (++c.subtreePages > 1)
        return Message(idBytes, Result(0x65, 51, "The server is busy"));
    QByteArray out;
    for (const char* name : {"Sales", "Support"}) {
        const QByteArray cn(name);
        out += Message(idBytes, Entry("CN=" + cn + ",DC=fake,DC=test",
                                      {{"objectClass", "group"}, {"cn", cn}, {"mail", cn.toLower() + "@fake.test"}}));
    }
    return out + PagedDone(idBytes, "more");
}

} // namespace

FakeDirectory::FakeDirectory(Mode mode) : m_mode(mode)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, so the system picks a free one; getsockname below
    // reads back which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // On failure no thread is started and the port stays 0; the destructor copes with this through
    // its checks on the descriptors and on joinable.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::pipe(m_wake) != 0)
        return;
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

FakeDirectory::~FakeDirectory()
{
    if (m_wake[1] >= 0 && ::write(m_wake[1], "x", 1) < 0) {
        // the thread is told by the closed pipe below
    }
    // The thread must end before the descriptors are closed, because it polls them until then.
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

QString FakeDirectory::Address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void FakeDirectory::Serve()
{
    std::vector<Connection> connections;
    while (true) {
        // Slots 0 and 1 are fixed, so connection i sits in slot i + 2. The list is rebuilt each
        // round because connections come and go.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const Connection& c : connections)
            fds.push_back({c.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0 || fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd >= 0) {
                connections.push_back(Connection{fd});
                ++m_connections;
                ++m_open;
            }
        }
        // The bound is the number of polled slots, not of connections: one accepted just above has
        // no slot yet and waits for the next round.
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            Connection& c = connections[i - 2];
            char buffer[4096];
            const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
            if (n <= 0) { // the client went
                ::close(c.fd);
                // The entry is only marked here. Erasing it at once would shift the later
                // connections away from their poll slots; erase_if removes it after the loop.
                c.fd = -1;
                --m_open;
                continue;
            }
            c.in.append(buffer, n);
            Element message;
            // One read may bring several messages or part of one. Complete ones are answered in
            // order, and the rest stays in the buffer for the next read.
            while (ReadElement(c.in, 0, &message)) {
                const QByteArray reply = Answer(m_mode, c, c.in.left(message.End()));
                c.in.remove(0, message.End());
                if (!reply.isEmpty() && ::write(c.fd, reply.constData(), reply.size()) != reply.size())
                    break;
            }
        }
        std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
    }
    for (const Connection& c : connections)
        ::close(c.fd);
}
