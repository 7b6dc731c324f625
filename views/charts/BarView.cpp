/*
 * Draws a report's figures as columns, stacked columns or lines in one chart control that fills
 * the widget. DrawReportChart picks the drawing method by report id; that method converts the text
 * figures, replaces the control through CreateChart, hands it the finished QChart and then sets
 * m_bHasChart. ClearChart and SaveChartImage act only while that flag is set. Reports that share
 * the plain column form differ only by their row in kColumns. The folder report's input is also
 * kept, so that a window message can draw it again without a new query.
 */
#include "views/charts/BarView.h"

#include "platform/ui/UserMessages.h"
#include "views/charts/ChartBuilders.h"
#include "views/charts/ChartControl.h"
#include "views/charts/ChartRules.h"

#include <QChart>
#include <QResizeEvent>

namespace {

// How a figure's text becomes the number plotted; Convert holds the rule for each value.
enum class Conversion { Rounded, Megabytes, Integer, ByteRule };

// The column charts: what changes from report to report.
struct ColumnLook
{
    // The lookup key. FindColumnLook returns the first match, so an id must have one row only.
    int reportId;
    const char* categoryAxis;   // empty: no name
    const char* upperAxis;      // value axis of selector 100
    const char* lowerAxis;      // of the other selector
    Conversion upper;
    Conversion lower;
    int titleFont;              // 0: default
    int angle;
    bool upperOnly;             // columns only for selector 100
    bool roundedMaximum;        // value axis fixed by the rounded maximum
    bool fixedCategoryCount;    // category slots = labels + 1
    bool capitalise;            // first character upper-cased
    bool chartDates;            // labels through FormatChartDate
};

// The rows are filled by position, so a new field or a changed order in ColumnLook must be carried
// through every row; the five flags at the end would swap without a compile error. For example,
// report 11 plots megabytes under "Size in MB" for selector 100 and whole counts under "Count" for
// any other selector.
const ColumnLook kColumns[] = {
    {6, "Time", "Count", "Percentage", Conversion::Rounded, Conversion::Rounded, 18, 0, false, false, false, false, false},
    {8, "", "Count", "Percentage", Conversion::Rounded, Conversion::Rounded, 0, 0, false, false, false, false, false},
    {11, "Folders", "Size in MB", "Count", Conversion::Megabytes, Conversion::Integer, 0, 0, false, false, false, true, false},
    {12, "Age of Items", "Count", "Size in MB", Conversion::Rounded, Conversion::ByteRule, 0, 0, false, false, false, false, false},
    {13, "Size of Items", "Count", "Percentage", Conversion::Rounded, Conversion::Rounded, 0, 0, false, false, false, false, false},
    {27, "Dates", "Number of users", "Number of users", Conversion::Rounded, Conversion::Rounded, 0, 45, true, true, true, false, true},
    {28, "Days", "Number of users", "Number of users", Conversion::Rounded, Conversion::Rounded, 0, 0, true, true, false, false, false},
    {29, "Hours", "Number of users", "Number of users", Conversion::Rounded, Conversion::Rounded, 0, 0, true, true, true, false, false},
};

// The result points into the static table, so it stays valid and must not be deleted; it is null
// for a report without a row.
const ColumnLook* FindColumnLook(int reportId)
{
    for (const ColumnLook& c : kColumns)
        if (c.reportId == reportId)
            return &c;
    return nullptr;
}

long long Convert(const QString& text, Conversion c)
{
    switch (c) {
    case Conversion::Rounded: return RoundedValue(text);
    case Conversion::Megabytes: return Megabytes(text);
    case Conversion::Integer: return ReadInteger(text);
    case Conversion::ByteRule: {
        const long long v = ReadInteger(text);
        // Zero and negative figures pass through unchanged, ahead of the scaling below.
        if (v <= 0)
            return v;
        return v <= 1024 ? 1 : v / 1048576;
    }
    }
    return 0;
}

// The date part of the size reports' titles.
QString TitleDate(const QString& scanDate)
{
    const QString date = FormatChartDate(scanDate);
    return date.isEmpty() ? QStringLiteral("No Data Found") : date;
}

} // namespace

// The white palette colour shows only because auto-fill is on; without it the widget would not
// paint its own background.
CBarView::CBarView(QWidget* parent) : CWndT<QWidget>(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    OnMessage(UWM_TASK_LINK_CLICKED, [this](WPARAM, LPARAM) { return OnRedrawFolderChart(); });
}

// Draws from the copies DrawReportChart kept, and goes straight to DrawColumnFamily so that those
// copies are not assigned to themselves. It answers 1 even when no folder chart has been kept.
LRESULT CBarView::OnRedrawFolderChart()
{
    if (m_bHasFolderChart)
        DrawColumnFamily(m_folderLabels, m_folderValues, m_nFolderSelector, 11, m_strFolderTitle);
    return 1;
}

// The old control is deleted before the new one is made, so any pointer to it held elsewhere is
// dead after this call. m_bHasChart is left alone: the caller sets it once the new control has its
// chart.
void CBarView::CreateChart(int slot)
{
    m_nSlot = slot;
    delete m_pChart;
    m_pChart = new CChartControl(this);
    m_pChart->setGeometry(rect());
    // A child made after its parent is already visible stays hidden until it is shown explicitly.
    m_pChart->show();
}

