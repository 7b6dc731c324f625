#include "platform/win/SmbShare.h"

#include "platform/win/HostAliases.h"
#include "platform/win/Registry.h"

#include <QHostAddress>
#include <QUrl>

// Some of the library's declarations lie outside its own extern "C" block.
extern "C" {
#include <libsmbclient.h>
}

#include <cerrno>
#include <csignal>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <fcntl.h>

namespace {

// One libsmbclient call at a time: the library keeps process-wide state beside its contexts.
std::mutex g_smbLock;

struct UncParts
{
    QString host;
    QString share;
    QStringList rest;
};

UncParts SplitUnc(const QString& uncPath)
{
    QString p = uncPath;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (p.startsWith(QLatin1Char('\\')))
        p.remove(0, 1);
    QStringList parts = p.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    UncParts u;
    u.host = parts.value(0);
    u.share = parts.value(1);
    u.rest = parts.mid(2);
    return u;
}

// The address to connect to: the alias's host (a port written for the directory is not the
// share's), resolved here so that no NetBIOS lookup waits for answers that never come. The
// running user's Kerberos logon needs the name itself.
QString ConnectHost(const QString& host, bool byName, DWORD* error)
{
    const QString target = ResolveHostAliasHost(host);
    if (target.isEmpty()) {
        *error = ERROR_BAD_NETPATH;
        return {};
    }
    QHostAddress literal;
    if (literal.setAddress(target))
        return literal.protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + target + QLatin1Char(']') : target;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(target.toUtf8().constData(), nullptr, &hints, &found) != 0 || found == nullptr) {
        *error = ERROR_BAD_NETPATH;
        return {};
    }
    char text[NI_MAXHOST] = {};
    const int rc = getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
    const bool v6 = found->ai_family == AF_INET6;
    freeaddrinfo(found);
    if (rc != 0) {
        *error = ERROR_BAD_NETPATH;
        return {};
    }
    if (byName)
        return target;
    const QString address = QString::fromLatin1(text);
    return v6 ? QLatin1Char('[') + address + QLatin1Char(']') : address;
}


// The code that stands for what libsmbclient left in errno.
DWORD ShareError(int err)
{
    switch (err) {
    case 0:
        return 0;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case EPERM:
        return ERROR_LOGON_FAILURE;
    case ENODEV:
        return 67; // the network name cannot be found
    case ETIMEDOUT:
        return 121; // the server did not answer in time
    default:
        return ERROR_BAD_NETPATH;
    }
}

struct Context
{
    SMBCCTX* ctx = nullptr;
    QByteArray server; // "smb://host"
    QByteArray share;  // server + "/share"
    QByteArray url;    // the path itself
    QByteArray workgroup, user, password;
    ~Context()
    {
        if (ctx != nullptr)
            smbc_free_context(ctx, 1);
    }
};

// The library asks for the account when it logs on; it is handed over from memory only.
void GiveAccount(SMBCCTX* ctx, const char*, const char*, char* workgroup, int workgroupSize, char* user, int userSize,
                 char* password, int passwordSize)
{
    const auto* c = static_cast<const Context*>(smbc_getOptionUserData(ctx));
    const auto put = [](char* out, int size, const QByteArray& value) {
        if (size > 0)
            qstrncpy(out, value.constData(), static_cast<size_t>(size));
    };
    put(workgroup, workgroupSize, c->workgroup);
    put(user, userSize, c->user);
    put(password, passwordSize, c->password);
}

bool Exists(const Context& c, const QByteArray& url)
{
    struct stat st{};
    return smbc_getFunctionStat(c.ctx)(c.ctx, url.constData(), &st) == 0;
}

// The code of a failed call on the path. The library answers a refused logon and a refused
// share alike, and a missing share like a missing file: the share and the logon alone tell.
DWORD FailureOf(const Context& c, int err)
{
    if (err == EACCES || err == EPERM) {
        // The list of the server's shares needs the logon alone.
        SMBCFILE* shares = smbc_getFunctionOpendir(c.ctx)(c.ctx, c.server.constData());
        if (shares == nullptr)
            return ERROR_LOGON_FAILURE;
        smbc_getFunctionClosedir(c.ctx)(c.ctx, shares);
        return ERROR_ACCESS_DENIED;
    }
    if (err == ENOENT && c.url != c.share) {
        if (!Exists(c, c.share))
            return 67; // the network name cannot be found
        const QByteArray parent = c.url.left(c.url.lastIndexOf('/'));
        if (parent != c.share && !Exists(c, parent))
            return ERROR_PATH_NOT_FOUND;
    }
    return ShareError(err);
}

