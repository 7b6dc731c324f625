/*
 * Replaces a chart's own title, legend and category labels with text items that are measured,
 * wrapped and given room through the chart's margins. The public functions record what to show in
 * a helper object that belongs to the chart; placing waits until the chart reports a moved plot
 * area. On such a report the texts are planned for the current size and, if they need other
 * margins, these are set and the pass ends, which makes the chart lay itself out and report again.
 * Items get their places in the pass that finds the margins already right.
 */
#include "views/charts/ChartFrame.h"

#include "views/charts/CategoryLabels.h"

#include <QAbstractSeries>
#include <QBarCategoryAxis>
#include <QBrush>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QPen>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// Between a text and what lies next to it, and between the chart's edge and any text.
constexpr double kGap = 5.0;
constexpr int kEdge = 10;
// A legend entry's colour square, and the room between it and the entry's name.
constexpr double kSwatch = 10.0;
constexpr double kSwatchGap = 4.0;
constexpr double kSmallestLegendPoints = 7.0;
constexpr char kNoLegendEntry[] = "noLegendEntry";

// The chart is the parent item, so it deletes the text, and positions are in its coordinates. With
// no document margin the item is as large as its lines, in step with the font metrics used for
// planning.
QGraphicsTextItem* NewText(QChart* chart, const QFont& font, const QColor& colour)
{
    auto* item = new QGraphicsTextItem(chart);
    item->document()->setDocumentMargin(0);
    item->setFont(font);
    item->setDefaultTextColor(colour);
    item->setZValue(10);
    return item;
}

// A text of lines ("\n") aligned in a box of the width given (none: as wide as its lines).
void SetText(QGraphicsTextItem* item, const QString& text, Qt::Alignment alignment, double width = -1)
{
    if (item->toPlainText() != text)
        item->setPlainText(text);
    QTextOption option = item->document()->defaultTextOption();
    option.setAlignment(alignment);
    option.setWrapMode(QTextOption::NoWrap);
    item->document()->setDefaultTextOption(option);
    // Alignment only shows within a set text width, so a text without a given one gets its widest
    // line plus a pixel for rounding.
    item->setTextWidth(width >= 0 ? width : WidestLine(text.split(QLatin1Char('\n')), item->font()) + 1);
}

struct LegendEntry
{
    QString name;
    QColor colour;
    bool operator==(const LegendEntry& other) const { return name == other.name && colour == other.colour; }
};

// Where the legend's entries go: top to bottom, in further columns where the height ends.
struct LegendPlan
{
    double pointSize = 0;
    QStringList texts;
    QList<QPointF> places; // of each entry's colour square, from the legend's top left
    double width = 0;
    bool cut = false;
};

// Tries the font from its own size down in half points, for example 9, 8.5 and on to 7, and takes
// the first at which each wrapped name fits and the columns stay within maxWidth. A font set in
// pixels reports -1 points and starts at 9.
LegendPlan PlanLegend(const QList<LegendEntry>& entries, const QFont& font, double maxWidth, double maxHeight)
{
    QFont f = font;
    const double largest = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
    LegendPlan plan;
    for (double size = largest; size >= kSmallestLegendPoints - 0.01; size -= 0.5) {
        f.setPointSizeF(size);
        const double line = QFontMetricsF(f).lineSpacing();
        const double wrap = maxWidth - kSwatch - kSwatchGap;
        plan = LegendPlan{size, {}, {}, 0, false};
        double x = 0, y = 0, column = 0;
        bool fits = true;
        for (const LegendEntry& e : entries) {
            const QStringList lines = BreakIntoLines(e.name, f, wrap);
            const double width = kSwatch + kSwatchGap + WidestLine(lines, f);
            const double height = static_cast<double>(lines.size()) * line;
            // With lines of 15 and a height of 50, one-line entries stand at 0 and 20; a third
            // would end at 55 and so opens a column, 10 pixels right of the widest entry. The test
            // y > 0 keeps an entry taller than the height from leaving an empty column before it.
            if (y > 0 && y + height > maxHeight) {
                x += column + 2 * kGap;
                y = 0;
                column = 0;
            }
            fits = fits && WidestLine(lines, f) <= wrap && height <= maxHeight;
            plan.texts << lines.join(QLatin1Char('\n'));
            plan.places << QPointF(x, y);
            y += height + kGap;
            column = std::max(column, width);
        }
        plan.width = x + column;
        if (fits && plan.width <= maxWidth)
            return plan;
    }
    // Nothing fitted: one column in the smallest font, each name cut to the width.
    const QFontMetricsF metrics(f);
    plan = LegendPlan{kSmallestLegendPoints, {}, {}, maxWidth, true};
    for (qsizetype i = 0; i < entries.size(); ++i) {
        plan.texts << metrics.elidedText(entries[i].name, Qt::ElideRight, maxWidth - kSwatch - kSwatchGap);
        plan.places << QPointF(0, static_cast<double>(i) * (metrics.lineSpacing() + kGap));
    }
    return plan;
}

