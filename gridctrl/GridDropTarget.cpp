/*
 * Connects a grid to Qt drag and drop by filtering the events of its viewport. Register switches
 * drops on and installs the filter, and Revoke undoes both. In between, eventFilter turns each
 * drag event into key flags and a viewport position, passes them through the matching handler to
 * the grid, and translates the returned effect back into a Qt action.
 */
#include "gridctrl/GridDropTarget.h"

#include "gridctrl/GridCtrl.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

// One registration at a time for all drop targets.
bool g_bRegistering = false;

DWORD KeyStateOf(const QDropEvent* e)
{
    return MouseFlagsFrom(e->buttons(), e->modifiers());
}

// Any effect other than copy becomes a move, DROPEFFECT_NONE included, so callers have to deal
// with "none" before asking.
Qt::DropAction ActionOf(DROPEFFECT effect)
{
    return effect == DROPEFFECT_COPY ? Qt::CopyAction : Qt::MoveAction;
}

bool IsGrid(QWidget* pWnd, CGridCtrl* grid)
{
    return grid != nullptr && (pWnd == grid || pWnd == grid->viewport());
}

} // namespace

// Revoking here keeps the viewport from going on accepting drops with no filter left to handle
// them.
CGridDropTarget::~CGridDropTarget()
{
    Revoke();
}

BOOL CGridDropTarget::Register(QWidget* pWnd)
{
    // A target serves one grid at a time: registering again fails until Revoke has been called. A
    // widget that is not a CGridCtrl is refused with nothing changed.
    if (m_bRegistered || g_bRegistering)
        return FALSE;
    auto* grid = dynamic_cast<CGridCtrl*>(pWnd);
    if (grid == nullptr)
        return FALSE;
    g_bRegistering = true;
    m_pGridCtrl = grid;
    grid->viewport()->setAcceptDrops(true);
    grid->viewport()->installEventFilter(this);
    m_bRegistered = true;
    g_bRegistering = false;
    return TRUE;
}

void CGridDropTarget::Revoke()
{
    m_bRegistered = false;
    // Clearing the pointer makes a repeated call harmless, and the handlers then answer with no
    // effect.
    if (m_pGridCtrl) {
        m_pGridCtrl->viewport()->removeEventFilter(this);
        m_pGridCtrl->viewport()->setAcceptDrops(false);
        m_pGridCtrl = nullptr;
    }
}

DROPEFFECT CGridDropTarget::OnDragEnter(QWidget* pWnd, const QMimeData* pDataObject, DWORD dwKeyState, const QPoint& point)
{
    return IsGrid(pWnd, m_pGridCtrl) ? m_pGridCtrl->OnDragEnter(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT CGridDropTarget::OnDragOver(QWidget* pWnd, const QMimeData* pDataObject, DWORD dwKeyState, const QPoint& point)
{
    return IsGrid(pWnd, m_pGridCtrl) ? m_pGridCtrl->OnDragOver(pDataObject, dwKeyState, point) : DROPEFFECT_NONE;
}

BOOL CGridDropTarget::OnDrop(QWidget* pWnd, const QMimeData* pDataObject, DROPEFFECT dropEffect, const QPoint& point)
{
    return IsGrid(pWnd, m_pGridCtrl) ? m_pGridCtrl->OnDrop(pDataObject, dropEffect, point) : FALSE;
}

void CGridDropTarget::OnDragLeave(QWidget* pWnd)
{
    if (IsGrid(pWnd, m_pGridCtrl))
        m_pGridCtrl->OnDragLeave();
}

// Only reports the effect for the keys held, copy with Ctrl and move otherwise; it scrolls nothing
// itself.
DROPEFFECT CGridDropTarget::OnDragScroll(QWidget* pWnd, DWORD dwKeyState, const QPoint&)
{
    if (!IsGrid(pWnd, m_pGridCtrl))
        return DROPEFFECT_NONE;
    return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

bool CGridDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (m_pGridCtrl == nullptr || watched != m_pGridCtrl->viewport())
        return false;
    QWidget* viewport = m_pGridCtrl->viewport();
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        const DROPEFFECT effect = OnDragEnter(viewport, e->mimeData(), KeyStateOf(e), e->position().toPoint());
        // The drag stays with the grid so that it can find a cell that takes the drop.
        if (m_pGridCtrl->GetDragAndDrop() && e->mimeData() && e->mimeData()->hasText()) {
            // Qt sends no move events to a widget that ignored the enter event. A text drag
            // entering over a cell that refuses it is therefore accepted with IgnoreAction, and
            // each later move decides anew.
            e->setDropAction(effect == DROPEFFECT_NONE ? Qt::IgnoreAction : ActionOf(effect));
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const DROPEFFECT effect = OnDragOver(viewport, e->mimeData(), KeyStateOf(e), e->position().toPoint());
        // Ignoring a move refuses only the current position; further moves still arrive.
        if (effect == DROPEFFECT_NONE) {
            e->ignore();
        } else {
            e->setDropAction(ActionOf(effect));
            e->accept();
        }
        return true;
    }
    case QEvent::DragLeave:
        OnDragLeave(viewport);
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        // The effect is worked out afresh from the keys held at the drop, not remembered from the
        // last move.
        const DROPEFFECT effect = (KeyStateOf(e) & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
        if (OnDrop(viewport, e->mimeData(), effect, e->position().toPoint())) {
            // The action set here is what the drag source gets back, so it can tell a copy from a
            // move.
            e->setDropAction(ActionOf(effect));
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    default:
        // Other events, such as painting and mouse input, go on to the viewport as usual.
        return false;
    }
}
