#include "views/charts/ChartControl.h"

#include "export/JpegWriter.h"
#include "platform/win/Dib.h"
#include "platform/win/ModuleFolder.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QSaveFile>

namespace {

// Lays the chart out for its size now. The chart builders move the legend and wrap labels
// whenever the plot area moves, and each such change asks for a further layout, which the
// chart would otherwise only do once the event loop runs: a picture taken before that shows
// the chart as it was laid out for another size, or its legend where it was first put.
void SettleLayout(QChart* chart)
{
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::sendPostedEvents(chart, QEvent::LayoutRequest);
        if (chart->layout() == nullptr || chart->layout()->isActivated())
            return;
    }
}

} // namespace

CChartControl::CChartControl(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

CChartControl::~CChartControl() = default;

void CChartControl::SetChart(QChart* chart)
{
    m_bPyramid = false;
    m_pyramid = {};
    if (m_pView == nullptr) {
        m_pView = new QChartView(this);
        m_pView->setRenderHint(QPainter::Antialiasing);
        m_pView->setFrameShape(QFrame::NoFrame);
        m_pView->setGeometry(rect());
    }
    QChart* old = m_pChart;
    m_pChart = chart;
    if (chart != nullptr)
        m_pView->setChart(chart); // the view owns the chart from here
    else
        m_pView->setChart(new QChart());
    m_pView->setVisible(true);
    delete old;
    update();
}

void CChartControl::SetPyramid(const PyramidData& data)
{
    if (m_pView != nullptr) {
        m_pView->setVisible(false);
        m_pView->setChart(new QChart());
        delete m_pChart;
        m_pChart = nullptr;
    }
    m_bPyramid = true;
    m_pyramid = data;
    update();
}

void CChartControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_pView != nullptr)
        m_pView->setGeometry(rect());
}

void CChartControl::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_bPyramid)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    PaintPyramid(p, rect());
}

void CChartControl::PaintPyramid(QPainter& p, const QRectF& area) const
{
    p.fillRect(area, Qt::white);
    double total = 0;
    for (double v : m_pyramid.values)
        total += v > 0 ? v : 0;
    const int n = static_cast<int>(m_pyramid.values.size());
    if (n == 0 || total <= 0)
        return;
    QRectF body = area.adjusted(10, 10, -10, -10);
    // Fonts in the area's own units (screen pixels), so that they scale with it on any device.
    QFont f;
    f.setPixelSize(12);
    if (!m_pyramid.title.isEmpty()) {
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(body.left(), body.top(), body.width(), 20), Qt::AlignCenter, m_pyramid.title);
        body.setTop(body.top() + 24);
    }
    QFont labelFont = f;
    labelFont.setBold(false);
    labelFont.setPixelSize(11); // 8 points on the screen
    const auto share = [&](int i) { return (m_pyramid.values[i] > 0 ? m_pyramid.values[i] : 0) / total; };
    const auto entry = [&](int i) {
        return m_pyramid.labels.value(i) + QStringLiteral(" ") + QString::number(share(i) * 100.0, 'f', 1) + QLatin1Char('%');
    };
    // The pyramid on the left, its legend on the right: a third of the width, or as much as
    // the widest entry needs (up to half), so that every entry reads whole.
    const QFontMetricsF metrics(labelFont);
    double needed = 0;
    for (int i = 0; i < n; ++i)
        needed = std::max(needed, 14 + metrics.horizontalAdvance(entry(i)) + 2);
    const double legendWidth = std::min(std::max(body.width() * 0.38 - 10, needed), body.width() * 0.5);
    const QRectF shape(body.left(), body.top(), body.width() - legendWidth - 10, body.height());
    const QRectF legend(shape.right() + 10, body.top(), legendWidth, body.height());
    // Gaps stand only between segments that are drawn: a share of 0 has no segment, and one
    // that holds everything fills the pyramid to its base.
    int drawn = 0;
    for (double v : m_pyramid.values)
        drawn += v > 0 ? 1 : 0;
    const double gap = shape.height() * m_pyramid.gapPercent / 100.0;
    const double usable = shape.height() - gap * std::max(0, drawn - 1);
    const QColor colours[] = {QColor(79, 129, 189), QColor(192, 80, 77), QColor(155, 187, 89), QColor(128, 100, 162)};
    // Segment i from the top; the apex is at the top centre, the base spans the width.
    double y = shape.top();
    const double cx = shape.center().x();
    auto halfWidthAt = [&](double yy) { return (yy - shape.top()) / shape.height() * shape.width() / 2.0; };
    p.setFont(labelFont);
    for (int i = 0; i < n; ++i) {
        const double h = usable * share(i);
        const double top = y, bottom = y + h;
        QPainterPath path;
        path.moveTo(cx - halfWidthAt(top), top);
        path.lineTo(cx + halfWidthAt(top), top);
        path.lineTo(cx + halfWidthAt(bottom), bottom);
        path.lineTo(cx - halfWidthAt(bottom), bottom);
        path.closeSubpath();
        const QColor c = colours[i % 4];
        p.fillPath(path, c);
        if (h >= 12)
            p.drawText(QRectF(shape.left(), top, shape.width(), h), Qt::AlignCenter,
                       QString::number(share(i) * 100.0, 'f', 1) + QLatin1Char('%'));
        const QRectF line(legend.left(), legend.top() + i * 18, legend.width(), 16);
        p.fillRect(QRectF(line.left(), line.top() + 3, 10, 10), c);
        p.drawText(line.adjusted(14, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, entry(i));
        if (h > 0)
            y = bottom + gap;
    }
}

