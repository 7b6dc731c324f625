#pragma once
// Two panes side by side (vertical split) or one above the other (horizontal split) with a bar
// between them that the user drags. The first (or bottom) pane keeps its size across resizes,
// every pane keeps its minimum, the second pane can be hidden and shown again, and the split
// position is kept per splitter id in the program's profile ("VertSplitPos" in "splt\init_v<id>",
// "HorizSplitPos" in "splt\init_h<id>") when the splitter goes.
//
// The panes are made children of the splitter by the owner; their notifications to their parent
// arrive here. UWM_RELOAD_REPORT is passed on to the splitter's own parent, whose job it is.

#include "platform/win/WindowMessages.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

// The bar position after a drag or resize: at most the right (bottom) edge less the second
// pane's minimum, then at least the left (top) edge plus the first pane's minimum, so the first
// pane's minimum wins when the two do not fit.
int ClampSplitPosition(int position, int low, int high, int minimumFirst, int minimumSecond);

// The profile sections of a splitter id.
QString VerticalSplitSection(int splitterId);
QString HorizontalSplitSection(int splitterId);

class CExSplitter : public CWndT<QWidget>
{
public:
    explicit CExSplitter(QWidget* parent = nullptr);
    // A splitter whose id is its control id: it names the stored positions and the window.
    CExSplitter(int splitterId, QWidget* parent);
    ~CExSplitter() override; // stores the positions

    void InitVerticalSplit(QWidget* first, QWidget* second, int minimumFirst, int minimumSecond);
    void InitHorizontalSplit(QWidget* top, QWidget* bottom, int minimumTop, int minimumBottom);
    // Widens the first pane to the width, within the second pane's minimum, until the user
    // drags the bar: a pane shows its texts whole however it opened, also when it is filled
    // later. A stored position does not hold it back: splitters of one id share theirs, so it
    // may be another pane's.
    void FitFirstPane(int width);
    void MoveVerticalSplitter(int x);
    void MoveHorizontalSplitter(int y);
    void RecalcLayout(int position);
    void HideRightPane();
    void ShowRightPane();

    // Set by the owner before initialising.
    unsigned int m_nBarWidth = 3;
    int m_nSplitterId = 0;
    bool m_bLiveDragging = false;

    QRect FirstPaneRect() const { return m_rcFirst; }
    QRect SecondPaneRect() const { return m_rcSecond; }
    QRect TopPaneRect() const { return m_rcTop; }
    QRect BottomPaneRect() const { return m_rcBottom; }
    QRect VerticalBarArea() const { return m_rcVertBar; }
    QRect HorizontalBarArea() const { return m_rcHorzBar; }
    int FirstPaneWidth() const { return m_nFirstWidth; }
    int BottomPaneHeight() const { return m_nBottomHeight; }
    bool IsDragging() const { return m_bVertDragging || m_bHorzDragging; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    static void MovePane(QWidget* pane, const QRect& rc);
    int Half() const { return static_cast<int>(m_nBarWidth / 2); }
    int Bar() const { return static_cast<int>(m_nBarWidth); }
    int ClampX(int x) const;
    int ClampY(int y) const;
    void ShowTracker(int position);
    void HideTracker();
    void CancelDrag();

    QPointer<QWidget> m_pFirst, m_pSecond, m_pTop, m_pBottom;
    int m_nMinFirst = 0, m_nMinSecond = 0, m_nMinTop = 0, m_nMinBottom = 0;
    int m_nFirstWidth = 0, m_nBottomHeight = 0;
    bool m_bVertDragged = false; // the user placed the bar
    QRect m_rcFirst, m_rcSecond, m_rcTop, m_rcBottom;
    QRect m_rcVertBar, m_rcHorzBar;
    bool m_bHorzMode = false, m_bVertMode = false;
    bool m_bVertCursorSet = false, m_bVertDragging = false, m_bSecondHidden = false;
    bool m_bHorzCursorSet = false, m_bHorzDragging = false;
    bool m_bBottomHidden = false, m_bFirstHidden = false;
    int m_nDragPos = 0; // where the tracker is, while one is shown
    QPointer<QWidget> m_pFocusBefore;
    QWidget* m_pTracker = nullptr;
};
