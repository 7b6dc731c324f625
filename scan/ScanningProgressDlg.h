#pragma once
// The scan dialog: starts the scan worker, shows what the scan job reports (log box, status
// label, progress bar), lets the user stop the scan and shows the outcome. Hidden, it ends by
// itself when the scan has ended.
//
// The scan itself (CScanJob) runs on the worker thread and reaches the dialog's controls only
// by sent messages; the dialog's scan members hand their work to the job.

#include "platform/ui/Dialog.h"
#include "scan/ScanControls.h"
#include "scan/ScanJob.h"

#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantList>

class IScanDatabase;
class QPushButton;
class QThread;
struct ServerSettings;

class CScanningProgressDlg : public CDialog, public CScanControlsSink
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
    // Mail-enabled users and their address rows; 0 when the scan must end.
    int ScanMailboxUsers(IScanDatabase* db, const ServerSettings& settings);
    // The sizes of their mailboxes; 0 when the scan must end.
    int ScanMailboxes(IScanDatabase* db, const ServerSettings& settings, int scanId);

    // What the job reports, from any thread: the controls (CScanControlsSink), the message for
    // the user and the end of the scan.
    void Inform(const QString& text) override;
    void ScanEnded(const ScanResult& result) override;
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

private:
    void AskToStop();
    void OnScanEnded(int result);

    CScanJob m_job{*this};
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPushButton* m_btnOk = nullptr;
    bool m_bAsking = false;
};

// The worker thread's procedure; the dialog is its argument.
unsigned ScanThreadProc(CScanningProgressDlg* dlg);
