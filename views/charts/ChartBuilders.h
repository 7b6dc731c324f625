#pragma once
// The pieces the chart drawings are made of, once: a new chart with its title and legend,
// column charts (one series over the labels, or one series per label), line series over
// category labels, a pie, and the axis names, fonts, label angles and fixed ranges.

#include <QList>
#include <QString>
#include <QStringList>

#include <limits>

class QChart;
class QAbstractSeries;

struct AxisLook
{
    QString name;    // empty: no name shown
    int nameFont = 0;  // point sizes; 0 keeps the default
    int labelFont = 0;
    int angle = 0;     // label angle in degrees
    bool grid = true;
};

// A chart with the title (font size 0: the program's default of 14 points), a legend on the
// right at the top or none.
QChart* NewChart(const QString& title, int titleFont, bool legend);
// One column series (named seriesName) with a column per label; values shown on the columns.
void AddColumns(QChart* chart, const QString& seriesName, const QStringList& labels, const QList<double>& values,
                const AxisLook& categoryAxis, const AxisLook& valueAxis);
// One column series per label above a single category (a legend names them).
void AddColumnPerLabel(QChart* chart, const QStringList& labels, const QList<double>& values, const QString& category,
                       const AxisLook& valueAxis);
// Two series stacked on each other in each column; a missing value leaves its part out.
void AddStackedColumns(QChart* chart, const QStringList& names, const QStringList& labels,
                       const QList<QList<double>>& values, const AxisLook& categoryAxis, const AxisLook& valueAxis);
// Line series over category labels: series k has values[k] by position (fewer values than
// labels end the line early; kNoFigure leaves a gap in the line). Colours are the chart's
// unless given.
inline constexpr double kNoFigure = std::numeric_limits<double>::quiet_NaN();
struct LineSeriesData
{
    QString name;
    QList<double> values;
    bool smooth = false;
    bool hasColour = false;
    unsigned rgb = 0;
};
void AddLines(QChart* chart, const QStringList& labels, const QList<LineSeriesData>& series,
              const AxisLook& categoryAxis, const AxisLook& valueAxis);
// A pie of slices that show their values, named by the legend.
void AddPie(QChart* chart, const QStringList& names, const QList<double>& values);

// Fixes the value axis (the vertical one) to a range and a major step (step 0: automatic
// ticks); a fixed maximum alone keeps the minimum 0.
void FixValueAxis(QChart* chart, double minimum, double maximum, double step);
// Fixes the number of category slots shown (the category axis' maximum).
void FixCategoryCount(QChart* chart, int count);
