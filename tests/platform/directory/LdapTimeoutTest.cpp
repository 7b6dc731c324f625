// A domain controller that accepts the connection and then hangs: every directory call ends
// within the configured time-outs and says which server did not answer.

#include "platform/directory/Adsi.h"
#include "platform/directory/LdapDirectory.h"
#include "platform/win/Registry.h"
#include "support/FakeDirectory.h"
#include "support/TestHome.h"

#include <QElapsedTimer>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// What the worker hands back by value. A time of -1 marks a call that had not ended when the wait
// was given up.
struct Outcome
{
    HRESULT hr = S_OK;
    QString text;
    qint64 ms = 0;
};

// Opens the rootDSE on a worker, so that a call that never ends fails the test instead of
// hanging it.
Outcome OpenRootDse(const QString& server, const QString& user, const QString& password, DWORD flags)
{
    // Arguments are copied and the task is shared, because the thread may outlive this function
    // when the call hangs.
    auto call = std::make_shared<std::packaged_task<Outcome()>>([=] {
        Outcome o;
        QElapsedTimer t;
        t.start();
        AdsPtr<IADs> root;
        o.hr = ADsOpenObject(Q("LDAP://") + server + Q("/rootDSE"), user, password, flags, &root);
        // Read on the worker straight after the open, since the ADSI last error belongs to the
        // calling thread.
        ADsGetLastError(nullptr, &o.text, nullptr);
        o.ms = t.elapsed();
        return o;
    });
    std::future<Outcome> result = call->get_future();
    // Detached, as a join would wait for the hung call. The future of a packaged_task does not
    // block when destroyed, unlike one from std::async.
    std::thread([call] { (*call)(); }).detach();
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the call to " << server.toStdString() << " did not end";
        return Outcome{E_FAIL, QString(), -1};
    }
    return result.get();
}

} // namespace

TEST(LdapTimeouts, ADirectoryThatStopsAnsweringEndsEveryCallInTime)
{
    TestHome home;
    // Two seconds for each wait: two waits in a row take about 4 s, well below the 10 s allowed at
    // the end.
    WriteRegistryInt(SettingsRegistryKey(), Q("DirectoryConnectTimeout"), 2);
    WriteRegistryInt(SettingsRegistryKey(), Q("DirectoryTimeout"), 2);
    using Mode = FakeDirectory::Mode;
    struct Case
    {
        const char* what;
        Mode mode;
        const char* user;
        const char* password;
        DWORD flags;
    };
    // Each row stalls at a different step. The server's mode sets how far TLS gets; the user then
    // picks the bind: an account name leads to SASL, a DN to a simple bind.
    const Case cases[] = {
        {"StartTLS never answered", Mode::Silent, "", "", ADS_SECURE_AUTHENTICATION},
        {"LDAPS handshake never answered", Mode::Silent, "", "", ADS_SECURE_AUTHENTICATION | ADS_USE_SSL},
        {"TLS handshake after StartTLS never answered", Mode::GrantsStartTls, "", "", ADS_SECURE_AUTHENTICATION},
        {"rootDSE search in clear never answered", Mode::RefusesStartTls, "", "", ADS_SECURE_AUTHENTICATION},
        {"SASL mechanism query never answered", Mode::RefusesStartTls, "administrator", "pw", ADS_SECURE_AUTHENTICATION},
        {"simple bind on loopback never answered", Mode::RefusesStartTls, "CN=Admin,DC=x", "pw",
         ADS_SECURE_AUTHENTICATION},
    };
    for (const Case& c : cases) {
        // A new server for each row, so the connection count is that row's own.
        FakeDirectory silent(c.mode);
        const Outcome o = OpenRootDse(silent.Address(), Q(c.user), Q(c.password), c.flags);
        EXPECT_TRUE(o.hr == HRESULT_DS_TIMEOUT || o.hr == HRESULT_DS_SERVER_DOWN)
            << c.what << ": " << std::hex << o.hr;
        EXPECT_GE(o.ms, 0) << c.what;
        EXPECT_LT(o.ms, 10000) << c.what; // two bounded waits at most
        EXPECT_TRUE(o.text.contains(silent.Address())) << c.what << ": " << o.text.toStdString();
        // Shows that the server was reached, so the error is not from a connection that never came
        // about.
        EXPECT_GE(silent.Connections(), 1) << c.what;
    }
}
