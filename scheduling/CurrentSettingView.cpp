/*
 * Lists the scheduled scans or reports of the current server, shows the details of the selected
 * one, and lets the user create, remove, modify, run or end it. Buttons and radio buttons send
 * WM_COMMAND through WindowProc to the handlers registered in the constructor. The check mark of
 * the Scan button is the view's record of its mode: the columns, the filter on the schedule kind,
 * the details file and the create command all follow it. A refill empties the table and reads the
 * schedules anew, which loses the selection; Reread wraps it to select the same name again. While
 * the view is shown, a watcher on the task store's folder triggers Reread through a short timer.
 */
#include "scheduling/CurrentSettingView.h"

#include "data/FrameServices.h"
#include "platform/tasks/TaskLauncher.h"
#include "platform/tasks/TaskScheduler.h"
#include "platform/ui/CellFont.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"
#include "scheduling/ScheduleList.h"
#include "scheduling/ScheduleTaskOps.h"
#include "scheduling/TaskConventions.h"

#include <QCursor>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

namespace {

// One chooser for all views of the process; while it is empty, the right click opens the real
// pop-up menu.
CCurrentSettingView::TaskMenuChooser g_menuChooser;

// Must match the order of the headings in SetColumns and of the cells passed to FillRow, where the
// status comes second.
constexpr int kStatusColumn = 1;
constexpr unsigned long kStatusWaitMs = 1000;

const char* const kScanHint =
    "Please schedule scan tasks. Software will automatically scan Exchange Server according to the defined schedule. "
    "This will help you to view updated reports.";
const char* const kReportHint =
    "Please schedule reports. Software will automatically send reports according to schedule. It will keep you "
    "updated about Exchange Server.";

QPushButton* KitButton(QWidget* parent, const QString& text, QStyle::StandardPixmap icon, const QString& tip)
{
    auto* button = new QPushButton(parent->style()->standardIcon(icon), text, parent);
    button->setIconSize(QSize(23, 23));
    button->setToolTip(tip);
    return button;
}

// Blocks until the menu closes and returns the command for the caller to carry out. A dismissed
// menu gives a null action, which equals neither entry, so the result is 0.
UINT PopupTaskMenu(QWidget* parent, bool runEnabled, bool endEnabled)
{
    QMenu menu(parent);
    QAction* run = menu.addAction(QStringLiteral("Run Task"));
    QAction* end = menu.addAction(QStringLiteral("End Task"));
    run->setEnabled(runEnabled);
    end->setEnabled(endEnabled);
    QAction* chosen = menu.exec(QCursor::pos());
    return chosen == run ? ID_RUN_TASK : chosen == end ? ID_END_TASK : 0;
}

} // namespace

void CCurrentSettingView::SetTaskMenuChooser(TaskMenuChooser chooser)
{
    g_menuChooser = std::move(chooser);
}

