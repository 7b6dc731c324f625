/*
 * Walks the Exchange configuration in the directory down to the information stores, reads three
 * limits from each and writes them to the report grid. Both builders run BuildRestrictionReport
 * and differ in the RestrictionReport record they pass. It does the shared opening, connects to
 * the server's share, has LookupStoreLimits fill a StoreLimitRows and then writes title, headings
 * and rows. LookupStoreLimits takes its paths from FindInformationStores and binds to them one at
 * a time. The four lists of StoreLimitRows grow in step, so one index stands for one store
 * throughout.
 */
#include "reports/usage/StoreRestrictionReports.h"

#include "gridctrl/GridCtrl.h"
#include "platform/directory/Adsi.h"
#include "platform/directory/DirectoryFacts.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/win/UncPath.h"
#include "reports/usage/DirectoryRoutines.h"

#include <QFileInfo>

namespace {

// Gives one name component with its trailing comma, ready to be put in front of the parent's DN:
// "MAIL1" becomes "CN=MAIL1,". The value is escaped because a comma inside a name would otherwise
// start a new component.
QString Cn(const QString& value)
{
    return QStringLiteral("CN=") + EscapeDnValue(value) + QLatin1Char(',');
}

QString CategoryOf(StoreKind kind)
{
    return kind == StoreKind::Private ? QStringLiteral("msExchPrivateMDB") : QStringLiteral("msExchPublicMDB");
}

// The common names of the objects of a category below a DN.
bool Search(CErrorInfo& error, const StoreDirectory& where, const QString& dn, const QString& category,
            QStringList& names)
{
    return SearchObjectsByCategory(error, BuildLdapPath(where.directoryServer, dn), where.user, where.password,
                                   category, names);
}

// The stores of a kind below a container, as paths.
void AppendStores(CErrorInfo& error, const StoreDirectory& where, const QString& containerDn, StoreKind kind,
                  QStringList& stores)
{
    QStringList names;
    // A failed store search adds nothing and is not passed on as a result; FindInformationStores
    // takes its result from the searches above the stores.
    if (!Search(error, where, containerDn, CategoryOf(kind), names))
        return;
    for (const QString& store : names)
        stores << BuildLdapPath(where.directoryServer, Cn(store) + containerDn);
}

// "-" unless the attribute holds a 32-bit integer, which is shown unsigned.
QString LimitText(IADs* store, const char* attribute)
{
    VARIANT v;
    if (FAILED(store->Get(QString::fromLatin1(attribute), &v)) || v.vt != VT_I4)
        return QStringLiteral("-");
    // The cast matters for values with the top bit set: an lVal of -1 is shown as 4294967295.
    return QString::number(static_cast<quint32>(v.lVal));
}

// Whether the store's database file is on the server's administrative share.
bool DatabaseFileOnServer(IADs* store, const QString& server)
{
    VARIANT v;
    if (FAILED(store->Get(QStringLiteral("msExchEDBFile"), &v)) || v.vt != VT_BSTR)
        return false;
    QString file = v.bstrVal;
    // Turns the drive into its administrative share: "C:\Data\priv.edb" becomes
    // "C$\Data\priv.edb", and the next line makes it "\\MAIL1\C$\Data\priv.edb" for a server
    // MAIL1.
    file.replace(QLatin1Char(':'), QLatin1Char('$'));
    return QFileInfo::exists(ToLocalPath(QStringLiteral("\\\\") + server + QLatin1Char('\\') + file));
}

// The stores' limits into the rows; false when the stores could not be looked up.
bool LookupStoreLimits(CErrorInfo& error, const StoreDirectory& where, StoreKind kind, StoreLimitRows& rows)
{
    const bool mailbox = kind == StoreKind::Private;
    if (where.pumpMessages)
        where.pumpMessages();
    // Cancelling is not a failure, so the lookup returns true with the rows gathered so far; the
    // builder tests for the cancel itself.
    if (ReportCancelled())
        return true;
    QStringList stores;
    if (!FindInformationStores(error, where, kind, stores))
        return false;
    // Both user and password are needed to bind with the account; if either is empty, the bind
    // runs as the current user.
    const bool account = !where.user.isEmpty() && !where.password.isEmpty();
    for (const QString& path : stores) {
        if (mailbox) {
            if (where.pumpMessages)
                where.pumpMessages();
            if (ReportCancelled())
                return true;
        }
        AdsPtr<IADs> store;
        const HRESULT hr = account ? ADsOpenObject(path, where.user, where.password, ADS_SECURE_AUTHENTICATION, &store)
                                   : ADsGetObject(path, &store);
        // A store that cannot be opened is left out, and the others are still listed.
        if (FAILED(hr))
            continue;
        if (mailbox && !DatabaseFileOnServer(store.get(), where.currentServer))
            continue;
        QString name;
        // Cuts the leading "CN=": "CN=Mailbox Store" becomes "Mailbox Store". A name that cannot
        // be read adds an empty string, so that names stays in step with the three limit lists.
        rows.names << (SUCCEEDED(store->get_Name(&name)) ? name.mid(3) : QString());
        // The order of the attributes has to match the headings in kMailboxStores and
        // kPublicStores, since limit1 to limit3 are written to columns 1 to 3. The hard quota is
        // the third limit of a mailbox store but the second of a public one, whose third is the
        // item size.
        if (mailbox) {
            rows.limit1 << LimitText(store.get(), "mDBStorageQuota");
            rows.limit2 << LimitText(store.get(), "mDBOverQuotaLimit");
            rows.limit3 << LimitText(store.get(), "mDBOverHardQuotaLimit");
        } else {
            rows.limit1 << LimitText(store.get(), "mDBStorageQuota");
            rows.limit2 << LimitText(store.get(), "mDBOverHardQuotaLimit");
            rows.limit3 << LimitText(store.get(), "messageSizeLimit");
        }
    }
    return true;
}

// What differs between the two reports. The kind also decides which setting is required and which
// limits are read; columns holds the store name heading followed by those of limit1 to limit3.
struct RestrictionReport
{
    StoreKind kind;
    const char* title;
    const char* columns[4];
};

const RestrictionReport kMailboxStores{
    StoreKind::Private,
    "Mailbox Store Restrictions",
    {"Mailbox Store Name", "Issue Warning at(KB)", "Prohibit Send at(KB)", "Prohibit Send and receive at(KB)"}};
const RestrictionReport kPublicStores{
    StoreKind::Public,
    "Public Store Restrictions",
    {"Public Store Name", "Issue Warning at(KB)", "Prohibit Post at(KB)", "Maximun Item Size(KB)"}};

bool BuildRestrictionReport(CErrorInfo& error, const ReportRequest& request, const RestrictionReport& report)
{
    const bool mailbox = report.kind == StoreKind::Private;
    CGridCtrl* grid = request.grid;
    SettingsCopy s;
    // The opening also fills s, so the settings must not be read from it earlier. A value, true or
    // false, is the final result of the builder.
    if (auto done = BeginDirectoryReport(error, request,
                                         mailbox ? RequiredSetting::ExchangeServer : RequiredSetting::DirectoryServer, s))
        return *done;
    if (mailbox && ReportCancelled())
        return true;
    ResetReportGrid(grid, 4);
    if (!CheckDomainName(error, s))
        return false;
    if (!mailbox && ReportCancelled())
        return true;

    // The two server names have different uses: the settings' Exchange server goes into the
    // storage group DNs, the current server into share paths and the generation query. The
    // callback holds request by reference, which is sound because where does not outlive this
    // call.
    StoreDirectory where{s.directoryServer, s.exchangeServer, request.host->CurrentServer(),
                         s.domainUser, s.domainPassword, [&request] { request.host->PumpMessages(); }};
    StoreLimitRows rows;
    // Has to come before the lookup, which tests the database file of each mailbox store through
    // this server's shares.
    ConnectExchangeServerShare(where.currentServer, true);
    const bool looked = mailbox ? LookupMailboxStoreLimits(error, where, rows) : LookupPublicStoreLimits(error, where, rows);
    ConnectExchangeServerShare(where.currentServer, false);

    // The reset grid has rows 0 and 1, so the title lands in row 2. Rows 3 and 4 follow, and the
    // next AddRows returns 5: the headings go into row 4 (row - 1) and the first store into row 5.
    WriteTitleRow(grid, AddRows(grid), QString::fromLatin1(report.title), 3);
    AddRows(grid, 2);
    if (ReportCancelled())
        return true;
    int row = AddRows(grid);
    const int widths[] = {200, 125, 125, 200};
    for (int c = 0; c < 4; ++c)
        grid->SetColumnWidth(c, widths[c]);
    // Set after the cancel test, so a run cancelled earlier keeps the code 0 from the opening.
    error.m_nCode = 1;
    for (int c = 0; c < 4; ++c) {
        WriteCell(grid, row - 1, c, QString::fromLatin1(report.columns[c]), 13, 700, true);
        MarkCell(grid, row - 1, c, HEADING_COLUMN);
    }
    int written = 0;
    for (qsizetype i = 0; i < rows.names.size(); ++i) {
        // Adds the row after the one about to be written, since row 5 already exists for the first
        // store. The body therefore ends with one empty row.
        AddRows(grid);
        QString name = rows.names.at(i);
        // The directory returns names with their escapes; "Sales\, East" is shown as "Sales,
        // East".
        name.remove(QLatin1Char('\\'));
        WriteWrappedCell(grid, row, 0, name, 30, 16, 13, 400, false);
        WriteCell(grid, row, 1, rows.limit1.value(i), 13, 400);
        WriteCell(grid, row, 2, rows.limit2.value(i), 13, 400);
        WriteCell(grid, row, 3, rows.limit3.value(i), 13, 400);
        ++row;
        ++written;
        // Leaves the loop instead of returning, so that the rows already written are repainted and
        // shown.
        if (ReportCancelled())
            break;
    }
    RedrawReportGrid(grid);
    if (written > 0)
        return true;
    // No store of the kind on the server is an empty report; a directory that could not be
    // searched is a failure.
    if (!looked)
        return false;
    return NothingFound(error);
}

} // namespace

