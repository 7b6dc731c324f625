/*
 * Finds layout faults in painted output by recording the texts a painter draws instead of
 * rendering them. DrawnTexts runs the caller's paint function on a device whose engine keeps each
 * visible text with its font, device box and height, then numbers consecutive texts that belong
 * together as blocks. DrawnTextFaults takes that list, in the same order, and checks it against
 * the given rules, returning one sentence per fault and an empty list when all hold. Text is
 * judged by block where wording matters and by single piece where position or size does.
 */
#include "support/DrawnTexts.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <cmath>

namespace {

// A text as the painter handed it over: where its line starts in the painter's own
// coordinates, and how those reach the device.
struct Recorded
{
    DrawnText drawn;
    QPointF origin;
    QTransform transform;
    double lineSpacing = 0;
};

// Takes note of every text and draws nothing else.
class TextRecordingEngine : public QPaintEngine
{
public:
    // With all features claimed, QPainter does not emulate missing ones, and the transform stays
    // in the painter's state, where drawTextItem reads it.
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QPainter* painter = this->painter();
        // Text that a viewer could not see is left out, so it can neither count as drawn nor
        // collide with anything.
        if (item.text().trimmed().isEmpty() || painter->opacity() <= 0.01 || painter->pen().style() == Qt::NoPen ||
            painter->pen().color().alpha() == 0)
            return;
        Recorded r;
        r.origin = p;
        r.transform = painter->combinedTransform();
        r.lineSpacing = item.ascent() + item.descent();
        r.drawn.text = item.text();
        r.drawn.font = item.font();
        // p lies on the baseline, so the box starts one ascent above it. At (10, 50) with ascent
        // 12, descent 3 and width 40, the rectangle is 40x15 from (10, 38); a scale of 2 maps it
        // to (20, 76)-(100, 106). A polygon keeps turned text exact.
        r.drawn.box = r.transform.map(QPolygonF(QRectF(p.x(), p.y() - item.ascent(), item.width(), r.lineSpacing)));
        // The root of the determinant is the mean scale and does not change with rotation: 15
        // units at scale 2 have determinant 4 and give 30 pixels.
        r.drawn.pixels = r.lineSpacing * std::sqrt(std::abs(r.transform.determinant()));
        texts << r;
    }

    QList<Recorded> texts;
};

