#include "platform/ui/WaitDlg.h"

#include "platform/ui/MorvikGIF.h"
#include "platform/ui/UserMessages.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

CWaitDlg::CWaitDlg(QWidget* parent) : CDialog(parent)
{
    setObjectName(QStringLiteral("WaitDialog"));
    setFixedSize(218, 93);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // White behind the controls, whatever look the program has.
    setStyleSheet(QStringLiteral("#WaitDialog { background: white; }"));
    m_pPicture = new CMorvikGIF(this);
    m_pPicture->setGeometry(21, 14, 32, 32);
    m_pText = new QLabel(QStringLiteral("Please Wait...."), this);
    m_pText->setGeometry(62, 22, 100, 16);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setGeometry(135, 58, 63, 21);
    QObject::connect(m_pCancel, &QPushButton::clicked, this, [this]() { OnCancel(); });
    // A worker's posted WM_CLOSE and UWM_CLOSE_WAIT both end the wait.
    OnMessage(WM_CLOSE, [this](WPARAM, LPARAM) { DestroyWindow(); return LRESULT(0); });
    OnMessage(UWM_CLOSE_WAIT, [this](WPARAM, LPARAM) { DestroyWindow(); return LRESULT(0); });
}

BOOL CWaitDlg::OnInitDialog()
{
    if (m_pPicture->LoadFromResource(QStringLiteral("381"), QStringLiteral("gif")))
        m_pPicture->Draw();
    return TRUE;
}

BOOL CWaitDlg::ShowModeless(QWidget* owner, HWND cancelTarget)
{
    if (m_bShown)
        DestroyWindow();
    QWidget* top = owner ? owner->window() : nullptr;
    m_hCancelTarget = cancelTarget ? cancelTarget : dynamic_cast<CMsgWnd*>(top);
    // The owner takes no input while the dialog is up: the dialog is modal for the program,
    // but shown without waiting.
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Please Wait..."));
    m_pCancel->setEnabled(true);
    CDialog::ShowModeless();
    // The picture plays while the dialog is up (hiding it stops the animation).
    if (!m_pPicture->IsPlaying())
        m_pPicture->Draw();
    if (top != nullptr)
        move(top->geometry().center() - rect().center());
    raise();
    m_bShown = true;
    return TRUE;
}

BOOL CWaitDlg::DestroyWindow()
{
    m_bShown = false;
    m_pPicture->StopAnimation();
    hide();
    return TRUE;
}

void CWaitDlg::OnCancel()
{
    // Escape and the close box do what the button does.
    if (!m_pCancel->isEnabled())
        return;
    m_pCancel->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SendMessage(m_hCancelTarget, UWM_CANCEL_WAIT, 0, 0);
    QApplication::restoreOverrideCursor();
}