class ChartFrameTexts : public QObject
{
public:
    explicit ChartFrameTexts(QChart* chart) : QObject(chart), m_chart(chart), m_base(kEdge, kEdge, kEdge, kEdge)
    {
        // Of finds the frame by this name. Without the Q_OBJECT macro the class shares QObject's
        // meta-object, so its type would not tell it from other children.
        setObjectName(QStringLiteral("ChartFrameTexts"));
        // After each of the chart's layouts, when its plot and margins agree.
        QObject::connect(chart, &QChart::plotAreaChanged, this, [this] { LayOut(); });
    }

    static ChartFrameTexts* Of(const QChart* chart)
    {
        return chart != nullptr ? chart->findChild<ChartFrameTexts*>(QStringLiteral("ChartFrameTexts"),
                                                                     Qt::FindDirectChildrenOnly)
                                : nullptr;
    }

    QString title;
    QGraphicsTextItem* titleItem = nullptr;
    bool legend = false;

    // Blank categories get an item as well, so an item's index is also its slot on the axis. The
    // axis is kept because LayOut asks it for its count each time.
    void SetAxis(QBarCategoryAxis* axis, int angle, const QString& name, const QFont& nameFont, const QFont& labelFont)
    {
        m_axis = axis;
        m_angle = angle;
        m_labelFont = labelFont;
        m_labels = axis->categories();
        for (qsizetype i = 0; i < m_labels.size(); ++i)
            m_labelItems << NewText(m_chart, labelFont, axis->labelsColor());
        if (!name.isEmpty()) {
            m_nameItem = NewText(m_chart, nameFont, axis->titleBrush().color());
            m_nameItem->setPlainText(name);
        }
    }

    void LayOut();

private:
    QList<LegendEntry> Entries() const;
    void PlaceLegend(const LegendPlan& plan, const QPointF& topLeft);
    void PlaceLabels(const CategoryLabelPlan& plan, const QRectF& plot, double slot);

    QChart* m_chart;
    QMargins m_base; // the chart's edges, outside every text
    QList<LegendEntry> m_entries;
    QList<QGraphicsRectItem*> m_swatches;
    QList<QGraphicsTextItem*> m_entryItems;
    QBarCategoryAxis* m_axis = nullptr;
    QStringList m_labels; // the categories when the axis was framed (later blank slots have none)
    QList<QGraphicsTextItem*> m_labelItems;
    QGraphicsTextItem* m_nameItem = nullptr;
    QFont m_labelFont;
    int m_angle = 0;
};

QList<LegendEntry> ChartFrameTexts::Entries() const
{
    QList<LegendEntry> entries;
    // (The markers of a hidden legend all count as hidden: the series says which to leave out.)
    for (QLegendMarker* marker : m_chart->legend()->markers())
        if (!marker->series()->property(kNoLegendEntry).toBool())
            entries.append({marker->label(), marker->brush().style() != Qt::NoBrush ? marker->brush().color()
                                                                                  : marker->pen().color()});
    return entries;
}

