/*
 * Lays out two panes side by side or one above the other with a draggable bar between them, and
 * keeps the bar's place in the registry from one run to the next. An Init method picks the
 * direction and the panes; MoveVerticalSplitter and MoveHorizontalSplitter then compute the
 * rectangles and move the widgets. A side-by-side split remembers the first pane's width, a
 * stacked one the bottom pane's height, and resizeEvent lays out from these. A drag runs from
 * press through move to release, or ends early in CancelDrag.
 */
#include "platform/ui/ExSplitter.h"

#include "platform/ui/UserMessages.h"
#include "platform/win/Registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

// The lower limit is applied last, so the first pane's minimum wins where both cannot be met. With
// minimums of 100 and 150, a position of 500 becomes 250 in a range of 0 to 400, but 100 in a
// range of 0 to 200, where the first step gives 50.
int ClampSplitPosition(int position, int low, int high, int minimumFirst, int minimumSecond)
{
    position = std::min(position, high - minimumSecond);
    return std::max(position, low + minimumFirst);
}

// The direction is part of the section name, so one splitter number can keep a place for each: 7
// gives splt\init_v7 here and splt\init_h7 below.
QString VerticalSplitSection(int splitterId)
{
    return QStringLiteral("splt\\init_v%1").arg(splitterId);
}

QString HorizontalSplitSection(int splitterId)
{
    return QStringLiteral("splt\\init_h%1").arg(splitterId);
}

namespace {
QString ProfileKey(const QString& section)
{
    return ProductRegistryKey() + QLatin1Char('\\') + section;
}

// Rectangles as the system keeps them: right and bottom are outside.
QRect Rect(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}
// QRect::right() and bottom() give the last pixel inside, one less than the outer edge that Rect
// takes, so the edges are computed from the sizes.
int Right(const QRect& rc) { return rc.left() + rc.width(); }
int Bottom(const QRect& rc) { return rc.top() + rc.height(); }
} // namespace

CExSplitter::CExSplitter(QWidget* parent) : CWndT<QWidget>(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    OnMessage(UWM_RELOAD_REPORT, [this](WPARAM, LPARAM) {
        // The owner refreshes the server views; the splitter only carries the notice.
        if (auto* owner = dynamic_cast<CMsgWnd*>(parentWidget()))
            SendMessage(owner, UWM_RELOAD_REPORT, 0, 0);
        return LRESULT(1);
    });
}

CExSplitter::CExSplitter(int splitterId, QWidget* parent) : CExSplitter(parent)
{
    m_nSplitterId = splitterId;
    setObjectName(QString::number(splitterId));
}

// A direction whose rectangle is empty, as when it was never set up, leaves its stored value
// alone. The side-by-side place is the first pane's right edge, the stacked one the bottom pane's
// height, matching what the Init methods read.
CExSplitter::~CExSplitter()
{
    if (!m_rcFirst.isEmpty())
        WriteRegistryInt(ProfileKey(VerticalSplitSection(m_nSplitterId)), QStringLiteral("VertSplitPos"), Right(m_rcFirst));
    if (!m_rcBottom.isEmpty())
        WriteRegistryInt(ProfileKey(HorizontalSplitSection(m_nSplitterId)), QStringLiteral("HorizSplitPos"),
                         m_rcBottom.height());
}

void CExSplitter::MovePane(QWidget* pane, const QRect& rc)
{
    if (pane != nullptr)
        pane->setGeometry(rc);
}

// Widens the first pane to the given width but never narrows it, and does nothing once the user
// has dragged the bar or while a pane is hidden.
void CExSplitter::FitFirstPane(int width)
{
    if (!m_bVertMode || m_bVertDragged || m_bSecondHidden || m_bFirstHidden || width <= m_nFirstWidth)
        return;
    m_nFirstWidth = width;
    MoveVerticalSplitter(ClampX(m_nFirstWidth + Half()));
}

void CExSplitter::MoveVerticalSplitter(int x)
{
    const QRect client = rect();
    m_rcVertBar = Rect(x - Bar(), client.top(), x + Bar(), Bottom(client));
    if (m_pFirst) {
        m_rcFirst = Rect(client.left(), client.top(), x - Half(), Bottom(client));
        MovePane(m_pFirst, m_rcFirst);
    }
    if (m_pSecond) {
        // Starts from the first pane's edge, so m_rcFirst has to be set before this.
        m_rcSecond = Rect(Right(m_rcFirst) + Bar(), client.top(), Right(client), Bottom(client));
        MovePane(m_pSecond, m_rcSecond);
    }
}

void CExSplitter::MoveHorizontalSplitter(int y)
{
    const QRect client = rect();
    m_rcHorzBar = Rect(0, y - Bar(), Right(client), y + Bar());
    m_rcBottom = Rect(client.left(), y + Half(), Right(client), Bottom(client));
    MovePane(m_pBottom, m_rcBottom);
    if (m_pTop) {
        m_rcTop = Rect(client.left(), client.top(), Right(client), m_rcBottom.top() - Bar());
        MovePane(m_pTop, m_rcTop);
    }
}

