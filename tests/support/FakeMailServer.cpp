/*
 * Runs a scripted mail server: a listener thread accepts connections and gives each a thread,
 * where Serve wraps the socket in a Peer and runs the dialogue to its end. The reading and writing
 * loops wait in short slices and look at the shared stop flag between them, so the destructor can
 * set it and join. One certificate, made once per process, is shared by all servers.
 * FakeImapDialogue builds a dialogue that offers each command to the misbehaviour hook before
 * answering it.
 */
#include "support/FakeMailServer.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <future>
#include <mutex>
#include <vector>

namespace {

// The longest single wait in the polling loops, and so roughly how long a set stop flag can go
// unseen.
constexpr int kPollMs = 100;

struct Identity
{
    QString caFile;
    QSslCertificate certificate;
    QSslKey key;
};

const Identity& ServerIdentity()
{
    static Identity identity;
    static std::once_flag once;
    // Several threads may ask for the identity at once; one runs openssl while the others wait for
    // it to finish.
    std::call_once(once, [] {
        // Static, because clients open the certificate by its path: the folder has to outlive this
        // call.
        static QTemporaryDir folder;
        const QString cert = folder.filePath(QStringLiteral("cert.pem"));
        const QString key = folder.filePath(QStringLiteral("key.pem"));
        // The certificate is self-signed and so serves as its own CA file. It names the IP address
        // as an alternative name because clients compare it with the host they connect to.
        QProcess::execute(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                           QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                           QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                           QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                           key, QStringLiteral("-out"), cert});
        identity.caFile = cert;
        identity.certificate = QSslCertificate::fromPath(cert).value(0);
        QFile k(key);
        if (k.open(QIODevice::ReadOnly))
            identity.key = QSslKey(k.readAll(), QSsl::Ec);
    });
    return identity;
}

// A listener that hands out the socket descriptors of its connections.
class Listener : public QTcpServer
{
public:
    qintptr descriptor = -1;

protected:
    // Keeping just the descriptor avoids a socket object on the listener's thread; Serve makes the
    // socket on the thread that uses it.
    void incomingConnection(qintptr handle) override { descriptor = handle; }
};

} // namespace

QByteArray FakeMailServer::Peer::ReadLine()
{
    while (true) {
        // Buffered lines are handed out before the connection is checked, so lines already read
        // survive the client's leaving. An empty line from the client gives the same result as its
        // departure.
        const qsizetype end = m_buffer.indexOf("\r\n");
        if (end >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 2);
            return line;
        }
        if (m_stop || m_socket.state() != QAbstractSocket::ConnectedState)
            return {};
        if (m_socket.bytesAvailable() > 0 || m_socket.waitForReadyRead(kPollMs))
            m_buffer += m_socket.readAll();
    }
}

bool FakeMailServer::Peer::Send(const QByteArray& bytes)
{
    constexpr qsizetype kPiece = 1 << 20;
    // Each piece is drained before the next is queued, so a huge message isn't buffered twice
    // over: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
    for (qsizetype done = 0; done < bytes.size(); done += kPiece) {
        if (m_stop || m_socket.state() != QAbstractSocket::ConnectedState)
            return false;
        m_socket.write(bytes.mid(done, kPiece));
        while (m_socket.bytesToWrite() > 0) {
            if (m_stop || m_socket.state() != QAbstractSocket::ConnectedState)
                return false;
            m_socket.waitForBytesWritten(kPollMs);
        }
    }
    return true;
}

void FakeMailServer::Peer::StartTls()
{
    m_socket.startServerEncryption();
    m_socket.waitForEncrypted(10000);
}

void FakeMailServer::Peer::KeepSilent()
{
    while (!m_stop && m_socket.state() == QAbstractSocket::ConnectedState) {
        if (m_socket.waitForReadyRead(kPollMs))
            m_socket.readAll();
    }
}