class TextRecordingDevice : public QPaintDevice
{
public:
    TextRecordingDevice(QSize size, double dpi) : m_size(size), m_dpi(dpi) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<Recorded>& Texts() { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // The millimetres have to agree with the dots per inch reported below: 960 dots at 96 dpi
        // are 254 mm.
        case PdmWidthMM: return qRound(m_size.width() * 25.4 / m_dpi);
        case PdmHeightMM: return qRound(m_size.height() * 25.4 / m_dpi);
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return qRound(m_dpi);
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    double m_dpi;
    // Mutable because paintEngine() is const but has to hand out an engine that can be changed.
    mutable TextRecordingEngine m_engine;
};

bool SameTransform(const QTransform& a, const QTransform& b)
{
    return std::abs(a.m11() - b.m11()) < 1e-6 && std::abs(a.m12() - b.m12()) < 1e-6 &&
           std::abs(a.m21() - b.m21()) < 1e-6 && std::abs(a.m22() - b.m22()) < 1e-6 &&
           std::abs(a.dx() - b.dx()) < 1e-3 && std::abs(a.dy() - b.dy()) < 1e-3;
}

// The next text goes on the last one's line or on the line below it, in the same font and
// turn: one text broken onto lines (or drawn in pieces along one line).
bool Continues(const Recorded& last, const Recorded& next)
{
    // The transform includes the offset, so texts drawn after a translate start a block of their
    // own.
    if (!SameTransform(last.transform, next.transform) || last.drawn.font != next.drawn.font)
        return false;
    const double down = next.origin.y() - last.origin.y();
    // With a line spacing of 15, a text up to 19.5 below continues the block, while one at 20, or
    // higher up, starts a new one. The horizontal position is not compared: neighbours on one line
    // in the same font join.
    return std::abs(down) < 0.5 || (down > 0 && down <= 1.3 * last.lineSpacing);
}

double Area(const QPolygonF& polygon)
{
    // The shoelace sum; the absolute value makes the direction of the corners irrelevant, and an
    // empty polygon gives 0.
    double twice = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[(i + 1) % polygon.size()];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(twice) / 2;
}

// A text as compared: without blanks, line breaks and invisible marks.
QString Bare(const QString& text)
{
    QString bare;
    for (const QChar c : text)
        if (!c.isSpace() && c != QChar(0x200B))
            bare += c;
    return bare;
}

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QList<DrawnText> DrawnTexts(QSize size, double dotsPerInch, const std::function<void(QPainter&)>& paint)
{
    TextRecordingDevice device(size, dotsPerInch);
    {
        // The inner scope ends the painter before the records are read and before the device goes.
        QPainter painter(&device);
        paint(painter);
    }
    QList<DrawnText> texts;
    int block = -1;
    for (qsizetype i = 0; i < device.Texts().size(); ++i) {
        Recorded& r = device.Texts()[i];
        // Only the text drawn just before is compared, so a block is an unbroken run in drawing
        // order.
        if (i == 0 || !Continues(device.Texts()[i - 1], r))
            ++block;
        r.drawn.block = block;
        texts << r.drawn;
    }
    return texts;
}

QString BlockText(const QList<DrawnText>& texts, int block)
{
    QStringList lines;
    for (const DrawnText& t : texts)
        if (t.block == block)
            lines << t.text;
    return lines.join(QLatin1Char(' '));
}

QStringList DrawnTextFaults(const QList<DrawnText>& texts, const TextRules& rules)
{
    QStringList faults;
    // Blocks are numbered upwards from 0 in list order, so the last text carries the highest
    // number.
    const int blocks = texts.isEmpty() ? 0 : texts.last().block + 1;
    QStringList shown;
    for (int b = 0; b < blocks; ++b)
        shown << BlockText(texts, b);
    // Any dots count as a cut, even those that belong to the wording.
    for (int b = 0; b < blocks; ++b)
        if (shown[b].contains(QStringLiteral("...")) || shown[b].contains(QChar(0x2026)))
            faults << Quoted(shown[b]) + QStringLiteral(" is cut");
    // Half a pixel of slack on each side absorbs rounding.
    const QRectF room = rules.room.adjusted(-0.5, -0.5, 0.5, 0.5);
    for (const DrawnText& t : texts) {
        const QRectF box = t.box.boundingRect();
        if (!room.contains(box))
            faults << QStringLiteral("%1 runs out of its room (%2,%3 %4x%5 in %6x%7)")
                          .arg(Quoted(t.text))
                          .arg(box.x(), 0, 'f', 0)
                          .arg(box.y(), 0, 'f', 0)
                          .arg(box.width(), 0, 'f', 0)
                          .arg(box.height(), 0, 'f', 0)
                          .arg(rules.room.width(), 0, 'f', 0)
                          .arg(rules.room.height(), 0, 'f', 0);
        // The height is judged at the size finally shown: 20 px with a factor of 0.5 counts as 10
        // and fails a smallest of 12.
        if (t.pixels * rules.shown < rules.smallest)
            faults << QStringLiteral("%1 is %2 px high, too small to read")
                          .arg(Quoted(t.text))
                          .arg(t.pixels * rules.shown, 0, 'f', 1);
    }
    // Boxes that share more than a sliver: texts that run into each other.
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype k = i + 1; k < texts.size(); ++k)
            if (texts[i].block != texts[k].block && texts[i].box.boundingRect().intersects(texts[k].box.boundingRect()) &&
                Area(texts[i].box.intersected(texts[k].box)) > 2.0)
                faults << Quoted(texts[i].text) + QStringLiteral(" and ") + Quoted(texts[k].text) +
                              QStringLiteral(" run into each other");
    QStringList bare;
    for (const QString& s : shown)
        bare << Bare(s);
    // The text has to equal a whole block, not just occur in one. Blanks are ignored because
    // BlockText puts one between pieces, even inside a word.
    for (const QString& text : rules.whole)
        if (!bare.contains(Bare(text)))
            faults << Quoted(text) + QStringLiteral(" is not drawn whole");
    if (!rules.largest.isEmpty()) {
        const qsizetype title = bare.indexOf(Bare(rules.largest));
        // A title that was not drawn is passed over here; it is reported only if it is also listed
        // in rules.whole.
        if (title >= 0) {
            double titleSize = 0;
            for (const DrawnText& t : texts)
                if (t.block == title)
                    titleSize = std::max(titleSize, t.pixels);
            QString larger;
            double largest = titleSize;
            // Differences up to half a pixel count as equal: beside a title of 20 px, 20.4 passes
            // and 21 is a fault. Only the largest offender is named.
            for (const DrawnText& t : texts)
                if (t.block != title && t.pixels > largest + 0.5) {
                    larger = t.text;
                    largest = t.pixels;
                }
            if (!larger.isEmpty())
                faults << QStringLiteral("the title %1 (%2 px) is smaller than %3 (%4 px)")
                              .arg(Quoted(rules.largest))
                              .arg(titleSize, 0, 'f', 1)
                              .arg(Quoted(larger))
                              .arg(largest, 0, 'f', 1);
        }
    }
    faults.removeDuplicates();
    return faults;
}