// Builds the controls and wires their signals but reads no schedules: the first showEvent does
// that. Geometry is left to resizeEvent, as there is no layout.
CCurrentSettingView::CCurrentSettingView(QWidget* parent) : CView(parent)
{
    m_font = CellHeightFont(QStringLiteral("Tahoma"), 16);
    m_font.setStyleHint(QFont::SansSerif);

    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    // The group box first, so that the controls it frames lie above it.
    m_pGroup = new CTGroupBox(QStringLiteral("Schedule"), this);
    m_pIntro = new QLabel(QStringLiteral("This option helps you to create schedule for scan and as well as create schedule "
                                         "for reports. You can also view details of schedule created by selecting it."),
                          this);
    m_pHint = new QLabel(this);
    m_pDetailsLabel = new QLabel(QStringLiteral("Details"), this);
    for (QLabel* label : {m_pIntro, m_pHint})
        label->setWordWrap(true);
    m_pScan = new QRadioButton(QStringLiteral("Scan"), this);
    m_pReport = new QRadioButton(QStringLiteral("Report"), this);
    // The view sets the check marks itself, so the two need no automatic exclusivity.
    m_pScan->setAutoExclusive(false);
    m_pReport->setAutoExclusive(false);
    for (QWidget* w : std::initializer_list<QWidget*>{m_pIntro, m_pHint, m_pScan, m_pReport})
        w->setFont(m_font);

    m_pCreate = KitButton(this, QStringLiteral("Create"), QStyle::SP_FileDialogNewFolder, QStringLiteral("Create schedule"));
    m_pRemove = KitButton(this, QStringLiteral("Remove"), QStyle::SP_TrashIcon, QStringLiteral("Remove schedule"));
    m_pModify = KitButton(this, QStringLiteral("Modify"), QStyle::SP_FileDialogDetailedView, QStringLiteral("Modify schedule"));

    m_pList = new QTableWidget(0, 5, this);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setShowGrid(true);
    m_pList->setWordWrap(false);
    m_pList->verticalHeader()->hide();
    m_pList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);

    m_pDetails = new CRichEditCtrlFS(this);
    m_pDetails->setReadOnly(true);

    OnCommand(ID_CREATE_SCHEDULE, [this] { OnCreateSchedule(); });
    OnCommand(ID_REMOVE_SCHEDULE, [this] { OnRemoveSchedule(); });
    OnCommand(ID_MODIFY_SCHEDULE, [this] { OnModifySchedule(); });
    OnCommand(ID_REPORT_MODE, [this] { OnReportMode(); });
    OnCommand(ID_SCAN_MODE, [this] { OnScanMode(); });
    OnMessage(UWM_REFRESH_SCHEDULES, [this](WPARAM, LPARAM) { return OnRefreshSchedules(); });
    // A reload that follows a preview is left out, so the list and its selection stay as they are.
    OnMessage(UWM_RELOAD_REPORT, [this](WPARAM wParam, LPARAM) {
        if (wParam != RELOAD_AFTER_PREVIEW)
            OnRefreshSchedules();
        return LRESULT(0);
    });
    OnMessage(UWM_REFRESH_VIEW, [this](WPARAM, LPARAM) {
        update();
        return LRESULT(0);
    });
    // Makes the slot for a button: the click takes the same path through WindowProc as a command
    // sent from elsewhere. The inner lambda copies the id, because it runs long after the outer
    // one has returned.
    const auto command = [this](UINT id) { return [this, id] { WindowProc(WM_COMMAND, id, 0); }; };
    QObject::connect(m_pCreate, &QPushButton::clicked, this, command(ID_CREATE_SCHEDULE));
    QObject::connect(m_pRemove, &QPushButton::clicked, this, command(ID_REMOVE_SCHEDULE));
    QObject::connect(m_pModify, &QPushButton::clicked, this, command(ID_MODIFY_SCHEDULE));
    // Both radio buttons use clicked and not toggled, so the setChecked calls in SetMode do not
    // start another command. Without exclusivity a click on the checked button clears its mark;
    // SetMode then sets both marks again.
    QObject::connect(m_pReport, &QRadioButton::clicked, this, command(ID_REPORT_MODE));
    QObject::connect(m_pScan, &QRadioButton::clicked, this, command(ID_SCAN_MODE));
    // A click on the row that is already selected changes no selection, so it needs this signal of
    // its own. A click on another row raises both signals; the details are then built twice, and
    // each pass clears them first.
    QObject::connect(m_pList, &QTableWidget::cellClicked, this, [this] { OnListClick(); });
    QObject::connect(m_pList, &QTableWidget::itemSelectionChanged, this, [this] {
        OnListClick();
        update();
    });
    QObject::connect(m_pList, &QTableWidget::cellDoubleClicked, this, [this] { OnListDblClk(); });
    QObject::connect(m_pList, &QWidget::customContextMenuRequested, this, [this] { OnListRightClick(); });

    // The launcher writes a task's state as it starts it and its exit code as the run ends,
    // each by renaming a new file into the store's folder: a change there is a run that
    // started or ended. The changes of one run come together; one reading serves them.
    m_pStoreWatch = new QFileSystemWatcher(this);
    m_pRereadSoon = new QTimer(this);
    m_pRereadSoon->setSingleShot(true);
    m_pRereadSoon->setInterval(200);
    // Starting a running timer sets it back to the full interval: changes at 0, 50 and 120 ms lead
    // to one Reread at about 320 ms.
    QObject::connect(m_pStoreWatch, &QFileSystemWatcher::directoryChanged, m_pRereadSoon, qOverload<>(&QTimer::start));
    QObject::connect(m_pRereadSoon, &QTimer::timeout, this, [this] { Reread(); });

    // The mark has to be set before SetColumns, which reads the mode from it to choose the
    // headings.
    m_pScan->setChecked(true);
    m_pHint->setText(QString::fromLatin1(kScanHint));
    SetColumns();
}

