#include "views/charts/ChartBuilders.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QSplineSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

void Style(QAbstractAxis* axis, const AxisLook& look)
{
    if (!look.name.isEmpty()) {
        axis->setTitleText(look.name);
        axis->setTitleVisible(true);
        if (look.nameFont > 0) {
            QFont f = axis->titleFont();
            f.setPointSize(look.nameFont);
            axis->setTitleFont(f);
        }
    }
    if (look.labelFont > 0) {
        QFont f = axis->labelsFont();
        f.setPointSize(look.labelFont);
        axis->setLabelsFont(f);
    }
    axis->setLabelsAngle(-look.angle);
    // Upright labels are cut short where the chart is too low for them: the chart gives its
    // axes a limited share of its height, and at full length they would run into the axis
    // name. Level and slanted labels keep their length (slanted ones would be cut to the
    // column's width).
    axis->setTruncateLabels(look.angle == 90);
    axis->setGridLineVisible(look.grid);
}

QValueAxis* ValueAxis(QChart* chart, const AxisLook& look)
{
    auto* axis = new QValueAxis();
    axis->setLabelFormat(QStringLiteral("%.0f"));
    Style(axis, look);
    chart->addAxis(axis, Qt::AlignLeft);
    return axis;
}

// The axis takes every category once: labels that came out equal (cut to the same text, say)
// are told apart by invisible marks, so that each keeps its own column.
QStringList DistinctCategories(const QStringList& labels)
{
    QStringList out;
    for (QString label : labels) {
        while (out.contains(label))
            label += QChar(0x200B);
        out << label;
    }
    return out;
}

// Slanted labels end at their own category: the axis' own labels (which the chart centres
// under each category, so that each ends under the next, and which it leaves out at the
// ends) are kept only for the room they take, drawn in no colour, and labels of our own are
// placed over them whenever the plot area moves.
void EndLabelsAtTheirPoints(QChart* chart, QBarCategoryAxis* axis, int angle)
{
    axis->setLabelsBrush(Qt::NoBrush);
    axis->setLabelsColor(Qt::transparent);
    QList<QGraphicsSimpleTextItem*> items;
    for (const QString& label : axis->categories()) {
        auto* item = new QGraphicsSimpleTextItem(label, chart);
        item->setFont(axis->labelsFont());
        item->setZValue(10);
        items << item;
    }
    const auto place = [axis, items, angle](const QRectF& plot) {
        // The axis may hold more slots than labels (a fixed category count).
        const double n = std::max<double>(1, axis->count());
        for (qsizetype i = 0; i < items.size(); ++i) {
            QGraphicsSimpleTextItem* item = items[i];
            const QRectF box = item->boundingRect();
            // The text's end, at the middle of its height, a little below the axis under the category.
            item->setTransform(QTransform().rotate(-angle).translate(-box.width(), -box.height() / 2));
            item->setPos(plot.left() + (static_cast<double>(i) + 0.5) * plot.width() / n,
                         plot.bottom() + 6 + box.height() / 2);
        }
    };
    QObject::connect(chart, &QChart::plotAreaChanged, chart, place);
}

// Breaks of our own in a level label, told from the label's own breaks ("<br>") so that the
// label can be laid out again for another width.
const QString kWrapBreak = QStringLiteral("<br/>");

// A level label broken at blanks into lines that fit the width; a word wider than that stays
// whole. The label's own line breaks stay.
QString WrappedLabel(const QString& label, const QFontMetricsF& metrics, double width)
{
    QStringList lines;
    for (const QString& line : QString(label).replace(kWrapBreak, QStringLiteral(" ")).split(QStringLiteral("<br>"))) {
        if (metrics.horizontalAdvance(line) <= width) {
            lines << line;
            continue;
        }
        QStringList parts;
        QString current;
        for (const QString& word : line.split(QLatin1Char(' '))) {
            if (current.isEmpty() || metrics.horizontalAdvance(current + QLatin1Char(' ') + word) <= width)
                current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + word;
            else {
                parts << current;
                current = word;
            }
        }
        parts << current;
        lines << parts.join(kWrapBreak);
    }
    return lines.join(QStringLiteral("<br>"));
}

