/*
 * Logs a mailbox session on, opens its default store and switches the current store to other
 * users' mailboxes. CreateSession runs LogonSession, then OpenDefaultStore, and keeps the manage
 * store that OpenMsgStore later needs to turn a mailbox DN into a store entry identifier. Failures
 * arrive as MailError; their text goes to m_strErrorText, and the two refusal flags tell a final
 * refusal from a failure worth repeating. Pauses go through Wait, and a requested cancel cuts the
 * retries short.
 */
#include "mapi/ExchangeWork.h"

#include "data/CancelFlag.h"
#include "platform/ui/MessageBox.h"

#include <QThread>

namespace {

constexpr int kLogonRetryWaitMs = 5000;
constexpr int kSessionRetryWaitMs = 3000;
constexpr int kStoreRetryWaitMs = 1000;
constexpr int kStoreAttempts = 8;
constexpr int kFirstOpenFlags = 0x1B1;
constexpr int kRetryOpenFlags = 0xB1;
constexpr int kStoreEntryIdFlags = 9;

// The error text with leading white space removed, or the fallback when nothing is left.
QString TrimmedErrorText(const MailError& e, const char* fallback)
{
    // Works on a copy of the text, so the error itself keeps its white space for other users of
    // it.
    QString text = e.Text();
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    text.remove(0, i);
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

// The major version: the leading digits before the first "." (0 without a ".").
int MajorVersion(const QString& versionText)
{
    const qsizetype dot = versionText.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    qsizetype end = 0;
    // Stops at the first character that is no digit: "15.1" gives 15, "6x.5" gives 6, and ".5"
    // gives 0 because no digits are left.
    while (end < dot && versionText.at(end).isDigit())
        ++end;
    return versionText.left(end).toInt();
}

} // namespace

CExchangeWork::CExchangeWork(MailboxEnvironment environment) : m_env(std::move(environment))
{
    // Used when the environment brings no wait of its own. It sleeps in slices of at most 50 ms
    // (120 ms as 50, 50 and 20), so a cancel is noticed within about one slice.
    if (!m_env.wait)
        m_env.wait = [](int ms) {
            for (int waited = 0; waited < ms && !g_bCancelRequested; waited += 50)
                QThread::msleep(static_cast<unsigned long>(qMin(50, ms - waited)));
        };
}

CExchangeWork::~CExchangeWork()
{
    // This is what logs a session off when the list of sessions lets go of it.
    Logoff();
}

void CExchangeWork::Log(const QString& line)
{
    if (m_env.scheduledRun && m_env.writeScheduleLog)
        m_env.writeScheduleLog(line);
}

void CExchangeWork::Wait(int milliseconds)
{
    // Checked here too, so that a wait supplied by the environment is not even started after a
    // cancel.
    if (!g_bCancelRequested)
        m_env.wait(milliseconds);
}

// Interactive runs show the box (when there is a text); scheduled runs log instead.
void CExchangeWork::Report(const QString& boxText, UINT icon, const QString& logText)
{
    if (m_env.scheduledRun)
        Log(logText);
    else if (!boxText.isEmpty())
        ShowProductMessage(boxText, icon);
}

int CExchangeWork::CreateSession()
{
    // A name given through SetServerName wins over the one in the settings.
    if (m_strServerName.isEmpty())
        m_strServerName = m_env.settings.GetExchangeServerName();
    if (g_bCancelRequested)
        return 0;
    // No impersonation: the Exchange account logs in to the mail server itself.
    int result = LogonSession();
    if (g_bCancelRequested)
        return 0;
    // Scheduled runs try twice more, unless the server refused the account for good.
    for (int attempt = 2; result == 0 && m_env.scheduledRun && !m_bLogonRefused && attempt <= 3; ++attempt) {
        Wait(kSessionRetryWaitMs);
        if (g_bCancelRequested)
            return 0;
        Log(m_strErrorText + QStringLiteral("Try once again for session creation."));
        result = LogonSession();
    }
    if (g_bCancelRequested)
        return 0;
    if (result == 0) {
        if (m_strErrorText.isEmpty())
            m_strErrorText = QStringLiteral("Session Creation failed.");
        Report(m_strErrorText, MB_ICONERROR, m_strErrorText + QStringLiteral("Failed to create mapi session."));
        return 0;
    }
    if (OpenDefaultStore() == 0) {
        // The fallback text is kept for GetErrorText but gets no box; an interactive run shows a
        // box only when an earlier step left a text.
        const bool hadText = !m_strErrorText.isEmpty();
        if (!hadText)
            m_strErrorText = QStringLiteral("Store Open failed.");
        Report(hadText ? m_strErrorText : QString(), MB_ICONERROR, QStringLiteral("Mailbox store open failed."));
        return 0;
    }
    if (m_currentStore.IsNull())
        return 0;
    // Without a manage store, OpenMsgStore cannot obtain an entry identifier and opens no other
    // mailbox.
    if (m_currentStore.StoreKind() == kMailboxStoreKind)
        m_manageStore = m_currentStore.ExchangeStore();
    return 1;
}

int CExchangeWork::LogonSession()
{
    // Each round starts with a fresh session object, so nothing of a failed logon carries over in
    // it.
    m_session = MailSession::Create();
    m_strServerName = m_strServerName.isEmpty() ? m_env.settings.GetExchangeServerName() : m_strServerName;
    m_strProfileMailbox = m_env.settings.GetExchangeUserDn();
    if (g_bCancelRequested)
        return 0;
    const int result = LogonWithProfile();
    // A cancel during the logon counts as a failure even when the logon itself succeeded.
    return g_bCancelRequested ? 0 : result;
}

int CExchangeWork::LogonWithProfile()
{
    MailLogon logon;
    logon.address = m_env.address;
    logon.user = m_env.settings.GetExchangeUserName();
    logon.password = m_env.settings.GetExchangeUserPassword();
    logon.resolveMailbox = m_env.resolveMailbox;
    logon.trace = m_env.trace;
    // Cleared for each round, since CreateSession reads it to decide whether another round is
    // worthwhile.
    m_bLogonRefused = false;
    int result = 1;
    try {
        m_session.Logon(logon);
    } catch (const MailError& first) {
        m_strErrorText = first.Text();
        if (first.IsRefusal()) {
            m_bLogonRefused = true;
            result = 0;
        } else {
            // One more call after a pause; when it succeeds the logon has succeeded.
            Wait(kLogonRetryWaitMs);
            try {
                m_session.Logon(logon);
            } catch (const MailError& second) {
                m_strErrorText = second.Text();
                Log(m_strErrorText + QStringLiteral("IrdoSession logon failed."));
                // When both calls fail, the second text is only logged; the first one is restored
                // and is what the caller shows.
                m_strErrorText = first.Text();
                m_bLogonRefused = second.IsRefusal();
                result = 0;
            }
        }
        if (result == 0)
            Log(m_strErrorText + QStringLiteral("IrdoSession logon failed."));
    }
    // A logon that raised no error still fails here if the session does not report itself as
    // logged on. The refusal flag stays false, so a scheduled run may try again.
    if (result == 1 && !m_session.LoggedOn()) {
        Log(m_strErrorText + QStringLiteral("GetloggedOn failed. Cannot log on to the server."));
        result = 0;
    }
    return result;
}

int CExchangeWork::OpenDefaultStore()
{
    m_stores = m_session.Stores();
    m_currentStore = m_stores.DefaultStore();
    // A default store without a name is taken as not opened.
    return m_currentStore.Name().isEmpty() ? 0 : 1;
}

bool CExchangeWork::OpenNamedMailbox(const QString& mailboxName, const QString& mailboxDn, int* version)
{
    if (mailboxDn.isEmpty()) {
        // The previous user's store is dropped, so that a failure here cannot leave it in use
        // under the new name.
        m_currentStore = MailStore();
        m_strErrorText = NoMailAddressText(mailboxName);
        m_bStoreRefused = true;
        return false;
    }
    return OpenMsgStore(mailboxDn, m_strServerName, version);
}

bool CExchangeWork::OpenMsgStore(const QString& mailboxDn, const QString& serverName, int* version)
{
    m_currentStore = MailStore();
    // Without a way to name another store, no other mailbox opens with this session.
    m_bStoreRefused = true;
    // The version is handed out before the steps that can fail, so the caller has it even when the
    // store does not open.
    const int major = MajorVersion(m_session.Version());
    if (version != nullptr)
        *version = major;
    if (m_stores.IsNull())
        m_stores = m_session.Stores();
    if (m_stores.IsNull())
        return false;
    const QString storeDn = mailboxDn + QStringLiteral("/CN=Configuration/CN=Servers/CN=") + serverName +
                            QStringLiteral("/CN=Microsoft Private MDB");
    QString entryId;
    if (!m_manageStore.IsNull()) {
        try {
            entryId = m_manageStore.GetStoreEntryID(storeDn, mailboxDn, kStoreEntryIdFlags);
            // If a different mailbox yields the identifier of the last one, it is asked for once
            // more, and that second answer is used without another comparison. The pair is then
            // remembered for the next change of mailbox.
            if (mailboxDn.compare(m_strLastMailboxDn, Qt::CaseInsensitive) != 0) {
                if (m_session.CompareEntryIDs(entryId, m_strLastStoreEntryId)) {
                    m_currentStore = MailStore();
                    entryId = m_manageStore.GetStoreEntryID(storeDn, mailboxDn, kStoreEntryIdFlags);
                }
                m_strLastStoreEntryId = entryId;
                m_strLastMailboxDn = mailboxDn;
            }
        } catch (const MailError&) {
            // Any failure above, the comparison included, leads to one more request without a
            // pause. Only the error of this last request is reported.
            entryId.clear();
            try {
                entryId = m_manageStore.GetStoreEntryID(storeDn, mailboxDn, kStoreEntryIdFlags);
            } catch (const MailError& e) {
                m_strErrorText = TrimmedErrorText(e, "STR_CREATE_STORE_ENTRY_ID_FAILED");
                m_bStoreRefused = e.IsRefusal();
                entryId.clear();
            }
        }
    }
    if (entryId.isEmpty()) {
        m_currentStore = MailStore();
        return false;
    }
    m_bStoreRefused = false;
    int flags = kFirstOpenFlags;
    // Below major version 10 there are two pauses between attempts, one after the failure and one
    // before the next try. If all eight attempts fail, the waits add up to 15 seconds there and to
    // 8 seconds from version 10 on. A version text without a dot counts as 0 and so takes the
    // longer path.
    for (int attempt = 1; attempt <= kStoreAttempts; ++attempt) {
        m_currentStore = MailStore();
        if (attempt > 1 && major < 10)
            Wait(kStoreRetryWaitMs);
        try {
            m_currentStore = m_stores.GetStoreFromID(entryId, flags);
            return true;
        } catch (const MailError& e) {
            // The first attempt's text is not kept; later ones leave theirs.
            if (attempt > 1 || e.IsRefusal())
                m_strErrorText = TrimmedErrorText(e, "STR_GET_STORE_FROM_ID_FAILED");
            m_bStoreRefused = e.IsRefusal();
            if (e.IsRefusal() || g_bCancelRequested)
                break;
            Wait(kStoreRetryWaitMs);
            // Later attempts drop the bit 0x100 of the first one's flags.
            flags = kRetryOpenFlags;
        }
    }
    m_currentStore = MailStore();
    return false;
}

BOOL CExchangeWork::Logoff()
{
    // What came from the session is released before the session is logged off. Calling this again
    // does nothing more, so an explicit logoff followed by the destructor is fine.
    m_currentFolder = MailFolder();
    m_manageStore = MailManageStore();
    m_stores = MailStores();
    if (!m_session.IsNull()) {
        if (m_session.LoggedOn())
            m_session.Logoff();
        m_session = MailSession();
    }
    return TRUE;
}
