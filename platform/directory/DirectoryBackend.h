#pragma once
// What the ADSI stand-in asks of a directory: searches that hand back entries one by one.
// Two backends answer: an LDAP server through libldap, and an LDIF export held in memory.

#include "platform/directory/AdsTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct DirAttribute
{
    QString name;
    QList<QByteArray> values; // UTF-8 text or raw bytes
};

struct DirEntry
{
    QString dn; // as the directory writes it
    QList<DirAttribute> attributes;

    // The attribute of that name (case ignored), or null.
    const DirAttribute* Find(const QString& name) const;
    // Its first value as text, empty when missing.
    QString FirstText(const QString& name) const;
};

struct DirSearchRequest
{
    QString base;           // DN of the base; empty with scope base for the rootDSE
    int scope = ADS_SCOPE_SUBTREE;
    QString filter = QStringLiteral("(objectClass=*)");
    QStringList attributes; // empty: all user attributes
    bool attributesOnly = false;
    int sizeLimit = 0;      // 0: none
    int timeLimit = 0;      // server-side seconds, 0: none
    int timeout = 0;        // client-side seconds to wait, 0: the default
    int pageSize = 0;       // 0: the default page size
    bool derefAliases = false;
};

class CDirectoryCursor
{
public:
    virtual ~CDirectoryCursor() = default;
    // S_OK with the next entry, S_ADS_NOMORE_ROWS at the end, or the failure.
    virtual HRESULT Next(DirEntry* entry) = 0;
};

// One bound session with a directory (an authenticated LDAP connection, or the LDIF file).
class CDirectoryBackend
{
public:
    virtual ~CDirectoryBackend() = default;
    virtual HRESULT Search(const DirSearchRequest& request, std::unique_ptr<CDirectoryCursor>* cursor) = 0;
    // The rootDSE's attributes.
    virtual HRESULT ReadRootDse(DirEntry* entry) = 0;
    // Text for the extended error of the last failure ("LDAP Provider" messages).
    virtual QString ProviderName() const { return QStringLiteral("LDAP Provider"); }
};

// Opens a session: an LDIF backend when the server names an existing .ldif file or one of the
// domain controllers of the default directory's export, otherwise an LDAP connection. Sessions with the same server, account and flags are shared while one is
// in use. An account with an empty password is refused before anything is sent.
HRESULT OpenDirectoryBackend(const QString& server, const QString& user, const QString& password, DWORD flags,
                             std::shared_ptr<CDirectoryBackend>* backend);

// A bind proves an account's password, except where an LDIF export answers for the server and
// holds no password of the account (an export without passwords accepts any). Then this is
// what to tell the user instead of success, naming the export; empty otherwise.
QString UncheckedPasswordNotice(const QString& server, const QString& user);

// The local file of a server name that is the path of an existing LDIF file (absolute, or
// relative to the program folder); empty when it is not one.
QString LdifFileOfServer(const QString& server);

// The server used for serverless paths ("LDAP://CN=..."): the setting "DefaultDirectoryServer",
// or the one set here (empty restores the setting).
QString DefaultDirectoryServer();
void SetDefaultDirectoryServer(const QString& server);

// Sets the extended error that ADsGetLastError reports for the calling thread.
void SetDirectoryError(DWORD code, const QString& text, const QString& provider = QStringLiteral("LDAP Provider"));
// The text of that error (empty when none), which the thread then forgets.
QString TakeDirectoryError();
