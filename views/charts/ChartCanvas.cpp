/*
 * Supplies a white widget that leaves its painting to a callback and sits in a scroll area, plus a
 * text block that can be drawn or merely measured.
 */
#include "views/charts/ChartCanvas.h"

#include <QFontMetrics>
#include <QScrollArea>

namespace {

QFont BlockFont(int pixels, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

CChartCanvas::CChartCanvas(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void CChartCanvas::paintEvent(QPaintEvent*)
{
    // Calling an empty std::function throws, so a canvas without one stays blank.
    if (paint) {
        QPainter p(this);
        paint(p);
    }
}

CChartCanvas* CreateChartCanvas(QWidget* owner, QScrollArea*& scroll, std::function<void(QPainter&)> paint)
{
    scroll = new QScrollArea(owner);
    scroll->setFrameShape(QFrame::NoFrame);
    // The canvas keeps its own size, so scrolling depends on it being resized to its drawing.
    scroll->setWidgetResizable(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* canvas = new CChartCanvas();
    canvas->paint = std::move(paint);
    // The scroll area takes ownership, hence no parent above.
    scroll->setWidget(canvas);
    return canvas;
}

int UsersBlockLineHeight()
{
    return QFontMetrics(BlockFont(20, true)).height();
}

// Returns the block's bottom; a null painter only measures. An empty label drops the names too.
// With a line height of 23, top 0 and two names at 81 and 109, it returns 132.
int DrawUsersBlock(QPainter* p, int headingTop, const QString& heading, const QString& label,
                   const QStringList& names)
{
    const QFont headingFont = BlockFont(20, true);
    const QFont namesFont = BlockFont(14, false);
    const int cy = UsersBlockLineHeight();
    // Texts are placed by the top of their line.
    const auto text = [p](const QFont& font, int x, int y, const QString& t) {
        if (p == nullptr)
            return;
        p->setFont(font);
        p->setPen(Qt::black);
        p->drawText(x, y + QFontMetrics(font).ascent(), t);
    };
    text(headingFont, 10, headingTop, heading);
    if (label.isEmpty())
        return headingTop + cy;
    text(headingFont, 10, headingTop + cy + 20, label);
    int y = headingTop + cy + 30;
    for (const QString& n : names) {
        y += cy + 5;
        text(namesFont, 20, y, n);
    }
    return y + cy;
}
