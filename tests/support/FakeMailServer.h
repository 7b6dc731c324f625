#pragma once
// A mail server that misbehaves on purpose, on a free 127.0.0.1 port. Each connection is served
// on a thread of its own by the test's dialogue. The connection is TLS
// from the start (as IMAPS) or plain until the dialogue starts TLS (as after STARTTLS); the
// certificate is made with openssl at the first start, and CaFile() is what clients trust.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QSslSocket;

class FakeMailServer
{
public:
    // The server's side of one connection.
    class Peer
    {
    public:
        Peer(QSslSocket& socket, const std::atomic<bool>& stop) : m_socket(socket), m_stop(stop) {}
        // The next line from the client without its CRLF; empty once the client has left (or
        // the server stops).
        QByteArray ReadLine();
        // Sends everything, in pieces; false once the client has left.
        bool Send(const QByteArray& bytes);
        void StartTls();
        // Says nothing until the client leaves.
        void KeepSilent();

    private:
        QSslSocket& m_socket;
        const std::atomic<bool>& m_stop;
        QByteArray m_buffer;
    };
    using Dialogue = std::function<void(Peer&)>;

    enum class Start { Tls, Plain };
    FakeMailServer(Start start, Dialogue dialogue);
    ~FakeMailServer();
    FakeMailServer(const FakeMailServer&) = delete;
    FakeMailServer& operator=(const FakeMailServer&) = delete;

    int Port() const { return m_port; }
    static QString CaFile();

private:
    void Serve(Start start, qintptr descriptor);

    Dialogue m_dialogue;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_port{0};
    std::thread m_thread;
};

// An IMAP server of one message per mailbox: it greets, logs in every account that SASL PLAIN
// names (the authorization identity is the user), lists INBOX and reports its size. Before a
// command is answered, `misbehave` may take it over for the logged-in user and return true.
struct FakeImapCommand
{
    QByteArray tag;
    QByteArray command; // upper case: "LIST", "STATUS", ...
    QByteArray line;    // the whole line
    QString user;       // the user logged in (for AUTHENTICATE, the one logging in)
};
using FakeImapMisbehaviour = std::function<bool(FakeMailServer::Peer&, const FakeImapCommand&)>;
FakeMailServer::Dialogue FakeImapDialogue(FakeImapMisbehaviour misbehave = {});

// The size the fake reports for every INBOX.
constexpr int kFakeInboxSize = 100;
