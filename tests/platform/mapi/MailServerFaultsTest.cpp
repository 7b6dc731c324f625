// Mail servers that misbehave (small fakes on loopback): every failure ends the connection
// with a MailError that says what happened, within the time-out, and without exhausting the
// program's memory or stack.

#include "platform/mapi/ImapConnection.h"
#include "platform/mapi/MailError.h"
#include "platform/mapi/ManageSieve.h"
#include "support/FakeMailServer.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of server faults against an IMAP connection and a ManageSieve session and checks
// the text of the MailError that ends them. A fault is a callback that the fake runs in place of
// an answer, so one row serves both protocols unless it is marked as IMAP only. A fake listens on
// one port, which FakeAddress sets for both protocols. The clients get the fault's own time-out,
// because some faults show only when it runs out.
MailServerAddress FakeAddress(int port, int timeoutMs = 2000)
{
    MailServerAddress a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = port;
    a.sievePort = port;
    a.caFile = FakeMailServer::CaFile();
    a.timeoutMs = timeoutMs;
    return a;
}

// What the fake sends in place of its answer to a command, or of its greeting.
struct Fault
{
    const char* name;
    std::function<void(FakeMailServer::Peer&, const QByteArray& tag)> act;
    const char* says; // in the error's text
    bool imapOnly = false;
    int timeoutMs = 2000; // a fault that is no silence gets time enough on a busy machine
};

const QList<Fault>& Faults()
{
    // Built once and kept until the program ends, so the tests' callbacks can hold a reference to
    // a row while their server runs.
    static const QList<Fault> faults = {
        {"silence", [](FakeMailServer::Peer& p, const QByteArray&) { p.KeepSilent(); }, "did not answer in time"},
        {"goodbye", [](FakeMailServer::Peer& p, const QByteArray&) { p.Send("* BYE [UNAVAILABLE] going away\r\n"); },
         "going away", true},
        {"a line without end",
         [](FakeMailServer::Peer& p, const QByteArray&) {
             // The line is 18 bytes longer than 64 MiB: 2 for "* " and 67,108,864 + 16 for the
             // x's, with no line end. The client may hang up before it has taken them all, so the
             // fake falls silent only when the whole send succeeded.
             if (p.Send("* " + QByteArray((qsizetype(64) << 20) + 16, 'x')))
                 p.KeepSilent();
         },
         "a line longer than the 64 MiB", false, 30000},
        {"a literal of 2 GB",
         [](FakeMailServer::Peer& p, const QByteArray&) { p.Send("* LIST () \"/\" {2000000000}\r\n"); p.KeepSilent(); },
         "announced 2000000000 bytes"},
        {"a literal that lies about its length",
         [](FakeMailServer::Peer& p, const QByteArray& tag) {
             // With the tag T1 only 19 of the 50 announced bytes follow: 7 for INBOX and its line
             // end, 12 for the tagged OK. The client has to count that OK as part of the literal
             // and wait for 31 more, so the time-out ends it.
             p.Send("* LIST () \"/\" {50}\r\nINBOX\r\n" + tag + " OK done\r\n");
             p.KeepSilent();
         },
         "did not answer in time"},
        {"200,000 nested lists",
         [](FakeMailServer::Peer& p, const QByteArray& tag) { p.Send("* LIST " + QByteArray(200000, '(') + "\r\n" + tag + " OK done\r\n"); },
         "nested more than 256 levels"},
    };
    return faults;
}

TEST(MailServerFaults, AnImapServerThatMisbehavesEndsTheConnectionCleanly)
{
    for (const Fault& fault : Faults()) {
        SCOPED_TRACE(fault.name);
        FakeMailServer server(FakeMailServer::Start::Tls, FakeImapDialogue([&fault](FakeMailServer::Peer& p, const FakeImapCommand& c) {
            // Only LIST meets the fault; false leaves the other commands to the dialogue, so that
            // Open and Login, which stand outside the try, succeed.
            if (c.command != "LIST")
                return false;
            fault.act(p, c.tag);
            return true;
        }));
        ImapConnection connection(FakeAddress(server.Port(), fault.timeoutMs));
        connection.Open();
        connection.Login(QStringLiteral("administrator@tolvane.test"), QStringLiteral("x"));
        try {
            connection.Run("LIST \"\" \"*\"");
            ADD_FAILURE() << "the listing was read";
        } catch (const MailError& e) {
            EXPECT_TRUE(e.Text().contains(QString::fromLatin1(fault.says))) << e.Text().toStdString();
            EXPECT_FALSE(e.IsRefusal());
        }
        EXPECT_TRUE(connection.IsBroken());
        // After a fault it is unknown where the next answer would start, so a broken connection
        // has to refuse further commands.
        EXPECT_THROW(connection.Run("NOOP"), MailError);
    }
}

TEST(MailServerFaults, AServerThatNeverGreetsIsLeftAfterTheTimeOut)
{
    FakeMailServer imap(FakeMailServer::Start::Tls, [](FakeMailServer::Peer& p) { p.KeepSilent(); });
    ImapConnection connection(FakeAddress(imap.Port()));
    try {
        connection.Open();
        ADD_FAILURE() << "a server that said nothing was taken";
    } catch (const MailError& e) {
        EXPECT_TRUE(e.Text().contains(QStringLiteral("could not be reached"))) << e.Text().toStdString();
    }
}

TEST(MailServerFaults, AManageSieveServerThatMisbehavesEndsTheSessionCleanly)
{
    // The greeting of a ManageSieve server comes before TLS, where each fault can stand.
    for (const Fault& fault : Faults()) {
        if (fault.imapOnly)
            continue;
        SCOPED_TRACE(fault.name);
        // ManageSieve has no command tags; "T1" only fills the callback's parameter.
        FakeMailServer server(FakeMailServer::Start::Plain, [&fault](FakeMailServer::Peer& p) { fault.act(p, "T1"); });
        try {
            ReadActiveSieveScript(FakeAddress(server.Port(), fault.timeoutMs), QStringLiteral("administrator@tolvane.test"), QStringLiteral("x"),
                                  QString());
            ADD_FAILURE() << "the script was read";
        } catch (const MailError& e) {
            EXPECT_TRUE(e.Text().contains(QString::fromLatin1(fault.says))) << e.Text().toStdString();
        }
    }
}

} // namespace