// Level labels wider than their category run onto further lines, whenever the plot area
// moves: laid side by side, they would run into each other, and the chart leaves out a label
// that reaches past the axis' ends.
void WrapLevelLabels(QChart* chart, QBarCategoryAxis* axis)
{
    const auto wrap = [axis](const QRectF& plot) {
        if (plot.width() < 40 || axis->count() == 0)
            return;
        const double width = plot.width() / axis->count() - 4;
        const QFontMetricsF metrics(axis->labelsFont());
        const QStringList shown = axis->categories();
        QStringList wrapped;
        for (const QString& label : shown)
            wrapped << WrappedLabel(label, metrics, width);
        if (wrapped != shown)
            axis->setCategories(wrapped); // lays the chart out again, and calls back
    };
    QObject::connect(chart, &QChart::plotAreaChanged, axis, wrap);
}

QBarCategoryAxis* CategoryAxis(QChart* chart, const QStringList& labels, const AxisLook& look)
{
    auto* axis = new QBarCategoryAxis();
    axis->append(DistinctCategories(labels));
    Style(axis, look);
    chart->addAxis(axis, Qt::AlignBottom);
    if (look.angle == 45)
        EndLabelsAtTheirPoints(chart, axis, look.angle);
    if (look.angle == 0)
        WrapLevelLabels(chart, axis);
    return axis;
}

// The value axis from 0 to a little above the largest value, its ticks at whole numbers one
// nice step apart (1, 2 or 5 times a power of ten): the labels show no decimals, so ticks in
// between whole numbers would read as repeats ("0, 1, 1, 2").
void WholeNumberTicks(QValueAxis* axis, double top)
{
    double step = 1;
    if (top > 5) {
        const double raw = top / 5;
        const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
        step = magnitude * (raw <= magnitude ? 1 : raw <= 2 * magnitude ? 2 : raw <= 5 * magnitude ? 5 : 10);
    }
    const double end = std::max(step, std::ceil(top / step) * step);
    axis->setRange(0, end);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setMinorTickCount(0);
}

double Largest(const QList<double>& values)
{
    double m = 0;
    for (double v : values)
        m = std::max(m, v);
    return m;
}

// Value labels that would run into their neighbours are set smaller, down to 7 points, and
// where even that is too wide, turned upright. Decided again whenever the plot area changes.
void KeepValueLabelsApart(QChart* chart, QAbstractBarSeries* series, const QBarCategoryAxis* axis, bool stacked)
{
    const QList<QBarSet*> sets = series->barSets();
    if (sets.isEmpty())
        return;
    const QFont base = sets.first()->labelFont();
    const auto fit = [series, sets, base, axis, stacked](const QRectF& plot) {
        if (plot.width() < 40)
            return; // the chart's first layout, before it has its size
        // The distance between the middles of two labels side by side.
        const double slot = plot.width() / std::max(1, axis ? static_cast<int>(axis->count()) : 1);
        const double pitch = stacked || sets.size() == 1 ? slot : slot * series->barWidth() / sets.size();
        const auto widest = [&](const QFont& font) {
            const QFontMetricsF fm(font);
            double w = 0;
            for (const QBarSet* set : sets)
                for (int i = 0; i < set->count(); ++i)
                    w = std::max(w, fm.horizontalAdvance(series->labelsFormat().isEmpty()
                                                             ? QString::number(set->at(i))
                                                             : QString(series->labelsFormat())
                                                                   .replace(QStringLiteral("@value"),
                                                                            QString::number(set->at(i)))));
            return w;
        };
        QFont font = base;
        bool upright = false;
        // The chart's theme may give its fonts in pixels.
        double size = base.pointSizeF() > 0 ? base.pointSizeF() : base.pixelSize() * 0.75;
        while (widest(font) > pitch - 2) {
            size -= 0.5;
            if (size < 7) {
                font = base;
                upright = true;
                break;
            }
            font.setPointSizeF(size);
        }
        for (QBarSet* set : sets)
            if (set->labelFont() != font)
                set->setLabelFont(font);
        // Upright, a label stands inside the top of its column instead of over its neighbours.
        // Turned back level (the chart grown wide enough), a label keeps the chart's turn of
        // its last angle unless the angle is a whole turn: the chart rotates labels only for
        // an angle other than 0.
        const qreal level = series->labelsAngle() == 0 ? 0 : 360;
        const qreal angle = upright ? -90 : level;
        if (series->labelsAngle() != angle) {
            series->setLabelsAngle(angle);
            // The chart turns labels back level only when they are shown anew.
            series->setLabelsVisible(false);
            series->setLabelsVisible(true);
        }
    };
    QObject::connect(chart, &QChart::plotAreaChanged, series, fit);
}