void CExSplitter::InitVerticalSplit(QWidget* first, QWidget* second, int minimumFirst, int minimumSecond)
{
    m_bVertMode = true;
    m_bHorzMode = false;
    m_pFirst = first;
    m_pSecond = second;
    m_nMinFirst = minimumFirst;
    m_nMinSecond = minimumSecond;
    const int stored = GetRegistryInt(ProfileKey(VerticalSplitSection(m_nSplitterId)), QStringLiteral("VertSplitPos"), -1);
    // -1 stands for nothing stored, and then the first pane gets twice its minimum width.
    int position = stored >= 0 ? stored : 2 * minimumFirst;
    if (m_nBarWidth == 0)
        position = 260;
    const QRect client = rect();
    // Recorded even when a pane is hidden, so that ShowRightPane later finds the place to open at.
    m_rcFirst = Rect(client.left(), client.top(), position, Bottom(client));
    if (!m_bSecondHidden && !m_bFirstHidden) {
        // MoveVerticalSplitter takes Half() off again, so the first pane ends exactly at position.
        MoveVerticalSplitter(position + Half());
        m_nFirstWidth = m_rcFirst.width();
    } else if (m_bSecondHidden) {
        if (m_pSecond)
            m_pSecond->hide();
        MovePane(m_pFirst, client);
    } else {
        if (m_pFirst)
            m_pFirst->hide();
        MovePane(m_pSecond, client);
    }
}

void CExSplitter::InitHorizontalSplit(QWidget* top, QWidget* bottom, int minimumTop, int minimumBottom)
{
    m_bHorzMode = true;
    m_bVertMode = false;
    m_pTop = top;
    m_pBottom = bottom;
    m_nMinTop = minimumTop;
    m_nMinBottom = minimumBottom;
    m_nBottomHeight = GetRegistryInt(ProfileKey(HorizontalSplitSection(m_nSplitterId)), QStringLiteral("HorizSplitPos"),
                                     2 * minimumBottom);
    if (!m_bBottomHidden) {
        // With a client height of 400 and a bottom pane of 120 this passes 280 less Half(). Half()
        // is added back there, so the pane starts at 280 and is 120 high.
        MoveHorizontalSplitter(Bottom(rect()) - Half() - m_nBottomHeight);
    } else if (m_pTop) {
        if (m_pBottom)
            m_pBottom->hide();
        MovePane(m_pTop, rect());
    }
}

int CExSplitter::ClampX(int x) const
{
    return ClampSplitPosition(x, rect().left(), Right(rect()), m_nMinFirst, m_nMinSecond);
}

int CExSplitter::ClampY(int y) const
{
    return ClampSplitPosition(y, rect().top(), Bottom(rect()), m_nMinTop, m_nMinBottom);
}

void CExSplitter::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The remembered sizes are clamped for this layout but not overwritten: a first pane of 300
    // that a narrow window squeezes is 300 wide again once there is room.
    if (m_bVertMode) {
        if (m_bSecondHidden)
            MovePane(m_pFirst, rect());
        else if (m_bFirstHidden)
            MovePane(m_pSecond, rect());
        else
            MoveVerticalSplitter(ClampX(m_nFirstWidth + Half()));
    } else if (m_bHorzMode) {
        if (m_bBottomHidden)
            MovePane(m_pTop, rect());
        else
            MoveHorizontalSplitter(ClampY(height() - Half() - m_nBottomHeight));
    }
}

// position is the first pane's right edge or the bottom pane's top edge, not the middle of the
// bar, and is used without clamping.
void CExSplitter::RecalcLayout(int position)
{
    const QRect client = rect();
    if (m_bVertMode) {
        m_rcFirst = Rect(client.left(), client.top(), position, Bottom(client));
        if (!m_bSecondHidden) {
            MoveVerticalSplitter(position + Half());
            m_nFirstWidth = m_rcFirst.width();
        } else if (m_pFirst) {
            if (m_pSecond)
                m_pSecond->hide();
            MovePane(m_pFirst, client);
        }
    } else if (m_bHorzMode) {
        m_rcBottom = Rect(client.left(), position, Right(client), Bottom(client));
        m_nBottomHeight = m_rcBottom.height();
        if (!m_bBottomHidden) {
            MoveHorizontalSplitter(position - Half());
        } else if (m_pTop) {
            if (m_pBottom)
                m_pBottom->hide();
            MovePane(m_pTop, client);
        }
    }
}

void CExSplitter::HideRightPane()
{
    if (!m_bVertMode || m_bSecondHidden || !m_pFirst)
        return;
    m_bSecondHidden = true;
    // An empty rectangle contains no point, so a press cannot start a drag on the hidden bar.
    // m_rcFirst is kept for ShowRightPane.
    m_rcVertBar = QRect();
    if (m_pSecond)
        m_pSecond->hide();
    MovePane(m_pFirst, rect());
}

