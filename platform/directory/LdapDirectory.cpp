/*
 * Runs searches against an LDAP server through libldap. OpenLdapBackend checks the server name,
 * connects, sets up TLS where it can and authenticates; only then does the caller get the session.
 * Search fetches a first page and hands back a cursor, which keeps the session alive and asks
 * RunPage for more as its rows run out. A session and its cursors share one connection, guarded by
 * a mutex. Failures set the thread's directory error and come back as HRESULTs, and a time-out or
 * a lost connection marks the session dead, so that later pages fail at once.
 */
#include "platform/directory/LdapDirectory.h"

#include "platform/directory/AttributeSyntax.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/directory/LdapFilter.h"
#include "platform/win/CertificateFile.h"
#include "platform/win/Registry.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMutex>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <ldap.h>
#include <netdb.h>
#include <sasl/sasl.h>
#include <sys/socket.h>

namespace {

// A negative value leaves the choice to the setting DirectoryClearBindOnLoopback, 0 forbids a
// clear-text bind on loopback and a positive value allows it. Atomic, so that it can be set while
// another thread authenticates.
std::atomic<int> g_clearBindOverride{-1};

// Seconds to wait for a connection, and for any answer of the server after it (StartTLS, a
// bind, a page of a search).
int ConnectTimeout()
{
    // The lower bound keeps a zero or negative setting from reaching libldap and the watchdog.
    return qMax(1, GetRegistryInt(SettingsRegistryKey(), QStringLiteral("DirectoryConnectTimeout"), 10));
}
int AnswerTimeout()
{
    return qMax(1, GetRegistryInt(SettingsRegistryKey(), QStringLiteral("DirectoryTimeout"), 30));
}

// A port of 0 means not given until ParseServerAddress fills in the default. ssl means TLS from
// the first byte; without it Connect tries StartTLS.
struct ServerAddress
{
    QString host;
    int port = 0;
    bool ssl = false;
};

bool ParseServerAddress(const QString& server, DWORD flags, ServerAddress* out)
{
    QString s = server.trimmed();
    if (s.isEmpty())
        return false;
    ServerAddress a;
    if (s.startsWith(QLatin1Char('['))) { // [IPv6]:port
        const qsizetype close = s.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        a.host = s.mid(1, close - 1);
        if (close + 1 < s.size()) {
            if (s[close + 1] != QLatin1Char(':'))
                return false;
            a.port = s.mid(close + 2).toInt();
        }
    } else if (s.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = s.indexOf(QLatin1Char(':'));
        bool ok = false;
        a.host = s.left(colon);
        a.port = s.mid(colon + 1).toInt(&ok);
        if (!ok || a.port <= 0 || a.port > 65535)
            return false;
    } else {
        // No colon, or several: a bare IPv6 address such as fe80::1 is taken whole as the host and
        // cannot carry a port without brackets.
        a.host = s;
    }
    if (a.host.isEmpty())
        return false;
    // dc1:636 and dc1:3269 turn TLS on by their port alone. Without a port, dc1 gets 389, or 636
    // when ADS_USE_SSL is set.
    a.ssl = (flags & ADS_USE_SSL) != 0 || a.port == 636 || a.port == 3269;
    if (a.port == 0)
        a.port = a.ssl ? 636 : 389;
    *out = a;
    return true;
}

// libldap hands out a copy of the text, which is freed here. A null handle or a missing message
// gives an empty string, on which the callers fall back to the standard text of the code.
QString DiagnosticMessage(LDAP* ld)
{
    char* msg = nullptr;
    QString text;
    if (ld && ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &msg) == LDAP_OPT_SUCCESS && msg) {
        text = QString::fromUtf8(msg);
        ldap_memfree(msg);
    }
    return text;
}

int ResultCode(LDAP* ld)
{
    // LDAP_OTHER stays in place when there is no handle to ask or the option cannot be read.
    int code = LDAP_OTHER;
    if (ld)
        ldap_get_option(ld, LDAP_OPT_RESULT_CODE, &code);
    return code;
}

// Records the error for the calling thread and returns the matching HRESULT without touching the
// session; CLdapBackend::Failed is the one that can also mark it dead.
HRESULT Fail(int code, const QString& detail)
{
    QString text = detail;
    if (text.isEmpty())
        text = QString::fromUtf8(ldap_err2string(code));
    SetDirectoryError(static_cast<DWORD>(code), text);
    return LdapResultToHResult(code);
}

// The answers for SaslInteract. They have to outlive the bind, because the SASL library gets
// pointers into these arrays and no copies.
struct SaslDefaults
{
    QByteArray authcid;
    QByteArray password;
    QByteArray realm;
};

