/*
 * Builds the wizard's last page and turns what the user leaves on it into the sheet's settings. On
 * opening, the log folders come from the loaded settings or from defaults for the detected server
 * version, and the store list is filled from a directory query, keeping only stores whose files
 * can be reached. Edits stay in the controls until Finish, which copies them to the sheet, has the
 * database created and then saves. Each list row carries the index of its record in m_pStoreItems,
 * so fields that are not displayed can be joined to the row again at the end.
 */
#include "setupwizard/FileLocationsPage.h"

#include "platform/directory/RemoteRegistry.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/UncPath.h"
#include "setupwizard/DatabaseCreation.h"
#include "setupwizard/ExchangeDirectory.h"
#include "setupwizard/ScanPropertySheet.h"
#include "setupwizard/StoreFileLocationDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <cstring>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace volmira {

namespace {

// Captions over 40 characters wrap and shorter ones do not: "Tracking File location :" has 24 and
// stays on one line, while the introduction at the top of the page wraps.
QLabel* Label(QWidget* parent, const char* text, int x, int y, int cx, int cy)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    // Short captions stay on one line whatever width the substituted font needs.
    l->setWordWrap(std::strlen(text) > 40);
    PlaceControl(l, x, y, cx, cy);
    return l;
}

QGroupBox* Group(QWidget* parent, const char* text, int x, int y, int cx, int cy)
{
    auto* g = new QGroupBox(QString::fromLatin1(text), parent);
    PlaceControl(g, x, y, cx, cy);
    return g;
}

} // namespace

// Always returns two entries, and OnInitDialog indexes [0] and [1] without a check, so a new case
// must supply both. For server MX1 and code 2 the first is \\MX1\C$\Program
// Files\Microsoft\Exchange Server\V14\TransportRoles\Logs\MessageTracking.
QStringList DefaultLogFolders(const QString& server, int versionCode)
{
    const QString s = QStringLiteral("\\\\") + server;
    const QString iis = s + QStringLiteral("\\C$\\inetpub\\logs\\LogFiles\\W3SVC1");
    switch (versionCode) {
    case 1:
        return {s + QStringLiteral("\\C$\\Program Files\\Microsoft\\Exchange Server\\TransportRoles\\Logs\\MessageTracking"), iis};
    case 2:
        return {s + QStringLiteral("\\C$\\Program Files\\Microsoft\\Exchange Server\\V14\\TransportRoles\\Logs\\MessageTracking"), iis};
    case 3:
        return {s + QStringLiteral("\\C$\\Program Files\\Microsoft\\Exchange Server\\V15\\TransportRoles\\Logs\\MessageTracking"), iis};
    // Takes 0 and any code not listed above. The tracking folder here is named after the server
    // itself, so MX1 gives \\MX1\c$\Program Files\Exchsrvr\MX1.log.
    default:
        return {s + QStringLiteral("\\c$\\Program Files\\Exchsrvr\\") + server + QStringLiteral(".log"),
                s + QStringLiteral("\\c$\\WINDOWS\\system32\\LogFiles\\W3SVC1")};
    }
}

CFileLocationsPage::CFileLocationsPage() : CWizardPage(QStringLiteral("File Location(s)"), 307, 238)
{
    Label(this,
          "Please provide path for Message Tracking and IIS Log files. These files will be scanned to generate E-Mail "
          "Flow and OWA reports.",
          18, 7, 272, 20);
    Group(this, "", 9, 37, 284, 34);
    m_checkTracking = new QCheckBox(QStringLiteral("Message Tracking File Location  "), this);
    PlaceControl(m_checkTracking, 16, 33, 124, 13);
    Label(this, "Tracking File location :", 17, 52, 72, 8);
    m_editTrackingFolder = new QLineEdit(this);
    PlaceControl(m_editTrackingFolder, 93, 50, 154, 13);
    m_btnBrowseTracking = new QPushButton(QStringLiteral("Browse"), this);
    PlaceControl(m_btnBrowseTracking, 252, 49, 38, 14);
    Group(this, "", 10, 78, 284, 31);
    m_checkIis = new QCheckBox(QStringLiteral("Internet Information Services File"), this);
    PlaceControl(m_checkIis, 16, 73, 124, 14);
    Label(this, "IIS log file location :", 18, 92, 64, 8);
    m_editIisFolder = new QLineEdit(this);
    PlaceControl(m_editIisFolder, 94, 91, 151, 13);
    m_btnBrowseIis = new QPushButton(QStringLiteral("Browse"), this);
    PlaceControl(m_btnBrowseIis, 249, 90, 38, 14);
    Group(this, "Information Store(s) Path", 9, 111, 285, 120);
    m_listStores = new QTreeWidget(this);
    m_listStores->setRootIsDecorated(false);
    m_listStores->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listStores->setAllColumnsShowFocus(true);
    PlaceControl(m_listStores, 15, 122, 232, 101);
    auto* modify = new QPushButton(QStringLiteral("Modify"), this);
    PlaceControl(modify, 250, 123, 38, 14);
    for (QCheckBox* c : {m_checkTracking, m_checkIis})
        c->raise(); // on the top edge of its group box
    // The clicked signal comes from the user and not from setChecked, so ShowFolder can set the
    // boxes without running these handlers; it has to enable the edit and the button itself.
    connect(m_checkTracking, &QCheckBox::clicked, this, [this] { OnTrackingLogCheck(); });
    connect(m_checkIis, &QCheckBox::clicked, this, [this] { OnIisLogCheck(); });
    connect(m_btnBrowseTracking, &QPushButton::clicked, this, [this] { OnBrowseTrackingLog(); });
    connect(m_btnBrowseIis, &QPushButton::clicked, this, [this] { OnBrowseIisLog(); });
    connect(modify, &QPushButton::clicked, this, [this] { OnModify(); });
}

