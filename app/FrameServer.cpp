// The current server: making a server current, refreshing the views after a change, the
// summary of its settings file for the status pane, its last scan and the DNS host name of
// its domain controller.

#include "app/CurrentServer.h"
#include "app/HomeOptionView.h"
#include "app/HomeView.h"
#include "app/ServerPanel.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/TessarinApp.h"
#include "data/ConnectionStrings.h"
#include "data/MorvikDatabase.h"
#include "platform/directory/Adsi.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/SmallFile.h"
#include "platform/win/Utf16Text.h"
#include "platform/win/UncPath.h"
#include "scan/ScanStatements.h"
#include "setupwizard/Volmira.h"
#include "ui/DlgTopServer.h"

namespace {

// The lines of the current server's settings file; false when it cannot be opened.
bool ReadSettingsLines(QStringList& lines)
{
    // An empty path ends the call before ToLocalPath or ReadSmallFile runs, and lines is then left
    // as the caller passed it.
    const QString path = CurrentServerSettingsPath();
    QByteArray bytes;
    if (path.isEmpty() || ReadSmallFile(ToLocalPath(path), bytes) != SmallFileRead::Read)
        return false;
    // Splitting at LF and then dropping one trailing CR gives the same lines for CRLF and LF
    // files. A file that ends in a line break yields one extra, empty last entry.
    lines = DecodeUtf16Le(bytes).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return true;
}

} // namespace

// The global name is set first because the later steps read it: the host name cache is searched
// with it and the lookup thread takes its copy from it.
void CMainFrame::SelectExchangeServer(const QString& server)
{
    g_strExchangeServer = server;
    if (!ReadServerSettings(m_serverSettings)) {
        CVolmira wizard;
        if (wizard.Scan()) {
            // The wizard may have changed the current server, so the global is tested again and
            // not the parameter. Passing 1 as refillList keeps RefreshServerViews from calling
            // back into this method.
            if (!g_strExchangeServer.isEmpty())
                ReadServerSettings(m_serverSettings);
            else
                RefreshServerViews(0, 1);
        }
    }
    m_strDnsHostName.clear();
    m_strDnsHostName = m_mapDnsHost.value(g_strExchangeServer);
    // Empty means either never looked up or looked up without success, since a failed lookup is
    // stored as an empty name. Such a server is therefore tried again each time it is selected.
    if (m_strDnsHostName.isEmpty())
        LookUpDnsHostName();
    StoreConnectionFromSettings();
    EnsureConnection();
}

void CMainFrame::RefreshServerViews(int statusArgument, int refillList)
{
    auto* settings = dynamic_cast<CHomeView*>(theApp.FindView(TAG_SETTINGS));
    // With refillList 1 the list is refilled, provided the settings view exists; without that view
    // neither branch runs. Any other value selects the current server again, through a copy
    // because SelectExchangeServer assigns to the same global.
    if (refillList == 1 && settings != nullptr)
        settings->ServerPanel()->RefillServerList();
    else if (refillList != 1)
        SelectExchangeServer(QString(g_strExchangeServer));
    RefreshServerBar();
    if (m_pMainView != nullptr) {
        auto* active = dynamic_cast<CView*>(m_pMainView->GetTabWnd()->GetActiveWnd());
        if (active != nullptr && QLatin1String(active->ViewClassName()) == QLatin1String("CExchDashView"))
            SendMessage(active, UWM_REFRESH_VIEW, 0, 0);
    }
    if (settings != nullptr)
        settings->HomePage()->RefreshStatus(statusArgument);
}

// When the settings file cannot be read, the arguments keep the values they came with. The call
// also has a lasting effect: a non-empty domain replaces m_strServerDomain and g_strDomainName,
// and the latter goes into report headers and exports.
void CMainFrame::ReadServerSummary(QString& pdc, QString& directoryServer, QString& domain, QString& exchangeServer,
                                   QString& sqlServer, QString& authentication, QString& database,
                                   QString& trackingFolder, QString& iisFolder, QString& storeFiles, int& lineCount)
{
    QStringList lines;
    if (!ReadSettingsLines(lines))
        return;
    // Counts lines from 1, so line(7) reads lines.at(6). A file that is too short gives empty
    // strings; n must be at least 1.
    auto line = [&lines](int n) { return n <= lines.size() ? lines.at(n - 1) : QString(); };
    pdc = line(1);
    directoryServer = line(2);
    domain = line(6);
    if (!domain.isEmpty()) {
        m_strServerDomain = domain;
        g_strDomainName = domain;
    }
    exchangeServer = line(7);
    sqlServer = line(12);
    authentication = line(13) == QLatin1String("true") ? QStringLiteral("SQL Authenticatio") : QStringLiteral("Windows");
    database = line(16);
    trackingFolder = line(19);
    iisFolder = line(20);
    lineCount = 0;
    const QString separator = QStringLiteral("\r\n") + QString(10, QLatin1Char(' '));
    // Here i is a zero-based index: 21 is what line() would call 22. The store entries must stand
    // together, as the first line with another prefix ends the loop.
    for (int i = 21; i < lines.size(); ++i) {
        const QString& text = lines.at(i);
        ++lineCount;
        // An EDB_ entry is cut at its first slash, so "EDB_a/b" adds "a", while an STM_ entry is
        // taken whole after its prefix. Both append to storeFiles, so the caller should pass it
        // empty.
        if (text.startsWith(QLatin1String("EDB_")))
            storeFiles += text.mid(4).section(QLatin1Char('/'), 0, 0) + separator;
        else if (text.startsWith(QLatin1String("STM_")))
            storeFiles += text.mid(4) + separator;
        else
            break;
    }
}

