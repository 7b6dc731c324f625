/*
 * Paints the whole group box itself, without the base class's painting. The caption is measured
 * first, because its height decides where the top edge runs and its width where that edge is
 * interrupted. The frame is then drawn as open lines from one side of the gap round to the other,
 * and the caption goes in last.
 */
#include "platform/ui/TGroupBox.h"

#include <QFontDatabase>
#include <QPainter>
#include <QStyle>

CTGroupBox::CTGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent)
{
}

// With edges 0 and 200 and a caption 60 wide, right gives 130 to 190, centred 70 to 130 and left
// 10 to 70. Right is tested first, and whatever is neither right nor centred is placed left.
void CTGroupBox::CaptionSpan(Qt::Alignment align, int left, int right, int captionWidth, int& x, int& end)
{
    if (align & Qt::AlignRight) {
        end = right - 10;
        x = end - captionWidth;
    } else if (align & Qt::AlignHCenter) {
        x = (right - captionWidth - left) / 2;
        end = x + captionWidth;
    } else {
        x = left + 10;
        end = x + captionWidth;
    }
}

void CTGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.save();
    // The caption is measured in the font the box has, before the bold one is chosen.
    const QString caption = QStringLiteral(" %1 ").arg(title());
    const QFontMetrics metrics(font());
    const int cx = metrics.horizontalAdvance(caption);
    const int cy = metrics.height();
    const int half = cy / 2;
    // Right and bottom as the system counts them: one past the last pixel.
    const int left = 0, top = 0, right = width(), bottom = height();
    // The top edge runs through the middle of the caption's height, so a 16 pixel caption puts it
    // at y = 8.
    const int y = top + half;
    int x = 0, end = 0;
    CaptionSpan(m_align, left, right, cx, x, end);
    const int gapEnd = end - 15;

    auto polyline = [&](const QColor& colour, std::initializer_list<QPoint> points) {
        painter.setPen(QPen(colour, 1));
        const QPoint* prev = nullptr;
        for (const QPoint& p : points) {
            if (prev != nullptr)
                painter.drawLine(*prev, p);
            prev = &p;
        }
    };
    const QColor highlight = palette().color(QPalette::Light);
    if (m_style == Flat) {
        polyline(Qt::black, {{x, y}, {left, y}, {left, bottom}, {right, bottom}, {right, y}, {gapEnd, y}});
        polyline(highlight, {{x, y + 1}, {left + 1, y + 1}, {left + 1, bottom - 1}, {right - 1, bottom - 1},
                             {right - 1, y + 1}, {gapEnd, y + 1}});
    } else {
        const QColor shadow = palette().color(QPalette::Mid);
        polyline(shadow, {{x, y}, {left, y}, {left, bottom - 1}, {right - 1, bottom - 1}, {right - 1, y}, {gapEnd, y}});
        // The light line lies one pixel inside the dark one at the top and left, which makes the
        // edge look engraved.
        polyline(highlight, {{x, y + 1}, {left + 1, y + 1}, {left + 1, bottom - 1}});
        polyline(highlight, {{left, bottom}, {right, bottom}, {right, y - 1}});
        polyline(highlight, {{right - 2, y + 1}, {gapEnd, y + 1}});
    }
    if (!title().isEmpty()) {
        QFont bold = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        bold.setWeight(QFont::Bold);
        painter.setFont(bold);
        if (isEnabled()) {
            painter.setPen(Qt::black);
            // The rectangle reaches one caption height above and below y, so centring puts the
            // text on the frame line. Clipping is off because the bold text can be wider than the
            // width measured in the normal font.
            painter.drawText(QRect(x, y - cy, end - x, 2 * cy), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                             caption);
        } else {
            style()->drawItemText(&painter, QRect(x, top, cx, cy), Qt::AlignLeft | Qt::AlignVCenter, palette(), false,
                                  caption, QPalette::WindowText);
        }
    }
    painter.restore();
}
