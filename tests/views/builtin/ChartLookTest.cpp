// How the charts read on the screen and on paper: value axes with ticks the labels can tell
// apart, slanted date labels that end at their own point, legends at the top of the right
// side, value labels clear of each other; and the plain grid below the size charts, sorted
// by a header click and with columns to hide.

#include "PdfTools.h"

#include "views/charts/ChartBuilders.h"
#include "views/charts/ChartControl.h"
#include "views/charts/ChartFrame.h"
#include "views/charts/LineView.h"
#include "views/charts/PlainGrid.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QMenu>
#include <QTemporaryDir>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// A chart shown in a control of the size given, laid out.
struct ShownChart
{
    explicit ShownChart(QChart* chart, QSize size = QSize(477, 211))
    {
        control.resize(size);
        control.SetChart(chart);
        control.show();
        QApplication::processEvents();
    }
    QChart* Chart() const { return control.Chart(); }
    // A picture for a person to look at, in TSN_SCREENSHOT_DIR when it is set.
    void Keep(const QString& name)
    {
        const QString dir = qEnvironmentVariable("TSN_SCREENSHOT_DIR");
        QApplication::processEvents();
        if (!dir.isEmpty())
            control.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    CChartControl control;
};

QValueAxis* ValueAxisOf(QChart* chart)
{
    return qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
}

// The texts of the value axis' ticks as the axis writes them.
QStringList TickTexts(QValueAxis* axis)
{
    QStringList texts;
    for (double v = axis->tickAnchor(); v <= axis->max() + 1e-9; v += axis->tickInterval())
        texts << QString::asprintf(axis->labelFormat().toLatin1().constData(), v);
    return texts;
}

// The visible texts the chart's scene draws, with their places.
QList<QPair<QString, QRectF>> SceneTexts(QChart* chart)
{
    QList<QPair<QString, QRectF>> out;
    for (QGraphicsItem* item : chart->scene()->items()) {
        if (!item->isVisible() || item->opacity() == 0)
            continue;
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item))
            out.append({t->toPlainText(), t->sceneBoundingRect()});
        else if (auto* s = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            out.append({s->text(), s->sceneBoundingRect()});
    }
    return out;
}

} // namespace

TEST(ChartLook, ValueAxisTicksAreDistinctWholeNumbers)
{
    for (const double largest : {1.5, 3.0, 7.0, 37.0, 1234.0}) {
        QChart* chart = NewChart(Q("t"), 0, false);
        AddColumns(chart, Q("Column"), {Q("a"), Q("b")}, {largest, largest / 3}, AxisLook{}, AxisLook{});
        ShownChart shown(chart);
        QValueAxis* axis = ValueAxisOf(shown.Chart());
        ASSERT_NE(axis, nullptr);
        const QStringList ticks = TickTexts(axis);
        EXPECT_EQ(QSet<QString>(ticks.begin(), ticks.end()).size(), ticks.size()) << largest << ticks.join(u',').toStdString();
        EXPECT_GE(axis->max(), largest) << largest;
        EXPECT_LE(ticks.size(), 11) << largest;
    }
    // A fixed maximum alone (the growth charts' 0-to-1 axis) gets whole ticks too.
    QChart* chart = NewChart(Q("t"), 0, false);
    AddLines(chart, {Q("1/1/2012"), Q("1/2/2012")}, {LineSeriesData{Q("s"), {0, 0}}}, AxisLook{}, AxisLook{});
    FixValueAxis(chart, 0, 3, 0);
    ShownChart shown(chart);
    EXPECT_EQ(TickTexts(ValueAxisOf(shown.Chart())), (QStringList{Q("0"), Q("1"), Q("2"), Q("3")}));
}

TEST(ChartLook, SlantedDateLabelsEndAtTheirOwnPoints)
{
    const QStringList dates{Q("3/5/2011 "), Q("3/6/2011 "), Q("3/7/2011 "), Q("3/8/2011 "), Q("3/9/2011 "),
                            Q("3/10/2011 "), Q("3/11/2011 ")};
    QChart* chart = NewChart(Q("Mailbox Traffic Growth"), 0, true);
    AddLines(chart, dates, {LineSeriesData{Q("Sent"), {7, 0, 3, 0, 12, 3, 2}}},
             AxisLook{Q("Dates"), 12, 11, 45}, AxisLook{Q("Number of messages"), 12, 11});
    ShownChart shown(chart, QSize(1000, 330));
    shown.Keep(Q("chart-dates"));
    const QRectF plot = shown.Chart()->plotArea();
    int found = 0;
    for (QGraphicsItem* item : shown.Chart()->scene()->items()) {
        auto* label = dynamic_cast<QGraphicsTextItem*>(item);
        if (label == nullptr || !dates.contains(label->toPlainText() + u' '))
            continue;
        ++found;
        const QString text = label->toPlainText();
        const int i = static_cast<int>(dates.indexOf(text + u' '));
        const double x = plot.left() + (i + 0.5) * plot.width() / dates.size();
        // The text's end (right edge, middle of its height) sits just under its own point.
        const QRectF box = label->boundingRect();
        const QPointF end = label->mapToScene(QPointF(box.width(), box.height() / 2));
        EXPECT_NEAR(end.x(), x, 2.0) << text.toStdString();
        EXPECT_GT(end.y(), plot.bottom()) << text.toStdString();
        EXPECT_TRUE(label->isVisible());
    }
    EXPECT_EQ(found, dates.size()); // the first and the last too
}

