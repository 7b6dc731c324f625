/*
 * Draws one dashboard panel and switches it between a chart and a grey "No Data Found" caption.
 * The Show methods first test their data: without any they mark the title and show the caption,
 * otherwise they create a zero-sized chart control, fill it and place it below the title band. A
 * chart counts as present only once it has been placed, and resizing and removal depend on that
 * same flag. Callers set the plain title and remove the old chart before each drawing, because the
 * no-data path does neither.
 */
#include "views/analysis/DashGraph.h"

#include "platform/ui/CellFont.h"
#include "platform/ui/ImageList.h"
#include "reports/usage/DashboardData.h"
#include "views/charts/ChartBuilders.h"
#include "views/charts/ChartControl.h"
#include "views/charts/ChartRules.h"

#include <QChart>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace {

const QString kNoDataSuffix = QStringLiteral("(No Data Found)");

QColor Grey()
{
    return QColor(192, 192, 192);
}

// A column's value: the count, or for the mailboxes the size in megabytes to two places, so
// that a mailbox under a megabyte still has its column.
double TileValue(int type, const QString& text)
{
    // Mailbox sizes arrive in bytes: 1572864 / 1048576 gives 1.5, and 300000 gives 0.286, which is
    // rounded to 0.29. The other tiles show the count unchanged.
    if (type != TILE_TOP_MAILBOXES)
        return static_cast<double>(ReadInteger(text));
    return std::round(static_cast<double>(ReadInteger(text)) / 1048576.0 * 100.0) / 100.0;
}

} // namespace

CStaticDashGraph::CStaticDashGraph(QWidget* parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    const QFont tahoma = CellHeightFont(QStringLiteral("Tahoma"), 13);

    m_pCaption = new QLabel(QStringLiteral("No Data Found"), this);
    m_pCaption->setAlignment(Qt::AlignCenter);
    m_pCaption->setFont(tahoma);
    m_pCaption->setStyleSheet(QStringLiteral("color: rgb(192,192,192); background: transparent;"));
    m_pCaption->hide();

    m_pTitle = new QLabel(this);
    m_pTitle->setFont(tahoma);
    m_pTitle->setStyleSheet(QStringLiteral("color: rgb(21,66,139); background: transparent;"));
    m_pTitle->setGeometry(5, 5, 245, 20);

    m_pRefresh = new QToolButton(this);
    CImageList images;
    CreateImageList16(images, 428);
    // The index is checked first, so an image list with eight or fewer pictures leaves the button
    // without an icon.
    m_pRefresh->setIcon(images.GetImageCount() > 8 ? images.GetIcon(8) : QIcon());
    m_pRefresh->setToolTip(QStringLiteral("Refresh"));
    m_pRefresh->setAutoRaise(true);
    // onRefresh may be unset, and calling an empty std::function would throw, hence the test
    // before the call.
    connect(m_pRefresh, &QToolButton::clicked, this, [this] {
        if (onRefresh)
            onRefresh(*this);
    });
}

void CStaticDashGraph::SetTitle(const QString& title)
{
    m_strTitle = title;
    m_pTitle->setText(title);
}

void CStaticDashGraph::CreateChart(int type)
{
    m_nType = type;
    m_bChartShown = false;
    // Deleting a null pointer is harmless, so this also serves the first chart. The new control
    // stays at zero size until PlaceChart, so no half-filled chart is seen.
    delete m_pChart;
    m_pChart = new CChartControl(this);
    m_pChart->setGeometry(0, 0, 0, 0);
    m_pChart->show();
    m_pCaption->hide();
}

void CStaticDashGraph::PlaceChart()
{
    if (m_pChart == nullptr)
        return;
    m_pChart->setGeometry(ChartArea());
    m_bChartShown = true;
}

void CStaticDashGraph::RemoveChart()
{
    // Removes only a placed chart. One that was created but never placed stays until CreateChart
    // replaces it.
    if (m_pChart != nullptr && m_bChartShown) {
        delete m_pChart;
        m_pChart = nullptr;
        m_bChartShown = false;
        update();
    }
}

// A tile of 300 by 200 gives a chart at (1, 35), 298 wide and 163 high. The sizes are held at zero
// or more for a tile smaller than its borders.
QRect CStaticDashGraph::ChartArea() const
{
    // Below the title band and its line at 30.
    return QRect(1, 35, std::max(0, width() - 2), std::max(0, height() - 37));
}

// Shows the caption without changing the title or m_bNoData, so a dashboard with no server chosen
// keeps its plain titles. MarkNoData is the variant that records the state.
void CStaticDashGraph::ShowNoData()
{
    m_pCaption->setText(QStringLiteral("No Data Found"));
    m_pCaption->setGeometry(ChartArea());
    m_pCaption->show();
    m_pTitle->setGeometry(5, 10, width() - 30, 20);
}

void CStaticDashGraph::MarkNoData()
{
    // The suffix is added to the stored title, so a second call without a fresh SetTitle would add
    // it twice.
    SetTitle(m_strTitle + kNoDataSuffix);
    m_bNoData = true;
    ShowNoData();
}

