// The dashboard offscreen: six tiles from a cache file (or "(No Data Found)"), their places,
// the pictures a person can look at, the save through the chart exporter, and the printout.

#include "../../platform/sqlserver/EmbeddedTestDatabase.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "reports/usage/DashboardData.h"
#include "support/FakeMainFrame.h"
#include "support/TestHome.h"
#include "views/analysis/DashGraph.h"
#include "views/analysis/DashView.h"
#include "views/charts/ChartControl.h"
#include "views/charts/ChartPrinting.h"
#include "views/charts/ChartSave.h"
#include "views/builtin/PdfTools.h"
#include "platform/win/LogonUser.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QAbstractAxis>
#include <QAbstractSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QLegend>
#include <QLegendMarker>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// A picture a person can look at: the size asked for and more than a few colours.
void ExpectPicture(const QImage& image, QSize size)
{
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), size);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
}

// Pictures also land in TSN_SCREENSHOT_DIR when it is set, for a person to look at.
void Keep(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("TSN_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(dir + QLatin1Char('/') + name);
}

DashboardData SampleData()
{
    DashboardData d;
    d[DASH_SENDERS] = QStringList{Q("ann.archer@tolvane.test"), Q("bob@tolvane.test"), Q("cy@tolvane.test")};
    d[DASH_SENDER_COUNTS] = QStringList{Q("37"), Q("20"), Q("5")};
    d[DASH_RECIPIENTS] = QStringList{Q("bob@tolvane.test"), Q("ann.archer@tolvane.test")};
    d[DASH_RECIPIENT_COUNTS] = QStringList{Q("12"), Q("9")};
    d[DASH_MAILBOX_NAMES] = QStringList{Q("Ann Archer"), Q("Bob Baker"), Q("Small")};
    d[DASH_MAILBOX_SIZES] = QStringList{Q("524288000"), Q("104857600"), Q("1048575")};
    d[DASH_OWA_USERS] = QStringList{Q("TOLVANE\\aarcher"), Q("bbaker")};
    d[DASH_OWA_COUNTS] = QStringList{Q("14"), Q("3")};
    d[DASH_EDB_MB] = QStringList{Q("800")};
    d[DASH_STM_MB] = QStringList{Q("200")};
    d[DASH_STORE_TYPES] = QStringList{Q("1"), Q("0")};
    d[DASH_STORE_TYPE_MB] = QStringList{Q("700"), Q("300")};
    d[DASH_QUERY_OUTCOMES] = QStringList(6);
    return d;
}

class DashViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMessageSink([this](const MessageRequest& r) {
            m_messages << r.text;
            return UnattendedAnswer(r.style);
        });
        m_view.SetViewHost(&m_frame);
        m_view.resize(1000, 600);
        SendMessage(&m_view, WM_INITIALUPDATE);
        m_view.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        SetMessageSink({});
        SetChartSaveDialogHook({});
        SetPrintDialogHook({});
    }
    TestHome m_home;
    FakeMainFrame m_frame;
    CExchDashView m_view;
    QStringList m_messages;
};

