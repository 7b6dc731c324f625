#include "setupwizard/LinkButton.h"

#include <QEvent>
#include <QKeyEvent>

namespace volmira {

CMorvikBCGPButtonUrl::CMorvikBCGPButtonUrl(const QString& text, QWidget* parent) : CWndT<QPushButton>(text, parent)
{
    setFlat(true);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    // Drawn on its parent's background, so the page's look shows through.
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: #0000ee;"
                                 " text-decoration: underline; text-align: left; }"));
    connect(this, &QPushButton::clicked, this, [this] { Notify(); });
}

void CMorvikBCGPButtonUrl::Notify()
{
    if (m_pNotifyWnd != nullptr)
        SendMessage(m_pNotifyWnd, WM_LINK_BUTTON_CLICKED, static_cast<WPARAM>(m_nNotifyId), 0);
}

void CMorvikBCGPButtonUrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        Notify();
    CWndT<QPushButton>::keyPressEvent(event);
}

void CMorvikBCGPButtonUrl::changeEvent(QEvent* event)
{
    // A new caption repaints the parent under the whole button, so no old letters remain.
    CWndT<QPushButton>::changeEvent(event);
    if (parentWidget() != nullptr)
        parentWidget()->update(geometry());
}

} // namespace volmira