void CStaticDashGraph::ShowColumns(const QStringList& labels, const QStringList& values, const QString& category,
                                   const QString& valueAxis)
{
    // Cleared on entry so that a tile which was empty before does not keep reporting no data;
    // MarkNoData sets it again where needed.
    m_bNoData = false;
    if (labels.isEmpty() || values.isEmpty()) {
        MarkNoData();
        return;
    }
    CreateChart(m_nType);
    QStringList names;
    QList<double> numbers;
    double largest = 0;
    for (int i = 0; i < labels.size(); ++i) {
        QString label = labels[i];
        if (m_nType == TILE_TOP_OWA_USERS) {
            // Drops the domain of a web-mail user: "SALES\anna" becomes "anna". A name without a
            // backslash stays whole.
            const qsizetype slash = label.indexOf(QLatin1Char('\\'));
            if (slash >= 0)
                label = label.mid(slash + 1);
        }
        names << label;
        // value(i) gives an empty string where values is shorter than labels, so lists of unequal
        // length cause no read past the end.
        numbers << TileValue(m_nType, values.value(i));
        largest = std::max(largest, numbers.last());
    }
    QChart* chart = NewChart(QString(), 0, true);
    AddColumnPerLabel(chart, names, numbers, category, AxisLook{valueAxis, 11, 10, 0, false});
    // Counts get a rounded whole-number axis. Mailbox sizes are left out because the cast to a
    // whole number would turn a largest value of 0.4 MB into 0.
    if (m_nType != TILE_TOP_MAILBOXES) {
        const RoundedAxis axis = RoundedMaximum(static_cast<long long>(largest));
        FixValueAxis(chart, 0, static_cast<double>(axis.top), static_cast<double>(axis.step));
    }
    m_pChart->SetChart(chart);
    PlaceChart();
    update();
}

void CStaticDashGraph::ShowEdbStmSizes(const QStringList& edb, const QStringList& stm, const QString& edbLabel,
                                       const QString& stmLabel)
{
    m_bNoData = false;
    // Only the first entry of each list is tested, and both must be zero or less to count as no
    // data: 0 for one and 12 for the other still draws.
    if (edb.isEmpty() || stm.isEmpty() || (ReadDouble(edb.first()) <= 0 && ReadDouble(stm.first()) <= 0)) {
        MarkNoData();
        return;
    }
    CreateChart(TILE_STORE_FILES);
    PyramidData data;
    for (const QString& v : edb) {
        data.labels << edbLabel;
        data.values << ReadDouble(v);
    }
    for (const QString& v : stm) {
        data.labels << stmLabel;
        data.values << ReadDouble(v);
    }
    m_pChart->SetPyramid(data);
    PlaceChart();
    update();
}

void CStaticDashGraph::ShowStoreTypeSizes(const QStringList& kinds, const QStringList& sizes,
                                          const QString& mailboxLabel, const QString& publicLabel)
{
    m_bNoData = false;
    if (kinds.isEmpty() || sizes.isEmpty() || ReadDouble(sizes.first()) <= 0) {
        MarkNoData();
        return;
    }
    CreateChart(TILE_STORE_TYPES);
    PyramidData data;
    for (int i = 0; i < kinds.size(); ++i) {
        // Kind "1" gets the mailbox label and every other value the public one. A missing size is
        // read from an empty string.
        data.labels << (kinds[i] == QLatin1String("1") ? mailboxLabel : publicLabel);
        data.values << ReadDouble(sizes.value(i));
    }
    m_pChart->SetPyramid(data);
    PlaceChart();
    update();
}

int CStaticDashGraph::SaveTileImage(const QString& path, bool jpeg, bool page, double density) const
{
    if (m_pChart == nullptr)
        return 0;
    return m_pChart->WritePicture(path, jpeg, PictureSize(page), density) ? 1 : -1;
}

QSize CStaticDashGraph::PictureSize(bool page) const
{
    // The documents' pages are laid out for tiles of this size, two a page, whatever the
    // window's size; the HTML page shows the tile as it is.
    return page ? QSize(550, 250) : m_pChart != nullptr ? m_pChart->size() : QSize();
}

void CStaticDashGraph::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const int cx = width(), cy = height();
    m_pTitle->setGeometry(5, 10, cx - 30, 20);
    m_pRefresh->setGeometry(cx - 24, 6, 18, 18);
    // Once placed, the chart takes the same place as in ChartArea, 35 from the top. Before that it
    // starts at 31, just under the title line.
    if (m_pChart != nullptr)
        m_pChart->setGeometry(1, m_bChartShown ? 35 : 31, cx - 2, cy - (m_bChartShown ? 37 : 33));
    // Also while the tab is hidden: the tiles get their size before they are first shown.
    if (!m_pCaption->isHidden())
        m_pCaption->setGeometry(ChartArea());
}

void CStaticDashGraph::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setPen(Grey());
    // An outline one pixel wide is drawn one pixel beyond the given width and height, so without
    // the -1 the right and bottom edges would be cut off.
    p.drawRect(0, 0, width() - 1, height() - 1);
    p.drawLine(0, 30, width(), 30);
}