TEST_F(DashViewTest, SixTilesFromTheCacheInTheirPlaces)
{
    ASSERT_TRUE(WriteDashboardCache(SampleData(), Q("EX1")));
    EXPECT_EQ(m_frame.flags.m_bDashboardChanged, 1); // set by the first update
    EXPECT_EQ(SendMessage(&m_view, UWM_REFRESH_VIEW), 1);
    EXPECT_EQ(m_frame.flags.m_bDashboardChanged, 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(m_view.Tile(i)->HasChart()) << i;
        EXPECT_FALSE(m_view.Tile(i)->GetTitle().contains(Q("(No Data Found)"))) << i;
    }
    EXPECT_EQ(m_view.Tile(0)->geometry(), QRect(15, 25, 479, 248));
    EXPECT_EQ(m_view.Tile(1)->geometry(), QRect(506, 25, 479, 248));
    EXPECT_EQ(m_view.Tile(4)->geometry(), QRect(15, 285, 479, 248));
    EXPECT_EQ(m_view.Tile(5)->geometry(), QRect(506, 285, 479, 248));
    EXPECT_EQ(m_view.Tile(2)->geometry(), QRect(15, 545, 479, 248));
    EXPECT_EQ(m_view.Tile(3)->geometry(), QRect(506, 545, 479, 248));
    EXPECT_TRUE(m_view.Tile(4)->ChartControl()->IsPyramid());

    // Without the reload flag a refresh changes nothing.
    EXPECT_EQ(SendMessage(&m_view, UWM_REFRESH_VIEW), 0);
    EXPECT_TRUE(m_view.Tile(0)->HasChart());

    QApplication::processEvents();
    const QImage shot = m_view.grab().toImage();
    ExpectPicture(shot, QSize(1000, 600));
    Keep(shot, Q("dashboard.png"));
    const QImage pyramid = m_view.Tile(5)->ChartControl()->Render(QSize(550, 250));
    ExpectPicture(pyramid, QSize(550, 250));
    Keep(pyramid, Q("dashboard-pyramid.png"));
}

// What a tile shows, as text: the title, the category below the columns ("x:User"), the axis
// title beside them ("y:Count"), and each column or pyramid band with its figure ("bob=20").
QStringList TileFigures(const CStaticDashGraph& tile)
{
    QStringList out{tile.GetTitle()};
    const CChartControl* chart = tile.ChartControl();
    if (!tile.HasChart() || chart == nullptr)
        return out;
    if (chart->IsPyramid()) {
        const PyramidData& p = chart->Pyramid();
        for (int i = 0; i < p.labels.size(); ++i)
            out << p.labels[i] + Q("=") + QString::number(p.values.value(i));
        return out;
    }
    for (QAbstractAxis* axis : chart->Chart()->axes(Qt::Horizontal)) {
        auto* categories = qobject_cast<QBarCategoryAxis*>(axis);
        out << Q("x:") + (categories ? categories->categories().join(u'|') : axis->titleText());
    }
    for (const QAbstractAxis* axis : chart->Chart()->axes(Qt::Vertical))
        out << Q("y:") + axis->titleText();
    for (const QAbstractSeries* series : chart->Chart()->series()) {
        if (const auto* bars = qobject_cast<const QBarSeries*>(series))
            for (const QBarSet* set : bars->barSets())
                out << set->label() + Q("=") + QString::number(set->at(0));
    }
    return out;
}

// Each tile draws its own lists, read back through the cache: senders and recipients (and the
// other tiles) share no name nor figure, so a tile that drew another's list is seen.
TEST_F(DashViewTest, EachTileDrawsItsOwnFigures)
{
    DashboardData d = SampleData();
    d[DASH_SENDERS] = QStringList{Q("ann"), Q("bob"), Q("cy")};
    d[DASH_RECIPIENTS] = QStringList{Q("dora"), Q("ed")};
    d[DASH_MAILBOX_NAMES] = QStringList{Q("Ann Archer"), Q("Bob Baker")};
    d[DASH_MAILBOX_SIZES] = QStringList{Q("524288000"), Q("104857600")};
    d[DASH_OWA_USERS] = QStringList{Q("TOLVANE\\frida"), Q("gus")};
    ASSERT_TRUE(WriteDashboardCache(d, Q("EX1")));
    DashboardData loaded;
    ASSERT_TRUE(LoadDashboardCache(loaded, Q("EX1")));
    m_view.DrawTiles(loaded);

    const QList<QStringList> expected = {
        {Q("Top 5 Senders by Number of Messages"), Q("x:User"), Q("y:Count"), Q("ann=37"), Q("bob=20"), Q("cy=5")},
        {Q("Top 5 Receivers by Number of Messages"), Q("x:User"), Q("y:Count"), Q("dora=12"), Q("ed=9")},
        {Q("Top 5 Mailboxes by Size"), Q("x:Mailbox"), Q("y:Size(MB)"), Q("Ann Archer=500"), Q("Bob Baker=100")},
        {Q("Top 5 OWA Users by Usage Count"), Q("x:User"), Q("y:Count"), Q("frida=14"), Q("gus=3")},
        {Q("Information Store by EDB and STM Size"), Q("Edb File Size=800"), Q("Stm File Size=200")},
        {Q("Information Store by Mailbox Store and Public Store Size"), Q("Mailbox Store=700"), Q("Public Store=300")},
    };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(TileFigures(*m_view.Tile(i)), expected[i]) << "tile " << i;
}

