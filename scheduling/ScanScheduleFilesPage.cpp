// The fourth page: the folders of the message-tracking and IIS logs, and the files of the
// information stores found in the directory.

#include "data/ServerSettings.h"
#include "platform/directory/DistinguishedName.h"
#include "scheduling/ScanSchedulePageKit.h"
#include "scheduling/ScanScheduleWizard.h"
#include "setupwizard/ExchangeDirectory.h"
#include "setupwizard/StoreFileLocationDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace scanwiz;

// Lays out the page and connects its buttons; the list gets its columns and rows in OnInitDialog,
// once the directory has been read.
CPageFileLocations::CPageFileLocations() : CScanSchedulePage(QStringLiteral("File Location(s)"), 332, 286)
{
    Label(this,
          QStringLiteral("Please provide path for Message Tracking and IIS Log files. These files will be scanned to "
                         "generate Traffic analysis and OWA reports."),
          31, 7, 281, 18);
    Group(this, QString(), 32, 39, 284, 48);
    m_checkTracking = new QCheckBox(QStringLiteral("Message Tracking File Location"), this);
    PlaceControl(m_checkTracking, 35, 32, 117, 12);
    Label(this, QStringLiteral("Tracking File Location :"), 37, 48, 74, 8);
    m_editTracking = new QLineEdit(this);
    PlaceControl(m_editTracking, 62, 59, 200, 12);
    auto* browseTracking = new QPushButton(QStringLiteral("Browse"), this);
    PlaceControl(browseTracking, 273, 59, 34, 14);
    m_btnBrowseTracking = browseTracking;
    Group(this, QString(), 35, 96, 279, 57);
    m_checkIis = new QCheckBox(QStringLiteral("Internet Information Service File  "), this);
    PlaceControl(m_checkIis, 35, 91, 120, 10);
    Label(this, QStringLiteral("IIS log file location :"), 37, 112, 64, 8);
    m_editIis = new QLineEdit(this);
    PlaceControl(m_editIis, 62, 123, 197, 12);
    auto* browseIis = new QPushButton(QStringLiteral("Browse"), this);
    PlaceControl(browseIis, 267, 122, 37, 14);
    m_btnBrowseIis = browseIis;
    Group(this, QStringLiteral("Information Store(s) Path"), 35, 157, 280, 116);
    m_listStores = new QTreeWidget(this);
    m_listStores->setRootIsDecorated(false);
    m_listStores->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listStores->setSelectionBehavior(QAbstractItemView::SelectRows);
    PlaceControl(m_listStores, 41, 171, 225, 98);
    auto* modify = new QPushButton(QStringLiteral("Modify"), this);
    PlaceControl(modify, 270, 172, 38, 14);

    // Ticking the box opens the field and its Browse button together. Unticking greys them but
    // keeps the text, and SaveLocations then does not read it.
    connect(m_checkTracking, &QCheckBox::clicked, this, [this](bool on) {
        m_editTracking->setEnabled(on);
        m_btnBrowseTracking->setEnabled(on);
    });
    connect(m_checkIis, &QCheckBox::clicked, this, [this](bool on) {
        m_editIis->setEnabled(on);
        m_btnBrowseIis->setEnabled(on);
    });
    connect(browseTracking, &QPushButton::clicked, this,
            [this] { OnBrowse(m_editTracking, QStringLiteral("Select message tracking log file location")); });
    connect(browseIis, &QPushButton::clicked, this,
            [this] { OnBrowse(m_editIis, QStringLiteral("Select iis log file location")); });
    connect(modify, &QPushButton::clicked, this, [this] { OnModify(); });
}

BOOL CPageFileLocations::OnInitDialog()
{
    // The boxes start unticked, and clicked fires only on a user's click, so the fields must be
    // greyed here to match.
    for (QWidget* w : {static_cast<QWidget*>(m_editTracking), m_btnBrowseTracking, static_cast<QWidget*>(m_editIis),
                       m_btnBrowseIis})
        w->setEnabled(false);
    QStringList edb, stm, names;
    {
        WaitCursor wait;
        // m_storeFields is filled in the same order as the three lists, one entry per EDB path.
        ReadStoreFiles(edb, stm, names, &m_storeFields);
    }
    // The newer versions keep no STM files.
    if (Sheet()->exchangeGeneration && Sheet()->exchangeGeneration() != 0)
        stm.clear();
    QStringList headers{QStringLiteral("Information Store Name"), QStringLiteral("EDB File Location")};
    if (!stm.isEmpty())
        headers << QStringLiteral("STM File Location");
    // The number of columns set here records whether there are STM files: OnModify and
    // SaveLocations ask for more than two columns instead of keeping a flag.
    m_listStores->setHeaderLabels(headers);
    for (int c = 0; c < headers.size(); ++c)
        SetDesignColumnWidth(m_listStores->header(), c, 140);
    // The names decide how many rows there are. value() yields an empty string past the end of a
    // shorter list, so a store without a path still gets its row.
    for (qsizetype i = 0; i < names.size(); ++i) {
        QStringList row{names[i], edb.value(i)};
        if (!stm.isEmpty())
            row << stm.value(i);
        auto* item = new QTreeWidgetItem(row);
        // The row keeps its index into m_storeFields. SaveLocations finds the remaining fields by
        // it, even after the name or path shown has been changed.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        m_listStores->addTopLevelItem(item);
    }
    return TRUE;
}

