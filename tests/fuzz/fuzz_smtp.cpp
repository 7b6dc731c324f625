// SMTP replies: one conversation of the mailer with a peer on loopback whose replies are the
// input's bytes. The first byte chooses the security and whether an account logs in.
#include "platform/mail/SmtpClient.h"

#include <QBuffer>
#include <QByteArray>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

int Listen(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        abort();
    port = ntohs(address.sin_port);
    return fd;
}

void SendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

// Answers one connection with all the replies at once (the client takes them as it needs them),
// ends its side and waits for the client to close its own.
void Serve(int listener, const QByteArray& replies)
{
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1)
        return;
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0)
        return;
    SendAll(fd, replies);
    shutdown(fd, SHUT_WR);
    char buffer[4096];
    pollfd c{fd, POLLIN, 0};
    while (poll(&c, 1, 5000) == 1 && recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static int port = 0;
    static const int listener = Listen(port);
    const QByteArray replies(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    SmtpRequest request;
    request.host = QStringLiteral("127.0.0.1");
    request.port = port;
    request.security = data[0] % 3 == 0 ? SmtpSecurity::Plain : data[0] % 3 == 1 ? SmtpSecurity::StartTls : SmtpSecurity::ImplicitTls;
    request.verifyPeer = false;
    if (data[0] & 4) {
        request.user = QStringLiteral("reports@corp.example");
        request.password = QStringLiteral("Pa55word");
    }
    request.from = QStringLiteral("reports@corp.example");
    request.recipients = {QStringLiteral("anna@corp.example"), QStringLiteral("bert@corp.example")};
    request.connectTimeoutSeconds = 2;
    request.stallSeconds = 2;
    QByteArray message = "From: reports@corp.example\r\nSubject: Weekly\r\n\r\nSee the report.\r\n";
    QBuffer body(&message);
    body.open(QIODevice::ReadOnly);

    std::thread server(Serve, listener, replies);
    const SmtpResult result = SendSmtpMessage(request, body);
    server.join();
    if (!request.password.isEmpty() && result.diagnostic.contains(request.password))
        abort();
    return 0;
}