TEST_F(DashViewTest, MissingOrEmptyDataShowsNoDataOnEveryTile)
{
    EXPECT_EQ(SendMessage(&m_view, UWM_REFRESH_VIEW), 1); // no cache file at all
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(m_view.Tile(i)->HasChart()) << i;
        EXPECT_TRUE(m_view.Tile(i)->GetTitle().endsWith(Q("(No Data Found)"))) << i;
    }
    EXPECT_EQ(m_view.Tile(0)->GetTitle(), Q("Top 5 Senders by Number of Messages(No Data Found)"));
    EXPECT_EQ(SendMessage(&m_view, UWM_PRINT_REPORT), 0);

    // A store-kind total of "0" first is no data; EDB and STM both 0 likewise.
    DashboardData d = SampleData();
    d[DASH_STORE_TYPE_MB] = QStringList{Q("0"), Q("300")};
    d[DASH_EDB_MB] = QStringList{Q("0")};
    d[DASH_STM_MB] = QStringList{Q("0")};
    m_view.DrawTiles(d);
    EXPECT_TRUE(m_view.Tile(5)->NoData());
    EXPECT_TRUE(m_view.Tile(4)->NoData());
    EXPECT_TRUE(m_view.Tile(0)->HasChart());
}

// Values under the unit are shown, not dropped: mailboxes under a megabyte have their columns,
// stores under a megabyte their pyramids; a store kind that holds everything fills its
// pyramid to the base.
TEST_F(DashViewTest, ValuesUnderTheUnitAreShown)
{
    DashboardData d = SampleData();
    d[DASH_MAILBOX_NAMES] = QStringList{Q("Ann Archer"), Q("Tiny")};
    d[DASH_MAILBOX_SIZES] = QStringList{Q("524288"), Q("104858")};
    d[DASH_EDB_MB] = QStringList{Q("0.75")};
    d[DASH_STM_MB] = QStringList{Q("0")};
    d[DASH_STORE_TYPES] = QStringList{Q("1")};
    d[DASH_STORE_TYPE_MB] = QStringList{Q("0.75")};
    m_view.DrawTiles(d);
    QApplication::processEvents();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(m_view.Tile(i)->HasChart() && !m_view.Tile(i)->NoData()) << i;

    const CChartControl* mailboxes = m_view.Tile(2)->ChartControl();
    const auto* columns = qobject_cast<QAbstractBarSeries*>(mailboxes->Chart()->series().value(0));
    ASSERT_NE(columns, nullptr);
    QList<double> values;
    for (const QBarSet* set : columns->barSets())
        values << set->at(0);
    EXPECT_EQ(values, (QList<double>{0.5, 0.1}));
    // Each column stands above the axis: its colour fills more than a sliver of the tile.
    const QImage tile = mailboxes->Render();
    Keep(tile, Q("dashboard-small-mailboxes.png"));
    for (const QBarSet* set : columns->barSets()) {
        int pixels = 0;
        for (int y = 0; y < tile.height(); ++y)
            for (int x = 0; x < tile.width(); ++x)
                pixels += tile.pixel(x, y) == set->brush().color().rgb();
        EXPECT_GT(pixels, 100) << set->label().toStdString();
    }

    for (int i : {4, 5}) {
        const QImage pyramid = m_view.Tile(i)->ChartControl()->Render(QSize(550, 250));
        Keep(pyramid, QStringLiteral("dashboard-whole-pyramid-%1.png").arg(i));
        const QRect inked = InkedBox(pyramid);
        EXPECT_GT(inked.bottom(), 250 - 14) << i;
        EXPECT_TRUE(ChartTextsAt(*m_view.Tile(i)->ChartControl(), QSize(550, 250)).contains(Q("100.0%"))) << i;
    }
}