// Changes made while the view was hidden were not watched, so each showing reads the schedules
// again and takes up the watch.
void CCurrentSettingView::showEvent(QShowEvent* e)
{
    CView::showEvent(e);
    Reread();
}

// Stops a pending reading as well as the watch, so a hidden view does no work. The check avoids
// calling removePaths with an empty list, about which Qt warns.
void CCurrentSettingView::hideEvent(QHideEvent* e)
{
    CView::hideEvent(e);
    m_pRereadSoon->stop();
    if (!m_pStoreWatch->directories().isEmpty())
        m_pStoreWatch->removePaths(m_pStoreWatch->directories());
}

// Refills the list and keeps the user's selection by name, since row numbers may shift when
// schedules come or go. A schedule that is no longer listed leaves nothing selected.
void CCurrentSettingView::Reread()
{
    // The store's folder comes with the first task; until then there is nothing to watch.
    const QString store = TaskStoreFolder(GetModuleFolder());
    // The watched list is empty on the first showing and after each hideEvent, so the folder is
    // added once per showing and not twice.
    if (m_pStoreWatch->directories().isEmpty() && QFileInfo(store).isDir())
        m_pStoreWatch->addPath(store);
    // Has to be read before the refill, which removes the selected row with all the others.
    const QString selected = SelectedName();
    OnRefreshSchedules();
    // Selecting the row raises itemSelectionChanged, and through it the details are rebuilt from
    // the current files.
    for (int row = 0; !selected.isEmpty() && row < m_pList->rowCount(); ++row)
        if (m_pList->item(row, 0)->text() == selected)
            m_pList->selectRow(row);
}

// May be null when the view has no main frame above it; the callers test for that.
IMainFrame* CCurrentSettingView::Frame() const
{
    return MainFrameOf(this);
}

void CCurrentSettingView::ShowCurrentServer()
{
    if (IMainFrame* frame = Frame())
        frame->ShowCurrentServer();
}

bool CCurrentSettingView::IsScanMode() const
{
    return m_pScan->isChecked();
}

// Heights and left edges are fixed, and half the view's width sets the rest. At a width of 1000, w
// is 500: the list runs from 160 to 740, the buttons from 750 to 850, and the group box around
// them ends at 875. The columns are fitted last because they depend on the list's new width.
void CCurrentSettingView::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    const int w = width() / 2;
    m_pIntro->setGeometry(135, 15, w + 240, 40);
    m_pGroup->setGeometry(135, 60, w + 240, 525);
    m_pScan->setGeometry(160, 80, 150, 20);
    m_pReport->setGeometry(160, 100, 150, 20);
    m_pHint->setGeometry(160, 140, w + 80, 40);
    m_pList->setGeometry(160, 190, w + 80, 180);
    m_pCreate->setGeometry(w + 250, 190, 100, 35);
    m_pRemove->setGeometry(w + 250, 230, 100, 35);
    m_pModify->setGeometry(w + 250, 270, 100, 35);
    m_pDetailsLabel->setGeometry(160, 380, 50, 20);
    m_pDetails->setGeometry(160, 400, w + 80, 150);
    FitColumns();
}

