#include "views/charts/ChartBuilders.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QSplineSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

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

QBarCategoryAxis* CategoryAxis(QChart* chart, const QStringList& labels, const AxisLook& look)
{
    auto* axis = new QBarCategoryAxis();
    axis->append(DistinctCategories(labels));
    Style(axis, look);
    chart->addAxis(axis, Qt::AlignBottom);
    return axis;
}

double Largest(const QList<double>& values)
{
    double m = 0;
    for (double v : values)
        m = std::max(m, v);
    return m;
}

void AttachBars(QChart* chart, QAbstractBarSeries* series, QAbstractAxis* x, QValueAxis* y, double largest)
{
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
    // Room above the tallest column for its value label.
    y->setRange(0, largest > 0 ? largest * 1.12 : 1);
    y->applyNiceNumbers();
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
        chart->legend()->setAlignment(Qt::AlignRight);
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
    y->setRange(0, largest > 0 ? largest * 1.1 : 1);
    y->applyNiceNumbers();
}

void AddPie(QChart* chart, const QStringList& names, const QList<double>& values)
{
    auto* series = new QPieSeries();
    for (int i = 0; i < names.size(); ++i) {
        QPieSlice* slice = series->append(names[i], values.value(i));
        slice->setLabel(names[i] + QStringLiteral(": ") + QString::number(values.value(i), 'f', 0));
        slice->setLabelVisible(true);
    }
    chart->addSeries(series);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignRight);
}

void FixValueAxis(QChart* chart, double minimum, double maximum, double step)
{
    for (QAbstractAxis* a : chart->axes(Qt::Vertical)) {
        auto* axis = qobject_cast<QValueAxis*>(a);
        if (axis == nullptr)
            continue;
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