// The order matters: the title's height limits the legend, and the legend's width narrows the
// plot, whose slots then shape the labels.
void ChartFrameTexts::LayOut()
{
    const QSizeF size = m_chart->size();
    const QRectF plot = m_chart->plotArea();
    if (size.width() < 40 || size.height() < 40)
        return; // the chart's first layout, before it has its size
    const double w = size.width(), h = size.height();
    double top = m_base.top();
    if (titleItem != nullptr) {
        SetText(titleItem, BreakIntoLines(title, titleItem->font(), w - 20).join(QLatin1Char('\n')), Qt::AlignHCenter,
                w - 20);
        top += titleItem->document()->size().height() + kGap;
    }
    LegendPlan legendPlan;
    if (legend) {
        const QList<LegendEntry> entries = Entries();
        // This runs at each move of the plot, so the items are rebuilt only when the entries have
        // changed.
        if (entries != m_entries) {
            qDeleteAll(m_swatches);
            qDeleteAll(m_entryItems);
            m_swatches.clear();
            m_entryItems.clear();
            m_entries = entries;
            for (const LegendEntry& e : entries) {
                auto* swatch = new QGraphicsRectItem(0, 0, kSwatch, kSwatch, m_chart);
                swatch->setBrush(e.colour);
                swatch->setPen(Qt::NoPen);
                swatch->setZValue(10);
                m_swatches << swatch;
                m_entryItems << NewText(m_chart, m_chart->legend()->font(), m_chart->legend()->labelColor());
            }
        }
        // At most two fifths of the chart's width, from the plot's top down.
        if (!m_entries.isEmpty())
            legendPlan = PlanLegend(m_entries, m_chart->legend()->font(), std::max(60.0, w * 0.4),
                                    h - top - m_base.bottom() - kGap);
    }
    const int right = m_base.right() + (legendPlan.width > 0 ? static_cast<int>(std::ceil(legendPlan.width + 2 * kGap)) : 0);
    int bottom = m_base.bottom();
    CategoryLabelPlan labelPlan;
    double slot = 0;
    if (m_axis != nullptr && plot.width() >= 40) {
        // The present count includes blank slots added after framing, which narrow the slots as
        // well; an empty axis counts as one to avoid dividing by zero.
        slot = plot.width() / std::max<double>(1, m_axis->count());
        const double name = m_nameItem != nullptr ? QFontMetricsF(m_nameItem->font()).lineSpacing() + kGap : 0;
        // What the chart keeps below its plot of its own (the axis' line and ticks).
        const double below = h - plot.bottom() - m_chart->margins().bottom();
        // The labels take what the plot can give: it keeps a third of the chart's height.
        const double room = h - top - std::max(60.0, h * 0.3) - below - name - 2 * kGap - m_base.bottom();
        // Blank labels take no part in the plan. PlaceLabels has to skip them by the same test, or
        // the texts would move to the wrong slots.
        QStringList shown;
        for (const QString& label : m_labels)
            if (!label.trimmed().isEmpty())
                shown << label;
        // For a height of 300, a top of 10, 8 pixels below the plot and no axis name, room is 300
        // - 10 - 90 - 8 - 10 - 10 = 172. On a very low chart it can come out negative, hence the
        // least height of 20.
        labelPlan = PlanCategoryLabels(shown, m_labelFont, m_angle, slot, std::max(20.0, room));
        // The strip the chart keeps anyway is deducted: a band of 30 with 8 below and no name adds
        // 5 + 30 + 5 - 8 = 32. As that strip excludes the margin of an earlier pass, the label
        // space is not counted twice and the margins can settle.
        bottom += static_cast<int>(std::ceil(std::max(0.0, kGap + labelPlan.band + name + kGap - below)));
    }
    const QMargins margins(m_base.left(), static_cast<int>(std::ceil(top)), right, bottom);
    // Equal margins end the cycle. Otherwise nothing is placed now, as the plot read above no
    // longer holds once the margins change.
    if (m_chart->margins() != margins) {
        m_chart->setMargins(margins); // lays the chart out again, and calls back
        return;
    }
    if (titleItem != nullptr)
        titleItem->setPos(10, m_base.top());
    if (!legendPlan.texts.isEmpty())
        PlaceLegend(legendPlan, QPointF(w - right + kGap, std::max(plot.top(), top)));
    if (m_axis != nullptr && slot > 0)
        PlaceLabels(labelPlan, plot, slot);
}

void ChartFrameTexts::PlaceLegend(const LegendPlan& plan, const QPointF& topLeft)
{
    QFont font = m_chart->legend()->font();
    font.setPointSizeF(plan.pointSize);
    const double line = QFontMetricsF(font).lineSpacing();
    for (qsizetype i = 0; i < m_entryItems.size() && i < plan.texts.size(); ++i) {
        const QPointF at = topLeft + plan.places[i];
        m_swatches[i]->setPos(at.x(), at.y() + (line - kSwatch) / 2);
        // Set before SetText, which measures the lines with the item's font.
        m_entryItems[i]->setFont(font);
        SetText(m_entryItems[i], plan.texts[i], Qt::AlignLeft);
        m_entryItems[i]->setPos(at.x() + kSwatch + kSwatchGap, at.y());
        m_entryItems[i]->setToolTip(plan.cut ? m_entries[i].name : QString());
    }
}

