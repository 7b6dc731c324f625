#pragma once
// Stand-in for Active Directory Service Interfaces (ADsOpenObject, ADsGetObject, IADs,
// IDirectorySearch, IADsContainer and the enumerator helpers) over LDAP with libldap, or over
// an LDIF export (see DirectoryBackend.h). The calling code keeps ADSI's shape: objects are
// opened by path with an account, hold one reference per Release, and report HRESULTs with
// ADSI's codes; ADsGetLastError gives the directory's own message for the last failure.
//
// One object class serves the three interfaces, so IDirectorySearch and IADsContainer are
// names of IADs. Paths: "LDAP://host/DN", "LDAP://host/rootDSE", "LDAP://host" (the server's
// default naming context) and "LDAP://DN" (the default directory server).
//
// Beyond ADSI's own columns, a search row always offers "distinguishedName" and, when asked
// for, "ADsPath". Every search is paged, so no row is lost to a server's size limit.

#include "platform/directory/AdsTypes.h"
#include "platform/directory/DirectoryBackend.h"
#include "platform/directory/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class IEnumVARIANT;

// The reference count of the directory objects: one reference at creation, gone at the last
// Release.
template <class T>
class CAdsRefCounted
{
public:
    ULONG AddRef() { return ++m_refs; }
    ULONG Release()
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete static_cast<T*>(this);
        return left;
    }

protected:
    CAdsRefCounted() = default;
    ~CAdsRefCounted() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

class IADs : public CAdsRefCounted<IADs>
{
public:
    IADs(std::shared_ptr<CDirectoryBackend> backend, QString server, DirEntry entry, bool rootDse);
    IADs(const IADs&) = delete;
    IADs& operator=(const IADs&) = delete;

    // Any of the three interfaces; adds a reference.
    HRESULT QueryInterface(AdsIid iid, void** object);

    // --- IADs ---
    HRESULT get_Name(QString* name);     // the first RDN as the directory writes it, "CN=..."
    HRESULT get_Class(QString* name);    // the most specific objectClass
    HRESULT get_ADsPath(QString* path);
    HRESULT get_Parent(QString* path);   // the ADsPath of the parent
    HRESULT get_GUID(QString* guid);     // objectGUID as 32 hex digits
    // One attribute: a single value as such, several as VT_ARRAY | VT_VARIANT;
    // E_ADS_PROPERTY_NOT_FOUND when the object has none.
    HRESULT Get(const QString& name, VARIANT* value);
    // Always VT_ARRAY | VT_VARIANT.
    HRESULT GetEx(const QString& name, VARIANT* value);
    // Reads the object again.
    HRESULT GetInfo();

    // --- IDirectorySearch ---
    // S_OK, or S_ADS_ERRORSOCCURRED with the status of each refused preference set.
    HRESULT SetSearchPreference(ADS_SEARCHPREF_INFO* preferences, DWORD count);
    // An empty attribute list asks for all attributes, as ADSI's (DWORD)-1 does.
    HRESULT ExecuteSearch(const QString& filter, const QStringList& attributes, ADS_SEARCH_HANDLE* handle);
    HRESULT GetFirstRow(ADS_SEARCH_HANDLE handle);
    // S_OK, S_ADS_NOMORE_ROWS at the end, or the failure.
    HRESULT GetNextRow(ADS_SEARCH_HANDLE handle);
    HRESULT GetColumn(ADS_SEARCH_HANDLE handle, const QString& name, ADS_SEARCH_COLUMN* column);
    HRESULT GetNextColumnName(ADS_SEARCH_HANDLE handle, QString* name);
    HRESULT FreeColumn(ADS_SEARCH_COLUMN* column);
    HRESULT CloseSearchHandle(ADS_SEARCH_HANDLE handle);
    HRESULT AbandonSearch(ADS_SEARCH_HANDLE handle);

    // --- IADsContainer ---
    HRESULT get__NewEnum(IEnumVARIANT** enumerator);

    // The entry as read, for the stand-in's own code.
    const DirEntry& Entry() const { return m_entry; }
    QString Server() const { return m_server; }
    std::shared_ptr<CDirectoryBackend> Backend() const { return m_backend; }

private:
    ~IADs();
    friend class CAdsRefCounted<IADs>;
    friend class IEnumVARIANT;

    std::shared_ptr<CDirectoryBackend> m_backend;
    QString m_server;
    DirEntry m_entry;
    bool m_rootDse = false;
    DirSearchRequest m_preferences;
    QList<ADS_SORTKEY> m_sortKeys;
};

using IDirectorySearch = IADs;
using IADsContainer = IADs;

// The children of a container, one level below it, in the directory's order.
class IEnumVARIANT : public CAdsRefCounted<IEnumVARIANT>
{
public:
    IEnumVARIANT(IADs* container, std::unique_ptr<CDirectoryCursor> cursor);
    IEnumVARIANT(const IEnumVARIANT&) = delete;
    IEnumVARIANT& operator=(const IEnumVARIANT&) = delete;
    // Up to count children as VT_DISPATCH variants: S_OK when count were fetched, S_FALSE at
    // the end (fewer, maybe none), or the failure.
    HRESULT Next(ULONG count, VARIANT* variants, ULONG* fetched);

private:
    ~IEnumVARIANT();
    friend class CAdsRefCounted<IEnumVARIANT>;
    IADs* m_container;
    std::unique_ptr<CDirectoryCursor> m_cursor;
    bool m_end = false;
};

// Opens the object of a path with an account (user and password both empty: the running
// user) and hands out the interface asked for. The object must exist (unless
// ADS_FAST_BIND); an account with an empty password is refused before any bind.
HRESULT ADsOpenObject(const QString& path, const QString& user, const QString& password, DWORD flags, AdsIid iid,
                      void** object);
// The same with the running user's own logon.
HRESULT ADsGetObject(const QString& path, AdsIid iid, void** object);
// Typed forms.
HRESULT ADsOpenObject(const QString& path, const QString& user, const QString& password, DWORD flags, IADs** object);
HRESULT ADsGetObject(const QString& path, IADs** object);

HRESULT ADsBuildEnumerator(IADsContainer* container, IEnumVARIANT** enumerator);
HRESULT ADsEnumerateNext(IEnumVARIANT* enumerator, ULONG count, VARIANT* variants, ULONG* fetched);
HRESULT ADsFreeEnumerator(IEnumVARIANT* enumerator);

// Appends the first value of the attribute of every remaining row of a search, as text;
// stops early when stop() says so. Rows without the attribute add nothing.
void AppendFirstValues(IDirectorySearch* search, ADS_SEARCH_HANDLE handle, const QString& attribute, QStringList& out,
                       const std::function<bool()>& stop = {});
// The five preferences of the searches for mailbox users: a 120-second time-out, the
// subtree, paging (page size 100000000, as large as the server allows), cached results and
// asynchronous rows.
HRESULT SetMailboxSearchPreferences(IDirectorySearch* search);

// Holds one reference and releases it when it goes.
template <class T>
class AdsPtr
{
public:
    AdsPtr() = default;
    explicit AdsPtr(T* p) : m_p(p) {}
    ~AdsPtr() { reset(); }
    AdsPtr(const AdsPtr&) = delete;
    AdsPtr& operator=(const AdsPtr&) = delete;
    void reset()
    {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }
    T** operator&() { reset(); return &m_p; }
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};