CScanPropertySheet* CFileLocationsPage::Sheet() const
{
    return static_cast<CScanPropertySheet*>(GetParentSheet());
}

// An empty folder stands for "not scanned": the box is cleared, both controls are disabled and the
// edit's text is left alone. This mirrors ValidateFileLocations, which stores an empty folder for
// a cleared box.
void CFileLocationsPage::ShowFolder(QCheckBox* check, QLineEdit* edit, QPushButton* browse, const QString& folder)
{
    const bool on = !folder.isEmpty();
    check->setChecked(on);
    edit->setEnabled(on);
    browse->setEnabled(on);
    if (on)
        edit->setText(folder);
}

// A row's position in the list cannot serve as the record index, because unreachable stores get no
// row. With stores 0, 1 and 2 and store 1 unreachable, rows 0 and 1 hold records 0 and 2.
int CFileLocationsPage::RecordOf(const QTreeWidgetItem* row)
{
    return row->data(0, Qt::UserRole).toInt();
}

BOOL CFileLocationsPage::OnInitDialog()
{
    CScanPropertySheet& s = *Sheet();
    const int version = s.DetectExchangeVersion();
    // Loaded settings win even when a folder in them is empty, so a log the user switched off
    // earlier stays off. The defaults are used only when nothing was loaded.
    if (s.m_bSettingsLoaded) {
        ShowFolder(m_checkTracking, m_editTrackingFolder, m_btnBrowseTracking, s.GetTrackingLogFolder());
        ShowFolder(m_checkIis, m_editIisFolder, m_btnBrowseIis, s.GetIisLogFolder());
    } else {
        const QStringList defaults = DefaultLogFolders(s.m_strExchangeServer, version);
        ShowFolder(m_checkTracking, m_editTrackingFolder, m_btnBrowseTracking, defaults[0]);
        ShowFolder(m_checkIis, m_editIisFolder, m_btnBrowseIis, defaults[1]);
    }

    InformationStoreLists stores;
    // With the current account, empty credentials are passed, even if the sheet still holds a name
    // and password from earlier.
    const bool specific = !s.m_bExchangeCurrentAccount;
    CScanPropertySheet* sheet = &s;
    DiscoverInformationStores([sheet] { return sheet->DetectExchangeVersion(); }, s.m_strDirectoryServer,
                              s.m_strExchangeServer, specific ? s.m_strExchangeUser : QString(),
                              specific ? s.m_strExchangePassword : QString(), stores);
    m_arrEdbPaths = stores.edbPaths;
    m_arrStmPaths = stores.stmPaths;
    // Only version code 0 keeps its STM paths; for other codes the list is emptied, which also
    // removes the third column below.
    if (version != 0)
        m_arrStmPaths.clear();
    // A list made up only of empty strings is emptied too, so that isEmpty() alone decides from
    // here on whether the STM column exists.
    bool anyStm = false;
    for (const QString& p : m_arrStmPaths)
        anyStm = anyStm || !p.isEmpty();
    if (!anyStm)
        m_arrStmPaths.clear();
    QStringList headers{QStringLiteral("Information Store Name"), QStringLiteral("EDB File Location")};
    if (!m_arrStmPaths.isEmpty())
        headers << QStringLiteral("STM File Location");
    m_listStores->setColumnCount(static_cast<int>(headers.size()));
    m_listStores->setHeaderLabels(headers);
    for (int c = 0; c < headers.size(); ++c)
        SetDesignColumnWidth(m_listStores->header(), c, 140);
    ConnectDirectoryServer(true);

    m_pStoreItems.clear();
    // One record is made for each discovered store, reachable or not, so that index i means the
    // same store here, in m_arrEdbPaths and in the row data. value(i) yields an empty string where
    // a list is shorter than the EDB list.
    for (qsizetype i = 0; i < stores.edbPaths.size(); ++i) {
        StoreItemData item;
        // Only the text "FALSE", in any case, gives 0; a missing or different kind counts as a
        // mailbox store.
        item.m_bMailbox = stores.kinds.value(i).compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0 ? 0 : 1;
        item.m_strStorageGroup = stores.storageGroups.value(i);
        item.m_strLimit1 = stores.limit1.value(i);
        item.m_strLimit2 = stores.limit2.value(i);
        item.m_strLimit3 = stores.limit3.value(i);
        m_pStoreItems.push_back(item);
    }
    // A store whose EDB file cannot be reached gets no row, and since Finish saves the rows, it is
    // left out of the settings as well. An unreachable STM file costs only its own cell.
    for (qsizetype i = 0; i < m_arrEdbPaths.size(); ++i) {
        if (!IsAdministrativePathReachable(s.m_strExchangeServer, m_arrEdbPaths[i], s.ExchangeShareAccount()))
            continue;
        auto* row = new QTreeWidgetItem(m_listStores);
        row->setText(0, QString(stores.names.value(i)).remove(QLatin1Char('\\')));
        row->setText(1, m_arrEdbPaths[i]);
        row->setData(0, Qt::UserRole, static_cast<int>(i));
        if (!m_arrStmPaths.isEmpty() && !m_arrStmPaths.value(i).isEmpty() &&
            IsAdministrativePathReachable(s.m_strExchangeServer, m_arrStmPaths[i], s.ExchangeShareAccount()))
            row->setText(2, m_arrStmPaths[i]);
    }
    ConnectDirectoryServer(false);
    return TRUE;
}

