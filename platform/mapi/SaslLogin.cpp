/*
 * Builds the raw messages of a SASL login, for PLAIN and for GSSAPI, behind one interface. The
 * caller sends what Start returns and then hands each server challenge to Answer, which returns
 * nothing once the mechanism has no more to say. PLAIN puts everything into its first message. The
 * Kerberos login keeps state between calls: it trades tokens until the security context is
 * complete, then answers one more challenge about layers and identity. Its ticket is acquired on
 * construction, so an unusable one is reported before any message exists.
 */
#include "platform/mapi/SaslLogin.h"

#include "platform/mapi/MailError.h"

#include <QStringList>
#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>

namespace {

// The security layers of the GSSAPI mechanism's last exchange: none, and no buffer size.
constexpr unsigned char kNoSecurityLayer = 1;

class PlainLogin : public SaslClient
{
public:
    // The message is three fields with a zero byte between them. With an empty authzid, user "ab"
    // and password "cd" it is 00 'a' 'b' 00 'c' 'd', six bytes: the leading zero byte stays even
    // when there is no identity to act as.
    PlainLogin(const QString& authzid, const QString& user, const QString& password)
        : m_user(user), m_message(authzid.toUtf8() + '\0' + user.toUtf8() + '\0' + password.toUtf8())
    {
    }
    QByteArray Mechanism() const override { return "PLAIN"; }
    QByteArray Start() override { return m_message; }
    // The first message already holds the whole login, so a further challenge has no answer.
    std::optional<QByteArray> Answer(const QByteArray&) override { return std::nullopt; }
    QString AuthenticationName() const override { return m_user; }

private:
    QString m_user;
    QByteArray m_message;
};

// One status code can stand for several messages. The library keeps its place in context and sets
// it back to 0 after the last one, so the loop asks again until then and joins the texts with
// commas. If a lookup fails, the texts gathered so far are returned, possibly none.
QString StatusText(OM_uint32 status, int type)
{
    QStringList parts;
    OM_uint32 context = 0;
    do {
        OM_uint32 minor = 0;
        gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
        if (GSS_ERROR(gss_display_status(&minor, status, type, GSS_C_NO_OID, &context, &text)))
            break;
        parts << QString::fromUtf8(static_cast<const char*>(text.value), static_cast<qsizetype>(text.length));
        gss_release_buffer(&minor, &text);
    } while (context != 0);
    return parts.join(QLatin1String(", "));
}

// The mechanism's own word on a failure is the more telling one ("No Kerberos credentials
// available (default cache: ...)"); the general one stands where there is none.
QString GssText(OM_uint32 major, OM_uint32 minor)
{
    // A minor code of 0 carries no detail, so it is not looked up and the general text for major
    // is used.
    const QString detail = minor != 0 ? StatusText(minor, GSS_C_MECH_CODE) : QString();
    return detail.isEmpty() ? StatusText(major, GSS_C_GSS_CODE) : detail;
}

// Copies the bytes, so the library's buffer can be released straight afterwards. An empty buffer
// gives an empty array.
QByteArray BufferBytes(const gss_buffer_desc& b)
{
    return QByteArray(static_cast<const char*>(b.value), static_cast<qsizetype>(b.length));
}

gss_OID_set_desc KerberosMechanisms()
{
    // The set only points at the library's own constant for the mechanism, so nothing here has to
    // be released. The cast is there because the set's type takes a non-const pointer.
    return {1, const_cast<gss_OID>(gss_mech_krb5)};
}

// The running user's initiating credentials, or why there are none.
struct Ticket
{
    // Owned by this object and released in the destructor. It can be held even when problem is
    // set, for instance when the ticket has expired.
    gss_cred_id_t credentials = GSS_C_NO_CREDENTIAL;
    QString principal;
    QString problem;

