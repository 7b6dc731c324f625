#pragma once
// The texts around a chart's plot, drawn and laid out by us whenever the plot moves: the title
// across the chart's width, the legend at the top of the right side, and the category axis'
// labels with the axis' name below the plot. The chart module cuts such texts short where a
// chart is small (a title "Number of messages (s...", upright labels "A...", a legend entry
// "Mailbox Store..."), lets slanted labels run into each other and gives a legend no second
// column. Here each text takes the room it needs: it runs onto further lines, is set a little
// smaller, a legend takes a second column, and the chart gives the room from its plot. Only
// a text that fits in no way is cut, and it keeps its whole text as a tooltip.

#include <QFont>
#include <QString>

class QAbstractSeries;
class QBarCategoryAxis;
class QChart;

// The chart's title (empty: none) and, with legend, its legend.
void FrameChart(QChart* chart, const QString& title, const QFont& titleFont, bool legend);
// A legend for a chart framed without one.
void ShowFrameLegend(QChart* chart);
// A series that is a further piece of another one's line: it has no entry of its own.
void LeaveOutOfLegend(QAbstractSeries* series);
// The category axis' labels (at the angle given: 0, 45 or 90) and its name (empty: none)
// become the frame's; the axis keeps its categories for the places of the columns and points.
void FrameCategoryAxis(QChart* chart, QBarCategoryAxis* axis, int angle, const QString& name, const QFont& nameFont,
                       const QFont& labelFont);
// The title the chart was framed with (the chart module's own title stays empty).
QString ChartTitle(const QChart* chart);
