// Every chart the program draws, at every size it draws it, read as a reader reads it: each
// text the chart draws is measured in its font against the room it was given. A text must be
// whole (not cut with "..."), inside its picture or pane, clear of every other text and large
// enough to read, the report's names and dates must each be there in full, and a chart's title
// is not smaller than its other texts. The charts are drawn with data like their reports'
// builders hand them (names and dates as servers give them); the places are the window at its
// first size and maximised, the printed page, a schedule's pictures, and the pictures of a
// document saved as Word or PDF. A new chart or place is one row more.

#include "support/DrawnTexts.h"

#include "export/ExportTypes.h"
#include "reports/usage/DashboardData.h"
#include "views/analysis/DashGraph.h"
#include "views/analysis/DashView.h"
#include "views/builtin/ChartBucketing.h"
#include "views/builtin/GraphReportView.h"
#include "views/builtin/PieReportView.h"
#include "views/charts/BarView.h"
#include "views/charts/CategoryLabels.h"
#include "views/charts/ChartControl.h"
#include "views/charts/ChartFrame.h"
#include "views/charts/ChartPrinting.h"
#include "views/charts/ChartSave.h"
#include "views/charts/ChartRules.h"
#include "views/charts/LineView.h"

#include <QApplication>
#include <QChart>
#include <QDate>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// ---- what the reports' builders hand their charts ------------------------------------------

constexpr long long MB = 1048576;

const QStringList kMailboxes{Q("Administrator"),       Q("Clara Whitfield"),    Q("Bartholomew Okonkwo"),
                             Q("Olivia Brennan"),      Q("System Attendant (EXCH1)"), Q("Discovery Search Mailbox"),
                             Q("Tom Hale"),            Q("Ann Lee"),            Q("Robert Fitzgerald-Smythe"),
                             Q("Zoe Kaplan")};
const QStringList kStores{Q("Public Folder Store (EXCH1)"), Q("Mailbox Store (EXCH1)"), Q("Mailbox Store 2 (EXCH1)"),
                          Q("Zero Quota Mailbox Store"),    Q("Executives Mailbox Store (EXCH1)"),
                          Q("Mailbox Store 3 (EXCH1)"),     Q("Archive Mailbox Store (EXCH1)"),
                          Q("Mailbox Store 4 (EXCH1)"),     Q("Journal Mailbox Store (EXCH1)"),
                          Q("Recovery Mailbox Store (EXCH1)")};
const QStringList kPublicStores{Q("Public Folder Store (EXCH1)"), Q("Public Folder Store (EXCH2)"),
                                Q("Archive Public Folders (EXCH1)")};
const QStringList kFolders{Q("Inbox"),    Q("Sent Items"), Q("Deleted Items"), Q("Drafts"),      Q("Calendar"),
                           Q("Contacts"), Q("Journal"),    Q("Notes"),         Q("Tasks"),       Q("Junk E-mail"),
                           Q("Outbox"),   Q("Sync Issues"), Q("RSS Feeds"),    Q("Conversation History")};

// Days of the last month, as the database gives them ("2011-03-01").
QStringList Days(int count)
{
    QStringList days;
    for (int i = 0; i < count; ++i)
        days << QDate(2011, 3, 1).addDays(i).toString(Q("yyyy-MM-dd"));
    return days;
}

QStringList Counts(qsizetype count, long long first, long long step)
{
    QStringList values;
    for (qsizetype i = 0; i < count; ++i)
        values << QString::number(first + step * ((i * 7) % 11));
    return values;
}

QStringList Bytes(qsizetype count, long long firstMb)
{
    QStringList values;
    for (qsizetype i = 0; i < count; ++i)
        values << QString::number((firstMb - 37 * i) * MB);
    return values;
}

QStringList ChartDates(const QStringList& days, QString (*format)(const QString&))
{
    QStringList out;
    for (const QString& d : days)
        out << format(d).trimmed();
    return out;
}

