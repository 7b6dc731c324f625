/*
 * Keeps a tab bar and a stack of pages in step, so that a tab and its page have the same index.
 * AddTab appends to both, and SetActiveTab switches both. A left press or double click on the
 * strip is caught by the event filter, turned into a tab index and passed to OnTabClick, which
 * calls SetActiveTab. Images have to be set before the tabs that use them are added, since AddTab
 * cuts the icon out once.
 */
#include "platform/ui/TabWnd.h"

#include <QBitmap>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

CTabWnd::CTabWnd(QWidget* parent) : CWndT<QWidget>(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("TabStrip"));
    m_pStripLayout = new QHBoxLayout(strip);
    m_pStripLayout->setContentsMargins(0, 0, 10, 0);
    m_pStripLayout->setSpacing(6);
    m_pBar = new QTabBar(strip);
    m_pBar->setDrawBase(false);
    m_pBar->setExpanding(false);
    m_pBar->setFocusPolicy(Qt::NoFocus);
    m_pBar->setMovable(false);
    m_pStripLayout->addWidget(m_pBar, 1);
    m_pStack = new QStackedWidget(this);
    outer->addWidget(strip);
    outer->addWidget(m_pStack, 1);
    // Both are watched because a press beside the tabs can land on the free part of the bar or on
    // the strip around it.
    m_pBar->installEventFilter(this);
    strip->installEventFilter(this);
}

int CTabWnd::AddTab(QWidget* wnd, const QString& caption, int imageIndex, bool)
{
    m_pStack->addWidget(wnd);
    const int index = m_pBar->addTab(caption);
    if (imageIndex >= 0 && !m_images.isNull()) {
        // A strip 64 pixels wide with 16 pixel images holds 4 of them, and index 2 is copied from
        // x = 32. An index of 4 or more leaves the tab without an icon.
        const int count = m_images.width() / m_nImageWidth;
        if (imageIndex < count)
            m_pBar->setTabIcon(index, QIcon(m_images.copy(imageIndex * m_nImageWidth, 0, m_nImageWidth, m_images.height())));
    }
    if (m_pStack->count() == 1)
        m_pStack->setCurrentIndex(0);
    return index;
}

QWidget* CTabWnd::PageParent() const
{
    return m_pStack;
}

int CTabWnd::GetTabsNum() const
{
    return m_pBar->count();
}

int CTabWnd::GetActiveTab() const
{
    return m_pBar->count() == 0 ? -1 : m_pBar->currentIndex();
}

QWidget* CTabWnd::GetActiveWnd() const
{
    return m_pStack->count() == 0 ? nullptr : m_pStack->currentWidget();
}

QWidget* CTabWnd::GetTabWnd(int index) const
{
    return m_pStack->widget(index);
}

QString CTabWnd::GetTabLabel(int index) const
{
    return m_pBar->tabText(index);
}

bool CTabWnd::SetActiveTab(int index)
{
    // Checked before either widget is touched, so a bad index leaves the bar and the stack where
    // they were.
    if (index < 0 || index >= m_pBar->count())
        return false;
    m_pBar->setCurrentIndex(index);
    m_pStack->setCurrentIndex(index);
    return true;
}

int CTabWnd::GetTabFromPoint(const QPoint& pt) const
{
    return m_pBar->tabAt(pt);
}

int CTabWnd::StripMinimumWidth() const
{
    // The tab sizes follow the look; the active tab is measured bold, so only the widest gain
    // of any caption in bold is added once.
    ensurePolished();
    QFont bold = m_pBar->font();
    bold.setBold(true);
    const QFontMetrics normalMetrics(m_pBar->font());
    const QFontMetrics boldMetrics(bold);
    auto gain = [&](int i) {
        return boldMetrics.horizontalAdvance(m_pBar->tabText(i)) - normalMetrics.horizontalAdvance(m_pBar->tabText(i));
    };
    int widestGain = 0;
    for (int i = 0; i < m_pBar->count(); ++i)
        widestGain = std::max(widestGain, gain(i));
    const int current = m_pBar->currentIndex();
    // The current tab's gain is already in the size hint and is taken out again. With a hint of
    // 200, gains of 4, 7 and 5 and the first tab current, the result is 200 + 7 - 4 = 203.
    int width = m_pBar->sizeHint().width() + widestGain - (current >= 0 ? gain(current) : 0);
    for (int i = 0; i < m_pStripLayout->count(); ++i) {
        const QWidget* w = m_pStripLayout->itemAt(i)->widget();
        // A minimum width set on the widget goes before its size hint; a button with a minimum of
        // 80 adds 86 with the spacing of 6. Layout items that are not widgets, such as stretches,
        // are passed over.
        if (w != nullptr && w != m_pBar)
            width += m_pStripLayout->spacing() + (w->minimumWidth() > 0 ? w->minimumWidth() : w->sizeHint().width());
    }
    const QMargins strip = m_pStripLayout->contentsMargins();
    const QMargins outer = layout()->contentsMargins();
    return width + strip.left() + strip.right() + outer.left() + outer.right();
}

int CTabWnd::PageMargins() const
{
    ensurePolished();
    const QMargins outer = layout()->contentsMargins();
    return outer.left() + outer.right() + 2 * m_pStack->frameWidth();
}

void CTabWnd::SetImageList(const QPixmap& strip, int imageWidth, QColor transparent)
{
    m_images = strip;
    if (!m_images.isNull())
        m_images.setMask(m_images.createMaskFromColor(transparent));
    // The width must stay above 0, because AddTab divides by it.
    m_nImageWidth = imageWidth > 0 ? imageWidth : 16;
}

void CTabWnd::SetActiveTabBoldFont(bool bold)
{
    m_pBar->setProperty("boldActive", bold);
}

void CTabWnd::HideScrollButtons()
{
    m_pBar->setUsesScrollButtons(false);
}

void CTabWnd::EnableTabSwap(bool enable)
{
    m_pBar->setMovable(enable);
}

void CTabWnd::EnableAutoColor(bool)
{
}

void CTabWnd::OnTabClick(int hitTab)
{
    if (hitTab >= 0)
        SetActiveTab(hitTab);
}

bool CTabWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            // A press on the strip comes in strip coordinates, while tabAt expects those of the
            // bar.
            const QPoint barPos = watched == m_pBar ? me->position().toPoint()
                                                    : m_pBar->mapFrom(static_cast<QWidget*>(watched), me->position().toPoint());
            OnTabClick(m_pBar->rect().contains(barPos) ? m_pBar->tabAt(barPos) : -1);
            // The press ends here, since QTabBar would otherwise switch the tab itself before
            // OnTabClick could refuse.
            return true;
        }
    }
    if (event->type() == QEvent::Wheel && watched == m_pBar)
        return true; // the wheel does not switch tabs
    return CWndT<QWidget>::eventFilter(watched, event);
}