BOOL CFileLocationsPage::OnSetActive()
{
    Sheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return TRUE;
}

// Unchecking disables the folder but keeps its text, so checking the box again brings the earlier
// path back. ValidateFileLocations ignores the text while the box is clear.
void CFileLocationsPage::OnTrackingLogCheck()
{
    const bool on = m_checkTracking->isChecked();
    m_editTrackingFolder->setEnabled(on);
    m_btnBrowseTracking->setEnabled(on);
}

void CFileLocationsPage::OnIisLogCheck()
{
    const bool on = m_checkIis->isChecked();
    m_editIisFolder->setEnabled(on);
    m_btnBrowseIis->setEnabled(on);
}

// Cancelling the dialog returns an empty string, and the edit then keeps its path.
void CFileLocationsPage::BrowseFolder(QLineEdit* edit, const QString& title)
{
    // Opens where the folder is mounted; the edit gets the server's path of the folder chosen.
    const QString current = edit->text().trimmed();
    const QString start = current.isEmpty() ? QString() : ToLocalPath(AdministrativeSharePath(Sheet()->m_strExchangeServer, current));
    const QString folder = QFileDialog::getExistingDirectory(this, title, start);
    if (!folder.isEmpty())
        edit->setText(ServerPathOfLocalPath(folder));
}

void CFileLocationsPage::OnBrowseTrackingLog()
{
    BrowseFolder(m_editTrackingFolder, QStringLiteral("Select message tracking log file location"));
}

void CFileLocationsPage::OnBrowseIisLog()
{
    BrowseFolder(m_editIisFolder, QStringLiteral("Select iis log file location"));
}

// Changes the texts of the row and nothing else. The sheet sees them when ValidateFileLocations
// reads the rows at Finish, and the hidden fields of the store's record stay as they were
// discovered.
void CFileLocationsPage::OnModify()
{
    QTreeWidgetItem* row = m_listStores->currentItem();
    // In Qt the current item and the selection are separate, so a row can be current without being
    // highlighted; both are required before anything is edited.
    if (row == nullptr || !row->isSelected()) {
        ShowProductMessage(QStringLiteral("Please select item to modify"), MB_ICONINFORMATION);
        return;
    }
    CSelectInformationStoreFileLocation dialog;
    dialog.SetStoreFiles(row->text(0), row->text(1), row->text(2));
    dialog.SetServer(Sheet()->m_strExchangeServer, Sheet()->ExchangeShareAccount());
    if (dialog.DoModal() != IDOK)
        return;
    row->setText(0, dialog.GetStoreName().isEmpty() ? QStringLiteral("Mailbox Database") : dialog.GetStoreName());
    row->setText(1, dialog.GetEdbPath());
    // Without the STM column a path put in cell 2 would be invisible, yet ValidateFileLocations
    // would still read it and pass it on.
    if (m_listStores->columnCount() > 2)
        row->setText(2, dialog.GetStmPath());
}