bool FindInformationStores(CErrorInfo& error, const StoreDirectory& where, StoreKind kind, QStringList& stores)
{
    QString configuration;
    // The configuration container is the root of every DN built below, so nothing can be searched
    // without it.
    if (!GetConfigurationNamingContext(error, where.directoryServer, where.user, where.password, configuration))
        return false;
    const QString rootDn = QStringLiteral("CN=Microsoft Exchange,CN=Services,") + configuration;
    QStringList organisations;
    if (!Search(error, where, rootDn, QStringLiteral("msExchOrganizationContainer"), organisations))
        return false;
    // A failed search below the organisations is remembered here and the walk goes on, so the
    // caller can get false together with a partly filled list.
    bool result = true;
    int generation = -1; // asked once, and only when a group has no storage group
    for (const QString& organisation : organisations) {
        const QString organisationDn = Cn(organisation) + rootDn;
        QStringList groups;
        if (!Search(error, where, organisationDn, QStringLiteral("msExchAdminGroup"), groups)) {
            result = false;
            continue;
        }
        for (const QString& group : groups) {
            const QString groupDn = Cn(group) + QStringLiteral("CN=Administrative Groups,") + organisationDn;
            QStringList storageGroups;
            if (!Search(error, where, groupDn, QStringLiteral("msExchStorageGroup"), storageGroups)) {
                result = false;
                continue;
            }
            if (storageGroups.isEmpty()) {
                // A negative value means the generation is not known yet, so later groups reuse
                // the first answer. Generation 0 is the one value for which the databases
                // container is not searched.
                if (generation < 0) {
                    int failure = -1;
                    generation = GetExchangeGeneration(
                        where.currentServer, {where.directoryServer, where.user, where.password}, &failure);
                }
                if (generation != 0)
                    AppendStores(error, where, QStringLiteral("CN=Databases,") + groupDn, kind, stores);
            }
            for (const QString& storageGroup : storageGroups) {
                // DNs are written from the leaf upwards. For storage group "SG1" on server "MAIL1"
                // this gives "CN=SG1,CN=InformationStore,CN=MAIL1,CN=Servers," followed by the DN
                // of the administrative group.
                const QString storageGroupDn = Cn(storageGroup) + QStringLiteral("CN=InformationStore,") +
                                               Cn(where.exchangeServer) + QStringLiteral("CN=Servers,") + groupDn;
                AppendStores(error, where, storageGroupDn, kind, stores);
            }
        }
    }
    return result;
}

bool LookupMailboxStoreLimits(CErrorInfo& error, const StoreDirectory& where, StoreLimitRows& rows)
{
    return LookupStoreLimits(error, where, StoreKind::Private, rows);
}

bool LookupPublicStoreLimits(CErrorInfo& error, const StoreDirectory& where, StoreLimitRows& rows)
{
    return LookupStoreLimits(error, where, StoreKind::Public, rows);
}

bool ConnectExchangeServerShare(const QString& server, bool open)
{
    if (!open)
        return true;
    return AddTemporaryConnection(QStringLiteral("\\\\") + server, {}) == ERROR_SUCCESS;
}

bool BuildMailboxStoreRestrictionsReport(CErrorInfo& error, const ReportRequest& request)
{
    return BuildRestrictionReport(error, request, kMailboxStores);
}

bool BuildPublicStoreRestrictionsReport(CErrorInfo& error, const ReportRequest& request)
{
    return BuildRestrictionReport(error, request, kPublicStores);
}