// A context of its own for one operation, logged on as the account. The caller holds g_smbLock.
DWORD OpenContext(const QString& uncPath, const ShareAccount& account, Context* c)
{
    static std::once_flag once;
    // A write to a connection the server has closed must fail, not end the program.
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
    const UncParts u = SplitUnc(uncPath);
    if (u.host.isEmpty())
        return ERROR_BAD_NETPATH;
    const bool ticket = account.user.isEmpty();
    DWORD error = 0;
    const QString host = ConnectHost(u.host, ticket, &error);
    if (error != 0)
        return error;
    c->server = "smb://" + host.toUtf8();
    // "\\host" alone is the server itself, whose list of shares needs a logon.
    c->share = u.share.isEmpty() ? c->server : c->server + '/' + QUrl::toPercentEncoding(u.share, "$");
    c->url = c->share;
    for (const QString& part : u.rest)
        c->url += '/' + QUrl::toPercentEncoding(part, "$");

    c->ctx = smbc_new_context();
    if (c->ctx == nullptr)
        return ERROR_NOT_ENOUGH_MEMORY;
    const QString key = SettingsRegistryKey();
    smbc_setDebug(c->ctx, 0);
    smbc_setTimeout(c->ctx, qMax(1, GetRegistryInt(key, QStringLiteral("SmbTimeout"), 20)) * 1000);
    if (const int port = GetRegistryInt(key, QStringLiteral("SmbPort"), 0); port > 0 && port < 65536)
        smbc_setPort(c->ctx, static_cast<uint16_t>(port));
    smbc_setOptionNoAutoAnonymousLogin(c->ctx, 1);
    if (ticket) {
        smbc_setOptionUseKerberos(c->ctx, 1);
        smbc_setOptionUseCCache(c->ctx, 1);
    }
    smbc_setOptionUserData(c->ctx, c);
    smbc_setFunctionAuthDataWithContext(c->ctx, GiveAccount);
    if (smbc_init_context(c->ctx) == nullptr) {
        smbc_free_context(c->ctx, 0);
        c->ctx = nullptr;
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    QString user = account.user;
    QString domain = account.domain;
    if (const qsizetype slash = user.indexOf(QLatin1Char('\\')); slash >= 0) {
        domain = user.left(slash);
        user = user.mid(slash + 1);
    }
    if (ticket)
        user = qEnvironmentVariable("USER");
    c->workgroup = domain.toUtf8();
    c->user = user.toUtf8();
    c->password = account.password.toUtf8();
    return 0;
}

} // namespace

DWORD StatShareEntry(const QString& uncPath, const ShareAccount& account, ShareEntry* entry)
{
    std::lock_guard<std::mutex> lock(g_smbLock);
    Context c;
    if (const DWORD error = OpenContext(uncPath, account, &c))
        return error;
    struct stat st{};
    errno = 0;
    if (smbc_getFunctionStat(c.ctx)(c.ctx, c.url.constData(), &st) < 0)
        return FailureOf(c, errno);
    if (entry != nullptr) {
        entry->isFolder = S_ISDIR(st.st_mode);
        entry->size = static_cast<qint64>(st.st_size);
        entry->changedSecs = static_cast<qint64>(st.st_mtime);
    }
    return 0;
}

DWORD ListShareFolder(const QString& uncPath, const ShareAccount& account, QStringList* files, QStringList* others)
{
    std::lock_guard<std::mutex> lock(g_smbLock);
    Context c;
    if (const DWORD error = OpenContext(uncPath, account, &c))
        return error;
    errno = 0;
    SMBCFILE* dir = smbc_getFunctionOpendir(c.ctx)(c.ctx, c.url.constData());
    if (dir == nullptr)
        return FailureOf(c, errno);
    while (const smbc_dirent* e = smbc_getFunctionReaddir(c.ctx)(c.ctx, dir)) {
        const QString name = QString::fromUtf8(static_cast<const char*>(e->name)); // not the one-byte array
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (e->smbc_type == SMBC_FILE) {
            if (files != nullptr)
                files->append(name);
        } else if (e->smbc_type != SMBC_DIR && others != nullptr) {
            others->append(name);
        }
    }
    smbc_getFunctionClosedir(c.ctx)(c.ctx, dir);
    return 0;
}

DWORD ConnectShare(const QString& uncPath, const ShareAccount& account)
{
    // Listing the share's root (the server's shares for "\\host") makes the logon.
    return ListShareFolder(uncPath, account, nullptr, nullptr);
}

struct CShareFile::Connection
{
    Context context;
    SMBCFILE* file = nullptr;
};

CShareFile::CShareFile() = default;

CShareFile::~CShareFile()
{
    Close();
}

DWORD CShareFile::Open(const QString& uncPath, const ShareAccount& account)
{
    Close();
    std::lock_guard<std::mutex> lock(g_smbLock);
    auto c = std::make_unique<Connection>();
    if (const DWORD error = OpenContext(uncPath, account, &c->context))
        return error;
    errno = 0;
    c->file = smbc_getFunctionOpen(c->context.ctx)(c->context.ctx, c->context.url.constData(), O_RDONLY, 0);
    if (c->file == nullptr)
        return FailureOf(c->context, errno);
    m_connection = std::move(c);
    return 0;
}

qint64 CShareFile::Read(char* buffer, qint64 size, DWORD* error)
{
    if (!m_connection) {
        *error = ERROR_INVALID_HANDLE;
        return -1;
    }
    std::lock_guard<std::mutex> lock(g_smbLock);
    errno = 0;
    const ssize_t got = smbc_getFunctionRead(m_connection->context.ctx)(m_connection->context.ctx, m_connection->file,
                                                                         buffer, static_cast<size_t>(size));
    if (got < 0) {
        *error = ShareError(errno);
        return -1;
    }
    return got;
}

void CShareFile::Close()
{
    if (!m_connection)
        return;
    std::lock_guard<std::mutex> lock(g_smbLock);
    if (m_connection->file != nullptr)
        smbc_getFunctionClose(m_connection->context.ctx)(m_connection->context.ctx, m_connection->file);
    m_connection.reset();
}