// The rows of a growth report: each name's size at each scan day, newest day first in the day
// list; the second name has no figure on the middle day, the last name only from the third.
struct GrowthRows
{
    QStringList names, sizes, dates, days;
};
GrowthRows Growth(const QStringList& names, int dayCount)
{
    GrowthRows r;
    const QStringList days = Days(dayCount);
    for (qsizetype d = days.size() - 1; d >= 0; --d)
        r.days << days[d] + Q(" 08:00:00");
    for (qsizetype n = 0; n < names.size(); ++n)
        for (qsizetype d = 0; d < days.size(); ++d) {
            if ((n == 1 && d == days.size() / 2) || (n == names.size() - 1 && n > 1 && d < 2))
                continue;
            r.names << names[n];
            r.sizes << QString::number((2000 - 150 * n + 40 * d) * MB);
            r.dates << days[d] + Q(" 08:00:00");
        }
    return r;
}

// ---- the charts ----------------------------------------------------------------------------

// Where a chart is drawn, by its owner.
enum class Owner { GraphPane, PiePane, Tile };

// One chart of a report: its owner, its place among the report's charts (the graph view's
// upper 0 and lower 1; the pie view's line charts 0 and 1 and pies 2 to 5; the dashboard's
// tiles in its order), and how the report draws it.
struct ChartCase
{
    const char* name;
    int reportId;
    Owner owner;
    int chart;
    std::function<void(QWidget& pane)> draw;
    QStringList whole; // the report's names and dates, each to be read in full
};

CBarView& Bar(QWidget& pane)
{
    return static_cast<CBarView&>(pane);
}

// A graph report's chart drawn as its view draws it: the upper or the lower chart of a report
// of two, or the one chart (in the lower pane) of the others.
ChartCase Graph(const char* name, int id, bool upper, QStringList labels, QStringList values, QString title,
                QStringList whole = {})
{
    const bool two = !CBuiltInGraphTabGridView::ChartPlace(id, true, QSize(800, 600), 0).isEmpty();
    const int selector = upper || !two ? 100 : 200;
    return {name, id, Owner::GraphPane, upper && two ? 0 : 1,
            [=](QWidget& pane) { Bar(pane).DrawReportChart(&labels, &values, selector, id, title); }, whole};
}

ChartCase SizeBars(const char* name, int id, QStringList labels)
{
    return {name, id, Owner::GraphPane, 1,
            [=](QWidget& pane) {
                const QStringList sizes = Bytes(labels.size(), 2400);
                const QStringList stm = Bytes(labels.size(), 700);
                Bar(pane).DrawReportChart(&labels, &sizes, id == 41 ? 41 : 100, id, QString(), Q("2011-03-31 08:00:00"),
                                          &sizes, &stm);
            },
            labels};
}

ChartCase SizeGrowth(const char* name, int id, QStringList labels, const char* title)
{
    const GrowthRows rows = Growth(labels, 6);
    QStringList whole = labels;
    for (const QString& day : rows.days)
        whole << FormatChartDate(day.left(10));
    return {name, id, Owner::GraphPane, 1,
            [=](QWidget& pane) {
                Bar(pane).DrawReportChart(&rows.names, &rows.sizes, id == 43 ? 43 : 100, id,
                                          Q(title) + Q(" from 3-1-2011 to 3-6-2011"), QString(), &rows.dates, &rows.days);
            },
            whole};
}

ChartCase Traffic(const char* name, bool sizes)
{
    const QStringList days = Days(30);
    return {name, 24, Owner::PiePane, sizes ? 1 : 0,
            [=](QWidget& pane) {
                static_cast<CLineView&>(pane).DrawTrafficGrowthChart(days, Counts(30, 120, 37), Counts(30, 95, 41),
                                                                    Q("Mailbox Traffic Growth from 3-1-2011 to 3-30-2011"),
                                                                    sizes);
            },
            ChartDates(days, FormatLineChartDate)};
}

ChartCase Pie(const char* name, int chart, long long exchange, long long internet, const char* title)
{
    // Two zeros draw the title alone.
    const QStringList whole = exchange == 0 && internet == 0
                                  ? QStringList{Q(title) + Q(" is zero")}
                                  : QStringList{QString::number(exchange), QString::number(internet), Q("Exchange"),
                                                Q("Internet")};
    return {name, 33, Owner::PiePane, chart,
            [=](QWidget& pane) { static_cast<CPiView&>(pane).DrawTrafficTypePie(exchange, internet, Q(title)); },
            whole};
}

