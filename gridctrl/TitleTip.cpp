/*
 * Shows the full text of a cell that is too narrow for it, in a small window laid over the cell.
 * Show decides whether a tip is needed, stores text, font and colours, and places the window;
 * paintEvent draws from those fields. Since the tip covers the grid, it receives the mouse input
 * meant for what lies below. It therefore hides itself and passes moves, buttons and keys on, so
 * the grid behaves as if the tip were not there.
 */
#include "gridctrl/TitleTip.h"

#include "gridctrl/GridCtrl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CTitleTip::CTitleTip() : CWndT<QWidget>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
{
    // Appearing must not activate the tip, or the grid would lose the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    m_dwDblClickMsecs = QApplication::doubleClickInterval();
    m_clock.start();
    // Shown only while the program has the focus.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            Hide();
    });
}

// Only records the grid the tip belongs to. A null parent keeps the one already known, and without
// any the call fails.
BOOL CTitleTip::Create(CGridCtrl* pParent)
{
    if (m_bCreated)
        return TRUE;
    if (pParent)
        m_pParentWnd = pParent;
    m_bCreated = m_pParentWnd != nullptr;
    return m_bCreated;
}

BOOL CTitleTip::DestroyWindow()
{
    // The parent is kept, so a later Show can create the tip again by itself.
    m_bCreated = FALSE;
    hide();
    return TRUE;
}

void CTitleTip::Show(const CGridRect& rectTitle, const QString& text, int, const CGridRect* lpHoverRect,
                     const LOGFONTW* lpLogFont, COLORREF crTextClr, COLORREF crBackClr)
{
    if (!m_bCreated && !Create(m_pParentWnd))
        return;
    // A visible tip is left as it is; it has to be hidden before it can show another cell.
    if (rectTitle.IsRectEmpty() || isVisible())
        return;

    // Kept in the viewport's coordinates. PtInRect leaves out the right and bottom edges, so
    // growing by one makes a cell from 10 to 50 still contain x = 50.
    m_rectHover = lpHoverRect ? *lpHoverRect : rectTitle;
    m_rectHover.right++;
    m_rectHover.bottom++;

    // Only while a window of the program has the focus.
    if (QApplication::focusWidget() == nullptr && QApplication::activeWindow() == nullptr)
        return;

    const QString shown = QStringLiteral(" ") + text + QStringLiteral(" ");
    const QFont font = lpLogFont ? LogFontToQFont(*lpLogFont) : m_pParentWnd->GetGridFont();
    // The spaces on both sides count as well: if the padded text needs 95 pixels, a cell 80 wide
    // gets a tip 95 wide, while a cell of 95 or more gets none.
    const int width = QFontMetrics(font).horizontalAdvance(shown);
    if (rectTitle.Width() >= width)
        return; // the text fits its cell

    m_strText = shown;
    m_Font = font;
    m_crText = crTextClr;
    m_crBack = crBackClr;
    // The tip is a top-level window, so the cell's corner is turned into screen coordinates.
    const QPoint topLeft = m_pParentWnd->viewport()->mapToGlobal(rectTitle.TopLeft());
    setGeometry(topLeft.x(), topLeft.y(), width, rectTitle.Height());
    show();
    raise();
    update();
}

void CTitleTip::Hide()
{
    if (isVisible())
        hide();
}

void CTitleTip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor back = m_crBack == CLR_DEFAULT ? palette().color(QPalette::ToolTipBase) : ToQColor(m_crBack);
    const QColor fore = m_crText == CLR_DEFAULT ? palette().color(QPalette::ToolTipText) : ToQColor(m_crText);
    p.fillRect(rect(), back);
    p.setPen(fore);
    p.setFont(m_Font);
    const QFontMetrics fm(m_Font);
    // drawText takes the baseline: at height 20, with a font 14 high and an ascent of 11, it lies
    // at 3 + 11 = 14.
    p.drawText(QPoint(0, (height() - fm.height()) / 2 + fm.ascent()), m_strText);
}

// Finds who should get an event at a screen position. When there is no widget of the program
// there, or only the tip itself, the grid's viewport takes it.
QWidget* CTitleTip::TargetAt(const QPointF& global, QPoint* local)
{
    QWidget* target = QApplication::widgetAt(global.toPoint());
    if (target == nullptr || target == this)
        target = m_pParentWnd ? m_pParentWnd->viewport() : nullptr;
    if (target && local)
        *local = target->mapFromGlobal(global.toPoint());
    return target;
}

void CTitleTip::mouseMoveEvent(QMouseEvent* e)
{
    if (m_pParentWnd == nullptr)
        return;
    const QPoint gridPoint = m_pParentWnd->viewport()->mapFromGlobal(e->globalPosition().toPoint());
    // Inside the hovered cell the tip stays and the move is dropped.
    if (m_rectHover.PtInRect(gridPoint))
        return;
    // Hidden first, so the lookup of the widget under the pointer does not meet the tip.
    Hide();
    QPoint local;
    if (QWidget* target = TargetAt(e->globalPosition(), &local)) {
        QMouseEvent move(QEvent::MouseMove, QPointF(local), e->globalPosition(), Qt::NoButton, e->buttons(), e->modifiers());
        QCoreApplication::sendEvent(target, &move);
    }
}

void CTitleTip::ForwardButton(QMouseEvent* e, QEvent::Type type)
{
    Hide();
    QPoint local;
    if (QWidget* target = TargetAt(e->globalPosition(), &local)) {
        QMouseEvent forwarded(type, QPointF(local), e->globalPosition(), e->button(), e->buttons(), e->modifiers());
        QCoreApplication::sendEvent(target, &forwarded);
    }
}

// The tip times left presses itself and turns the second of two quick ones into a double click.
// With an interval of 500 ms, presses at 1000 and 1400 make one, presses at 1000 and 1600 do not.
// A negative stored time means there is no earlier press to compare with.
void CTitleTip::mousePressEvent(QMouseEvent* e)
{
    QEvent::Type type = QEvent::MouseButtonPress;
    if (e->button() == Qt::LeftButton) {
        const qint64 now = m_clock.elapsed();
        if (m_dwLastLButtonDown >= 0 && now - m_dwLastLButtonDown <= m_dwDblClickMsecs)
            type = QEvent::MouseButtonDblClick;
        m_dwLastLButtonDown = now;
    }
    ForwardButton(e, type);
}

void CTitleTip::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Stored here too, so a quick press after Qt's own double click is measured from it.
    if (e->button() == Qt::LeftButton)
        m_dwLastLButtonDown = m_clock.elapsed();
    ForwardButton(e, QEvent::MouseButtonDblClick);
}

void CTitleTip::mouseReleaseEvent(QMouseEvent* e)
{
    ForwardButton(e, QEvent::MouseButtonRelease);
}

void CTitleTip::keyPressEvent(QKeyEvent* e)
{
    Hide();
    if (m_pParentWnd) {
        // A posted event is handled later and deleted by Qt, so it must be a heap copy; the mouse
        // events above are sent at once and can live on the stack.
        QKeyEvent* copy = new QKeyEvent(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), static_cast<ushort>(e->count()));
        QCoreApplication::postEvent(m_pParentWnd, copy);
    }
}