QImage CChartControl::Render(QSize size, double density) const
{
    if (size.isEmpty())
        size = this->size();
    if (size.isEmpty())
        size = QSize(400, 300);
    if (density <= 0)
        density = 1.0;
    const QSize pixels(qRound(size.width() * density), qRound(size.height() * density));
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Draw(p, QRectF(QPointF(0, 0), QSizeF(pixels)), density);
    return image;
}

void CChartControl::PrintInto(QPainter& p, const QRectF& target) const
{
    // The chart is laid out for the target's size in screen pixels, where its fonts have the
    // sizes they have on the screen, and drawn scaled to the device: on a printer of 1200 dots
    // an inch it keeps the proportions of its texts instead of shrinking them to specks.
    const QPaintDevice* device = p.device();
    Draw(p, target, device != nullptr ? device->logicalDpiY() / ScreenDotsPerInch() : 1.0);
}

double ScreenDotsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 0;
    return dpi > 0 ? dpi : 96.0;
}

void CChartControl::Draw(QPainter& p, const QRectF& target, double scale) const
{
    const QSizeF layout = target.size() / scale;
    if (m_bPyramid) {
        p.save();
        p.translate(target.topLeft());
        p.scale(scale, scale);
        PaintPyramid(p, QRectF(QPointF(0, 0), layout));
        p.restore();
        return;
    }
    if (m_pChart == nullptr || m_pView == nullptr)
        return;
    // The chart lays itself out for the size it is drawn at, then returns to the screen's.
    const QRectF old = m_pChart->geometry();
    m_pChart->resize(layout);
    m_pChart->scene()->setSceneRect(QRectF(QPointF(0, 0), layout));
    SettleLayout(m_pChart);
    m_pChart->scene()->render(&p, target, QRectF(QPointF(0, 0), layout));
    m_pChart->resize(old.size());
    m_pChart->scene()->setSceneRect(QRectF(QPointF(0, 0), old.size()));
    SettleLayout(m_pChart);
}

bool CChartControl::WritePicture(const QString& path, bool jpeg, QSize size, double density) const
{
    const QImage image = Render(size, density);
    if (!jpeg) {
        // Through a file of our own, so that a write that fails at its end (a full disk) is
        // seen and leaves no short picture behind.
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && image.save(&file, "BMP") && CommitWhole(file);
    }
    const QByteArray dib = PackedDibOfImage(image);
    QString error;
    return WriteBitmapAsJpeg(&dib, 100, path, &error) == kJpegWritten;
}

QColor GrowthSeriesColour(int index)
{
    static const QColor colours[] = {QColor(255, 0, 0),   QColor(0, 255, 0),    QColor(0, 0, 255),
                                     QColor(255, 0, 255), QColor(128, 0, 128),  QColor(255, 255, 0),
                                     QColor(21, 106, 83), QColor(254, 112, 75), QColor(128, 0, 0),
                                     QColor(0, 64, 128)};
    return index >= 0 && index < 10 ? colours[index] : QColor(255, 0, 0);
}
