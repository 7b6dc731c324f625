#pragma once
// "Scan": the choice before an interactive scan, a full scan or an incremental one, and for an
// incremental scan whether it starts from the last scan or from a chosen date. It starts
// nothing itself: the caller reads the three results after IDOK.

#include "platform/ui/Dialog.h"

#include <QString>

class QDateEdit;
class QLabel;
class QRadioButton;

class CScan : public CDialog
{
public:
    explicit CScan(QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    // "Scan": fills the results, then closes with IDOK.
    void OnScanClicked();

    void OnFullScanClicked();
    void OnIncrementalScanClicked();
    void OnFromLastScanClicked();
    void OnFromDateClicked();

    // Results: 1 full, 2 incremental; the start date as year-MM-dd; from the last scan.
    int m_nScanType = 0;
    QString m_strFromDate;
    BYTE m_bFromLastScan = TRUE;

    QRadioButton* FullScan() const { return m_pFull; }
    QRadioButton* IncrementalScan() const { return m_pIncremental; }
    QRadioButton* FromLastScan() const { return m_pFromLast; }
    QRadioButton* FromDate() const { return m_pFromDate; }
    QDateEdit* DatePicker() const { return m_pDate; }

private:
    QRadioButton* m_pFull;
    QRadioButton* m_pIncremental;
    QRadioButton* m_pFromLast;
    QRadioButton* m_pFromDate;
    QDateEdit* m_pDate;
};
