#pragma once
// The popup that shows the whole text of a cell too narrow for it while the pointer rests on
// the cell. It hides when the pointer leaves the cell or a key or button is pressed, and hands
// that input on to the grid.

#include "gridctrl/GridTypes.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QWidget>

class CGridCtrl;

class CTitleTip : public CWndT<QWidget>
{
public:
    CTitleTip();

    void SetParentGrid(CGridCtrl* pGrid) { m_pParentWnd = pGrid; }
    virtual BOOL Create(CGridCtrl* pParent);
    // Rectangles are in the grid's client coordinates. Shows nothing when the text fits.
    void Show(const CGridRect& rectTitle, const QString& text, int xoffset, const CGridRect* lpHoverRect,
              const LOGFONTW* lpLogFont, COLORREF crTextClr, COLORREF crBackClr);
    void Hide();
    virtual BOOL DestroyWindow();
    bool IsShown() const { return isVisible(); }
    // Whether a point of the grid's client area lies in the area the tip stays for.
    bool HoverContains(const QPoint& gridPoint) const { return m_rectHover.PtInRect(gridPoint); }
    QString GetShownText() const { return m_strText; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QWidget* TargetAt(const QPointF& global, QPoint* local);
    void ForwardButton(QMouseEvent* e, QEvent::Type type);

    CGridCtrl* m_pParentWnd = nullptr;
    CGridRect m_rectHover;
    qint64 m_dwLastLButtonDown = -1;
    int m_dwDblClickMsecs;
    BOOL m_bCreated = FALSE;
    QElapsedTimer m_clock;
    QString m_strText;
    QFont m_Font;
    COLORREF m_crText = CLR_DEFAULT;
    COLORREF m_crBack = CLR_DEFAULT;
};
