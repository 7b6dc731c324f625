#pragma once
// The small modeless "Please Wait..." window that stays over the frame while a long query
// runs. While it is shown the owner's top-level window takes no input; closing it (WM_CLOSE,
// which workers post, or UWM_CLOSE_WAIT) gives the input back. Its Cancel button disables
// itself and sends UWM_CANCEL_WAIT to the window that asked for the wait.

#include "platform/ui/Dialog.h"

class QLabel;
class CMorvikGIF;
class QPushButton;

class CWaitDlg : public CDialog
{
public:
    explicit CWaitDlg(QWidget* parent = nullptr);

    // Shows the dialog over the owner, centred, and disables the owner's top-level window
    // when it was enabled; cancelTarget receives UWM_CANCEL_WAIT (null: the top-level
    // window). TRUE when the dialog is shown.
    BOOL ShowModeless(QWidget* owner, HWND cancelTarget = nullptr);
    // Hides the dialog and enables the window it disabled.
    BOOL DestroyWindow();
    // True while the dialog is shown.
    bool IsShown() const { return m_bShown; }

    BOOL OnInitDialog() override;
    void OnCancel() override;

    QPushButton* CancelButton() const { return m_pCancel; }
    QLabel* TextLabel() const { return m_pText; }
    CMorvikGIF* Picture() const { return m_pPicture; }

private:
    QLabel* m_pText = nullptr;
    CMorvikGIF* m_pPicture = nullptr; // control 1112
    QPushButton* m_pCancel = nullptr;
    HWND m_hCancelTarget = nullptr;
    bool m_bShown = false;
};
