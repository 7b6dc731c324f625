/*
 * Runs a scan job on a worker thread and shows its progress, to a person or unseen in a scheduled
 * run. OnInitDialog settles the server settings, clears the stop flags and starts the worker,
 * which calls RunScan; the job's end comes back through ScanEnded as a message, so that the
 * controls change on the GUI thread. A stop goes the other way: AskToStop sets g_bStopScan and
 * waits for the worker while serving its messages. The dialog must outlive the worker. The methods
 * at the end hand single scan steps to the job and reduce its results to plain numbers or bools.
 */
#include "scan/ScanningProgressDlg.h"

#include "data/ServerSettings.h"
#include "platform/ui/MessageBox.h"
#include "scan/ScanFlags.h"
#include "scan/ScanServices.h"
#include "setupwizard/Volmira.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Sent by the worker when the scan has ended without a stop; WPARAM is the result.
constexpr UINT kScanEnded = WM_USER + 100;

} // namespace

unsigned ScanThreadProc(CScanningProgressDlg* dlg)
{
    // The job reports its end (ScanEnded, which keeps the result) unless it was stopped.
    const int result = dlg->RunScan(dlg->m_nScanType, dlg->m_pServerSettings);
    // The flag tells a stop from a failure, since RunScan gives 0 for both.
    if (g_bStopScan) {
        dlg->m_nScanResult = result;
        return 0; // a stopped scan touches the dialog no further
    }
    g_bStopCredentialPrompt = 1;
    return 1;
}

CScanningProgressDlg::CScanningProgressDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QStringLiteral("Scan..."));
    resize(474, 300);
    m_ctlLog = new CScanLogBox(this);
    m_stcStatus = new CScanStatusLabel(this);
    m_ctlProgress = new CScanProgressBar(this);
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnStop = new QPushButton(QStringLiteral("Stop"), this);
    m_btnOk = new QPushButton(QStringLiteral("OK"), this);
    SetControls(m_ctlLog, m_stcStatus, m_ctlProgress);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnCancel);
    buttons->addStretch();
    buttons->addWidget(m_btnStop);
    buttons->addWidget(m_btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ctlLog, 1);
    layout->addWidget(m_stcStatus);
    layout->addWidget(m_ctlProgress);
    layout->addLayout(buttons);
    // Qt makes the push buttons of a dialog auto-default; without this, Enter could press Stop
    // during a scan. ShowOkButton makes OK the default once there is something to confirm.
    m_btnOk->setAutoDefault(false);
    m_btnStop->setAutoDefault(false);

    QObject::connect(m_btnCancel, &QPushButton::clicked, this, [this] { OnStopScan(); });
    QObject::connect(m_btnStop, &QPushButton::clicked, this, [this] { OnStopButton(); });
    QObject::connect(m_btnOk, &QPushButton::clicked, this, [this] { OnOkButton(); });
    // Serves the window's own close and the WM_CLOSE that OnScanEnded posts at the end of a
    // scheduled run.
    OnMessage(WM_CLOSE, [this](WPARAM, LPARAM) {
        OnClose();
        return LRESULT(0);
    });
    OnMessage(kScanEnded, [this](WPARAM w, LPARAM) {
        OnScanEnded(static_cast<int>(w));
        return LRESULT(0);
    });
}

CScanningProgressDlg::~CScanningProgressDlg()
{
    // The worker writes to this dialog: it must have ended before the dialog goes.
    if (m_pScanThread != nullptr) {
        if (!m_pScanThread->isFinished()) {
            // Set before the release, so that a worker held at that moment finds the stop as soon
            // as it goes on.
            g_bStopScan = true;
            ReleaseScanWorker();
            WaitForWorker();
        }
        // Reached only with a finished thread: Qt aborts the program when a running QThread is
        // deleted.
        delete m_pScanThread;
    }
}

// Waits in slices of 10 ms and serves this thread's messages in between. A plain wait would
// deadlock: the worker may be inside a SendMessage that only this thread can answer. Returns at
// once when no worker was started.
void CScanningProgressDlg::WaitForWorker()
{
    if (m_pScanThread == nullptr)
        return;
    while (!m_pScanThread->wait(10))
        PumpWaitingMessages();
}

