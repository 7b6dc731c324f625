#include "views/charts/ChartBuilders.h"

#include "views/charts/CategoryLabels.h"
#include "views/charts/ChartFrame.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetricsF>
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
    axis->setGridLineVisible(look.grid);
}

void WrapValueAxisName(QChart* chart, QValueAxis* axis, const QString& name);
void KeepTickLabelsApart(QChart* chart, QValueAxis* axis);

QValueAxis* ValueAxis(QChart* chart, const AxisLook& look)
{
    auto* axis = new QValueAxis();
    axis->setLabelFormat(QStringLiteral("%.0f"));
    // The chart would cut the figures short ("...") in a small chart instead of giving them
    // their width.
    axis->setTruncateLabels(false);
    Style(axis, look);
    chart->addAxis(axis, Qt::AlignLeft);
    if (!look.name.isEmpty())
        WrapValueAxisName(chart, axis, look.name);
    KeepTickLabelsApart(chart, axis);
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

QBarCategoryAxis* CategoryAxis(QChart* chart, const QStringList& labels, const AxisLook& look)
{
    auto* axis = new QBarCategoryAxis();
    axis->append(DistinctCategories(labels));
    Style(axis, look);
    chart->addAxis(axis, Qt::AlignBottom);
    FrameCategoryAxis(chart, axis, look.angle, look.name, axis->titleFont(), axis->labelsFont());
    return axis;
}

// Ticks one step apart from the anchor. The step is kept, so that a plot too low for a label
// at every tick labels every second, fifth or tenth one (KeepTickLabelsApart).
void SetTicks(QValueAxis* axis, double anchor, double step)
{
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(anchor);
    axis->setProperty("tickStep", step);
    axis->setTickInterval(step);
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
    SetTicks(axis, 0, step);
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

// The value axis' name runs onto a second line (and more) where the plot is too low for it.
void WrapValueAxisName(QChart* chart, QValueAxis* axis, const QString& name)
{
    const auto wrap = [axis, name](const QRectF& plot) {
        if (plot.height() < 20)
            return;
        const QStringList lines = BreakIntoLines(name, axis->titleFont(), plot.height() - 4);
        const QString text = lines.size() == 1 ? name
                                               : QStringLiteral("<div align=\"center\">") + lines.join(QStringLiteral("<br>")) +
                                                     QStringLiteral("</div>");
        if (axis->titleText() != text)
            axis->setTitleText(text); // lays the chart out again, and calls back
    };
    QObject::connect(chart, &QChart::plotAreaChanged, axis, wrap);
}

// Where the plot is too low for a label at every tick of the axis, only every second, fifth,
// tenth (and so on) step has its tick and label: the chart would cut labels that stand on each
// other down to "...". The range stays.
void KeepTickLabelsApart(QChart* chart, QValueAxis* axis)
{
    const auto fit = [axis](const QRectF& plot) {
        const double step = axis->property("tickStep").toDouble();
        const double range = axis->max() - axis->min();
        if (plot.height() < 20 || step <= 0 || range <= 0 || axis->tickType() != QValueAxis::TicksDynamic)
            return;
        const double room = QFontMetricsF(axis->labelsFont()).height() + 2;
        double interval = step;
        for (const double times : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000}) {
            interval = step * times;
            if (plot.height() * interval / range >= room)
                break;
        }
        if (axis->tickInterval() != interval)
            axis->setTickInterval(interval); // lays the chart out again, and calls back
    };
    QObject::connect(chart, &QChart::plotAreaChanged, axis, fit);
}

} // namespace

// The title of a chart that asks for no size of its own: larger than the axis names (12
// points), so that it reads as the title; the chart module's own is smaller than they are.
constexpr int kDefaultTitlePoints = 14;

QChart* NewChart(const QString& title, int titleFont, bool legend)
{
    auto* chart = new QChart();
    QFont f = chart->titleFont();
    f.setPointSize(titleFont > 0 ? titleFont : kDefaultTitlePoints);
    FrameChart(chart, title, f, legend);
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
        // One piece of line for each run of figures; the pieces after the first keep its
        // colour and stay out of the legend. A line without a figure still has its entry.
        QLineSeries* first = nullptr;
        const auto newPiece = [&] {
            QLineSeries* piece = line.smooth ? new QSplineSeries() : new QLineSeries();
            piece->setName(line.name);
            piece->setPointsVisible(true);
            chart->addSeries(piece);
            piece->attachAxis(x);
            piece->attachAxis(y);
            if (first == nullptr) {
                first = piece;
                if (line.hasColour)
                    first->setColor(QColor::fromRgb(line.rgb));
            } else {
                piece->setPen(first->pen());
                LeaveOutOfLegend(piece);
            }
            return piece;
        };
        QLineSeries* piece = nullptr;
        for (int i = 0; i < line.values.size(); ++i) {
            if (std::isnan(line.values[i])) {
                piece = nullptr;
                continue;
            }
            if (piece == nullptr)
                piece = newPiece();
            piece->append(i, line.values[i]);
            largest = std::max(largest, line.values[i]);
        }
        if (first == nullptr)
            newPiece();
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
    ShowFrameLegend(chart);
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
        if (step > 0)
            SetTicks(axis, minimum, step);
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