ChartCase Tile(const char* name, int tile, QStringList whole)
{
    return {name, 57, Owner::Tile, tile, {}, whole};
}

// The dashboard's lists, as its cache holds them.
DashboardData Dashboard()
{
    DashboardData d;
    d[DASH_SENDERS] = QStringList{Q("bartholomew.okonkwo@tolvane-holdings.co.uk"), Q("clara.whitfield@tolvane.test"),
                                  Q("helpdesk@tolvane.test"), Q("ann.lee@tolvane.test"), Q("tom@tolvane.test")};
    d[DASH_SENDER_COUNTS] = QStringList{Q("2417"), Q("1380"), Q("977"), Q("402"), Q("37")};
    d[DASH_RECIPIENTS] = QStringList{Q("all-staff@tolvane.test"), Q("olivia.brennan@tolvane.test"),
                                     Q("robert.fitzgerald-smythe@tolvane.test"), Q("zoe@tolvane.test"),
                                     Q("noc-alerts@tolvane.test")};
    d[DASH_RECIPIENT_COUNTS] = QStringList{Q("5210"), Q("3120"), Q("1200"), Q("640"), Q("12")};
    d[DASH_MAILBOX_NAMES] = kMailboxes.mid(0, 5);
    d[DASH_MAILBOX_SIZES] = Bytes(5, 4100);
    d[DASH_OWA_USERS] = QStringList{Q("TOLVANE\\clara.whitfield"), Q("TOLVANE\\bartholomew.okonkwo"),
                                    Q("TOLVANE\\ann"), Q("TOLVANE\\tom"), Q("TOLVANE\\zoe.kaplan")};
    d[DASH_OWA_COUNTS] = QStringList{Q("812"), Q("610"), Q("220"), Q("95"), Q("4")};
    d[DASH_EDB_MB] = QStringList{Q("51200")};
    d[DASH_STM_MB] = QStringList{Q("6144")};
    d[DASH_STORE_TYPES] = QStringList{Q("1"), Q("0")};
    d[DASH_STORE_TYPE_MB] = QStringList{Q("54300"), Q("3044")};
    return d;
}

const BucketChart kDelays = DeliveryTimeBuckets({Q("1"), Q("2"), Q("3"), Q("4"), Q("5"), Q("6")},
                                                QStringList(6, Q("Second")),
                                                {Q("-3"), Q("1"), Q("2"), Q("4"), Q("5"), Q("10")},
                                                {Q("3"), Q("1"), Q("5"), Q("2"), Q("7"), Q("1")});
const BucketChart kAges = ItemsByAgeBuckets({Q("1"), Q("2"), Q("3"), Q("4"), Q("5"), Q("6")},
                                            QStringList(6, Q("Minute")), {Q("1-3-2011"), Q("5-3-2011")},
                                            {Q("2048"), Q("40960")}, QDateTime(QDate(2011, 3, 31), QTime(8, 0)));
const BucketChart kSizes = ItemsBySizeBuckets({Q("1"), Q("5"), Q("10"), Q("20"), Q("50"), Q("100")},
                                              QStringList(6, Q("KB")), {Q("800"), Q("4000"), Q("90000"), Q("300000")});