BOOL CScanningProgressDlg::OnInitDialog()
{
    m_btnOk->setEnabled(false);
    m_btnCancel->hide();
    // Both flags are global and keep their values from an earlier scan. They are cleared before
    // the worker starts, or a stop of the last scan would end this one too.
    g_bCancelRequested = false;
    g_bStopScan = false;
    // The frame's settings take precedence; without a frame the pointer keeps the value it had.
    if (const ScanServices& services = GetScanServices(); services.frameSettings)
        if (ServerSettings* frameSettings = services.frameSettings())
            m_pServerSettings = frameSettings;

    // Only a person can answer, so an unattended run goes on to the worker with the settings as
    // they are.
    if (m_pServerSettings != nullptr && !m_pServerSettings->m_bLoaded && m_bInteractive == 1) {
        const int answer = ShowProductMessage(
            QStringLiteral("Setting file was not found. Please remove selected exchange server and register again."),
            MB_YESNO | MB_ICONINFORMATION);
        bool finished = false;
        if (answer == IDYES) {
            // The wizard starts on the server whose file is missing, so it can be finished.
            CVolmira wizard;
            wizard.SetExchangeSrvr(CurrentScanServer());
            finished = wizard.Scan();
        }
        if (!finished) {
            // Queued, so that the dialog ends from the event loop after this method has returned.
            // No worker has been started on this path, and the destructor then has nothing to wait
            // for.
            QMetaObject::invokeMethod(this, [this] { EndDialog(0); }, Qt::QueuedConnection);
            return FALSE;
        }
        // Must come before the worker starts, because the scan is given this same record.
        if (const ScanServices& services = GetScanServices(); services.renewServerSettings)
            services.renewServerSettings(*m_pServerSettings);
    }

    // Shown before the start, so that it cannot overwrite the worker's first status text.
    SetStatusText(QStringLiteral("Please wait scanning is in progress..."));
    m_pScanThread = QThread::create([this] { ScanThreadProc(this); });
    m_pScanThread->start(QThread::NormalPriority);

    if (m_bInteractive == 1) {
        update();
    } else {
        // Present but not visible, so never painted either.
        m_rcClient = rect();
        setAttribute(Qt::WA_DontShowOnScreen, true);
        setUpdatesEnabled(false);
        move(0, 0);
    }
    return TRUE;
}

void CScanningProgressDlg::ShowOkButton()
{
    m_btnOk->show();
    m_btnOk->setDefault(true);
    m_btnOk->setFocus();
    update();
}

void CScanningProgressDlg::OnScanEnded(int result)
{
    m_btnOk->setEnabled(true);
    m_btnStop->setEnabled(false);
    SetStatusText(result != 0 ? QStringLiteral("Scanning completed successfully.")
                              : QStringLiteral("Scanning could not completed successfully."));
    m_ctlProgress->hide();
    // From here on Cancel closes the dialog without asking, as does closing the window in an
    // interactive run.
    m_bScanFinished = 1;
    if (m_bInteractive == 1 || m_bScheduledRun != 1) {
        ShowOkButton();
        return;
    }
    // A scheduled run never waits for a person: the dialog ends after success and failure
    // alike, and the caller reads the result.
    PostMessage(this, WM_CLOSE);
}

void CScanningProgressDlg::AskToStop()
{
    // The question and the wait below both serve messages, so another click or close can arrive
    // while this method is still running. The flag keeps it from asking twice or starting a second
    // wait.
    if (m_bAsking)
        return;
    m_bAsking = true;
    // The worker is held while the question is open. Each way out must release it, or the scan
    // would never go on or reach its stop test.
    HoldScanWorker();
    const int answer = ShowProductMessage(QStringLiteral("Are you sure to stop scanning process ?"), MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) {
        ReleaseScanWorker();
        m_bAsking = false;
        return;
    }
    g_bStopCredentialPrompt = 1;
    // Set before the release, so that the worker's next stop test already sees it.
    g_bStopScan = true;
    ReleaseScanWorker();
    // The worker still sends its updates until its next stop test: serve them while waiting.
    WaitForWorker();
    m_bAsking = false;
    // The dialog closes only now that the worker has ended, as its caller may destroy it straight
    // afterwards.
    CDialog::OnCancel();
}

// Serves the Cancel button and the closing of an interactive window.
void CScanningProgressDlg::OnStopScan()
{
    if (m_bScanFinished)
        CDialog::OnCancel();
    else
        AskToStop();
}

void CScanningProgressDlg::OnStopButton()
{
    if (m_bScanFinished && m_bInteractive == 1)
        OnOK();
    else
        AskToStop();
}

void CScanningProgressDlg::OnOkButton()
{
    OnOK();
}

// An unattended run ends without a question and with IDOK whatever the outcome; m_nScanResult
// holds the result. If the worker is still running, the destructor stops it and waits.
void CScanningProgressDlg::OnClose()
{
    if (m_bInteractive == 1)
        OnStopScan();
    else
        EndDialog(IDOK);
}