// The legends of the column tiles read whole at the tile's size, in a dashboard as large as the
// main window gives it and in a smaller one, and at the documents' size: each name whole, on
// one line or on more.
TEST_F(DashViewTest, LegendsShowTheirNamesWhole)
{
    DashboardData d = SampleData();
    d[DASH_SENDERS] = QStringList{Q("ann.archer@tolvane.test"), Q("bartholomew@tolvane.test"), Q("cy@tolvane.test")};
    for (const QSize view : {QSize(1000, 600), QSize(760, 520)})
    for (int i : {0, 1, 2, 3}) {
        SCOPED_TRACE(view.width());
        SCOPED_TRACE(i);
        m_view.resize(view);
        m_view.DrawTiles(d);
        QApplication::processEvents();
        const CChartControl* chart = m_view.Tile(i)->ChartControl();
        ASSERT_NE(chart->Chart(), nullptr);
        for (const QSize size : {chart->size(), QSize(550, 250)}) {
            const QString texts = ChartTextsAt(*chart, size);
            for (const QLegendMarker* marker : chart->Chart()->legend()->markers())
                EXPECT_TRUE(QString(texts).remove(u' ').contains(QString(marker->label()).remove(u' ')))
                    << marker->label().toStdString() << " at " << size.width() << "x" << size.height() << ": "
                    << texts.toStdString();
        }
    }
}

// The pyramids' legends read whole in the tile: an entry of some 20 characters ("Edb File Size
// 100.0%") ends inside the tile's margin instead of being cut at the edge of a fixed share.
TEST_F(DashViewTest, PyramidLegendsShowTheirEntriesWhole)
{
    DashboardData d = SampleData();
    d[DASH_EDB_MB] = QStringList{Q("800")};
    d[DASH_STM_MB] = QStringList{Q("0")};
    for (const QSize view : {QSize(1000, 600), QSize(680, 480)}) {
        SCOPED_TRACE(view.width());
        m_view.resize(view);
        m_view.DrawTiles(d);
        QApplication::processEvents();
        for (int i : {4, 5}) {
            SCOPED_TRACE(i);
            const CChartControl* chart = m_view.Tile(i)->ChartControl();
            const QString pdf = m_home.Path() + QStringLiteral("pyramid-%1-%2.pdf").arg(view.width()).arg(i);
            WriteChartPdfAt(*chart, chart->size(), pdf);
            const double right = chart->width() * 72.0 / ScreenDotsPerInch();
            const QString text = PageText(pdf, 1);
            EXPECT_TRUE(text.contains(i == 4 ? Q("Edb File Size 100.0%") : Q("Public Store 30.0%"))) << text.toStdString();
            for (const PdfWord& word : PdfWords(pdf, 1))
                EXPECT_LE(word.box.right(), right - 10 * 72.0 / ScreenDotsPerInch() + 0.5) << word.text.toStdString();
            Keep(chart->Render(), QStringLiteral("pyramid-%1-%2.png").arg(view.width()).arg(i));
        }
    }
}

