#pragma once
// The offline directory: an LDIF export (RFC 2849) read into memory and searched with the
// same filters as a server. An export carries no rootDSE; the naming contexts are derived
// from its entries (the domain's "DC=" root, "CN=Configuration" and "CN=Schema" below it)
// unless the file holds an entry with the empty DN.
//
// Accounts: a bind names an entry by DN, sAMAccountName, userPrincipalName or
// "DOMAIN\sAMAccountName"; an unknown account is refused, and so is a password that does not
// equal the entry's userPassword. An export without passwords cannot check them: an entry
// without userPassword accepts the bind (PasswordCheckable says so). Passwords are never
// returned by a search.
//
// The export stands for its domain controllers too: a server name that is one of its
// controllers reaches the export that DefaultDirectoryServer names.
//
// With the setting "LdifRangeSize" above 0, attributes with more values than that are handed
// out in ranges ("member;range=0-1499"), as a domain controller does.

#include "platform/directory/DirectoryBackend.h"

#include <QHash>
#include <memory>

class CLdifData
{
public:
    // Parses the file; null with the reason when it cannot be read or is malformed.
    static std::shared_ptr<const CLdifData> Load(const QString& path, QString* error);
    // Parses LDIF text (for tests and Load).
    static std::shared_ptr<const CLdifData> Parse(const QByteArray& text, QString* error);
    // The loaded file, parsed again only when it changed on disk.
    static std::shared_ptr<const CLdifData> Cached(const QString& path, QString* error);

    QList<DirEntry> m_entries;     // in file order
    QList<QString> m_keys;         // DnKey of each entry
    QHash<QString, int> m_byKey;
    QHash<QString, QList<int>> m_children; // parent key -> entries in file order
    DirEntry m_rootDse;

    const DirEntry* FindEntry(const QString& dn) const;
    // Whether a domain controller of the export (a computer with the server trust flag)
    // has the name: its cn, its DNS host name or that name's first label, case ignored.
    bool NamesDomainController(const QString& name) const;
};

class CLdifBackend : public CDirectoryBackend
{
public:
    explicit CLdifBackend(std::shared_ptr<const CLdifData> data) : m_data(std::move(data)) {}
    HRESULT Search(const DirSearchRequest& request, std::unique_ptr<CDirectoryCursor>* cursor) override;
    HRESULT ReadRootDse(DirEntry* entry) override;
    QString ProviderName() const override { return QStringLiteral("LDIF Provider"); }

    // Checks an account as a bind would: S_OK, or the logon failure.
    HRESULT CheckAccount(const QString& user, const QString& password) const;
    // Whether the export holds a password of the account to check a bind against.
    bool PasswordCheckable(const QString& user) const;

private:
    const DirEntry* FindAccount(const QString& user) const;
    std::shared_ptr<const CLdifData> m_data;
};