    Ticket()
    {
        OM_uint32 minor = 0;
        gss_OID_set_desc mechanisms = KerberosMechanisms();
        OM_uint32 lifetime = 0;
        // No name is given, so the library picks the default identity of the running user. Asking
        // for the Kerberos mechanism alone keeps other mechanisms' credentials out of the result.
        OM_uint32 major = gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &mechanisms, GSS_C_INITIATE,
                                           &credentials, nullptr, &lifetime);
        if (GSS_ERROR(major)) {
            problem = GssText(major, minor);
            // The destructor releases whatever is not GSS_C_NO_CREDENTIAL, so a failed call must
            // leave exactly that value behind.
            credentials = GSS_C_NO_CREDENTIAL;
            return;
        }
        gss_name_t name = GSS_C_NO_NAME;
        major = gss_inquire_cred(&minor, credentials, &name, &lifetime, nullptr, nullptr);
        if (GSS_ERROR(major)) {
            problem = GssText(major, minor);
            return;
        }
        // The inquiry can succeed for a ticket with no time left; a remaining lifetime of 0 is
        // therefore turned into a problem of its own.
        if (lifetime == 0)
            problem = QStringLiteral("the Kerberos ticket has expired");
        gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
        // A name that cannot be displayed is not a problem for the login: principal then just
        // stays empty.
        if (!GSS_ERROR(gss_display_name(&minor, name, &text, nullptr))) {
            principal = QString::fromUtf8(BufferBytes(text));
            gss_release_buffer(&minor, &text);
        }
        gss_release_name(&minor, &name);
    }
    ~Ticket()
    {
        OM_uint32 minor = 0;
        if (credentials != GSS_C_NO_CREDENTIAL)
            gss_release_cred(&minor, &credentials);
    }
    // A copy would hold the same credentials handle and release it a second time.
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
};

class KerberosLogin : public SaslClient
{
public:
    // Throws when there is no usable ticket or the service name cannot be imported. The destructor
    // does not run then, but m_ticket is already complete and releases its credentials by itself.
    KerberosLogin(const QByteArray& service, const QString& host, const QString& authzid)
    {
        if (!m_ticket.problem.isEmpty())
            throw MailError(KerberosLoginText(m_ticket.problem), MailError::Kind::Refused);
        // The principal acts as another user only where it is not that user itself.
        if (authzid.compare(m_ticket.principal, Qt::CaseInsensitive) != 0)
            m_authzid = authzid.toUtf8();
        OM_uint32 minor = 0;
        // The host-based form is service@host, such as "imap@" followed by the host name; the
        // library derives the Kerberos principal of the service from it.
        const QByteArray target = service + '@' + host.toUtf8();
        gss_buffer_desc name{static_cast<size_t>(target.size()), const_cast<char*>(target.constData())};
        const OM_uint32 major = gss_import_name(&minor, &name, GSS_C_NT_HOSTBASED_SERVICE, &m_target);
        if (GSS_ERROR(major))
            throw MailError(QStringLiteral("The Kerberos name of the mail service %1 is not valid: %2")
                                .arg(QString::fromUtf8(target), GssText(major, minor)),
                            MailError::Kind::Refused);
    }

    // This body runs before the members are destroyed, so the context is gone before m_ticket
    // releases the credentials it was made with.
    ~KerberosLogin() override
    {
        OM_uint32 minor = 0;
        if (m_context != GSS_C_NO_CONTEXT)
            gss_delete_sec_context(&minor, &m_context, GSS_C_NO_BUFFER);
        if (m_target != GSS_C_NO_NAME)
            gss_release_name(&minor, &m_target);
    }

    QByteArray Mechanism() const override { return "GSSAPI"; }
    QByteArray Start() override { return Establish({}); }
    QString AuthenticationName() const override { return m_ticket.principal; }

    std::optional<QByteArray> Answer(const QByteArray& challenge) override
    {
        // The order of the two tests is the order of the exchange: tokens until the context is
        // complete, then one answer about the layer, then nothing.
        if (!m_established)
            return Establish(challenge);
        if (m_layerChosen)
            return std::nullopt;
        return ChooseLayer(challenge);
    }

private:
    // Runs one step of the context setup. The first call, from Start, has no token and lets the
    // library create m_context; later calls pass the server's token and the same handle on. The
    // result may be empty, which is still an answer to send, unlike the nullopt of a finished
    // exchange.
    QByteArray Establish(const QByteArray& token)
    {
        OM_uint32 minor = 0;
        gss_buffer_desc input{static_cast<size_t>(token.size()), const_cast<char*>(token.constData())};
        gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
        const OM_uint32 major =
            gss_init_sec_context(&minor, m_ticket.credentials, &m_context, m_target, const_cast<gss_OID>(gss_mech_krb5),
                                 GSS_C_MUTUAL_FLAG | GSS_C_SEQUENCE_FLAG, 0, GSS_C_NO_CHANNEL_BINDINGS,
                                 token.isEmpty() ? GSS_C_NO_BUFFER : &input, nullptr, &output, nullptr, nullptr);
        // Copied and released before the error test, so that the throw below does not leak the
        // buffer.
        const QByteArray bytes = BufferBytes(output);
        gss_release_buffer(&minor, &output);
        if (GSS_ERROR(major))
            throw MailError(QStringLiteral("The Kerberos login to the mail server failed: %1").arg(GssText(major, minor)),
                            MailError::Kind::Refused);
        // Any other success means that another token is expected, so the next challenge comes back
        // here instead of going to ChooseLayer.
        m_established = major == GSS_S_COMPLETE;
        return bytes;
    }