// Runs the search for the stores and hands out its results as lists that belong together by index:
// entry i of each describes store i. recordFields may be null when only paths and names are
// wanted. Without an exchangeGeneration function the generation counts as 0, the value for which
// OnInitDialog keeps the STM files.
void CPageFileLocations::ReadStoreFiles(QStringList& edbPaths, QStringList& stmPaths, QStringList& names,
                                        QList<QStringList>* recordFields)
{
    CTaskSchedulingWiz* s = Sheet();
    InformationStoreLists lists;
    // Mailbox stores first, then public stores, each with its files and name.
    DiscoverInformationStores([s] { return s->exchangeGeneration ? s->exchangeGeneration() : 0; },
                              s->m_strDirectoryServer, s->m_strExchangeServer, s->m_strExchangeUser,
                              s->m_strExchangePassword, lists);
    edbPaths = lists.edbPaths;
    stmPaths = lists.stmPaths;
    if (recordFields) {
        // What the store record holds besides the path and the name: storage group, kind
        // ("1" mailbox store, "0" public store) and the three limits.
        recordFields->clear();
        for (qsizetype i = 0; i < lists.edbPaths.size(); ++i) {
            // Only the text "FALSE", in any case, marks a public store. Anything else, a missing
            // entry included, counts as a mailbox store: "TRUE", "FALSE" and "" give "1", "0" and
            // "1".
            const bool publicStore = lists.kinds.value(i).compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0;
            *recordFields << QStringList{lists.storageGroups.value(i), publicStore ? QStringLiteral("0") : QStringLiteral("1"),
                                         lists.limit1.value(i), lists.limit2.value(i), lists.limit3.value(i)};
        }
    }
    // The list shows a name as the directory means it, without its DN escapes.
    names.clear();
    // FirstRdnValue takes a DN, so the bare name is given a "CN=" first. A name held as "Sales\,
    // North" is then shown as "Sales, North".
    for (const QString& n : lists.names)
        names << FirstRdnValue(QStringLiteral("CN=") + n);
}

void CPageFileLocations::OnBrowse(QLineEdit* edit, const QString& title)
{
    const QString folder = QFileDialog::getExistingDirectory(this, title, edit->text());
    // Cancelling the folder dialog returns an empty string, and the path entered before stays.
    if (!folder.isEmpty())
        edit->setText(folder);
}

// Works on the current row only, although several can be selected. The changes are made in the
// list alone and reach the sheet when SaveLocations reads the rows.
void CPageFileLocations::OnModify()
{
    QTreeWidgetItem* row = m_listStores->currentItem();
    if (row == nullptr) {
        ShowProductMessage(QStringLiteral("Please select item to modify"), MB_ICONINFORMATION);
        return;
    }
    volmira::CSelectInformationStoreFileLocation dialog;
    // In a list of two columns text(2) is simply empty, so the dialog can be given all three
    // values either way.
    dialog.SetStoreFiles(row->text(0), row->text(1), row->text(2));
    if (dialog.DoModal() != IDOK)
        return;
    row->setText(0, dialog.GetStoreName());
    row->setText(1, dialog.GetEdbPath());
    // Without an STM column the dialog's STM path is dropped, as SaveLocations would not read it.
    if (m_listStores->columnCount() > 2)
        row->setText(2, dialog.GetStmPath());
}

LRESULT CPageFileLocations::OnWizardNext()
{
    return SaveLocations() ? 0 : -1;
}

// Takes over the log folders that are ticked, then builds the store lists anew from the rows. An
// empty folder under a ticked box refuses the page before the store lists are touched.
BOOL CPageFileLocations::SaveLocations()
{
    CTaskSchedulingWiz& s = *Sheet();
    if (m_checkTracking->isChecked()) {
        const QString folder = m_editTracking->text().trimmed();
        if (folder.isEmpty())
            return Refused(QStringLiteral("Please enter message tracking log file path."));
        s.m_strTrackingLogFolder = folder;
    }
    if (m_checkIis->isChecked()) {
        const QString folder = m_editIis->text().trimmed();
        if (folder.isEmpty())
            return Refused(QStringLiteral("Please enter IIS log file path."));
        s.m_strIisLogFolder = folder;
    }
    // Emptied first, as going back and pressing Next again would otherwise add each store a second
    // time.
    s.m_arrEdbPaths.clear();
    s.m_arrStmPaths.clear();
    const bool hasStm = m_listStores->columnCount() > 2;
    for (int i = 0; i < m_listStores->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_listStores->topLevelItem(i);
        // The whole store record, as the scheduled scan stores the store by it.
        const QStringList fields = m_storeFields.value(row->data(0, Qt::UserRole).toInt(), QStringList(5, QString()));
        // The name goes in front of the five stored fields, which makes seven parts with the path:
        // path, name, storage group, kind and three limits. If the index finds no entry, five
        // empty strings take its place, so the parts keep their positions.
        s.m_arrEdbPaths << JoinStoreEntry(row->text(1), QStringList{row->text(0)} + fields);
        // Empty STM paths are skipped, so this list can be shorter than the EDB list and its
        // entries cannot be matched to stores by index.
        if (hasStm && !row->text(2).isEmpty())
            s.m_arrStmPaths << row->text(2);
    }
    return TRUE;
}
