#pragma once
// The grid's part in drag and drop: receives Qt's drag events over the grid and passes them
// on to the grid's own drag-enter, drag-over, drop and drag-leave handling.

#include "gridctrl/GridTypes.h"

#include <QObject>

class CGridCtrl;
class QMimeData;
class QWidget;

class CGridDropTarget : public QObject
{
public:
    CGridDropTarget() = default;
    ~CGridDropTarget() override;

    // Fails when already registered, while another registration runs, or for a window that
    // is not a grid.
    BOOL Register(QWidget* pWnd);
    void Revoke();
    bool IsRegistered() const { return m_bRegistered; }

    DROPEFFECT OnDragEnter(QWidget* pWnd, const QMimeData* pDataObject, DWORD dwKeyState, const QPoint& point);
    DROPEFFECT OnDragOver(QWidget* pWnd, const QMimeData* pDataObject, DWORD dwKeyState, const QPoint& point);
    BOOL OnDrop(QWidget* pWnd, const QMimeData* pDataObject, DROPEFFECT dropEffect, const QPoint& point);
    void OnDragLeave(QWidget* pWnd);
    DROPEFFECT OnDragScroll(QWidget* pWnd, DWORD dwKeyState, const QPoint& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CGridCtrl* m_pGridCtrl = nullptr;
    bool m_bRegistered = false;
};