    // The server offers its security layers; the answer takes none and names the user to act as.
    QByteArray ChooseLayer(const QByteArray& challenge)
    {
        OM_uint32 minor = 0;
        gss_buffer_desc input{static_cast<size_t>(challenge.size()), const_cast<char*>(challenge.constData())};
        gss_buffer_desc offer = GSS_C_EMPTY_BUFFER;
        OM_uint32 major = gss_unwrap(&minor, m_context, &input, &offer, nullptr, nullptr);
        const QByteArray offered = BufferBytes(offer);
        gss_release_buffer(&minor, &offer);
        if (GSS_ERROR(major))
            throw MailError(QStringLiteral("The Kerberos login to the mail server failed: %1").arg(GssText(major, minor)),
                            MailError::Kind::Refused);
        // The unwrapped offer is one byte of layer bits and three bytes of buffer size. A first
        // byte of 7 has bit 1 set and passes; 6 does not (6 & 1 is 0), so the login is refused.
        if (offered.size() != 4 || (static_cast<unsigned char>(offered.at(0)) & kNoSecurityLayer) == 0)
            throw MailError(QStringLiteral("The mail server asks for a Kerberos security layer, which this program does not use."),
                            MailError::Kind::Refused);
        // The reply has the same layout: 01 00 00 00, followed by the UTF-8 identity to act as.
        // With an empty m_authzid only the four bytes are sent, and the server takes the identity
        // from the ticket.
        QByteArray reply(4, '\0');
        reply[0] = static_cast<char>(kNoSecurityLayer);
        reply += m_authzid;
        gss_buffer_desc plain{static_cast<size_t>(reply.size()), reply.data()};
        gss_buffer_desc wrapped = GSS_C_EMPTY_BUFFER;
        // The 0 asks for integrity protection without encryption.
        major = gss_wrap(&minor, m_context, 0, GSS_C_QOP_DEFAULT, &plain, nullptr, &wrapped);
        const QByteArray bytes = BufferBytes(wrapped);
        gss_release_buffer(&minor, &wrapped);
        if (GSS_ERROR(major))
            throw MailError(QStringLiteral("The Kerberos login to the mail server failed: %1").arg(GssText(major, minor)),
                            MailError::Kind::Refused);
        // Set only after the wrapping has succeeded; from here on Answer returns nothing.
        m_layerChosen = true;
        return bytes;
    }

    Ticket m_ticket;
    QByteArray m_authzid;
    gss_name_t m_target = GSS_C_NO_NAME;
    gss_ctx_id_t m_context = GSS_C_NO_CONTEXT;
    bool m_established = false;
    bool m_layerChosen = false;
};

} // namespace

std::unique_ptr<SaslClient> NewPlainLogin(const QString& authzid, const QString& user, const QString& password)
{
    return std::make_unique<PlainLogin>(authzid, user, password);
}

std::unique_ptr<SaslClient> NewKerberosLogin(const QByteArray& service, const QString& host, const QString& authzid)
{
    return std::make_unique<KerberosLogin>(service, host, authzid);
}

QString KerberosTicketProblem()
{
    // The temporary acquires the credentials just for this check and releases them before the
    // caller goes on.
    return Ticket().problem;
}

namespace {
const QLatin1String kStoreAnAccount("set an Exchange account: \"Specific account\" on the Credentials page of Server "
                                    "Settings (a scan schedule keeps an account of its own)");
}

QString KerberosLoginText(const QString& problem)
{
    // Both texts go into one arg call, so a "%2" that happened to stand in the problem text would
    // not be taken for a placeholder.
    return QStringLiteral("No account is set for mailbox access, and the running user's Kerberos ticket cannot stand in "
                          "for one (%1). Run kinit as an account that may open the mailboxes, or %2.")
        .arg(problem, kStoreAnAccount);
}

QString KerberosServiceMissingText()
{
    return QStringLiteral("No account is set for mailbox access, and the mail server offers no login with the running "
                          "user's Kerberos ticket (SASL GSSAPI): %1.")
        .arg(kStoreAnAccount);
}