QList<ChartCase> ChartCases()
{
    const QString period = Q(" from 3-1-2011 to 3-31-2011");
    const QStringList days30 = Days(30);
    const QStringList weekdays{Q("Sunday"), Q("Monday"), Q("Tuesday"), Q("Wednesday"), Q("Thursday"), Q("Friday"),
                               Q("Saturday")};
    QStringList hours;
    for (int h = 0; h < 24; ++h)
        hours << QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
    const DashboardData dashboard = Dashboard();
    QStringList owaUsers;
    for (const QString& u : dashboard[DASH_OWA_USERS])
        owaUsers << u.mid(u.indexOf(u'\\') + 1);
    return {
        Graph("6 delivery time, count", 6, true, kDelays.labels, kDelays.counts, Q("Message split by delivery time") + period),
        Graph("6 delivery time, percentage", 6, false, kDelays.labels, kDelays.second,
              Q("Message split by delivery time") + period),
        Graph("8 delivery status, count", 8, true, {Q("Delivered"), Q("Non-Delivered")}, {Q("2417"), Q("38")},
              Q("Message Delivery Status") + period),
        Graph("8 delivery status, percentage", 8, false, {Q("Delivered"), Q("Non-Delivered")},
              {Q("98.451121"), Q("1.548880")}, Q("Message Delivery Status") + period),
        Graph("11 folder sizes", 11, true, kFolders, Bytes(kFolders.size(), 900), Q("Folder Size Graph"), kFolders),
        Graph("11 folder item counts", 11, false, kFolders, Counts(kFolders.size(), 40, 130), Q("Folder Size Graph"),
              kFolders),
        Graph("12 items by age, count", 12, true, kAges.labels, Counts(kAges.labels.size(), 10, 31), Q("Items split by Age")),
        Graph("12 items by age, size", 12, false, kAges.labels, Bytes(kAges.labels.size(), 300), Q("Items split by Age")),
        Graph("13 items by size, count", 13, true, kSizes.labels, Counts(kSizes.labels.size(), 10, 31),
              Q("Items split by Size")),
        Graph("13 items by size, percentage", 13, false, kSizes.labels, kSizes.second, Q("Items split by Size")),
        Graph("27 OWA usage growth", 27, true, days30, Counts(30, 3, 4), Q("OWA Usage Growth") + period,
              ChartDates(days30, FormatChartDate)),
        Graph("28 daily OWA user usage", 28, true, weekdays, Counts(7, 3, 5), Q("Daily OWA User Usage") + period, weekdays),
        Graph("29 hourly OWA user usage", 29, true, hours, Counts(24, 0, 3), Q("Hourly OWA User Usage") + period),
        SizeBars("34 information store size", 34, kStores),
        SizeBars("41 public store size", 41, kPublicStores),
        SizeBars("42 mailbox size", 42, kMailboxes),
        SizeGrowth("35 information store size growth", 35, kStores, "Information Store Size Growth"),
        SizeGrowth("36 mailbox size growth", 36, kMailboxes, "Mailbox Size Growth"),
        SizeGrowth("43 public store size growth", 43, kPublicStores, "Public Store Size Growth"),
        Traffic("24 traffic growth, messages", false),
        Traffic("24 traffic growth, megabytes", true),
        Pie("33 messages sent", 2, 4310, 537, "Number of messages (sent)"),
        Pie("33 messages received", 3, 5390, 1204, "Number of messages (received)"),
        Pie("33 megabytes sent", 4, 431, 53, "Size in MB (sent)"),
        Pie("33 megabytes received", 5, 0, 0, "Size in MB (received)"),
        {"37 mailbox fluctuation", 37, Owner::PiePane, 0,
         [](QWidget& pane) {
             QStringList sizes;
             for (qsizetype i = 0; i < kMailboxes.size(); ++i)
                 sizes << (i == 3 ? Q("-") : QString::number(4100.25 - 300 * i, 'f', 2));
             static_cast<CLineView&>(pane).DrawMailboxSizeChart(kMailboxes, sizes,
                                                                Q("Mailbox Fluctuation from 3-1-2011 to 3-31-2011"));
         },
         kMailboxes},
        Tile("dashboard senders", 0, dashboard[DASH_SENDERS]),
        Tile("dashboard recipients", 1, dashboard[DASH_RECIPIENTS]),
        Tile("dashboard mailboxes", 2, kMailboxes.mid(0, 5)),
        Tile("dashboard OWA users", 3, owaUsers),
        Tile("dashboard store files", 4, {Q("Edb File Size 89.3%"), Q("Stm File Size 10.7%")}),
        Tile("dashboard store kinds", 5, {Q("Mailbox Store 94.7%"), Q("Public Store 5.3%")}),
    };
}

// ---- the places ----------------------------------------------------------------------------

// The report views' area and the dashboard's, in the main window at its first size (1024 x 720)
// and maximised on a screen of 1920 x 1080.
struct WindowSize
{
    QSize reports;
    QSize dashboard;
};
const WindowSize kFirstWindow{{759, 616}, {1022, 618}};
const WindowSize kMaximised{{1655, 936}, {1918, 938}};

// A chart drawn with its owner alive.
struct DrawnChart
{
    std::unique_ptr<QWidget> owner; // the pane, or the dashboard
    CChartControl* control = nullptr;
    QString title;                  // the title the chart draws, empty for none
};