void AttachBars(QChart* chart, QAbstractBarSeries* series, QAbstractAxis* x, QValueAxis* y, double largest)
{
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
    KeepValueLabelsApart(chart, series, qobject_cast<QBarCategoryAxis*>(x),
                         qobject_cast<QStackedBarSeries*>(series) != nullptr);
    // Room above the tallest column for its value label.
    WholeNumberTicks(y, largest > 0 ? largest * 1.12 : 1);
}

// The legend at the top of the chart's right side (the chart itself would centre it there):
// taken out of the chart's own layout, given room by the chart's right margin, and placed
// beside the top of the plot area whenever that moves.
void LegendAtTopRight(QChart* chart)
{
    QLegend* legend = chart->legend();
    legend->detachFromChart();
    // Detached, the legend lists its entries one below the other, flush left.
    legend->setAlignment(Qt::AlignLeft);
    const auto place = [chart, legend](const QRectF& plot) {
        const QFontMetricsF fm(legend->font());
        double widest = 0;
        const QList<QLegendMarker*> markers = legend->markers();
        for (const QLegendMarker* marker : markers)
            widest = std::max(widest, fm.horizontalAdvance(marker->label()));
        const double width = std::ceil(widest + fm.height() + 24);
        const double height = static_cast<double>(markers.size()) * (fm.height() + 12) + 20;
        QMargins margins = chart->margins();
        const int right = static_cast<int>(width) + 8;
        if (margins.right() != right) {
            margins.setRight(right);
            chart->setMargins(margins); // lays the chart out again, and calls back
            return;
        }
        legend->setGeometry(QRectF(chart->size().width() - width - 4, plot.top(), width, height));
        legend->update();
    };
    QObject::connect(chart, &QChart::plotAreaChanged, chart, place);
}

// The slices' labels stand outside the pie, where the chart cuts short a label that reaches
// past the plot area ("Internet: 2..."). Whenever the plot area moves, the pie is made small
// enough for the widest label to fit beside it and the tallest above or below it, never
// larger than the chart's own size for it.
void KeepPieLabelsWhole(QChart* chart, QPieSeries* series)
{
    const auto fit = [series](const QRectF& plot) {
        if (plot.width() < 40 || plot.height() < 40 || series->slices().isEmpty())
            return;
        double wide = 0, high = 0, arm = 0;
        for (const QPieSlice* slice : series->slices()) {
            const QFontMetricsF fm(slice->labelFont());
            wide = std::max(wide, fm.horizontalAdvance(slice->label()));
            high = std::max(high, fm.height());
            arm = std::max(arm, slice->labelArmLengthFactor());
        }
        const double pad = 6;
        const double radius = std::min((plot.width() / 2 - wide - pad) / (1 + arm), (plot.height() / 2 - high - pad) / (1 + arm));
        const double size = std::clamp(2 * radius / std::min(plot.width(), plot.height()), 0.2, 0.7);
        if (std::abs(series->pieSize() - size) > 0.005)
            series->setPieSize(size);
    };
    QObject::connect(chart, &QChart::plotAreaChanged, series, fit);
}

} // namespace

QChart* NewChart(const QString& title, int titleFont, bool legend)
{
    auto* chart = new QChart();
    chart->setTitle(title);
    if (titleFont > 0) {
        QFont f = chart->titleFont();
        f.setPointSize(titleFont);
        chart->setTitleFont(f);
    }
    chart->legend()->setVisible(legend);
    if (legend)
        LegendAtTopRight(chart);
    chart->setBackgroundRoundness(0);
    return chart;
}

void AddColumns(QChart* chart, const QString& seriesName, const QStringList& labels, const QList<double>& values,
                const AxisLook& categoryAxis, const AxisLook& valueAxis)
{
    auto* set = new QBarSet(seriesName);
    set->setLabelColor(Qt::black);
    for (int i = 0; i < labels.size(); ++i)
        *set << values.value(i);
    auto* series = new QBarSeries();
    series->append(set);
    AttachBars(chart, series, CategoryAxis(chart, labels, categoryAxis), ValueAxis(chart, valueAxis), Largest(values));
}