int SaslInteract(LDAP*, unsigned, void* defaults, void* in)
{
    const auto* d = static_cast<const SaslDefaults*>(defaults);
    for (auto* i = static_cast<sasl_interact_t*>(in); i->id != SASL_CB_LIST_END; ++i) {
        // A prompt without an answer of ours gets the library's default or an empty text. The
        // empty SASL_CB_USER asks for no authorisation identity other than the account that logs
        // in.
        const char* value = i->defresult ? i->defresult : "";
        if (d) {
            if (i->id == SASL_CB_AUTHNAME && !d->authcid.isEmpty())
                value = d->authcid.constData();
            else if (i->id == SASL_CB_PASS)
                value = d->password.constData();
            else if (i->id == SASL_CB_GETREALM && !d->realm.isEmpty())
                value = d->realm.constData();
            else if (i->id == SASL_CB_USER)
                value = "";
        }
        i->result = value;
        i->len = static_cast<unsigned>(std::strlen(value));
    }
    return LDAP_SUCCESS;
}

// The bytes are overwritten before the array lets go of them, since clear alone would leave them
// in memory. Another copy of the secret is not reached.
void Scrub(QByteArray& secret)
{
    if (!secret.isEmpty())
        std::memset(secret.data(), 0, static_cast<size_t>(secret.size()));
    secret.clear();
}