void CBarView::ClearChart()
{
    if (m_pChart != nullptr && m_bHasChart) {
        delete m_pChart;
        // Nulled at once, because resizeEvent and SaveChartImage test this pointer before using
        // it.
        m_pChart = nullptr;
        m_bHasChart = false;
        update();
    }
}

void CBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the control, so it has to be fitted to the widget by hand on each resize.
    if (m_pChart != nullptr)
        m_pChart->setGeometry(rect());
}

// The meaning of the optional arguments depends on the report: extra1 and extra2 are the EDB and
// STM sizes for 34, but the row dates and the list of days for 35, 36 and 43. The title comes from
// text1, except for 34, 41 and 42, which build their own around the date in text2. A null extra
// list counts as empty.
void CBarView::DrawReportChart(const QStringList* labels, const QStringList* values, int selector, int reportId,
                               const QString& text1, const QString& text2, const QStringList* extra1,
                               const QStringList* extra2)
{
    // Both lists must be given, even for report 34, which does not read values. On null the chart
    // already showing stays.
    if (labels == nullptr || values == nullptr)
        return;
    switch (reportId) {
    case 34: DrawStoreSizes(*labels, extra1 ? *extra1 : QStringList(), extra2 ? *extra2 : QStringList(), text2); return;
    case 41:
    case 42: DrawSizeBars(*labels, *values, reportId, text2); return;
    case 35:
    case 36:
    case 43:
        DrawSizeGrowth(*labels, *values, extra1 ? *extra1 : QStringList(), extra2 ? *extra2 : QStringList(), text1);
        return;
    case 11:
        m_folderLabels = *labels;
        m_folderValues = *values;
        m_nFolderSelector = selector;
        m_strFolderTitle = text1;
        m_bHasFolderChart = true;
        DrawColumnFamily(*labels, *values, selector, reportId, text1);
        return;
    default: DrawColumnFamily(*labels, *values, selector, reportId, text1); return;
    }
}

void CBarView::DrawColumnFamily(const QStringList& labels, const QStringList& values, int selector, int reportId,
                                const QString& title)
{
    const ColumnLook* look = FindColumnLook(reportId);
    if (look == nullptr)
        return;
    // Tested before CreateChart, so an empty result for this report leaves the current chart in
    // place; the other reports go on and draw an empty one.
    if (reportId == 27 && (labels.isEmpty() || values.isEmpty()))
        return;
    CreateChart(0);
    QChart* chart = NewChart(title, look->titleFont, false);
    const bool upper = selector == 100;
    // For a report with upperOnly set, any selector but 100 gives a chart with its title and no
    // columns, which still counts as a chart.
    if (!look->upperOnly || upper) {
        QStringList categories;
        QList<double> numbers;
        long long largest = 0;
        for (int i = 0; i < labels.size(); ++i) {
            QString label = labels[i];
            if (look->capitalise && !label.isEmpty())
                label[0] = label[0].toUpper();
            if (look->chartDates)
                label = FormatChartDate(label);
            // The overflow bucket of the delay chart breaks its label after "More than"; the
            // axis labels are rich text and show a plain line break as nothing at all.
            label.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
            categories << label;
            // The labels set the number of columns. A missing value reads as an empty string
            // rather than running past the end of the list.
            const long long v = Convert(values.value(i), upper ? look->upper : look->lower);
            numbers << static_cast<double>(v);
            largest = std::max(largest, v);
        }
        const QString valueAxis = QString::fromLatin1(upper ? look->upperAxis : look->lowerAxis);
        AddColumns(chart, QStringLiteral("Column"), categories, numbers,
                   AxisLook{QString::fromLatin1(look->categoryAxis), 12, 11, look->angle},
                   AxisLook{valueAxis, 12, 11});
        if (look->roundedMaximum) {
            const RoundedAxis axis = RoundedMaximum(largest);
            FixValueAxis(chart, 0, static_cast<double>(axis.top), static_cast<double>(axis.step));
        }
        // One slot more than there are labels: 7 labels give 8 slots.
        if (look->fixedCategoryCount)
            FixCategoryCount(chart, static_cast<int>(labels.size()) + 1);
    }
    m_pChart->SetChart(chart);
    m_bHasChart = true;
    update();
}

// Both size lists get one entry per label, so the two parts of each stack stay in step even if an
// input list is short.
void CBarView::DrawStoreSizes(const QStringList& labels, const QStringList& edb, const QStringList& stm,
                              const QString& date)
{
    CreateChart(0);
    QList<double> edbMb, stmMb;
    for (int i = 0; i < labels.size(); ++i) {
        edbMb << static_cast<double>(Megabytes(edb.value(i)));
        // A store without an STM file (-1) adds no STM part.
        stmMb << (ReadInteger(stm.value(i)) == -1 ? 0.0 : static_cast<double>(Megabytes(stm.value(i))));
    }
    QChart* chart = NewChart(QStringLiteral("Information Store Size (") + TitleDate(date) + QLatin1Char(')'), 0, true);
    AddStackedColumns(chart, {QStringLiteral("Edb Size"), QStringLiteral("Stm Size")}, labels, {edbMb, stmMb},
                      AxisLook{QStringLiteral("Information Store Name"), 12, 11, 90},
                      AxisLook{QStringLiteral("Size in MB"), 12, 11});
    m_pChart->SetChart(chart);
    m_bHasChart = true;
    update();
}