void AddColumnPerLabel(QChart* chart, const QStringList& labels, const QList<double>& values, const QString& category,
                       const AxisLook& valueAxis)
{
    auto* series = new QBarSeries();
    // The columns of one category share its width: wide enough for their value labels.
    series->setBarWidth(0.9);
    for (int i = 0; i < labels.size(); ++i) {
        auto* set = new QBarSet(labels[i]);
        set->setLabelColor(Qt::black);
        *set << values.value(i);
        series->append(set);
    }
    AttachBars(chart, series, CategoryAxis(chart, {category}, AxisLook{}), ValueAxis(chart, valueAxis),
               Largest(values));
}

void AddStackedColumns(QChart* chart, const QStringList& names, const QStringList& labels,
                       const QList<QList<double>>& values, const AxisLook& categoryAxis, const AxisLook& valueAxis)
{
    auto* series = new QStackedBarSeries();
    QList<double> totals(labels.size(), 0.0);
    for (int s = 0; s < names.size(); ++s) {
        auto* set = new QBarSet(names[s]);
        set->setLabelColor(Qt::black);
        for (int i = 0; i < labels.size(); ++i) {
            const double v = values.value(s).value(i);
            *set << v;
            totals[i] += v;
        }
        series->append(set);
    }
    AttachBars(chart, series, CategoryAxis(chart, labels, categoryAxis), ValueAxis(chart, valueAxis),
               Largest(totals));
    series->setLabelsPosition(QAbstractBarSeries::LabelsCenter);
}

void AddLines(QChart* chart, const QStringList& labels, const QList<LineSeriesData>& lines,
              const AxisLook& categoryAxis, const AxisLook& valueAxis)
{
    QBarCategoryAxis* x = CategoryAxis(chart, labels, categoryAxis);
    QValueAxis* y = ValueAxis(chart, valueAxis);
    double largest = 0;
    for (const LineSeriesData& line : lines) {
        QLineSeries* series = line.smooth ? new QSplineSeries() : new QLineSeries();
        series->setName(line.name);
        series->setPointsVisible(true);
        if (line.hasColour)
            series->setColor(QColor::fromRgb(line.rgb));
        for (int i = 0; i < line.values.size(); ++i) {
            series->append(i, line.values[i]);
            largest = std::max(largest, line.values[i]);
        }
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    WholeNumberTicks(y, largest > 0 ? largest * 1.1 : 1);
}

void AddPie(QChart* chart, const QStringList& names, const QList<double>& values)
{
    // Each slice shows its value; the legend names the slices. A name beside each slice as well
    // would leave a narrow pane too little room for the pie.
    auto* series = new QPieSeries();
    for (int i = 0; i < names.size(); ++i) {
        QPieSlice* slice = series->append(QString::number(values.value(i), 'f', 0), values.value(i));
        slice->setLabelVisible(true);
    }
    chart->addSeries(series);
    const QList<QLegendMarker*> markers = chart->legend()->markers(series);
    for (qsizetype i = 0; i < markers.size() && i < names.size(); ++i)
        markers[i]->setLabel(names[i]);
    KeepPieLabelsWhole(chart, series);
    if (!chart->legend()->isVisible()) {
        chart->legend()->setVisible(true);
        LegendAtTopRight(chart);
    }
}

void FixValueAxis(QChart* chart, double minimum, double maximum, double step)
{
    for (QAbstractAxis* a : chart->axes(Qt::Vertical)) {
        auto* axis = qobject_cast<QValueAxis*>(a);
        if (axis == nullptr)
            continue;
        if (step <= 0 && minimum == 0) {
            WholeNumberTicks(axis, maximum);
            continue;
        }
        axis->setRange(minimum, maximum);
        if (step > 0) {
            axis->setTickType(QValueAxis::TicksDynamic);
            axis->setTickAnchor(minimum);
            axis->setTickInterval(step);
        }
    }
}

void FixCategoryCount(QChart* chart, int count)
{
    for (QAbstractAxis* a : chart->axes(Qt::Horizontal)) {
        auto* axis = qobject_cast<QBarCategoryAxis*>(a);
        if (axis == nullptr)
            continue;
        QStringList cats = axis->categories();
        while (cats.size() < count)
            cats << QString(cats.size() + 1, QLatin1Char(' ')); // distinct empty slots
        axis->setCategories(cats);
    }
}