void CExSplitter::ShowRightPane()
{
    if (!m_bVertMode)
        return;
    m_bSecondHidden = false;
    m_nFirstWidth = m_rcFirst.width();
    MoveVerticalSplitter(Right(m_rcFirst) + Half());
    if (m_pSecond)
        m_pSecond->show();
}

void CExSplitter::ShowTracker(int position)
{
    // A strip of the button-face colour over the panes, where the bar will go on release.
    if (m_pTracker == nullptr) {
        m_pTracker = new QWidget(this);
        m_pTracker->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_pTracker->setAutoFillBackground(true);
        QPalette p = m_pTracker->palette();
        p.setColor(QPalette::Window, palette().color(QPalette::Dark));
        m_pTracker->setPalette(p);
    }
    const int w = std::max(Bar(), 1);
    // The direction comes from the drag flag, so mousePressEvent sets that before its first call.
    if (m_bVertDragging)
        m_pTracker->setGeometry(position - Half(), 0, w, height());
    else
        m_pTracker->setGeometry(0, position - Half(), width(), w);
    m_pTracker->show();
    m_pTracker->raise();
    m_nDragPos = position;
}

void CExSplitter::HideTracker()
{
    if (m_pTracker != nullptr)
        m_pTracker->hide();
}

void CExSplitter::mousePressEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    if (e->button() == Qt::LeftButton && m_bVertMode && m_rcVertBar.contains(pt)) {
        m_bVertDragging = true;
        // Saved before setFocus takes the focus away, so that CancelDrag can give it back; the
        // splitter needs the focus to receive Escape.
        m_pFocusBefore = QApplication::focusWidget();
        setFocus();
        grabMouse(Qt::SplitHCursor);
        m_bVertCursorSet = true;
        if (!m_bLiveDragging)
            ShowTracker(pt.x());
    } else if (e->button() == Qt::LeftButton && m_bHorzMode && m_rcHorzBar.contains(pt)) {
        m_bHorzDragging = true;
        m_pFocusBefore = QApplication::focusWidget();
        setFocus();
        grabMouse(Qt::SplitVCursor);
        m_bHorzCursorSet = true;
        if (!m_bLiveDragging)
            ShowTracker(pt.y());
    }
    QWidget::mousePressEvent(e);
}

void CExSplitter::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    if (m_bVertMode && m_rcVertBar.contains(pt))
        setCursor(Qt::SplitHCursor);
    else if (m_bHorzMode && m_rcHorzBar.contains(pt))
        setCursor(Qt::SplitVCursor);
    else if (!IsDragging())
        unsetCursor();
    if (m_bVertDragging) {
        const int x = ClampX(pt.x());
        // With live dragging off the panes stay put until the release, and only the strip follows
        // the mouse.
        if (!m_bLiveDragging) {
            ShowTracker(x);
        } else {
            MoveVerticalSplitter(x);
            m_nFirstWidth = m_rcFirst.width();
        }
    } else if (m_bHorzDragging) {
        const int y = ClampY(pt.y());
        if (!m_bLiveDragging) {
            ShowTracker(y);
        } else {
            MoveHorizontalSplitter(y);
            m_nBottomHeight = m_rcBottom.height();
        }
    }
    QWidget::mouseMoveEvent(e);
}

void CExSplitter::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    // CancelDrag clears these flags, so the release that follows an Escape moves nothing.
    if (m_bVertMode && m_bVertDragging && m_bVertCursorSet) {
        const int x = ClampX(pt.x());
        HideTracker();
        m_bVertDragging = false;
        MoveVerticalSplitter(x);
        m_nFirstWidth = m_rcFirst.width();
        // From here on FitFirstPane leaves the width to the user.
        m_bVertDragged = true;
        m_bVertCursorSet = false;
        releaseMouse();
    } else if (m_bHorzMode && m_bHorzDragging && m_bHorzCursorSet) {
        const int y = ClampY(pt.y());
        HideTracker();
        MoveHorizontalSplitter(y);
        m_nBottomHeight = m_rcBottom.height();
        m_bHorzDragging = false;
        m_bHorzCursorSet = false;
        releaseMouse();
    }
    QWidget::mouseReleaseEvent(e);
}

void CExSplitter::CancelDrag()
{
    // Without live dragging no pane has moved yet, so hiding the strip is all that undoing the
    // drag takes.
    HideTracker();
    releaseMouse();
    if (m_pFocusBefore)
        m_pFocusBefore->setFocus();
    m_bVertDragging = m_bVertCursorSet = false;
    m_bHorzDragging = m_bHorzCursorSet = false;
}

void CExSplitter::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && IsDragging())
        CancelDrag();
    QWidget::keyPressEvent(e);
}
