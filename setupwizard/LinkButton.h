#pragma once
// A push button drawn as a hyperlink that tells a chosen window it was clicked (message
// WM_LINK_BUTTON_CLICKED, WPARAM the notify id) instead of opening a web address.

#include "platform/win/WindowMessages.h"

#include <QPushButton>

namespace volmira {

constexpr UINT WM_LINK_BUTTON_CLICKED = WM_USER + 10;

class CMorvikBCGPButtonUrl : public CWndT<QPushButton>
{
public:
    explicit CMorvikBCGPButtonUrl(const QString& text, QWidget* parent = nullptr);

    HWND m_pNotifyWnd = nullptr;
    int m_nNotifyId = -1;

    // Sends the notification when a window is set.
    void Notify();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace volmira