// Expects the check marks to be set already. New headings can be wider than the old ones, hence
// the fitting at the end.
void CCurrentSettingView::SetColumns()
{
    const bool scan = IsScanMode();
    m_pList->setHorizontalHeaderLabels({QStringLiteral("Schedule name"), QStringLiteral("Status"), QStringLiteral("Creator"),
                                        scan ? QStringLiteral("Last Run") : QStringLiteral("Last Delivered"),
                                        scan ? QStringLiteral("Next Run") : QStringLiteral("Next Delivery")});
    FitColumns();
}

// Empties the table first, so a failed listing leaves it empty instead of showing old rows. The
// result is 1 in either case. The selection is not restored here; Reread does that for its own
// calls.
LRESULT CCurrentSettingView::OnRefreshSchedules()
{
    m_pList->setRowCount(0);
    // Parallel lists: the same index in each of them belongs to one schedule.
    QStringList names, statuses, creators, lastRuns, nextRuns, kinds, results;
    const QString server = ViewHost() != nullptr ? ViewHost()->CurrentServer() : QString();
    if (!ListSchedules(server, names, statuses, creators, lastRuns, nextRuns, kinds, &results))
        return 1;
    const QString wanted = IsScanMode() ? ScanScheduleKind() : ReportScheduleKind();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (kinds.at(i).compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // Schedules of the other kind are skipped, so the row differs from the index: with the
        // kinds scan, report, scan in scan mode, the third schedule lands in row 1.
        const int row = m_pList->rowCount();
        m_pList->insertRow(row);
        FillRow(row, {names.at(i), statuses.at(i), creators.at(i), lastRuns.at(i), nextRuns.at(i)}, results.at(i));
    }
    FitColumns();
    return 1;
}