// The window's event loop, until the charts have laid themselves out for their sizes (each
// round of a chart's layout may ask for another).
void Settle()
{
    for (int round = 0; round < 10; ++round)
        QApplication::processEvents();
}

int ScrollBarWidth()
{
    QScrollBar bar(Qt::Vertical);
    return bar.sizeHint().width();
}

// The case's chart drawn by its owner laid out as the window lays it out for an area of the
// size given (the pane's own size when none).
DrawnChart DrawCase(const ChartCase& c, const std::optional<WindowSize>& window)
{
    DrawnChart drawn;
    if (c.owner == Owner::Tile) {
        auto view = std::make_unique<CExchDashView>();
        view->resize(window ? window->dashboard : kFirstWindow.dashboard);
        view->show();
        QApplication::processEvents();
        const int types[] = {TILE_TOP_SENDERS, TILE_TOP_RECEIVERS, TILE_TOP_MAILBOXES,
                             TILE_TOP_OWA_USERS, TILE_STORE_FILES, TILE_STORE_TYPES};
        for (int i = 0; i < 6; ++i)
            view->Tile(i)->SetTileType(types[i]);
        view->DrawTiles(Dashboard());
        Settle();
        drawn.control = view->Tile(c.chart)->ChartControl();
        drawn.owner = std::move(view);
        return drawn;
    }
    const QSize area = window ? window->reports : kFirstWindow.reports;
    QRect place;
    std::unique_ptr<QWidget> pane;
    if (c.owner == Owner::GraphPane) {
        place = CBuiltInGraphTabGridView::ChartPlace(c.reportId, c.chart == 0, area, ScrollBarWidth());
        pane = std::make_unique<CBarView>();
    } else {
        place = CBuiltInPieGraphTabView::ChartPlace(c.reportId, c.chart, area, ScrollBarWidth());
        pane = c.chart >= 2 ? std::unique_ptr<QWidget>(std::make_unique<CPiView>())
                            : std::unique_ptr<QWidget>(std::make_unique<CLineView>());
    }
    EXPECT_FALSE(place.isEmpty()) << c.name;
    pane->resize(place.size());
    pane->show();
    c.draw(*pane);
    Settle();
    drawn.control = c.owner == Owner::GraphPane ? static_cast<CBarView&>(*pane).ChartControl()
                                                : static_cast<CChartPane&>(*pane).ChartControl();
    drawn.owner = std::move(pane);
    return drawn;
}

// What a place makes of a chart: where its texts are measured, how the reader sees them.
struct Measured
{
    QList<DrawnText> texts;
    QRectF room;
    double shown = 1.0;
    std::function<QImage()> picture; // what a person looks at
};

using PlaceDrawing = std::function<std::optional<Measured>(const ChartCase&, const DrawnChart&)>;

struct Place
{
    const char* name;
    std::optional<WindowSize> window; // the window the case's owner is laid out in
    PlaceDrawing draw;
};

// The chart as the window shows it: the chart control's own painting.
Measured OnScreen(const DrawnChart& drawn)
{
    CChartControl* control = drawn.control;
    Measured m;
    m.room = QRectF(QPointF(0, 0), QSizeF(control->size()));
    m.texts = DrawnTexts(control->size(), ScreenDotsPerInch(), [control](QPainter& p) { control->render(&p); });
    m.picture = [control] { return control->grab().toImage(); };
    return m;
}

// A picture laid out at a size, drawn at density picture pixels for each of its pixels.
Measured Picture(const DrawnChart& drawn, QSize layout, double density, double shown)
{
    Measured m;
    const QSize pixels(qRound(layout.width() * density), qRound(layout.height() * density));
    m.room = QRectF(QPointF(0, 0), QSizeF(pixels));
    m.shown = shown;
    m.texts = DrawnTexts(pixels, ScreenDotsPerInch() * density, [&](QPainter& p) {
        drawn.control->PrintInto(p, m.room);
    });
    const CChartControl* control = drawn.control;
    m.picture = [control, layout, density] { return control->Render(layout, density); };
    return m;
}

