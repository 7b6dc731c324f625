#pragma once
// "Delete Records": removes scanned data of the current server from the database, either every
// record or the message-tracking and web-mail records between two days, after a confirmation.
// The frame does the deletion and says how it went; the dialog then has the frame refresh.

#include "platform/ui/Dialog.h"
#include "platform/ui/ErrorTextDlg.h"

class IMainFrame;
class QDateEdit;
class QRadioButton;

class CDlgDeleteScanRecords : public CDialog
{
public:
    explicit CDlgDeleteScanRecords(IMainFrame& frame, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    // OK: checks the connection and the choice, asks, deletes. The dialog stays open when the
    // connection is missing, the range is reversed or a question is answered No.
    void OnBnClickedOk();

    QRadioButton* AllRecords() const { return m_pAll; }
    QRadioButton* BetweenDates() const { return m_pBetween; }
    QDateEdit* StartDate() const { return m_pStart; }
    QDateEdit* EndDate() const { return m_pEnd; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void EnableDates(bool on);

    IMainFrame& m_frame;
    QRadioButton* m_pAll;
    QRadioButton* m_pBetween;
    QDateEdit* m_pStart;
    QDateEdit* m_pEnd;
};
