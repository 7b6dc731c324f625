#pragma once
// The scan dialog: starts the scan worker, shows its progress (log box, status label,
// progress bar), lets the user stop the scan and shows the outcome. A scan schedule runs the
// same dialog hidden; it then ends by itself when the scan has ended.
//
// The scan itself (RunScan and its steps) runs on the worker thread and reaches the dialog's
// controls only by sent messages.

#include "platform/ui/Dialog.h"
#include "platform/win/SmbShare.h"
#include "scan/ScanControls.h"

#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantList>

class CMessageTrackingLogScanner;
class IScanDatabase;
class QPushButton;
class QThread;
struct ServerSettings;

class CScanningProgressDlg : public CDialog
{
public:
    explicit CScanningProgressDlg(QWidget* parent = nullptr);
    ~CScanningProgressDlg() override;

    BOOL OnInitDialog() override;
    void OnCancel() override { OnStopScan(); }

    // The scan: 1 when it counts as successful, 0 when not. Runs on the worker thread.
    int RunScan(int scanType, ServerSettings* settings);

    // The steps of the scan.
    BOOL GetCurrentScanTime(QDateTime& time);
    int ConnectScanDatabase(IScanDatabase* db, const QString& server, const QString& database, bool sqlLogin,
                            const QString& login, const QString& password);
    int InsertScanInfo(IScanDatabase* db, const QVariantList& values, int& scanId);
    bool InsertScanRow(IScanDatabase* db, const QString& tableKey, const QVariantList& values);
    bool InsertInfoStoreSizes(IScanDatabase* db, int scanId, const QStringList& names, const QStringList& groups,
                              const QStringList& totals, const QStringList& kinds, const QStringList& edbSizes,
                              const QStringList& stmSizes);
    bool ScanGroupAddresses(IScanDatabase* db, const ServerSettings& settings);
    bool EnumerateGroups(QString domain, const QString& user, const QString& password, QStringList& mails,
                         QStringList& names);
    int ScanMessageTrackingLogs(IScanDatabase* db, const QString& folder, const QString& server, const QDateTime& scanTime,
                                QString dateText, int scanId, int scanType, int exchangeId);
    int ScanIisLogs(IScanDatabase* db, const QString& folder, const QString& server, const QDateTime& scanTime,
                    QString dateText, int scanId, int scanType);
    // Store files and their rows; 0 when the scan must end.
    int ScanStoreSizes(IScanDatabase* db, const ServerSettings& settings, int scanId);
    // Mail-enabled users and their sizes; 0 when the scan must end.
    int ScanMailboxes(IScanDatabase* db, const ServerSettings& settings, int scanId);

    // The controls, from any thread.
    void AppendLog(const QString& text, bool scroll = false) { AppendLogLine(m_ctlLog, text, scroll); }
    void SetStatusText(const QString& text);
    void SetProgress(int position) { SetProgressPos(m_ctlProgress, position); }
    void ShowOkButton();

    // Button handlers.
    void OnStopScan();
    void OnStopButton();
    void OnOkButton();
    void OnClose();

    // Waits, serving the messages the worker sends, until the worker has ended.
    void WaitForWorker();

    // The connection string of the scan's own connection.
    static QString ScanConnectString(const QString& server, const QString& database, bool sqlLogin,
                                     const QString& login, const QString& password);

    int m_nScanType = 0;
    BYTE m_bFromLastScan = 1;
    QString m_strFromDate;
    QThread* m_pScanThread = nullptr;
    int m_bScheduledRun = 0;
    BYTE m_bScanFinished = 0;
    CScanStatusLabel* m_stcStatus = nullptr;
    CScanProgressBar* m_ctlProgress = nullptr;
    CScanLogBox* m_ctlLog = nullptr;
    ServerSettings* m_pServerSettings = nullptr;
    QRect m_rcClient;
    int m_nScanResult = 1;
    int m_bInteractive = 0;

    // What failed in the scan, one line each; a scan with failures does not count as successful.
    QStringList m_arrFailures;
    // The account the scan opens the server's unmounted shares with (the Exchange account).
    ShareAccount m_shareAccount;

private:
    int RunScanSteps(int scanType, const ServerSettings& settings);
    void AskToStop();
    void OnScanEnded(int result);
    void ScheduleLog(const QString& text);
    // A database failure that ends the scan: the log box and the schedule log give its reason.
    void LogDatabaseError(const QString& error);
    // Reads one store file's size into the total; the size text is empty when it cannot be read.
    // An unmounted share is opened as the account.
    QString ReadStoreFileSize(const QString& path, const ShareAccount& account, long long& total);

    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPushButton* m_btnOk = nullptr;
    unsigned m_dwLastFileError = 0;
    bool m_bAsking = false;
};

// The worker thread's procedure; the dialog is its argument.
unsigned ScanThreadProc(CScanningProgressDlg* dlg);