TEST(ChartLook, LegendStandsAtTheTopOfTheRightSide)
{
    QChart* chart = NewChart(Q("Top 5 Senders by Number of Messages"), 0, true);
    AddColumnPerLabel(chart, {Q("ann.archer@tolvane.test"), Q("bob@tolvane.test"), Q("cy@tolvane.test")},
                      {37, 20, 5}, Q("User"), AxisLook{Q("Count"), 11, 10, 0, false});
    ShownChart shown(chart);
    shown.Keep(Q("chart-legend"));
    const QRectF plot = shown.Chart()->plotArea();
    // Every name is there in full, together right of the plot from its top down.
    QStringList names;
    QRectF legend;
    for (const auto& [text, box] : SceneTexts(shown.Chart()))
        if (text.contains(u'@')) {
            names << text;
            legend |= box;
        }
    EXPECT_EQ(names.size(), 3) << names.join(u',').toStdString();
    EXPECT_NEAR(legend.top(), plot.top(), 2.0);
    EXPECT_GE(legend.left(), plot.right());
    EXPECT_LE(legend.right(), shown.Chart()->size().width());
}

TEST(ChartLook, ValueLabelsDoNotOverlapAtTheDefaultSize)
{
    // A dashboard tile: five columns side by side above one category.
    QList<double> sizes{123456, 98765, 87654, 76543, 65432};
    QChart* tile = NewChart(Q("Top 5 Mailboxes by Size"), 0, true);
    AddColumnPerLabel(tile, {Q("Ann"), Q("Bob"), Q("Cy"), Q("Di"), Q("Ed")}, sizes, Q("Mailbox"),
                      AxisLook{Q("Size(MB)"), 11, 10, 0, false});
    // A month of days in a report pane.
    QStringList days;
    QList<double> counts;
    for (int i = 0; i < 31; ++i) {
        days << QStringLiteral("12/%1/2012").arg(i + 1);
        counts << 1003 + 97 * i; // none a tick of the value axis
    }
    QChart* month = NewChart(Q("OWA Usage Growth"), 0, false);
    AddColumns(month, Q("Column"), days, counts, AxisLook{Q("Dates"), 12, 11, 45}, AxisLook{Q("Number of users"), 12, 11});
    const struct
    {
        QChart* chart;
        QList<double> values;
        QSize size;
    } cases[] = {{tile, sizes, QSize(477, 211)}, {month, counts, QSize(1000, 330)}};
    for (const auto& c : cases) {
        ShownChart shown(c.chart, c.size);
        shown.Keep(QStringLiteral("chart-labels-%1").arg(c.size.width()));
        QList<QRectF> boxes;
        for (const auto& [text, box] : SceneTexts(shown.Chart())) {
            bool number = false;
            const double value = text.toDouble(&number);
            if (number && c.values.contains(value))
                boxes << box;
        }
        EXPECT_EQ(boxes.size(), c.values.size()) << c.size.width();
        for (int i = 0; i < boxes.size(); ++i)
            for (int k = i + 1; k < boxes.size(); ++k)
                EXPECT_FALSE(boxes[i].intersects(boxes[k])) << c.size.width() << ": " << i << " and " << k;
    }
}

// Value labels stood upright while the chart was small (a view laid out before its window
// has its size) lie level again once it is wide enough.
TEST(ChartLook, ValueLabelsLieLevelAgainWhenTheChartGrows)
{
    const QList<double> values{123456, 98765, 12345};
    QChart* chart = NewChart(Q("t"), 0, false);
    AddColumns(chart, Q("Column"), {Q("a"), Q("b"), Q("c")}, values, AxisLook{}, AxisLook{});
    ShownChart shown(chart, QSize(200, 200));
    shown.control.resize(1000, 330);
    QApplication::processEvents();
    shown.Keep(Q("chart-labels-grown"));
    int level = 0;
    for (const auto& [text, box] : SceneTexts(shown.Chart()))
        if (values.contains(text.toDouble())) {
            EXPECT_GT(box.width(), box.height()) << text.toStdString();
            ++level;
        }
    EXPECT_EQ(level, values.size());
}