// Here i counts slots and k the planned texts, which leave out the blanks: of the labels A, blank
// and C, C takes text 1 but stands in slot 2, with its centre 2.5 slots from the plot's left.
void ChartFrameTexts::PlaceLabels(const CategoryLabelPlan& plan, const QRectF& plot, double slot)
{
    QFont font = m_labelFont;
    font.setPointSizeF(plan.pointSize);
    const double top = plot.bottom() + kGap;
    for (qsizetype i = 0, k = 0; i < m_labelItems.size(); ++i) {
        QGraphicsTextItem* item = m_labelItems[i];
        if (m_labels[i].trimmed().isEmpty()) {
            item->setVisible(false);
            continue;
        }
        const QString text = plan.texts.value(k++);
        item->setFont(font);
        item->setToolTip(plan.cut ? QString(m_labels[i]).remove(QChar(0x200B)) : QString());
        const double centre = plot.left() + (static_cast<double>(i) + 0.5) * slot;
        if (plan.angle == 0) {
            SetText(item, text, Qt::AlignHCenter, slot - 2);
            item->setTransform(QTransform());
            item->setPos(centre - (slot - 2) / 2, top);
        } else {
            SetText(item, text, Qt::AlignRight);
            const double width = item->textWidth();
            const double height = item->document()->size().height();
            // The text's end, at the middle of its height, stands under its category.
            const QTransform turn = QTransform().rotate(-plan.angle).translate(-width, -height / 2);
            // Qt applies the translation first: the middle of the text's right edge goes to the
            // item's origin, and the turn is made about that point, so a slanted text rises
            // towards its category.
            item->setTransform(turn);
            // At 45 degrees the upper corner of a text 14 high reaches about 5 pixels above the
            // origin, so the item moves down by that much to stay clear of the plot. At 90 degrees
            // nothing lies above the origin.
            item->setPos(centre, top - turn.mapRect(QRectF(0, 0, width, height)).top());
        }
        item->setVisible(true);
    }
    if (m_nameItem != nullptr) {
        // Gives the name a definite text width, which the centring needs; unset, it would be -1.
        SetText(m_nameItem, m_nameItem->toPlainText(), Qt::AlignLeft);
        m_nameItem->setPos(plot.center().x() - m_nameItem->textWidth() / 2, top + plan.band + kGap);
    }
}

ChartFrameTexts* FrameOf(QChart* chart)
{
    ChartFrameTexts* frame = ChartFrameTexts::Of(chart);
    return frame != nullptr ? frame : new ChartFrameTexts(chart);
}

} // namespace

void FrameChart(QChart* chart, const QString& title, const QFont& titleFont, bool legend)
{
    ChartFrameTexts* frame = FrameOf(chart);
    chart->setTitle(QString());
    chart->legend()->setVisible(false);
    frame->title = title;
    if (!title.isEmpty()) {
        frame->titleItem = NewText(chart, titleFont, chart->titleBrush().color());
        frame->titleItem->setPlainText(title);
    }
    // Overwrites the flag, so ShowFrameLegend has to be called after this.
    frame->legend = legend;
}

void LeaveOutOfLegend(QAbstractSeries* series)
{
    series->setProperty(kNoLegendEntry, true);
}

void ShowFrameLegend(QChart* chart)
{
    FrameOf(chart)->legend = true;
}

void FrameCategoryAxis(QChart* chart, QBarCategoryAxis* axis, int angle, const QString& name, const QFont& nameFont,
                       const QFont& labelFont)
{
    axis->setLabelsVisible(false);
    axis->setTitleVisible(false);
    // The categories are copied here, so the axis needs them before this call.
    FrameOf(chart)->SetAxis(axis, angle, name, nameFont, labelFont);
}

// A chart without a frame gives its own title, and null an empty text.
QString ChartTitle(const QChart* chart)
{
    const ChartFrameTexts* frame = ChartFrameTexts::Of(chart);
    return frame != nullptr ? frame->title : chart != nullptr ? chart->title() : QString();
}
