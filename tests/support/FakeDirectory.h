#pragma once
// A directory server on 127.0.0.1 that misbehaves as hung or overloaded domain controllers do.
// It refuses StartTLS unless told otherwise, so the client goes on in clear (allowed on
// loopback), and then:
//   - Silent: accepts the connection and never answers anything, StartTLS included;
//   - RefusesStartTls: answers nothing after refusing StartTLS (no bind, no search);
//   - GrantsStartTls: grants StartTLS and then never begins the TLS handshake;
//   - BusyAfterFirstPage: answers binds, the rootDSE (domain DC=fake,DC=test) and reads of an
//     object, hands out the first page of a subtree search (two mail-enabled groups, with a
//     cookie for more) and answers the next page with "busy" (LDAP result 51).

#include <QString>
#include <atomic>
#include <thread>

class FakeDirectory
{
public:
    enum class Mode { Silent, RefusesStartTls, GrantsStartTls, BusyAfterFirstPage };
    explicit FakeDirectory(Mode mode = Mode::Silent);
    ~FakeDirectory();
    FakeDirectory(const FakeDirectory&) = delete;
    FakeDirectory& operator=(const FakeDirectory&) = delete;

    // "127.0.0.1:port"
    QString Address() const;
    // Connections accepted so far, and those the clients still hold open.
    int Connections() const { return m_connections; }
    int OpenConnections() const { return m_open; }

private:
    void Serve();

    Mode m_mode;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::atomic<int> m_open{0};
    std::thread m_thread;
};