void CScanningProgressDlg::Inform(const QString& text)
{
    // A message box would hold up an unattended run until somebody closed it, so the text is
    // dropped there.
    if (m_bInteractive == 1)
        ShowProductMessage(text, MB_ICONINFORMATION);
}

void CScanningProgressDlg::ScanEnded(const ScanResult& result)
{
    // Stored before the message goes out, so that it is in place when OnScanEnded lets the dialog
    // close. A failed scan gives 0 here, and its reason text does not travel with the message.
    m_nScanResult = result ? 1 : 0;
    SendMessage(this, kScanEnded, static_cast<WPARAM>(m_nScanResult), 0);
}

QString CScanningProgressDlg::ScanConnectString(const QString& server, const QString& database, bool sqlLogin,
                                                const QString& login, const QString& password)
{
    return CScanJob::ScanConnectString(server, database, sqlLogin, login, password);
}

// The steps of the scan are the job's.

int CScanningProgressDlg::RunScan(int scanType, ServerSettings* settings)
{
    // Copied at each run, so the job starts from what the dialog's fields hold at that moment.
    m_job.m_bFromLastScan = m_bFromLastScan;
    m_job.m_strFromDate = m_strFromDate;
    return m_job.Run(scanType, settings) ? 1 : 0;
}

BOOL CScanningProgressDlg::GetCurrentScanTime(QDateTime& time)
{
    return m_job.GetCurrentScanTime(time) ? TRUE : FALSE;
}

int CScanningProgressDlg::ConnectScanDatabase(IScanDatabase* db, const QString& server, const QString& database,
                                              bool sqlLogin, const QString& login, const QString& password)
{
    return m_job.ConnectScanDatabase(db, server, database, sqlLogin, login, password) ? 1 : 0;
}

int CScanningProgressDlg::InsertScanInfo(IScanDatabase* db, const QVariantList& values, int& scanId)
{
    // Only success or failure passes through; the reason in the job's result is not handed on.
    return m_job.InsertScanInfo(db, values, scanId).Succeeded() ? 1 : 0;
}

bool CScanningProgressDlg::InsertScanRow(IScanDatabase* db, const QString& tableKey, const QVariantList& values)
{
    return m_job.InsertScanRow(db, tableKey, values).Succeeded();
}

bool CScanningProgressDlg::InsertInfoStoreSizes(IScanDatabase* db, int scanId, const QStringList& names,
                                                const QStringList& groups, const QStringList& totals,
                                                const QStringList& kinds, const QStringList& edbSizes,
                                                const QStringList& stmSizes)
{
    return m_job.InsertInfoStoreSizes(db, scanId, names, groups, totals, kinds, edbSizes, stmSizes).Succeeded();
}

bool CScanningProgressDlg::ScanGroupAddresses(IScanDatabase* db, const ServerSettings& settings)
{
    return static_cast<bool>(m_job.ScanGroupAddresses(db, settings));
}

bool CScanningProgressDlg::EnumerateGroups(QString domain, const QString& user, const QString& password,
                                           QStringList& mails, QStringList& names)
{
    return m_job.EnumerateGroups(std::move(domain), user, password, mails, names);
}

int CScanningProgressDlg::ScanMessageTrackingLogs(IScanDatabase* db, const QString& folder, const QString& server,
                                                  const QDateTime& scanTime, QString dateText, int scanId, int scanType,
                                                  int exchangeId)
{
    // The date text is this method's own copy and is not used again, so it is moved into the job.
    return m_job.ScanMessageTrackingLogs(db, folder, server, scanTime, std::move(dateText), scanId, scanType, exchangeId)
               ? 1
               : 0;
}

int CScanningProgressDlg::ScanIisLogs(IScanDatabase* db, const QString& folder, const QString& server,
                                      const QDateTime& scanTime, QString dateText, int scanId, int scanType)
{
    return m_job.ScanIisLogs(db, folder, server, scanTime, std::move(dateText), scanId, scanType) ? 1 : 0;
}

int CScanningProgressDlg::ScanStoreSizes(IScanDatabase* db, const ServerSettings& settings, int scanId)
{
    return m_job.ScanStoreSizes(db, settings, scanId) ? 1 : 0;
}

int CScanningProgressDlg::ScanMailboxUsers(IScanDatabase* db, const ServerSettings& settings)
{
    return m_job.ScanMailboxUsers(db, settings) ? 1 : 0;
}

int CScanningProgressDlg::ScanMailboxes(IScanDatabase* db, const ServerSettings& settings, int scanId)
{
    return m_job.ScanMailboxes(db, settings, scanId) ? 1 : 0;
}
