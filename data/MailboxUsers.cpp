/*
 * Lists the directory's mailbox users with one LDAP search and copies the wanted attributes into
 * parallel lists. It binds, sets the search preferences, runs the query and steps through the
 * rows, skipping users outside the filter. The shared flag g_bCancelRequested is tested between
 * steps; a cancelled run returns 0 like a finished one, so a caller has to look at the flag to
 * tell them apart.
 */
#include "data/MailboxUsers.h"

#include "data/CancelFlag.h"
#include "data/ServerSettings.h"
#include "data/Utilities.h"
#include "platform/directory/Adsi.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/directory/FormatAdsValue.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Handles pending events only on the application's main thread; on a worker thread, or without an
// application object, it does nothing.
void PumpMessages()
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents();
}

// Takes just the first value of an attribute. A missing attribute gives an empty text with found
// false.
QString FirstValue(IDirectorySearch* search, ADS_SEARCH_HANDLE h, const QString& name, bool* found)
{
    ADS_SEARCH_COLUMN col;
    *found = search->GetColumn(h, name, &col) == S_OK;
    const QString value = *found ? FormatAdsValue(&col.pADsValues.first()) : QString();
    search->FreeColumn(&col);
    return value;
}

} // namespace

int EnumerateMailboxUsers(QStringList& names, QStringList& mails, QStringList& legacyNames,
                          const ServerSettings* settings, const DirectoryUserFilter* filter,
                          const DomainNameLookup& lookupDomain, QStringList* aliases)
{
    QString domain = settings->m_strDomainName;
    const QString user = settings->GetDomainUserName();
    const QString password = settings->GetDomainUserPassword();
    const QString server = settings->GetDirectoryServer();
    if (g_bCancelRequested)
        return 0;
    PumpMessages();
    // The lookup is asked only when the settings hold no domain. The domain just has to be known:
    // the bind path is built from the directory server.
    if (domain.isEmpty() && (!lookupDomain || !lookupDomain(domain)))
        return 0;
    // Returns above this point leave the caller's lists as they were.
    names.clear();
    mails.clear();
    legacyNames.clear();
    if (aliases != nullptr)
        aliases->clear();
    const QString path = BuildLdapPath(server, QString());
    AdsPtr<IADs> root;
    HRESULT hr = user.isEmpty() ? ADsGetObject(path, &root)
                                : ADsOpenObject(path, user, password, ADS_SECURE_AUTHENTICATION, &root);
    if (FAILED(hr))
        return hr;
    if (g_bCancelRequested)
        return 0;
    hr = SetMailboxSearchPreferences(root.get());
    if (hr != S_OK)
        return hr;
    ADS_SEARCH_HANDLE h = nullptr;
    // The query requires an alias but no mail address, so rows without mail can occur. From here
    // on, each exit has to close h.
    hr = root->ExecuteSearch(QStringLiteral("(&(mailnickname=*)(objectCategory=person)(objectClass=user))"),
                             {QStringLiteral("cn"), QStringLiteral("mail"), QStringLiteral("legacyExchangeDN"),
                              QStringLiteral("mailNickname")},
                             &h);
    if (hr != S_OK)
        return hr;
    if (g_bCancelRequested) {
        root->CloseSearchHandle(h);
        return 0;
    }
    hr = root->GetFirstRow(h);
    if (hr != S_OK) {
        root->CloseSearchHandle(h);
        // A directory without mailbox users answers "no rows": an empty list, not a failure.
        return hr == S_ADS_NOMORE_ROWS ? 0 : hr;
    }
    do {
        if (g_bCancelRequested)
            break;
        bool found = false;
        const QString name = FirstValue(root.get(), h, QStringLiteral("cn"), &found);
        // In a do-while loop, continue jumps to the condition, so GetNextRow still advances.
        if (!found)
            continue;
        if (g_bCancelRequested)
            break;
        int index = 0;
        if (filter && !filter->m_bAllUsers && !FindStringInArray(filter->m_arrUserNames, name, index))
            continue;
        names << name;
        const QString mail = FirstValue(root.get(), h, QStringLiteral("mail"), &found);
        // Empty entries keep the indexes aligned: if the second of two users has no mail, names[1]
        // is his name and mails[1] and legacyNames[1] are empty.
        if (!found) {
            mails << QString();
            legacyNames << QString();
            if (aliases != nullptr)
                *aliases << QString();
            continue;
        }
        mails << mail;
        legacyNames << FirstValue(root.get(), h, QStringLiteral("legacyExchangeDN"), &found);
        if (aliases != nullptr)
            *aliases << FirstValue(root.get(), h, QStringLiteral("mailNickname"), &found);
    } while (root->GetNextRow(h) == S_OK);
    root->CloseSearchHandle(h);
    return 0;
}