// Serves new rows and rows already filled: an existing item only gets new text, so updating a row
// after a run keeps its selection. The cells must reach the status column, or the tool tip below
// has no item to go to. An empty failure clears the tool tip of an earlier one.
void CCurrentSettingView::FillRow(int row, const QStringList& cells, const QString& failure)
{
    for (int c = 0; c < cells.size(); ++c) {
        if (QTableWidgetItem* item = m_pList->item(row, c))
            item->setText(cells[c]);
        else
            m_pList->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    // Why the last run failed: on the status, and in the details of the schedule.
    m_pList->item(row, kStatusColumn)->setToolTip(failure);
}

// Example: texts needing 90, 60, 80, 130 and 130 add up to 490, and to 580 once raised to the
// design's widths. A list 600 wide takes the raised widths. One 540 wide cannot, so its 50 spare
// pixels give each column 10 more than it needs. One 450 wide has no spare, and the columns run
// past its edge.
void CCurrentSettingView::FitColumns()
{
    // Every heading and cell shows whole: a column is as wide as its widest text, and as the
    // design's width where the list has room for all of them; room beyond goes to each alike.
    const int design[] = {100, 100, 120, 120, 120};
    int needed[5];
    int sumNeeded = 0, sumWide = 0;
    for (int c = 0; c < 5; ++c) {
        // Measures the heading along with the cells, so an empty list still gets readable
        // headings.
        m_pList->resizeColumnToContents(c);
        needed[c] = m_pList->columnWidth(c);
        sumNeeded += needed[c];
        sumWide += std::max(needed[c], design[c]);
    }
    const int room = m_pList->viewport()->width();
    // The lower bound of 0 keeps a narrow list from shrinking columns below their texts; the
    // division may leave up to 4 pixels unused.
    const int spare = std::max(0, room - sumNeeded) / 5;
    for (int c = 0; c < 5; ++c)
        m_pList->setColumnWidth(c, sumWide <= room ? std::max(needed[c], design[c]) : needed[c] + spare);
}

// Selection goes by rows, so the first selected item may stand in any column; the name is taken
// from column 0 of its row. An empty result means that nothing is selected.
QString CCurrentSettingView::SelectedName() const
{
    const QList<QTableWidgetItem*> selected = m_pList->selectedItems();
    if (m_pList->rowCount() == 0 || selected.isEmpty())
        return {};
    const QTableWidgetItem* name = m_pList->item(selected.first()->row(), 0);
    return name ? name->text() : QString();
}

void CCurrentSettingView::ClearDetails()
{
    m_pDetails->selectAll();
    m_pDetails->clear();
}

// Clears before looking for a name, so the details also vanish when the selection does.
void CCurrentSettingView::OnListClick()
{
    ClearDetails();
    const QString name = SelectedName();
    if (!name.isEmpty())
        ShowDetails(name);
}

// The failure text has no store of its own in the view: it is read back from the tool tip that
// FillRow put on the status cell. It follows the lines from the schedule's file, and appears even
// when that file does not exist.
void CCurrentSettingView::ShowDetails(const QString& name)
{
    if (IsScanMode())
        ShowScanScheduleDetails(name);
    else
        ShowReportScheduleDetails(name);
    const QList<QTableWidgetItem*> selected = m_pList->selectedItems();
    const QTableWidgetItem* status = selected.isEmpty() ? nullptr : m_pList->item(selected.first()->row(), kStatusColumn);
    if (status != nullptr && !status->toolTip().isEmpty())
        AppendDetail(QStringLiteral("Last Run Failed:  "), status->toolTip());
}

void CCurrentSettingView::AppendDetail(const QString& label, const QString& value)
{
    // Label plain, value bold on every line: the bold is switched off before each label, so a
    // line never inherits the previous value's bold.
    QTextCursor cursor = m_pDetails->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_pDetails->setTextCursor(cursor);
    m_pDetails->SetSelectionFontName(QStringLiteral("Times New Roman"));
    // Bold can only be toggled, so its present state has to be tested; a blind toggle would swap
    // the styles of label and value. The value leaves bold on, and the next call finds it so.
    if (m_pDetails->currentCharFormat().fontWeight() >= QFont::Bold)
        m_pDetails->ToggleSelectionBold();
    m_pDetails->AppendText(label);
    m_pDetails->ToggleSelectionBold();
    m_pDetails->AppendText(value + QLatin1Char('\n'));
    m_pDetails->ensureCursorVisible();
}

// The file's section bears the schedule's own name, unlike that of a scan schedule. A file without
// that section still shows all the labels, with empty values. The keys, odd spellings included,
// are those looked up in the file and have to match it.
void CCurrentSettingView::ShowReportScheduleDetails(const QString& name)
{
    const QString path = ReportScheduleFile(name);
    if (!QFile::exists(path))
        return;
    CIniFile ini(path, 1);
    const CIniSection* section = ini.IsOpen() ? ini.GetSection(name) : nullptr;
    const auto value = [section](const char* key) {
        return section ? section->GetKeyValue(QLatin1String(key)) : QString();
    };
    ClearDetails();
    AppendDetail(QStringLiteral("Report Name:  "), value("Report Name"));
    AppendDetail(QStringLiteral("Receiver:  "), value("Email Address"));
    AppendDetail(QStringLiteral("Exchange Server:  "), value("Server Name"));
    AppendDetail(QStringLiteral("Report Category:  "), value("Report Category"));
    AppendDetail(QStringLiteral("Report Format:  "), value("Report Format"));
    AppendDetail(QStringLiteral("Schedular Description:  "), value("Schedular description"));
    AppendDetail(QStringLiteral("Schedular Type:  "), value("Schedular Type"));
}

void CCurrentSettingView::ShowScanScheduleDetails(const QString& name)
{
    const QString path = ScanScheduleFile(name);
    if (!QFile::exists(path))
        return;
    CIniFile ini(path, 1);
    const CIniSection* section = ini.IsOpen() ? ini.GetSection(QStringLiteral("ScheduleInfo")) : nullptr;
    const auto value = [section](const char* key) {
        return section ? section->GetKeyValue(QLatin1String(key)) : QString();
    };
    // A present section without the key, or with a value other than TRUE in any case, counts as
    // Windows Authentication; the text stays empty only when the section is missing.
    const QString mode = section == nullptr ? QString()
                         : value("SQLAuthMode").compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("SQL Server Authentication")
                             : QStringLiteral("Windows Authentication");
    ClearDetails();
    AppendDetail(QStringLiteral("Exchange Server:  "), value("ExchangeServerName"));
    AppendDetail(QStringLiteral("Sql Server:  "), value("SQLServerName"));
    AppendDetail(QStringLiteral("Database:  "), value("SQLDatabaseName"));
    AppendDetail(QStringLiteral("SQL Authentication:  "), mode);
    AppendDetail(QStringLiteral("Scan Type:  "), value("ScanType"));
}

void CCurrentSettingView::OnCreateSchedule()
{
    ShowCurrentServer();
    IMainFrame* frame = Frame();
    if (frame == nullptr)
        return;
    // Both commands refill the list through UWM_REFRESH_SCHEDULES when their wizard ends.
    if (IsScanMode())
        frame->OnCreateScanSchedule(this);
    else
        frame->OnCreateReportSchedule();
}

// The task goes first and its files last: if the user declines or the task cannot be deleted, the
// row and the files both stay.
void CCurrentSettingView::OnRemoveSchedule()
{
    ShowCurrentServer();
    if (m_pList->selectedItems().isEmpty()) {
        ShowProductMessage(QStringLiteral("Please select the task which you want to Remove."), MB_ICONINFORMATION);
        return;
    }
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    if (ShowProductMessage(QStringLiteral("Are you sure you want to delete \"") + name + QLatin1Char('"'),
                           MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    if (!DeleteScheduleTask(name))
        return;
    if (IMainFrame* frame = Frame())
        frame->RefreshServerViews(1, 0);
    // The row is looked up here, after the other views were refreshed, and not kept from before.
    // With nothing selected the current row is taken.
    m_pList->removeRow(m_pList->selectedItems().isEmpty() ? m_pList->currentRow()
                                                          : m_pList->selectedItems().first()->row());
    // Removing a row can pass the current position to a neighbour. Clearing both makes a second
    // click on Remove ask for a choice instead of offering that neighbour.
    m_pList->clearSelection();
    m_pList->setCurrentItem(nullptr);
    // Files that cannot be deleted are left without a word.
    RemoveScheduleFiles(IsScanMode() ? ScheduleKind::Scan : ScheduleKind::Report, name);
}

void CCurrentSettingView::OnModifySchedule()
{
    ShowCurrentServer();
    if (m_pList->selectedItems().isEmpty()) {
        ShowProductMessage(QStringLiteral("Please select the task which you want to Modify."), MB_ICONINFORMATION);
        return;
    }
    const QString name = SelectedName();
    // A result other than 0 leaves the list, and with it the selection, as it was.
    if (!name.isEmpty() && ShowTaskProperties(name, window()) == 0)
        OnRefreshSchedules();
}

void CCurrentSettingView::OnListDblClk()
{
    const QString name = SelectedName();
    if (!name.isEmpty()) {
        if (ShowTaskProperties(name, window()) == 0)
            OnRefreshSchedules();
        // Leaves whatever the properties returned, so a double click on a schedule never goes on
        // to create a new one.
        return;
    }
    // With nothing selected, report mode starts a new report schedule; in scan mode the tab
    // that would be shown is already there.
    if (!IsScanMode())
        if (IMainFrame* frame = Frame())
            frame->OnCreateReportSchedule();
}

// Brings one row up to date after a run was started or ended, without a refill, so the selection
// stays. The row is not looked up again: it must still be the one of that name.
void CCurrentSettingView::UpdateStatusAfter(int row, const QString& name, bool started)
{
    // Gives the task a second to change its state before it is read. The view's thread sleeps, so
    // no timer or click can alter the list meanwhile.
    QThread::msleep(kStatusWaitMs);
    // A run that was started changed the last run too, not only the status: the row shows what
    // a refill would.
    QStringList names, statuses, creators, lastRuns, nextRuns, kinds, results;
    const QString server = ViewHost() != nullptr ? ViewHost()->CurrentServer() : QString();
    if (started && ListSchedules(server, names, statuses, creators, lastRuns, nextRuns, kinds, &results)) {
        // The lists hold schedules of both kinds, so this index is unrelated to the row number. A
        // name not found falls through to the plain status query.
        const qsizetype i = names.indexOf(name);
        if (i >= 0) {
            FillRow(row, {names.at(i), statuses.at(i), creators.at(i), lastRuns.at(i), nextRuns.at(i)}, results.at(i));
            FitColumns();
            return;
        }
    }
    // Starts from the text shown, so a query that fills in nothing leaves the cell unchanged.
    // After an ended run the caller has already emptied the cell.
    QString status;
    if (QTableWidgetItem* cell = m_pList->item(row, kStatusColumn))
        status = cell->text();
    GetTaskStatusText(name, status);
    if (QTableWidgetItem* cell = m_pList->item(row, kStatusColumn))
        cell->setText(status);
}

// Acts on the selected row, not on the point under the mouse, and shows its details before the
// menu opens.
void CCurrentSettingView::OnListRightClick()
{
    ClearDetails();
    const QList<QTableWidgetItem*> selected = m_pList->selectedItems();
    if (m_pList->rowCount() == 0 || selected.isEmpty())
        return;
    const int row = selected.first()->row();
    const QString name = SelectedName();
    if (name.isEmpty())
        return;
    ShowDetails(name);

    QString status;
    const HRESULT hr = GetTaskStatusText(name, status);
    // 0x80070002 is the Win32 code 2, file not found, as an HRESULT: the task no longer exists, so
    // there is nothing to run or end.
    if (hr == static_cast<HRESULT>(0x80070002))
        return;
    // Only the result code counts here, the text is not used. Exactly one of the two entries is
    // enabled: End for a running task, Run for any other.
    const bool running = hr == SCHED_S_TASK_RUNNING;
    const UINT chosen = g_menuChooser ? g_menuChooser(!running, running) : PopupTaskMenu(this, !running, running);
    if (chosen == ID_RUN_TASK && RunScheduleTask(name)) {
        UpdateStatusAfter(row, name, true);
    } else if (chosen == ID_END_TASK && TerminateScheduleTask(name)) {
        // Emptied first so that the old running text cannot remain if the query in
        // UpdateStatusAfter brings no new one.
        if (QTableWidgetItem* cell = m_pList->item(row, kStatusColumn))
            cell->setText(QString());
        UpdateStatusAfter(row, name, false);
    }
}

// The marks are set before the headings and the refill, because both read the mode from them. The
// old rows go before the headings change, so they neither stand under the wrong headings nor count
// in the column widths.
void CCurrentSettingView::SetMode(bool scan)
{
    ShowCurrentServer();
    ClearDetails();
    m_pScan->setChecked(scan);
    m_pReport->setChecked(!scan);
    m_pList->setRowCount(0);
    SetColumns();
    OnRefreshSchedules();
    m_pHint->setText(QString::fromLatin1(scan ? kScanHint : kReportHint));
    update();
}

void CCurrentSettingView::OnReportMode()
{
    SetMode(false);
}

void CCurrentSettingView::OnScanMode()
{
    SetMode(true);
}