void CBarView::DrawSizeBars(const QStringList& labels, const QStringList& values, int reportId, const QString& date)
{
    CreateChart(0);
    QList<double> numbers;
    for (int i = 0; i < labels.size(); ++i) {
        numbers << static_cast<double>(Megabytes(values.value(i)));
    }
    const QString title = (reportId == 41 ? QStringLiteral("Public Store Size (") : QStringLiteral("Mailbox Size (")) +
                          TitleDate(date) + QLatin1Char(')');
    QChart* chart = NewChart(title, reportId == 42 ? 18 : 0, false);
    AddColumns(chart, QStringLiteral("Column"), labels, numbers,
               AxisLook{reportId == 41 ? QStringLiteral("Public Store Name") : QStringLiteral("Mailbox Name"), 12, 11, 90},
               AxisLook{QStringLiteral("Size in MB"), 12, 11});
    m_pChart->SetChart(chart);
    m_bHasChart = true;
    update();
}

void CBarView::DrawSizeGrowth(const QStringList& labels, const QStringList& values, const QStringList& rowDates,
                              const QStringList& days, const QString& title)
{
    CreateChart(0);
    QChart* chart = NewChart(title, 0, true);
    // The names in order of first appearance; a name's position here also picks its line colour.
    QStringList distinct;
    for (const QString& l : labels)
        if (FindStringIndex(l, distinct) < 0)
            distinct << l;
    QList<LineSeriesData> series;
    QStringList categories;
    double largest = 0;
    for (int k = 0; k < distinct.size(); ++k) {
        LineSeriesData line;
        line.name = distinct[k];
        line.hasColour = true;
        line.rgb = GrowthSeriesColour(k).rgb();
        // Starts empty for each line, so that every line skips the same repeated days and its
        // points match the categories, which are gathered during the first line only.
        QStringList seen;
        // Oldest day first. A day without a row of this name has no figure: its line leaves
        // a gap there rather than drop to 0.
        for (int d = static_cast<int>(days.size()) - 1; d >= 0; --d) {
            // Only the first ten characters count, so two entries for one day that differ in the
            // time after them give a single point.
            const QString day = days[d].left(10);
            if (FindStringIndex(day, seen) >= 0)
                continue;
            double mb = kNoFigure;
            for (int r = 0; r < labels.size(); ++r)
                if (labels[r].compare(distinct[k], Qt::CaseInsensitive) == 0 && rowDates.value(r).left(10).compare(day, Qt::CaseInsensitive) == 0) {
                    // The first row matching both name and day wins; later ones are ignored. The
                    // maximum is updated only here, so kNoFigure never enters it.
                    mb = static_cast<double>(Megabytes(values.value(r)));
                    largest = std::max(largest, mb);
                    break;
                }
            seen << day;
            line.values << mb;
            if (k == 0)
                categories << FormatChartDate(day);
        }
        series << line;
    }
    AddLines(chart, categories, series, AxisLook{QStringLiteral("Date"), 12, 11, 90},
             AxisLook{QStringLiteral("Size in MB"), 12, 11});
    // With no figure of 1 MB or more, the axis is fixed to run from 0 to 1.
    if (largest < 1)
        FixValueAxis(chart, 0, 1, 1);
    m_pChart->SetChart(chart);
    m_bHasChart = true;
    update();
}

// The per-report JPEG sizes come first and, except for 11, hold whether or not the run is
// scheduled: a scheduled JPEG is 580 by 250 for report 35 but 835 by 300 for report 6. An
// unscheduled picture without a size of its own takes the page size, or the widget's size if the
// page has no area.
QSize CBarView::PictureSize(bool jpeg, int reportId, bool scheduled, QSize page) const
{
    if (jpeg) {
        switch (reportId) {
        case 34: return {650, 300};
        case 35: return {580, 250};
        case 36:
        case 41:
        case 42:
        case 43: return {550, 250};
        case 11:
            if (scheduled)
                return {750, 300};
            break;
        default: break;
        }
    }
    if (scheduled)
        return jpeg ? QSize(835, 300) : QSize(835, 400);
    return page.isEmpty() ? size() : page;
}

// Returns 1 when the picture was written, 0 when there is no chart to save and -1 when writing
// failed, so a caller must not treat every non-zero result as success.
int CBarView::SaveChartImage(const QString& path, bool jpeg, int reportId, bool scheduled, QSize page,
                             double density) const
{
    if (m_pChart == nullptr || !m_bHasChart)
        return 0;
    return m_pChart->WritePicture(path, jpeg, PictureSize(jpeg, reportId, scheduled, page), density) ? 1 : -1;
}
