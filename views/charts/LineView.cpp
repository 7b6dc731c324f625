/*
 * Fills chart panes with line and pie charts and writes them out as pictures. Each drawing method
 * first replaces the pane's chart control, then builds a QChart from the texts or numbers given
 * and hands it to that control. The data flag is separate from the control's existence: saving
 * needs only the control, while DestroyChart looks at both.
 */
#include "views/charts/LineView.h"

#include "views/charts/ChartBuilders.h"
#include "views/charts/ChartControl.h"
#include "views/charts/ChartRules.h"

#include <QChart>
#include <QResizeEvent>

CChartPane::CChartPane(QWidget* parent) : QWidget(parent)
{
}

void CChartPane::CreateChart()
{
    // The previous control goes with its chart, so pointers from ChartControl() do not outlive a
    // redraw.
    delete m_pChart;
    m_pChart = new CChartControl(this);
    m_pChart->setGeometry(rect());
    // Qt keeps a child created after its parent was shown hidden until show() is called.
    m_pChart->show();
}

void CChartPane::DestroyChart()
{
    // A control without data, as for a pie of two zeros on a new pane, stays until the next
    // CreateChart or the pane's own end.
    if (m_pChart != nullptr && m_bHasChart) {
        delete m_pChart;
        m_pChart = nullptr;
        m_bHasChart = false;
        update();
    }
}

void CChartPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the control, so it has to follow the pane's size by hand.
    if (m_pChart != nullptr)
        m_pChart->setGeometry(rect());
}

int CChartPane::SaveChartImage(const QString& path, bool jpeg, bool scheduled, QSize page, double density) const
{
    // A pie whose values are both 0 has a chart, titled so, without slices: it is saved too,
    // as the report's page shows every one of its pies.
    if (m_pChart == nullptr)
        return 0;
    return m_pChart->WritePicture(path, jpeg, PictureSize(scheduled, page), density) ? 1 : -1;
}

// A scheduled run wins over a page size: with both given, the result is still 800 x 300.
QSize CChartPane::PictureSize(bool scheduled, QSize page) const
{
    return scheduled ? QSize(800, 300) : page.isEmpty() ? size() : page;
}

namespace {

// Gives one number per text, "12.7" as 12 and "n/a" as 0, so that each point keeps the position of
// its label.
QList<double> Integers(const QStringList& texts)
{
    QList<double> out;
    for (const QString& t : texts)
        out << static_cast<double>(static_cast<int>(ReadInteger(t)));
    return out;
}

} // namespace

void CLineView::DrawTrafficGrowthChart(const QStringList& labels, const QStringList& sent,
                                       const QStringList& received, const QString& title, bool sizes)
{
    CreateChart();
    QChart* chart = NewChart(title, 0, true);
    QStringList categories;
    for (const QString& l : labels)
        categories << FormatLineChartDate(l);
    LineSeriesData sentLine{QStringLiteral("Sent"), Integers(sent)};
    LineSeriesData receivedLine{QStringLiteral("Received"), Integers(received)};
    AddLines(chart, categories, {sentLine, receivedLine}, AxisLook{QStringLiteral("Dates"), 12, 11, 45},
             AxisLook{sizes ? QStringLiteral("Size in MB") : QStringLiteral("Number of messages"), 12, 11});
    m_pChart->SetChart(chart);
    m_bHasChart = true;
    update();
}

void CLineView::DrawMailboxSizeChart(const QStringList& labels, const QStringList& values, const QString& title)
{
    CreateChart();
    QChart* chart = NewChart(title, 0, true);
    QStringList categories;
    // The labels are mailbox names: one that is no date keeps its name instead of a blank.
    for (const QString& l : labels) {
        const QString date = FormatLineChartDate(l);
        categories << (date.isEmpty() ? l : date);
    }
    LineSeriesData sentLine{QStringLiteral("Sent"), Integers(values), true};
    LineSeriesData receivedLine{QStringLiteral("Received"), {}};
    AddLines(chart, categories, {sentLine, receivedLine}, AxisLook{QStringLiteral("Date"), 12, 11},
             AxisLook{QStringLiteral("Size in MB"), 12, 11});
    // One category more than there are labels: 4 mailboxes ask for 5.
    FixCategoryCount(chart, static_cast<int>(labels.size()) + 1);
    m_pChart->SetChart(chart);
    m_bHasChart = true;
    update();
}

// With 0 and 0 the title "Traffic" becomes "Traffic is zero" and no slices are added. With 5 and 0
// both values still go to the pie and the pane counts as having data.
void CPiView::DrawTrafficTypePie(long long exchange, long long internet, const QString& title)
{
    CreateChart();
    QString text = title;
    if (exchange == 0 && internet == 0)
        text += QStringLiteral(" is zero");
    QChart* chart = NewChart(text, 13, true);
    if (exchange > 0 || internet > 0) {
        AddPie(chart, {QStringLiteral("Exchange"), QStringLiteral("Internet")},
               {static_cast<double>(exchange), static_cast<double>(internet)});
        m_bHasChart = true;
    }
    // The chart is set in both cases, so a pie without slices still shows its title and can be
    // saved.
    m_pChart->SetChart(chart);
    update();
}