// The chart's place among the pictures of its report's save.
int PictureIndex(const ChartCase& c)
{
    if (c.owner == Owner::PiePane)
        return c.reportId == 33 ? c.chart - 2 : c.chart;
    const bool twoCharts = !CBuiltInGraphTabGridView::ChartPlace(c.reportId, true, kFirstWindow.reports, 0).isEmpty();
    return twoCharts ? c.chart : 0;
}

// The size and density the case's owner saves its picture at for a save into `target`.
std::optional<Measured> SavedPicture(const ChartCase& c, const DrawnChart& drawn, const ChartSaveTarget& target,
                                     bool scheduled)
{
    const double density = PagePictureDensity(target);
    const double shown = density > 1 ? 1 / density : 1.0;
    const QSize page = PagePictureSize(target, c.reportId, PictureIndex(c), c.reportId == 33 ? 2 : 0);
    switch (c.owner) {
    case Owner::GraphPane:
        return Picture(drawn, static_cast<CBarView&>(*drawn.owner).PictureSize(target.jpeg, c.reportId, scheduled, page),
                       density, shown);
    case Owner::PiePane:
        return Picture(drawn, static_cast<CChartPane&>(*drawn.owner).PictureSize(scheduled, page), density, shown);
    case Owner::Tile:
        // The dashboard is saved by a person only.
        if (scheduled)
            return std::nullopt;
        return Picture(drawn, static_cast<CExchDashView&>(*drawn.owner).Tile(c.chart)->PictureSize(target.PageDocument()),
                       density, shown);
    }
    return std::nullopt;
}

ChartSaveTarget Target(int format, bool jpeg)
{
    ChartSaveTarget target;
    target.format = format;
    target.jpeg = jpeg;
    return target;
}

// The printed page: the chart below the page's top, or the dashboard tile's page.
Measured Printed(const ChartCase& c, const DrawnChart& drawn)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect rect(QPoint(0, 0), page.size());
    Measured m;
    m.room = rect;
    m.shown = ScreenDotsPerInch() / printer.resolution();
    const CChartControl* control = drawn.control;
    const bool tile = c.owner == Owner::Tile;
    const auto print = [control, tile](QPainter& p, const QRect& page) {
        if (tile)
            PrintTilePage(p, page, Q("Tolvane - Tessarin"), Q("Top 5 Senders by Number of Messages"), control);
        else
            PrintChartPage(p, page, control);
    };
    m.texts = DrawnTexts(page.size(), printer.resolution(), [&](QPainter& p) { print(p, rect); });
    const QSize screen = (QSizeF(page.size()) * m.shown).toSize();
    m.picture = [print, screen] {
        QImage image(screen, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setDotsPerMeterX(qRound(ScreenDotsPerInch() / 0.0254));
        image.setDotsPerMeterY(qRound(ScreenDotsPerInch() / 0.0254));
        QPainter p(&image);
        print(p, QRect(QPoint(0, 0), screen));
        return image;
    };
    return m;
}

const Place kPlaces[] = {
    {"window at its first size", kFirstWindow, [](const ChartCase&, const DrawnChart& d) { return OnScreen(d); }},
    {"maximised window", kMaximised, [](const ChartCase&, const DrawnChart& d) { return OnScreen(d); }},
    {"printed", std::nullopt, [](const ChartCase& c, const DrawnChart& d) { return Printed(c, d); }},
    {"scheduled PDF", std::nullopt,
     [](const ChartCase& c, const DrawnChart& d) { return SavedPicture(c, d, Target(kExportChartPdf, true), true); }},
    {"scheduled Word or HTML", std::nullopt,
     [](const ChartCase& c, const DrawnChart& d) { return SavedPicture(c, d, Target(kExportWord, false), true); }},
    {"saved as PDF", std::nullopt,
     [](const ChartCase& c, const DrawnChart& d) { return SavedPicture(c, d, Target(kExportChartPdf, true), false); }},
    {"saved as Word", std::nullopt,
     [](const ChartCase& c, const DrawnChart& d) { return SavedPicture(c, d, Target(kExportWord, false), false); }},
};

} // namespace