FakeMailServer::FakeMailServer(Start start, Dialogue dialogue) : m_dialogue(std::move(dialogue))
{
    ServerIdentity();
    std::promise<void> listening;
    std::future<void> ready = listening.get_future();
    m_thread = std::thread([this, start, &listening] {
        Listener listener;
        // Port 0 asks the system for a free port. It is stored before the promise is fulfilled, so
        // Port() is right once the constructor returns.
        listener.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        m_port = listener.serverPort();
        listening.set_value();
        std::vector<std::thread> connections;
        while (!m_stop) {
            if (!listener.waitForNewConnection(kPollMs) || listener.descriptor < 0)
                continue;
            connections.emplace_back([this, start, descriptor = listener.descriptor] { Serve(start, descriptor); });
            // Reset so that the same descriptor isn't served twice.
            listener.descriptor = -1;
        }
        // The connection threads use this object, so they must end before the listener thread
        // does, which the destructor joins.
        for (std::thread& t : connections)
            t.join();
    });
    ready.wait();
}

void FakeMailServer::Serve(Start start, qintptr descriptor)
{
    QSslSocket socket;
    socket.setSocketDescriptor(descriptor);
    // Set for plain connections too, since their dialogue may call StartTls later.
    socket.setLocalCertificate(ServerIdentity().certificate);
    socket.setPrivateKey(ServerIdentity().key);
    Peer peer(socket, m_stop);
    if (start == Start::Tls)
        peer.StartTls();
    m_dialogue(peer);
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(kPollMs);
}

FakeMailServer::~FakeMailServer()
{
    m_stop = true;
    m_thread.join();
}

QString FakeMailServer::CaFile()
{
    return ServerIdentity().caFile;
}

FakeMailServer::Dialogue FakeImapDialogue(FakeImapMisbehaviour misbehave)
{
    return [misbehave](FakeMailServer::Peer& peer) {
        const QByteArray capabilities = "IMAP4rev1 AUTH=PLAIN SASL-IR STATUS=SIZE";
        if (!peer.Send("* OK [CAPABILITY " + capabilities + "] fake server ready\r\n"))
            return;
        QString user;
        while (true) {
            const QByteArray line = peer.ReadLine();
            if (line.isEmpty())
                return;
            const QList<QByteArray> words = line.split(' ');
            FakeImapCommand c{words.value(0), words.value(1).toUpper(), line, user};
            if (c.command == "AUTHENTICATE") {
                // SASL PLAIN holds authorization identity, login name and password, separated by
                // NUL. "\0ann\0pw" splits into "", "ann" and "pw"; the first is empty, so the user
                // is "ann".
                const QList<QByteArray> ids = QByteArray::fromBase64(words.value(3)).split('\0');
                c.user = QString::fromUtf8(ids.value(0).isEmpty() ? ids.value(1) : ids.value(0));
            }
            // When the hook returns true the dialogue ends, and Serve then closes the connection.
            if (misbehave && misbehave(peer, c))
                return;
            QByteArray answer;
            if (c.command == "CAPABILITY") {
                answer = "* CAPABILITY " + capabilities + "\r\n";
            } else if (c.command == "AUTHENTICATE") {
                user = c.user;
                answer = c.tag + " OK [CAPABILITY " + capabilities + "] logged in\r\n";
            } else if (c.command == "LIST" && line.endsWith("\"\" \"\"")) {
                // An empty pattern asks for the hierarchy separator, not for mailboxes.
                answer = "* LIST (\\Noselect) \"/\" \"\"\r\n";
            } else if (c.command == "LIST") {
                answer = "* LIST (\\HasNoChildren) \"/\" INBOX\r\n";
            } else if (c.command == "STATUS") {
                answer = "* STATUS INBOX (MESSAGES 1 SIZE " + QByteArray::number(kFakeInboxSize) + ")\r\n";
            } else if (c.command == "LOGOUT") {
                peer.Send("* BYE logging out\r\n" + c.tag + " OK done\r\n");
                return;
            }
            // Untagged answers and commands not handled above still need a tagged completion. The
            // login answer already starts with the tag and is left alone.
            if (answer.isEmpty() || answer.startsWith('*'))
                answer += c.tag + " OK done\r\n";
            if (!peer.Send(answer))
                return;
        }
    };
}