TEST(PlainGrid, HeaderClickSortsByTheRuleOfTheColumn)
{
    CMorvikNonExpPlainGrid grid;
    QList<int> widths{100, 100, 100, 100};
    grid.InitColumns({Q("Name"), Q("Storage Group"), Q("Size(MB)"), Q("Rate(%)")}, widths);
    EXPECT_TRUE(widths.isEmpty());
    grid.AddRowValues({Q("b"), Q("10"), QVariant(100), QVariant(2.5f)});
    grid.AddRowValues({Q("A"), QVariant(10), QVariant(9), QVariant(-1.0f)});
    grid.AddRowValues({Q("c"), Q("First"), QVariant(1000), QVariant(10.0f)});
    EXPECT_EQ(grid.GetItemCount(0), 5); // one cell more than the values
    grid.show();
    const auto column = [&grid](int c) {
        QStringList texts;
        for (int r = 0; r < grid.GetRowCount(); ++r) {
            QVariant v;
            texts << (grid.GetItem(r, c, &v) ? VariantToString(v) : QString());
            EXPECT_EQ(grid.item(r, c)->text(), texts.last()); // shown as held
        }
        return texts.join(u',');
    };
    grid.horizontalHeader()->sectionClicked(2); // numbers as numbers
    EXPECT_EQ(column(2), Q("9,100,1000"));
    grid.horizontalHeader()->sectionClicked(2); // again: the other way round
    EXPECT_EQ(column(2), Q("1000,100,9"));
    grid.horizontalHeader()->sectionClicked(3);
    EXPECT_EQ(column(3), Q("-1,2.5,10"));
    grid.horizontalHeader()->sectionClicked(0); // text without regard to case
    EXPECT_EQ(column(0), Q("A,b,c"));
    // Column 1: the text 10 and the number 10 are equal, so those rows keep their order.
    grid.horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(column(0), Q("A,b,c"));
    grid.horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(column(1), Q("First,10,10"));

    // The header's menu hides a column and shows it again; the last one shown stays.
    std::unique_ptr<QMenu> menu(grid.CreateHeaderMenu());
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[3]->text(), Q("Rate(%)"));
    menu->actions()[3]->setChecked(false);
    EXPECT_TRUE(grid.isColumnHidden(3));
    menu->actions()[3]->setChecked(true);
    EXPECT_FALSE(grid.isColumnHidden(3));
    for (QAction* a : menu->actions())
        a->setChecked(false);
    EXPECT_FALSE(grid.isColumnHidden(3));
    EXPECT_TRUE(grid.isColumnHidden(0));

    // A new table starts unsorted, with its columns shown.
    widths = {100, 100};
    grid.ResetColumns({Q("Mailbox Name"), Q("Mailbox Size(MB)")}, widths);
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), -1);
    EXPECT_FALSE(grid.isColumnHidden(1));
}

// A pie whose values are both 0 is still a picture: the page of the report shows all four.
TEST(ChartLook, AZeroPieIsSavedWithItsTitle)
{
    CPiView pie;
    pie.resize(400, 300);
    pie.DrawTrafficTypePie(0, 0, Q("Number of messages (received)"));
    EXPECT_FALSE(pie.HasChart());
    QTemporaryDir dir;
    const QString path = dir.filePath(Q("18.bmp"));
    EXPECT_EQ(pie.SaveChartImage(path, false, true), 1);
    EXPECT_EQ(QImage(path).size(), QSize(800, 300));
    EXPECT_EQ(ChartTitle(pie.ChartControl()->Chart()), Q("Number of messages (received) is zero"));
}

// A pie's texts read whole in panes down to the size of the comparison's panes in a small
// window: the slices' values beside the pie, the slices' names in the legend.
TEST(ChartLook, PieTextsFitANarrowPane)
{
    for (const QSize size : {QSize(480, 300), QSize(330, 220), QSize(300, 180)}) {
        SCOPED_TRACE(size.width());
        CPiView pie;
        pie.resize(size);
        pie.show();
        pie.DrawTrafficTypePie(23, 2147, Q("Number of messages (sent)"));
        QApplication::processEvents();
        const QString texts = ChartTextsAt(*pie.ChartControl(), size);
        for (const char* text : {"23", "2147", "Exchange", "Internet"})
            EXPECT_TRUE(texts.contains(Q(text))) << text << ": " << texts.toStdString();
        EXPECT_FALSE(texts.contains(Q("..."))) << texts.toStdString();
        if (const QString dir = qEnvironmentVariable("TSN_SCREENSHOT_DIR"); !dir.isEmpty())
            pie.ChartControl()->Render().save(dir + QStringLiteral("/pie-%1.png").arg(size.width()));
    }
}