TEST(ChartTexts, EveryChartReadsWholeEverywhereItIsDrawn)
{
    QStringList faults;
    for (const Place& place : kPlaces) {
        for (const ChartCase& c : ChartCases()) {
            const DrawnChart drawn = DrawCase(c, place.window);
            ASSERT_NE(drawn.control, nullptr) << c.name;
            const std::optional<Measured> m = place.draw(c, drawn);
            if (!m)
                continue;
            TextRules rules;
            rules.room = m->room;
            rules.shown = m->shown;
            rules.whole = c.whole;
            rules.largest = ChartTitle(drawn.control->Chart());
            for (const QString& fault : DrawnTextFaults(m->texts, rules))
                faults << QStringLiteral("%1, %2: %3").arg(Q(c.name), Q(place.name), fault);
            if (const QString dir = qEnvironmentVariable("TSN_SCREENSHOT_DIR"); !dir.isEmpty())
                m->picture().save(QStringLiteral("%1/chart-%2-%3.png")
                                      .arg(dir, Q(c.name), Q(place.name))
                                      .replace(u' ', u'-')
                                      .replace(u',', u'-'));
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(u'\n').toStdString();
}

// Long names break where a reader expects them to: between words, an address after its
// at-sign, a domain user after the domain; a break the text brings stays, and a word that has
// nowhere to break stays whole.
TEST(ChartTexts, LongNamesBreakWhereAReaderExpects)
{
    QFont font;
    font.setPointSize(10);
    const QFontMetricsF metrics(font);
    const struct
    {
        const char* text;
        const char* widthOf; // the room: as wide as this text
        QStringList lines;
    } cases[] = {
        {"Mailbox Store 2 (EXCH1)", "Mailbox Store 2", {Q("Mailbox Store 2"), Q("(EXCH1)")}},
        {"ann.archer@tolvane.test", "ann.archer@", {Q("ann.archer@"), Q("tolvane.test")}},
        {"TOLVANE\\clara.whitfield", "clara.whitfield", {Q("TOLVANE\\"), Q("clara.whitfield")}},
        {"robert.fitzgerald-smythe@x.test", "robert.fitzgerald-", {Q("robert.fitzgerald-"), Q("smythe@x.test")}},
        {"Items<br>older than a year", "Items older than a year", {Q("Items"), Q("older than a year")}},
        {"Conversation History", "Conv", {Q("Conversation"), Q("History")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BreakIntoLines(Q(c.text), font, metrics.horizontalAdvance(Q(c.widthOf))), c.lines) << c.text;
}

// The labels under a category axis keep their whole names as long as any way fits: a smaller
// font, then a steeper angle, then a flatter one; only where nothing fits are they cut.
TEST(ChartTexts, CategoryLabelsTryEveryWayBeforeTheyAreCut)
{
    QFont font;
    font.setPointSize(11);
    const QStringList stores{Q("Mailbox Store (EXCH1)"), Q("Public Folder Store (EXCH1)"), Q("Journal")};
    const QStringList dates{Q("12/17/2010"), Q("5/1/2010")};
    const QFontMetricsF metrics(font);
    const double longest = metrics.horizontalAdvance(stores[1]);
    const double line = metrics.lineSpacing();
    const struct
    {
        const char* name;
        QStringList labels;
        int angle;
        double slot, band;
        int angleOut;
        bool smaller, cut;
    } cases[] = {
        {"wide slots: level, as asked", stores, 0, 300, 40, 0, false, false},
        {"a little narrow: level, smaller", stores, 0, longest * 0.85 + 4, line, 0, true, false},
        {"narrow: on end", stores, 0, line + 4, longest + 10, 90, false, false},
        {"on end, a low band under wide slots: level", dates, 90, 150, 30, 0, false, false},
        {"no room at all: cut", stores, 0, 12, 12, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CategoryLabelPlan plan = PlanCategoryLabels(c.labels, font, c.angle, c.slot, c.band);
        EXPECT_EQ(plan.angle, c.angleOut);
        EXPECT_EQ(plan.pointSize < 11, c.smaller) << plan.pointSize;
        EXPECT_GE(plan.pointSize, 7);
        EXPECT_EQ(plan.cut, c.cut);
        ASSERT_EQ(plan.texts.size(), c.labels.size());
        if (!c.cut) {
            EXPECT_LE(plan.band, c.band);
            for (qsizetype i = 0; i < c.labels.size(); ++i)
                EXPECT_EQ(QString(plan.texts[i]).replace(u'\n', u' '), c.labels[i]);
        }
    }
}