// Shuts a connection's socket when a blocking step outlasts its time, so that the step fails
// instead of waiting on.
class SocketWatchdog
{
public:
    // Without a descriptor there is nothing to shut, so no thread starts and Stop returns false.
    SocketWatchdog(LDAP* ld, int seconds)
    {
        ber_socket_t fd = -1;
        if (ldap_get_option(ld, LDAP_OPT_DESC, &fd) != LDAP_OPT_SUCCESS || fd < 0)
            return;
        m_thread = std::thread([this, fd, seconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // With the predicate, wait_for returns false only when the time ran out and m_done is
            // still unset; a spurious wake-up just goes on waiting.
            if (!m_wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; })) {
                m_fired = true;
                ::shutdown(fd, SHUT_RDWR);
            }
        });
    }
    ~SocketWatchdog() { Stop(); }
    // Ends the watch; true when the time had run out.
    bool Stop()
    {
        {
            // Set under the lock, so that the watching thread cannot miss the change between
            // testing m_done and going to sleep.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        // After the join m_fired can be read without the lock, and the thread can no longer shut a
        // descriptor whose number was reused once the connection closed. The destructor's second
        // call finds nothing to join.
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_thread;
};

class CLdapBackend;

// Walks a result page by page. It owns a share of the backend, so the connection stays open while
// a cursor is in use, even after the caller has let go of the session.
class LdapCursor : public CDirectoryCursor
{
public:
    LdapCursor(std::shared_ptr<CLdapBackend> backend, DirSearchRequest request)
        : m_backend(std::move(backend)), m_request(std::move(request)) {}
    HRESULT FetchPage();
    HRESULT Next(DirEntry* entry) override
    {
        // A loop and not a single test, since a page may hold no rows and still carry a cookie for
        // the next one.
        while (m_next >= m_rows.size()) {
            if (m_done)
                return S_ADS_NOMORE_ROWS;
            const HRESULT hr = FetchPage();
            if (FAILED(hr))
                return hr;
        }
        // Counted over all pages. With a limit of 5 and a page of 8 rows, the sixth call ends the
        // search.
        if (m_request.sizeLimit > 0 && m_delivered >= m_request.sizeLimit)
            return S_ADS_NOMORE_ROWS;
        ++m_delivered;
        *entry = m_rows[m_next++];
        return S_OK;
    }

private:
    std::shared_ptr<CLdapBackend> m_backend;
    DirSearchRequest m_request;
    QList<DirEntry> m_rows;
    qsizetype m_next = 0;
    // The server's mark for where the next page begins; empty before the first page and after the
    // last.
    QByteArray m_cookie;
    bool m_done = false;
    int m_delivered = 0;
};

// Has to be owned by a shared_ptr before Search is called, because each cursor gets its share
// through shared_from_this. The order of use is Connect, Authenticate, then searches.
class CLdapBackend : public CDirectoryBackend, public std::enable_shared_from_this<CLdapBackend>
{
public:
    ~CLdapBackend() override { Close(); }

    HRESULT Connect(const ServerAddress& address);
    HRESULT Authenticate(const QString& user, const QString& password, DWORD flags);

    HRESULT Search(const DirSearchRequest& request, std::unique_ptr<CDirectoryCursor>* cursor) override
    {
        DirSearchRequest r = request;
        // The filter is checked before anything is sent, so a malformed one is reported with its
        // text and costs no round trip.
        r.filter = CanonicalFilterText(r.filter);
        if (!ParseLdapFilter(r.filter, nullptr)) {
            SetDirectoryError(LDAP_FILTER_ERROR, QStringLiteral("Bad search filter: ") + r.filter);
            return E_ADS_INVALID_FILTER;
        }
        r.base = NormalizeDn(r.base);
        auto c = std::make_unique<LdapCursor>(shared_from_this(), r);
        // The first page is fetched right away, so that a wrong base or missing rights make Search
        // fail and not the first Next. On failure the caller's cursor is left as it was.
        const HRESULT hr = c->FetchPage();
        if (FAILED(hr))
            return hr;
        *cursor = std::move(c);
        return S_OK;
    }

    HRESULT ReadRootDse(DirEntry* entry) override
    {
        DirSearchRequest r;
        r.scope = ADS_SCOPE_BASE;
        // The plus sign asks for operational attributes, which the asterisk leaves out; servers
        // may treat what the rootDSE holds as operational. The base stays empty, which together
        // with base scope names the rootDSE.
        r.attributes = {QStringLiteral("*"), QStringLiteral("+")};
        std::unique_ptr<CDirectoryCursor> c;
        HRESULT hr = Search(r, &c);
        if (FAILED(hr))
            return hr;
        hr = c->Next(entry);
        // A search that succeeds without an entry is a failure here, so S_ADS_NOMORE_ROWS does not
        // reach the caller.
        return hr == S_OK ? S_OK : HRESULT_DS_NO_SUCH_OBJECT;
    }

    // One page of a search; called with the page cookie of the one before.
    HRESULT RunPage(const DirSearchRequest& r, QByteArray* cookie, QList<DirEntry>* rows, bool* done);

private:
    void Close()
    {
        // Also the first step of Initialize, so it has to leave the object ready for a new
        // connection: no handle, and not dead.
        if (m_ld) {
            // A connection that stopped answering gets no unbind: nobody would read it.
            if (m_dead)
                ldap_destroy(m_ld);
            else
                ldap_unbind_ext_s(m_ld, nullptr, nullptr);
            m_ld = nullptr;
        }
        m_dead = false;
    }
    HRESULT Initialize();
    HRESULT SaslBind(const char* mechanism, SaslDefaults* defaults);
    int SaslMechanisms(QStringList* mechanisms);
    // The failure of a step ("StartTLS", "bind", "search"): a server that did not answer in
    // time or cannot be reached is named; other results keep the server's own text.
    HRESULT Failed(int code, const QString& step, int waited = 0);
    QString Name() const
    {
        return m_address.host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2").arg(m_address.host).arg(m_address.port)
                                                         : QStringLiteral("%1:%2").arg(m_address.host).arg(m_address.port);
    }

    ServerAddress m_address;
    LDAP* m_ld = nullptr;
    // Set once a handshake has succeeded. Authenticate relies on it before sending a password in a
    // simple bind.
    bool m_tls = false;
    // The connection stopped answering or was lost: later calls fail at once with this.
    bool m_dead = false;
    // Kept by Failed and reported again by RunPage, so that later searches give the original
    // cause.
    int m_deadCode = 0;
    QString m_deadText;
    // Held by Authenticate and RunPage for their whole length, since cursors on several threads
    // may share this connection. It is not recursive, so code that holds it must not call either
    // of them.
    QMutex m_mutex;
};

HRESULT LdapCursor::FetchPage()
{
    // RunPage replaces the rows, so reading starts at 0 again. The cookie goes in as the position
    // to continue from and comes back as the next one.
    m_next = 0;
    return m_backend->RunPage(m_request, &m_cookie, &m_rows, &m_done);
}

HRESULT CLdapBackend::Initialize()
{
    // Connect may come here a second time after a failed StartTLS; the old handle has to be
    // released before m_ld is overwritten.
    Close();
    QString host = m_address.host;
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // Always the plain scheme: TLS is installed by Connect, where its handshake can be bounded.
    const QByteArray uri = QStringLiteral("ldap://%1:%2").arg(host).arg(m_address.port).toUtf8();
    int rc = ldap_initialize(&m_ld, uri.constData());
    if (rc != LDAP_SUCCESS)
        return Fail(rc, QString());
    const int version = LDAP_VERSION3;
    ldap_set_option(m_ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    // libldap would otherwise contact other servers on its own when one answers with a referral.
    ldap_set_option(m_ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    ldap_set_option(m_ld, LDAP_OPT_RESTART, LDAP_OPT_ON);
    // The connection is bounded by the one, every synchronous operation (StartTLS, binds) by
    // the other.
    timeval connectTimeout{ConnectTimeout(), 0};
    ldap_set_option(m_ld, LDAP_OPT_NETWORK_TIMEOUT, &connectTimeout);
    timeval answerTimeout{AnswerTimeout(), 0};
    ldap_set_option(m_ld, LDAP_OPT_TIMEOUT, &answerTimeout);
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    ldap_set_option(m_ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    const QString ca = CaCertificateFilePath(GetRegistryString(SettingsRegistryKey(), QStringLiteral("DirectoryCaCertFile")));
    if (!ca.isEmpty()) {
        const QByteArray caPath = ca.toLocal8Bit();
        ldap_set_option(m_ld, LDAP_OPT_X_TLS_CACERTFILE, caPath.constData());
    }
    // Builds a fresh TLS context from the options above, so it has to come after them; the
    // certificate rule and the CA file would not reach this handle's handshake otherwise.
    const int newContext = 0;
    ldap_set_option(m_ld, LDAP_OPT_X_TLS_NEWCTX, &newContext);
    // Connects now and not with the first request, because SocketWatchdog needs an open descriptor
    // and an unreachable server should be reported as such.
    rc = ldap_connect(m_ld);
    return rc == LDAP_SUCCESS ? S_OK : Failed(rc, QStringLiteral("connection"), ConnectTimeout());
}

HRESULT CLdapBackend::Connect(const ServerAddress& address)
{
    m_address = address;
    HRESULT hr = Initialize();
    if (FAILED(hr))
        return hr;
    // libldap waits for a TLS handshake without end: a watchdog ends a handshake that does
    // not come in time by shutting the connection.
    if (address.ssl) {
        // Stop is asked before rc is looked at: once the watchdog has fired, even a handshake that
        // succeeded at the last moment has lost its socket.
        SocketWatchdog watchdog(m_ld, ConnectTimeout());
        const int rc = ldap_install_tls(m_ld);
        if (watchdog.Stop())
            return Failed(LDAP_TIMEOUT, QStringLiteral("TLS handshake"), ConnectTimeout());
        if (rc != LDAP_SUCCESS) // an untrusted certificate among them: nothing goes in clear on LDAPS
            return Failed(LDAP_CONNECT_ERROR, QStringLiteral("TLS handshake"));
        m_tls = true;
        return S_OK;
    }
    // StartTLS is a request with an answer followed by a handshake, hence the sum of both times:
    // 30 + 10 = 40 seconds with the defaults.
    SocketWatchdog watchdog(m_ld, AnswerTimeout() + ConnectTimeout());
    const int rc = ldap_start_tls_s(m_ld, nullptr, nullptr);
    if (watchdog.Stop())
        return Failed(LDAP_TIMEOUT, QStringLiteral("StartTLS"), AnswerTimeout() + ConnectTimeout());
    if (rc == LDAP_SUCCESS) {
        m_tls = true;
        return S_OK;
    }
    // A lost or silent server is not the same as a server without TLS. Going on would connect once
    // more and hide the real cause.
    if (rc == LDAP_SERVER_DOWN || rc == LDAP_TIMEOUT)
        return Failed(rc, QStringLiteral("StartTLS"));
    // No TLS to be had (not offered, or the certificate is not trusted): a fresh connection
    // in clear, on which no password will be sent.
    m_tls = false;
    // Replaces the handle on which StartTLS failed with a new one. As m_tls is false, Authenticate
    // then allows a simple bind to a loopback host alone.
    return Initialize();
}

HRESULT CLdapBackend::SaslBind(const char* mechanism, SaslDefaults* defaults)
{
    if (m_tls) // TLS protects the session already; a second security layer is not wanted
        ldap_set_option(m_ld, LDAP_OPT_X_SASL_SECPROPS, "maxssf=0");
    // Runs the whole exchange, however many rounds the mechanism takes, with SaslInteract
    // answering the prompts from defaults.
    const int rc = ldap_sasl_interactive_bind_s(m_ld, nullptr, mechanism, nullptr, nullptr, LDAP_SASL_QUIET,
                                                SaslInteract, defaults);
    if (rc == LDAP_SUCCESS)
        return S_OK;
    return Failed(rc, QStringLiteral("bind"));
}

// waited is the limit that ran out, for the message; 0 stands for AnswerTimeout. Time-outs and
// lost connections mark the session dead and store their text, with LDAP_CONNECT_ERROR turned into
// LDAP_SERVER_DOWN. Other results, such as a refused password, leave the connection usable.
HRESULT CLdapBackend::Failed(int code, const QString& step, int waited)
{
    if (code == LDAP_TIMEOUT) {
        m_deadCode = LDAP_TIMEOUT;
        m_deadText = QStringLiteral("The directory server %1 did not answer within %2 seconds (%3).")
                         .arg(Name())
                         .arg(waited > 0 ? waited : AnswerTimeout())
                         .arg(step);
    } else if (code == LDAP_SERVER_DOWN || code == LDAP_CONNECT_ERROR) {
        QString detail = DiagnosticMessage(m_ld);
        if (detail.isEmpty())
            detail = QString::fromUtf8(ldap_err2string(code));
        m_deadCode = LDAP_SERVER_DOWN;
        m_deadText = QStringLiteral("The directory server %1 cannot be reached (%2): %3").arg(Name(), step, detail);
    } else {
        return Fail(code, DiagnosticMessage(m_ld));
    }
    m_dead = true;
    return Fail(m_deadCode, m_deadText);
}

int CLdapBackend::SaslMechanisms(QStringList* mechanisms)
{
    // Read from the rootDSE before any bind. A server that does not publish the attribute leaves
    // the list empty, which Authenticate takes as no DIGEST-MD5.
    char* attrs[] = {const_cast<char*>("supportedSASLMechanisms"), nullptr};
    LDAPMessage* res = nullptr;
    timeval tv{AnswerTimeout(), 0};
    const int rc = ldap_search_ext_s(m_ld, "", LDAP_SCOPE_BASE, "(objectClass=*)", attrs, 0, nullptr, nullptr, &tv, 0, &res);
    if (rc == LDAP_SUCCESS) {
        if (LDAPMessage* e = ldap_first_entry(m_ld, res)) {
            if (berval** vals = ldap_get_values_len(m_ld, e, "supportedSASLMechanisms")) {
                for (int i = 0; vals[i]; ++i)
                    *mechanisms << QString::fromUtf8(vals[i]->bv_val, static_cast<qsizetype>(vals[i]->bv_len));
                ldap_value_free_len(vals);
            }
        }
    }
    // A failed search can still return a result, so it is freed outside the success branch.
    if (res)
        ldap_msgfree(res);
    return rc;
}

HRESULT CLdapBackend::Authenticate(const QString& user, const QString& password, DWORD flags)
{
    QMutexLocker lock(&m_mutex);
    // Without an account nothing is sent under ADS_NO_AUTHENTICATION; otherwise the Kerberos
    // ticket at hand is tried through GSSAPI. Only a lost or silent server counts as a failure.
    if (user.isEmpty()) {
        if (flags & ADS_NO_AUTHENTICATION)
            return S_OK;
        SaslDefaults none;
        const int rc = ldap_sasl_interactive_bind_s(m_ld, nullptr, "GSSAPI", nullptr, nullptr, LDAP_SASL_QUIET,
                                                    SaslInteract, &none);
        if (rc == LDAP_SERVER_DOWN || rc == LDAP_TIMEOUT)
            return Failed(rc, QStringLiteral("bind"));
        // Without a ticket (or GSSAPI) the session goes on anonymously.
        return S_OK;
    }
    const bool isDn = user.contains(QLatin1Char('=')) && ParseDn(user, nullptr);
    if (!isDn) {
        QStringList mechs;
        const int rc = SaslMechanisms(&mechs);
        // Any other failure leaves the list empty, and the code goes on to the simple bind.
        if (rc == LDAP_SERVER_DOWN || rc == LDAP_TIMEOUT)
            return Failed(rc, QStringLiteral("bind"));
        if (mechs.contains(QStringLiteral("DIGEST-MD5"), Qt::CaseInsensitive)) {
            SaslDefaults d;
            QString name = user;
            // CORP\anna becomes the realm CORP and the name anna. A backslash at the very start is
            // not split off, as there would be no realm before it.
            const qsizetype backslash = name.indexOf(QLatin1Char('\\'));
            if (backslash > 0) {
                d.realm = name.left(backslash).toUtf8();
                name = name.mid(backslash + 1);
            }
            d.authcid = name.toUtf8();
            d.password = password.toUtf8();
            const HRESULT hr = SaslBind("DIGEST-MD5", &d);
            // Has to wait until the bind is over, because SaslInteract hands out pointers into d.
            Scrub(d.password);
            return hr;
        }
    }
    // From here on the password itself would be sent. Without TLS that happens only to a loopback
    // host, and only when the override or the setting allows it; otherwise the method ends before
    // the bind.
    if (!m_tls) {
        int allowed = g_clearBindOverride.load();
        if (allowed < 0)
            allowed = GetRegistryInt(SettingsRegistryKey(), QStringLiteral("DirectoryClearBindOnLoopback"), 1);
        if (!(allowed && IsLoopbackHost(m_address.host))) {
            SetDirectoryError(LDAP_STRONG_AUTH_REQUIRED,
                              QStringLiteral("The server offers no TLS (LDAPS or StartTLS) and no SASL mechanism that "
                                             "protects the password; the password was not sent."));
            return LdapResultToHResult(LDAP_STRONG_AUTH_REQUIRED);
        }
    }
    // Callers have to turn away an empty password first: servers may accept a simple bind with a
    // name and no password as an anonymous one, which proves nothing about the account.
    QByteArray dn = user.toUtf8();
    QByteArray secret = password.toUtf8();
    // cred points into secret and does not copy it, so the scrubbing has to come after the bind
    // has returned.
    berval cred{static_cast<ber_len_t>(secret.size()), secret.data()};
    const int rc = ldap_sasl_bind_s(m_ld, dn.constData(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr, nullptr);
    Scrub(secret);
    if (rc == LDAP_SUCCESS)
        return S_OK;
    return Failed(rc, QStringLiteral("bind"));
}

// DNs as a domain controller writes them ("CN=Sales\\, Store,DC=x"): some servers hand
// them out with lower-case types and hex escapes ("cn=Sales\\2C Store,dc=x").
QString DomainControllerDn(const QString& dn)
{
    QList<Rdn> rdns;
    if (!ParseDn(dn, &rdns))
        return dn;
    // Types of one or two letters go to upper case, cn to CN and dc to DC, while longer ones such
    // as uid stay as they are. FormatDn then writes \2C as a backslash and a comma.
    for (Rdn& rdn : rdns)
        for (RdnPart& p : rdn)
            if (p.type.size() <= 2)
                p.type = p.type.toUpper();
    return FormatDn(rdns);
}

DirEntry ConvertEntry(LDAP* ld, LDAPMessage* msg)
{
    DirEntry e;
    if (char* dn = ldap_get_dn(ld, msg)) {
        e.dn = DomainControllerDn(QString::fromUtf8(dn));
        ldap_memfree(dn);
    }
    BerElement* ber = nullptr;
    for (char* a = ldap_first_attribute(ld, msg, &ber); a; a = ldap_next_attribute(ld, msg, ber)) {
        DirAttribute attr;
        attr.name = QString::fromUtf8(a);
        // userCertificate;binary is stored as userCertificate, so that a lookup by the plain name
        // finds it.
        const qsizetype binary = attr.name.indexOf(QLatin1String(";binary"), 0, Qt::CaseInsensitive);
        if (binary > 0)
            attr.name = attr.name.left(binary);
        // Ranged values ("member;range=0-1499") have the syntax of their attribute.
        const bool dnValued = AttributeAdsType(attr.name.section(QLatin1Char(';'), 0, 0)) == ADSTYPE_DN_STRING;
        // In a names-only search an attribute comes without values; it is still added, with an
        // empty list.
        if (berval** vals = ldap_get_values_len(ld, msg, a)) {
            for (int i = 0; vals[i]; ++i) {
                // The length comes from bv_len, since a binary value may contain zero bytes.
                QByteArray v(vals[i]->bv_val, static_cast<qsizetype>(vals[i]->bv_len));
                if (dnValued)
                    v = DomainControllerDn(QString::fromUtf8(v)).toUtf8();
                attr.values.append(v);
            }
            ldap_value_free_len(vals);
        }
        e.attributes.append(attr);
        ldap_memfree(a);
    }
    // The 0 frees the element but not its buffer, which belongs to the message that RunPage
    // releases.
    if (ber)
        ber_free(ber, 0);
    return e;
}

HRESULT CLdapBackend::RunPage(const DirSearchRequest& r, QByteArray* cookie, QList<DirEntry>* rows, bool* done)
{
    QMutexLocker lock(&m_mutex);
    rows->clear();
    if (m_dead)
        return Fail(m_deadCode, m_deadText);
    const int limit = qMax(1, GetRegistryInt(SettingsRegistryKey(), QStringLiteral("DirectoryPageSize"), 1000));
    // With a limit of 1000, a request for 200 gets pages of 200, while 5000 or 0 gets 1000.
    const int pageSize = (r.pageSize > 0 && r.pageSize < limit) ? r.pageSize : limit;
    LDAPControl* page = nullptr;
    LDAPControl* controls[2] = {nullptr, nullptr};
    // A base search finds one entry at most and needs no paging. The 0 makes the control
    // non-critical: a server that does not know it may ignore it and send everything in one answer
    // without a cookie.
    if (r.scope != ADS_SCOPE_BASE) {
        berval c{static_cast<ber_len_t>(cookie->size()), cookie->data()};
        if (ldap_create_page_control(m_ld, static_cast<ber_int_t>(pageSize), cookie->isEmpty() ? nullptr : &c, 0,
                                     &page) == LDAP_SUCCESS)
            controls[0] = page;
    }
    QList<QByteArray> names;
    for (const QString& a : r.attributes)
        names.append(a.toUtf8());
    std::vector<char*> attrs;
    // The pointers lead into the arrays of names, which therefore have to stay unchanged until the
    // request is sent. libldap finds the end of the list by its null pointer.
    for (QByteArray& n : names)
        attrs.push_back(n.data());
    attrs.push_back(nullptr);
    const QByteArray base = r.base.toUtf8();
    const QByteArray filter = r.filter.toUtf8();
    timeval timeLimit{r.timeLimit, 0};
    int msgid = 0;
    int rc = ldap_search_ext(m_ld, base.constData(),
                             r.scope == ADS_SCOPE_BASE ? LDAP_SCOPE_BASE
                                                       : (r.scope == ADS_SCOPE_ONELEVEL ? LDAP_SCOPE_ONELEVEL : LDAP_SCOPE_SUBTREE),
                             filter.constData(), names.isEmpty() ? nullptr : attrs.data(), r.attributesOnly ? 1 : 0,
                             controls, nullptr, r.timeLimit > 0 ? &timeLimit : nullptr, r.sizeLimit, &msgid);
    if (page)
        ldap_control_free(page);
    if (rc != LDAP_SUCCESS)
        return Failed(rc, QStringLiteral("search"));
    // The whole page arrives within the caller's time-out, else the setting's.
    const int seconds = r.timeout > 0 ? r.timeout : AnswerTimeout();
    const QDeadlineTimer deadline{std::chrono::seconds(seconds)};
    while (true) {
        LDAPMessage* res = nullptr;
        // 2500 ms left become 2 seconds and 500000 microseconds. With nothing left, ldap_result is
        // not called and its time-out value 0 is used directly.
        const qint64 left = qMax<qint64>(0, deadline.remainingTime());
        timeval wait{static_cast<time_t>(left / 1000), static_cast<suseconds_t>((left % 1000) * 1000)};
        rc = left > 0 ? ldap_result(m_ld, msgid, LDAP_MSG_ONE, &wait, &res) : 0;
        if (rc == 0) {
            // Asks the server to stop working on the search. Failed then marks the session dead,
            // so that no later page is requested on it.
            ldap_abandon_ext(m_ld, msgid, nullptr, nullptr);
            return Failed(LDAP_TIMEOUT, QStringLiteral("search"), seconds);
        }
        // A negative return carries no reason; the code is read from the handle.
        if (rc < 0)
            return Failed(ResultCode(m_ld), QStringLiteral("search"));
        const int type = ldap_msgtype(res);
        // Entries are taken one message at a time, so the deadline is checked between them. Rows
        // pile up until the final result message, which ends the page.
        if (type == LDAP_RES_SEARCH_ENTRY) {
            rows->append(ConvertEntry(m_ld, res));
            ldap_msgfree(res);
            continue;
        }
        if (type != LDAP_RES_SEARCH_RESULT) { // references are not chased
            ldap_msgfree(res);
            continue;
        }
        int err = LDAP_SUCCESS;
        char* message = nullptr;
        LDAPControl** serverControls = nullptr;
        // The last argument makes libldap free res, so there is no ldap_msgfree on this path.
        rc = ldap_parse_result(m_ld, res, &err, nullptr, &message, nullptr, &serverControls, 1);
        const QString text = message ? QString::fromUtf8(message) : QString();
        if (message)
            ldap_memfree(message);
        // Cleared before the controls are read, so that an answer without the paging control, or
        // with an empty cookie in it, ends the search.
        cookie->clear();
        if (serverControls) {
            if (LDAPControl* pr = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, serverControls, nullptr)) {
                ber_int_t estimate = 0;
                berval next{0, nullptr};
                if (ldap_parse_pageresponse_control(m_ld, pr, &estimate, &next) == LDAP_SUCCESS) {
                    if (next.bv_val && next.bv_len > 0)
                        *cookie = QByteArray(next.bv_val, static_cast<qsizetype>(next.bv_len));
                    if (next.bv_val)
                        ber_memfree(next.bv_val);
                }
            }
            ldap_controls_free(serverControls);
        }
        if (rc != LDAP_SUCCESS)
            return Fail(rc, text);
        // An exceeded size limit is a normal end: the rows received so far are kept and done is
        // set, even when a cookie came along.
        if (err != LDAP_SUCCESS && err != LDAP_SIZELIMIT_EXCEEDED)
            return Fail(err, text);
        *done = cookie->isEmpty() || err == LDAP_SIZELIMIT_EXCEEDED;
        return S_OK;
    }
}

} // namespace

// libldap numbers its own client-side errors below zero; the plain numbers from 81 to 97 beside
// those names are the positive values that other LDAP libraries use for them, so both forms map
// alike. Most results become a Win32 code wrapped as an HRESULT, and a code without a case ends as
// E_FAIL.
HRESULT LdapResultToHResult(int code)
{
    auto win32 = [](DWORD c) { return HResultFromWin32(c); };
    switch (code) {
    case LDAP_SUCCESS: return S_OK;
    case LDAP_INVALID_CREDENTIALS: return HRESULT_LOGON_FAILURE;
    case LDAP_INSUFFICIENT_ACCESS: return E_ACCESSDENIED;
    case LDAP_NO_MEMORY: return E_OUTOFMEMORY;
    case LDAP_SERVER_DOWN:
    case LDAP_CONNECT_ERROR:
    case 81: return HRESULT_DS_SERVER_DOWN;
    case LDAP_TIMEOUT:
    case 85: return HRESULT_DS_TIMEOUT;
    case LDAP_NO_SUCH_ATTRIBUTE: return win32(8202);
    case LDAP_INVALID_SYNTAX: return win32(8203);
    case LDAP_UNDEFINED_TYPE: return win32(8204);
    case LDAP_TYPE_OR_VALUE_EXISTS: return win32(8205);
    case LDAP_BUSY: return win32(8206);
    case LDAP_UNAVAILABLE: return win32(8207);
    case LDAP_OBJECT_CLASS_VIOLATION: return win32(8212);
    case LDAP_NOT_ALLOWED_ON_NONLEAF: return win32(8213);
    case LDAP_NOT_ALLOWED_ON_RDN: return win32(8214);
    case LDAP_NO_OBJECT_CLASS_MODS: return win32(8215);
    case LDAP_OPERATIONS_ERROR: return win32(8224);
    case LDAP_PROTOCOL_ERROR: return win32(8225);
    case LDAP_TIMELIMIT_EXCEEDED: return win32(8226);
    case LDAP_SIZELIMIT_EXCEEDED: return win32(8227);
    case LDAP_ADMINLIMIT_EXCEEDED: return win32(8228);
    case LDAP_COMPARE_FALSE: return win32(8229);
    case LDAP_COMPARE_TRUE: return win32(8230);
    case LDAP_AUTH_METHOD_NOT_SUPPORTED: return win32(8231);
    case LDAP_STRONG_AUTH_REQUIRED: return win32(8232);
    case LDAP_INAPPROPRIATE_AUTH: return win32(8233);
    case LDAP_AUTH_UNKNOWN:
    case 86: return win32(8234);
    case LDAP_REFERRAL: return win32(8235);
    case LDAP_UNAVAILABLE_CRITICAL_EXTENSION: return win32(8236);
    case LDAP_CONFIDENTIALITY_REQUIRED: return win32(8237);
    case LDAP_INAPPROPRIATE_MATCHING: return win32(8238);
    case LDAP_CONSTRAINT_VIOLATION: return win32(8239);
    case LDAP_NO_SUCH_OBJECT: return win32(8240);
    case LDAP_ALIAS_PROBLEM: return win32(8241);
    case LDAP_INVALID_DN_SYNTAX: return win32(8242);
    case LDAP_IS_LEAF: return win32(8243);
    case LDAP_ALIAS_DEREF_PROBLEM: return win32(8244);
    case LDAP_UNWILLING_TO_PERFORM: return win32(8245);
    case LDAP_LOOP_DETECT: return win32(8246);
    case LDAP_NAMING_VIOLATION: return win32(8247);
    case LDAP_RESULTS_TOO_LARGE: return win32(8248);
    case LDAP_AFFECTS_MULTIPLE_DSAS: return win32(8249);
    case LDAP_LOCAL_ERROR:
    case 82: return win32(8251);
    case LDAP_ENCODING_ERROR:
    case 83: return win32(8252);
    case LDAP_DECODING_ERROR:
    case 84: return win32(8253);
    case LDAP_FILTER_ERROR:
    case 87: return E_ADS_INVALID_FILTER;
    case LDAP_PARAM_ERROR:
    case 89: return win32(8255);
    case LDAP_NOT_SUPPORTED:
    case 92: return win32(8256);
    case LDAP_NO_RESULTS_RETURNED:
    case 94: return win32(8257);
    case LDAP_CONTROL_NOT_FOUND:
    case 93: return win32(8258);
    case LDAP_CLIENT_LOOP:
    case 96: return win32(8259);
    case LDAP_REFERRAL_LIMIT_EXCEEDED:
    case 97: return win32(8260);
    default: return E_FAIL;
    }
}

bool IsLoopbackHost(const QString& server)
{
    QString host = server.trimmed();
    if (host.startsWith(QLatin1Char('['))) {
        // For [::1]:389 the closing bracket is at index 4, so three characters from index 1 are
        // taken: ::1. An address with several colons and no brackets passes unchanged.
        host = host.mid(1, host.indexOf(QLatin1Char(']')) - 1);
    } else if (host.count(QLatin1Char(':')) == 1) {
        host = host.left(host.indexOf(QLatin1Char(':')));
    }
    if (host.isEmpty())
        return false;
    // A literal address is judged directly, without a name lookup.
    const QHostAddress literal(host);
    if (!literal.isNull())
        return literal.isLoopback();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &list) != 0 || !list)
        return false;
    // One address outside loopback is enough for false, since a connection by name may go to any
    // of those the lookup returns. A name that cannot be resolved is not loopback either.
    bool loopback = true;
    for (addrinfo* a = list; a; a = a->ai_next) {
        QHostAddress addr(a->ai_addr);
        if (!addr.isLoopback())
            loopback = false;
    }
    freeaddrinfo(list);
    return loopback;
}

void SetClearBindOnLoopbackOverride(int allowed)
{
    g_clearBindOverride = allowed;
}

HRESULT OpenLdapBackend(const QString& server, const QString& user, const QString& password, DWORD flags,
                        std::shared_ptr<CDirectoryBackend>* backend)
{
    ServerAddress address;
    if (!ParseServerAddress(server, flags, &address)) {
        SetDirectoryError(LDAP_PARAM_ERROR, QStringLiteral("Not a directory server name: ") + server);
        return E_ADS_BAD_PATHNAME;
    }
    // Once is enough, as the handling of a signal belongs to the whole process.
    static std::once_flag once;
    // A write to a connection that was shut or closed by the server must fail, not end the
    // program.
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
    // The caller's pointer is set only after both steps succeed. On an early return b is the last
    // owner, and its destructor closes the connection.
    auto b = std::make_shared<CLdapBackend>();
    HRESULT hr = b->Connect(address);
    if (FAILED(hr))
        return hr;
    hr = b->Authenticate(user, password, flags);
    if (FAILED(hr))
        return hr;
    *backend = b;
    return S_OK;
}