QString CMainFrame::GetLastScanDate()
{
    QString value;
    // Only a failed query (-1) keeps the stored m_strLastScan. When no connection could be opened
    // (0) the value is empty, and that replaces the stored text.
    if (QueryLastScanDate(value, nullptr) < 0)
        return {};
    m_strLastScan = value;
    return m_strLastScan;
}

// Returns 1 when the query was answered, 0 when no connection could be opened and -1 when the
// query failed. It opens a connection of its own for each call, and date is cleared before any of
// these outcomes.
int CMainFrame::QueryLastScanDate(QString& date, QString* error)
{
    const ServerSettings& s = m_serverSettings;
    CMorvikDatabase scanInfo;
    date.clear();
    if (!OpenScanInfoConnection(scanInfo, s.GetSqlServerName(), s.GetDatabaseName(), s.m_bSqlAuthentication,
                                s.GetSqlLogin(), s.GetSqlPassword())) {
        if (error)
            *error = scanInfo.GetLastError();
        return 0;
    }
    // A false result without an error text is not a failure: it falls through to 1, leaving the
    // caller to treat an empty date as no scan.
    if (!scanInfo.QueryValue(ScanSql::kNewestScan, date, {g_strExchangeServer}) && !scanInfo.GetLastError().isEmpty()) {
        if (error)
            *error = scanInfo.GetLastError();
        return -1;
    }
    return 1;
}

int CMainFrame::OpenScanInfoConnection(CMorvikDatabase& database, const QString& server, const QString& databaseName,
                                       bool sqlAuthentication, const QString& login, const QString& password)
{
    if (databaseName.isEmpty())
        return 0;
    return database.Open(BuildDatabaseConnectionString(server, sqlAuthentication, login, password, databaseName));
}

// Started with StartThread and not StartWorker, so the lookup does not wait for the query lock and
// is not among the requests that Cancel marks. The settings are copied here because the members
// may change while the thread runs.
void CMainFrame::LookUpDnsHostName()
{
    const QString server = g_strExchangeServer;
    const QString pdc = m_serverSettings.GetPdcName();
    const QString user = m_serverSettings.GetDomainUserName();
    const QString password = m_serverSettings.GetDomainUserPassword();
    StartThread([this, server, pdc, user, password]() {
        QString name;
        GetDnsHostName(pdc, user, password, name);
        QMetaObject::invokeMethod(this, [this, server, name]() {
            m_mapDnsHost.insert(server, name);
            // The queued call runs on the GUI thread, perhaps after another server was selected.
            // The answer is cached under the server it was asked for, but becomes the current host
            // name only if that server is still current.
            if (server == g_strExchangeServer)
                m_strDnsHostName = name;
        }, Qt::QueuedConnection);
    });
}

BOOL CMainFrame::GetDnsHostName(const QString& server, const QString& user, const QString& password, QString& result)
{
    if (server.isEmpty())
        return FALSE;
    // User and password count only as a pair; if either is empty, both are passed empty.
    const bool account = !user.isEmpty() && !password.isEmpty();
    IADs* root = nullptr;
    if (FAILED(ADsOpenObject(QStringLiteral("LDAP://") + server + QStringLiteral("/rootDSE"), account ? user : QString(),
                             account ? password : QString(), ADS_SECURE_AUTHENTICATION, &root)) ||
        root == nullptr)
        return FALSE;
    AdsPtr<IADs> guard(root);
    VARIANT value;
    if (FAILED(root->Get(QStringLiteral("dNSHostName"), &value)) || V_VT(&value) != VT_BSTR) {
        VariantClear(&value);
        return FALSE;
    }
    // VariantClear releases what the VARIANT holds, so the text must be taken out before it.
    result = V_BSTR(&value);
    VariantClear(&value);
    return TRUE;
}