TEST_F(DashViewTest, SavesAsPdfAndPrintsSevenPages)
{
    ASSERT_TRUE(WriteDashboardCache(SampleData(), Q("EX1")));
    SendMessage(&m_view, UWM_REFRESH_VIEW);
    const QString out = m_home.Path() + Q("out/dash");
    QDir().mkpath(m_home.Path() + Q("out"));
    SetChartSaveDialogHook([&](QString& file, int& type) {
        file = out;
        type = 3;
        return true;
    });
    EXPECT_EQ(SendMessage(&m_view, UWM_SAVE_REPORT), 1);
    EXPECT_TRUE(QFile::exists(out + Q(".pdf")));
    EXPECT_EQ(m_messages.value(0), Q("Report saved successfully."));

    const QString printed = m_home.Path() + Q("out/printed.pdf");
    SetPrintDialogHook([&](QPrinter& printer, bool) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    });
    // Started without $USER (as a scheduled task may be), the account still comes from the system.
    const QByteArray user = qgetenv("USER");
    qunsetenv("USER");
    EXPECT_EQ(SendMessage(&m_view, UWM_PRINT_REPORT), 1);
    qputenv("USER", user);
    QProcess info;
    info.start(Q("pdfinfo"), {printed});
    ASSERT_TRUE(info.waitForFinished());
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(Q("Pages:\\s+7"))));
    QProcess text;
    text.start(Q("pdftotext"), {printed, Q("-")});
    ASSERT_TRUE(text.waitForFinished());
    const QString all = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(all.contains(Q("Top 5 Senders by Number of Messages")));
    EXPECT_TRUE(all.contains(Q("Server Name:")));

    // The first page is the dashboard's own: "Dash View" and its four lines.
    const QString first = RunTool(Q("pdftotext"), {Q("-f"), Q("1"), Q("-l"), Q("1"), printed, Q("-")});
    EXPECT_TRUE(first.contains(Q("Dash View"))) << first.toStdString();
    EXPECT_TRUE(first.contains(Q("Generated by:")));
    EXPECT_TRUE(first.contains(LogonUserName())) << first.toStdString();
    EXPECT_TRUE(first.contains(Q("EX1")));
    EXPECT_FALSE(first.contains(Q("Report title:")));
    EXPECT_FALSE(first.contains(Q("FILTERS")));
    // Every page legible: no word under 6 points.
    for (int page = 1; page <= 7; ++page) {
        EXPECT_GT(PdfWords(printed, page).size(), 2) << page;
        EXPECT_EQ(UnreadableWords(printed, page), QStringList()) << page;
    }
    KeepPdfPages(printed, Q("dash-printed"));
}

// Saved as PDF and as Word, from a maximised window and from a small one: the six tiles are
// drawn at the size the documents' pages are laid out for, whatever the window.
TEST_F(DashViewTest, PageDocumentsTakeTheTilesAtTheirPageSize)
{
    ASSERT_TRUE(WriteDashboardCache(SampleData(), Q("EX1")));
    SendMessage(&m_view, UWM_REFRESH_VIEW);
    QDir().mkpath(m_home.Path() + Q("out"));
    for (const QSize window : {QSize(1920, 1000), QSize(1000, 600)}) {
        SCOPED_TRACE(window.width());
        m_view.resize(window);
        QApplication::processEvents();
        const QString out = m_home.Path() + QStringLiteral("out/dash-%1").arg(window.width());
        for (const int type : {3, 1}) {
            SetChartSaveDialogHook([&](QString& file, int& t) {
                file = out;
                t = type;
                return true;
            });
            EXPECT_EQ(SendMessage(&m_view, UWM_SAVE_REPORT), 1);
        }
        QList<QSize> pdf;
        for (const PdfPicture& picture : PdfPictures(out + Q(".pdf")))
            pdf << picture.pixels;
        EXPECT_EQ(pdf, QList<QSize>(6, QSize(550, 250)));
        // Word takes the goal in twips; the tiles come out in their own shape, as high as the
        // document's page is laid out for, two tiles and their spacers a page: 2.3 inches.
        const QList<RtfPicture> word = RtfPictures(out + Q(".doc"));
        EXPECT_EQ(word.size(), 6);
        for (const RtfPicture& picture : word) {
            EXPECT_EQ(picture.goal, picture.pixels * 15);
            EXPECT_EQ(picture.scaleX, picture.scaleY);
            EXPECT_NEAR(picture.Shown().height(), 2.3, 0.05);
        }
    }
    EXPECT_EQ(m_messages, QStringList(4, Q("Report saved successfully.")));
}