// Works in three steps: copy both folders to the sheet, check that each can be reached, then
// rebuild the sheet's store lists from the rows. False means a message has been shown. A folder
// that was not found is by then already on the sheet, but the store lists are touched only after
// both folders pass.
bool CFileLocationsPage::ValidateFileLocations()
{
    CScanPropertySheet& s = *Sheet();
    // Ties each pair of controls to its messages and to the sheet's setter and getter, so both
    // logs go through the same loops. Tracking comes first and so is reported first.
    struct Folder
    {
        QCheckBox* check;
        QLineEdit* edit;
        const char* empty;
        const char* missing;
        void (CScanPropertySheet::*set)(const QString&);
        QString (CScanPropertySheet::*get)() const;
    };
    const Folder folders[] = {
        {m_checkTracking, m_editTrackingFolder, "Please select message tracking file location path.",
         "Message tracking file location ", &CScanPropertySheet::SetTrackingLogFolder,
         &CScanPropertySheet::GetTrackingLogFolder},
        {m_checkIis, m_editIisFolder, "Please select IIS file location path.", "IIS file location ",
         &CScanPropertySheet::SetIisLogFolder, &CScanPropertySheet::GetIisLogFolder},
    };
    for (const Folder& f : folders) {
        // Stays empty for a cleared box, which wipes any folder the sheet held before and makes
        // the second loop skip it.
        QString text;
        if (f.check->isChecked()) {
            text = f.edit->text();
            if (text.isEmpty()) {
                ShowProductMessage(QString::fromLatin1(f.empty), MB_ICONINFORMATION);
                return false;
            }
        }
        (s.*f.set)(text);
    }
    for (const Folder& f : folders) {
        const QString folder = (s.*f.get)();
        // Where the scan reads it: a drive path on the server, a share that is not mounted as
        // the Exchange account.
        if (!folder.isEmpty() && !IsAdministrativePathReachable(s.m_strExchangeServer, folder, s.ExchangeShareAccount())) {
            ShowProductMessage(QString::fromLatin1(f.missing) + QLatin1Char('"') + folder + QStringLiteral("\" not found"),
                               MB_ICONERROR);
            return false;
        }
    }
    // The lists may hold stores from the loaded settings or from an earlier Finish that failed
    // later on; without clearing them the rows would be added a second time.
    s.ClearStoreArrays();
    for (int i = 0; i < m_listStores->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_listStores->topLevelItem(i);
        const StoreItemData& item = m_pStoreItems[static_cast<size_t>(RecordOf(row))];
        // The path must stay first, as AddStoreRecord converts the joined text as a whole. A
        // mailbox store gives, for example, C:\db\a.edb/Store/SG1/1/10/20/30: path, name, storage
        // group, kind and the three limits.
        s.AddStoreRecord(QStringList{row->text(1), row->text(0), item.m_strStorageGroup,
                                     item.m_bMailbox ? QStringLiteral("1") : QStringLiteral("0"), item.m_strLimit1,
                                     item.m_strLimit2, item.m_strLimit3}
                             .join(QLatin1Char('/')));
        // STM paths are added only where present, so their list can be shorter than the EDB list
        // and its indexes do not match: three rows with one STM file give three records and one
        // path.
        if (!row->text(2).isEmpty())
            s.AddStmPath(row->text(2));
    }
    return true;
}

// Passing true connects with the domain account, its domain part left empty, and reports whether
// that succeeded. Passing false does nothing and returns true.
bool CFileLocationsPage::ConnectDirectoryServer(bool connect)
{
    // The temporary connection to the controller's shares; closing it needs nothing here.
    if (!connect)
        return true;
    const CScanPropertySheet& s = *Sheet();
    return AddTemporaryConnection(QStringLiteral("\\\\") + s.m_strDirectoryServer, {s.m_strDomainUser, {}, s.m_strDomainPassword}) ==
           ERROR_SUCCESS;
}

// Each step runs only if the one before it succeeded, and FALSE keeps the wizard open. The
// database comes before the save, so a failed creation leaves the stored settings as they were.
BOOL CFileLocationsPage::OnWizardFinish()
{
    CScanPropertySheet& s = *Sheet();
    ConnectDirectoryServer(true);
    if (!ValidateFileLocations())
        return FALSE;
    if (!CreateDatabaseOnFinish(s.SqlChoice()))
        return FALSE;
    // The question about the default server is asked only if some server is already registered;
    // the first one becomes the default without asking.
    if (!s.SaveServerSettings(!RegisteredServers().isEmpty()))
        return FALSE;
    ConnectDirectoryServer(false);
    return TRUE;
}

} // namespace volmira