// A tile's picture that cannot be written (its place taken by a folder) fails the save: no page
// refers to a missing picture, and the user is not told that the report was saved.
TEST_F(DashViewTest, APictureThatCannotBeWrittenFailsTheSave)
{
    ASSERT_TRUE(WriteDashboardCache(SampleData(), Q("EX1")));
    SendMessage(&m_view, UWM_REFRESH_VIEW);
    const QString stem = m_home.Path() + Q("out/dash");
    QDir().mkpath(stem + Q("/Image/103.bmp"));
    SetChartSaveDialogHook([&](QString& file, int& type) {
        file = stem;
        type = 2;
        return true;
    });
    EXPECT_EQ(SendMessage(&m_view, UWM_SAVE_REPORT), 1);
    EXPECT_TRUE(m_messages.value(0).endsWith(Q("Report was not be saved."))) << m_messages.value(0).toStdString();
    EXPECT_FALSE(QFile::exists(stem + Q("/dash.html")));
}

// A dashboard with data on two of its six tiles saved as HTML: the page shows the two
// pictures the save wrote, each at its own size, and refers to none for the four tiles without
// data, whose titles say so.
TEST_F(DashViewTest, AnHtmlPageShowsOnlyThePicturesThatWereWritten)
{
    DashboardData d;
    const DashboardData sample = SampleData();
    for (const int key : {DASH_SENDERS, DASH_SENDER_COUNTS, DASH_RECIPIENTS, DASH_RECIPIENT_COUNTS})
        d[key] = sample[key];
    d[DASH_QUERY_OUTCOMES] = QStringList(6);
    ASSERT_TRUE(WriteDashboardCache(d, Q("EX1")));
    SendMessage(&m_view, UWM_REFRESH_VIEW);
    const QString stem = m_home.Path() + Q("out/dash");
    SetChartSaveDialogHook([&](QString& file, int& type) {
        file = stem;
        type = 2;
        return true;
    });
    EXPECT_EQ(SendMessage(&m_view, UWM_SAVE_REPORT), 1);
    EXPECT_EQ(m_messages, QStringList{Q("Report saved successfully.")});
    QStringList referred;
    for (const HtmlPicture& picture : HtmlPictures(stem + Q("/dash.html"))) {
        referred << picture.source;
        EXPECT_FALSE(picture.pixels.isEmpty()) << picture.source.toStdString();
        EXPECT_EQ(picture.shown, picture.pixels) << picture.source.toStdString();
    }
    EXPECT_EQ(referred, (QStringList{Q("./Image/101.bmp"), Q("./Image/102.bmp")}));
    QFile page(stem + Q("/dash.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll().count("(No Data Found)"), 4);
}

TEST_F(DashViewTest, AFailedSaveExplainsItselfInWindowsTerms)
{
    ASSERT_TRUE(WriteDashboardCache(SampleData(), Q("EX1")));
    SendMessage(&m_view, UWM_REFRESH_VIEW);
    m_home.WriteFile(Q("afile"), "x");
    SetChartSaveDialogHook([&](QString& file, int& type) {
        file = m_home.Path() + Q("afile/dash"); // a folder that is a file
        type = 3;
        return true;
    });
    EXPECT_EQ(SendMessage(&m_view, UWM_SAVE_REPORT), 1);
    EXPECT_EQ(m_messages.value(0),
              Q("Error:3-The system cannot find the path specified.\r\nReport was not be saved."));
}

} // namespace

namespace {

// The dashboard checks and builds its cache on a thread of its own; the tiles are drawn
// again from the new file when it ends.
void WaitForTheBuild(const CExchDashView& view)
{
    QElapsedTimer clock;
    clock.start();
    while (view.IsBuilding() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(view.IsBuilding());
}

// The frame's connection to the database, and the settings it was made from.
void Connect(FakeMainFrame& frame, const EmbeddedTestDatabase& database)
{
    frame.settings.m_strSqlServerName = QStringLiteral("(embedded)");
    frame.settings.m_strDatabaseName = database.Name();
    ASSERT_TRUE(frame.db.Open(database.ConnectionString(), 15, 30));
}

// A cache file that cannot be read is built anew from the database when the dashboard shows.
TEST(DashViewCache, ADamagedCacheIsBuiltAnew)
{
    EmbeddedTestDatabase database;
    FakeMainFrame frame;
    Connect(frame, database);
    QDir().mkpath(QFileInfo(DashboardCacheFile(Q("EX1"))).path());
    QFile file(DashboardCacheFile(Q("EX1")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x05\x00\x03", 3)); // five texts promised, none there
    file.close();
    DashboardData data;
    ASSERT_FALSE(LoadDashboardCache(data, Q("EX1")));

    CExchDashView view;
    view.SetViewHost(&frame);
    view.resize(1000, 600);
    SendMessage(&view, WM_INITIALUPDATE);
    EXPECT_EQ(SendMessage(&view, UWM_REFRESH_VIEW), 1);
    WaitForTheBuild(view);
    EXPECT_TRUE(LoadDashboardCache(data, Q("EX1")));
    EXPECT_TRUE(view.Tile(0)->NoData()); // the database holds no scan
}

} // namespace

namespace {

// Scans that ran without the window (scheduled ones) leave the cache behind; the dashboard
// builds it again when the server's last scan is newer, and only then.
TEST(DashViewCache, ACacheOlderThanTheLastScanIsBuiltAnew)
{
    EmbeddedTestDatabase database;
    FakeMainFrame frame;
    frame.currentServer = Q("EX1");
    Connect(frame, database);
    ASSERT_TRUE(frame.db.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_SCAN_INFO VALUES (?, 1, ?, ?)"),
                                    {QStringLiteral("2030-06-01 10:00:00"), Q("corp"), Q("EX1")}));
    struct Case { const char* cacheTime; bool rebuilt; };
    for (const Case c : {Case{"2030-06-01 11:00:00", false}, Case{"2030-06-01 09:00:00", true}}) {
        ASSERT_TRUE(WriteDashboardCache(SampleData(), Q("EX1")));
        QFile cache(DashboardCacheFile(Q("EX1")));
        ASSERT_TRUE(cache.open(QIODevice::ReadWrite));
        ASSERT_TRUE(cache.setFileTime(QDateTime::fromString(Q(c.cacheTime), Q("yyyy-MM-dd HH:mm:ss")),
                                      QFileDevice::FileModificationTime));
        cache.close();
        CExchDashView view;
        view.SetViewHost(&frame);
        view.resize(1000, 600);
        SendMessage(&view, WM_INITIALUPDATE);
        EXPECT_EQ(SendMessage(&view, UWM_REFRESH_VIEW), 1);
        WaitForTheBuild(view);
        // The database's scan holds no rows: a rebuilt cache shows no data.
        EXPECT_EQ(view.Tile(0)->NoData(), c.rebuilt) << c.cacheTime;
    }
    // No cache at all beside a scan is built too.
    QFile::remove(DashboardCacheFile(Q("EX1")));
    EXPECT_TRUE(IsDashboardCacheBehindLastScan(frame.db, Q("EX1")));
    EXPECT_FALSE(IsDashboardCacheBehindLastScan(frame.db, Q("EX2")));
}

TEST(DashTile, NoDataIsDrawnInsideTheChartAreaBelowTheTitle)
{
    CStaticDashGraph tile;
    tile.SetTitle(Q("Top 5 Senders by Number of Messages"));
    tile.ShowColumns({}, {}, Q("Sender"), Q("Messages")); // no data, before the tab is first shown
    tile.resize(479, 248);
    tile.show(); // the tab comes up at last
    QApplication::processEvents();
    const QLabel* caption = nullptr;
    for (const QLabel* l : tile.findChildren<QLabel*>())
        if (l->text() == Q("No Data Found"))
            caption = l;
    ASSERT_NE(caption, nullptr);
    EXPECT_FALSE(caption->isHidden());
    EXPECT_EQ(caption->geometry(), tile.ChartArea());
    EXPECT_GE(caption->geometry().top(), 31);
    EXPECT_EQ(caption->alignment(), Qt::AlignCenter);
}

} // namespace
