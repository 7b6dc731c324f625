// The traffic and web-mail chart reports through the graph and pie views, over the database a
// scheduled scan of the fixture logs filled (TrafficFixture.h lists the messages): which panes
// a report draws, their titles and values, the no-data state, the save and the printout.

#include "PdfTools.h"

#include "reports/support/TrafficFixture.h"

#include "../../platform/sqlserver/EmbeddedTestDatabase.h"

#include "data/CancelFlag.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/Utf16Text.h"
#include "support/FakeMainFrame.h"
#include "views/builtin/GraphReportView.h"
#include "views/builtin/PieReportView.h"
#include "views/charts/BarView.h"
#include "views/charts/ChartControl.h"
#include "views/charts/ChartFrame.h"
#include "views/charts/ChartPrinting.h"
#include "views/charts/ChartSave.h"
#include "views/charts/LineView.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QFile>
#include <QFileInfo>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QXYSeries>
#include <gtest/gtest.h>

namespace {

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// A chart as text: its title, then per series its name and values.
QString Describe(const CChartControl* control)
{
    if (control == nullptr || control->Chart() == nullptr)
        return Q("(none)");
    QStringList parts{ChartTitle(control->Chart())};
    for (QAbstractSeries* series : control->Chart()->series()) {
        QStringList values;
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
            for (QBarSet* set : bars->barSets()) {
                QStringList v;
                for (int i = 0; i < set->count(); ++i)
                    v << QString::number(set->at(i));
                values << set->label() + Q(":") + v.join(Q(","));
            }
        } else if (auto* xy = qobject_cast<QXYSeries*>(series)) {
            QStringList v;
            for (const QPointF& p : xy->points())
                v << QString::number(p.y());
            values << xy->name() + Q(":") + v.join(Q(","));
        } else if (auto* pie = qobject_cast<QPieSeries*>(series)) {
            // The legend names the slices.
            const QList<QLegendMarker*> markers = control->Chart()->legend()->markers(pie);
            for (int i = 0; i < pie->count(); ++i)
                values << markers.value(i)->label() + Q(":") + QString::number(pie->slices()[i]->value());
        }
        parts << values.join(Q(" "));
    }
    return parts.join(Q(" | "));
}

QString FilterDate(const QDate& d)
{
    return QStringLiteral("%1-%2-%3").arg(d.month()).arg(d.day()).arg(d.year());
}

class TrafficChartViews : public TrafficReportFixture
{
protected:
    void SetUp() override
    {
        TrafficReportFixture::SetUp();
        SetMessageSink([this](const MessageRequest& r) {
            m_messages << r.text;
            return UnattendedAnswer(r.style);
        });
        ASSERT_TRUE(m_frame.db.Open(s_database->ConnectionString(), 15, 60));
        m_frame.settings = m_settings;
        m_frame.currentServer = Q("EXCH1");
        m_graph.SetViewHost(&m_frame);
        m_graph.resize(1000, 700);
        m_pie.SetViewHost(&m_frame);
        m_pie.resize(1000, 700);
    }
    void TearDown() override
    {
        SetMessageSink({});
        SetChartSaveDialogHook({});
        SetPrintDialogHook({});
        m_frame.db.Close();
        TrafficReportFixture::TearDown();
    }
    void Period(const char* start, const char* end) { m_frame.filter.SetDateRange(false, Q(start), Q(end)); }
    // A fresh filter for the server: all dates, or the March of the fixture's traffic.
    void ReportOn(const char* server, bool march)
    {
        m_frame.currentServer = Q(server);
        m_frame.filter = CFilter();
        m_frame.filter.m_bAllDates = true;
        if (march)
            Period("3-1-2011", "3-31-2011");
    }
    void Load(CView& view, int id)
    {
        view.show();
        ASSERT_EQ(SendMessage(&view, UWM_LOAD_REPORT, id), 1);
        QApplication::processEvents();
    }
    QString PrintToPdf(CView& view, const char* name)
    {
        const QString path = s_database->Home().Path() + Q(name);
        SetPrintDialogHook([path](QPrinter& printer, bool) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        });
        EXPECT_EQ(SendMessage(&view, UWM_PRINT_REPORT), 1);
        return path;
    }
    // The Save command with the dialog answered: the file and its format (1 Word, 2 HTML, 3 PDF).
    LRESULT SaveAs(CView& view, const QString& file, int type)
    {
        SetChartSaveDialogHook([file, type](QString& f, int& t) {
            f = file;
            t = type;
            return true;
        });
        return SendMessage(&view, UWM_SAVE_REPORT_AS);
    }
    void Screenshot(QWidget& view, const char* name)
    {
        const QString dir = qEnvironmentVariable("TSN_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            view.grab().save(dir + Q("/") + Q(name));
    }

    // A report as a schedule saves it: the view never shown (the scheduled run's window stays
    // hidden), the format and the name from the schedule file. The document's path.
    QString ScheduledSave(CView& view, int id, const char* format, const char* extension)
    {
        m_frame.flags.m_bScheduledRun = 1;
        m_frame.runningSchedule = Q("Nightly");
        view.hide();
        s_database->Home().WriteFile(Q("RepScheduleDir/Nightly.ini"),
                                     EncodeUtf16Le(Q("[Nightly]\nReport Format=%1\nReport Name=Nightly\n").arg(Q(format))));
        EXPECT_EQ(SendMessage(&view, UWM_LOAD_REPORT, id), 1);
        EXPECT_EQ(SendMessage(&view, UWM_SAVE_REPORT_AS), 1);
        return GetPrivateTempFolder() + Q("Nightly") + Q(extension);
    }

    FakeMainFrame m_frame;
    CBuiltInGraphTabGridView m_graph;
    CBuiltInPieGraphTabView m_pie;
    QStringList m_messages;
};

// The graph view's traffic and web-mail reports: delivery delays in the default buckets of
// seconds (-3 and 1 s in the first, 10 s above the largest), delivered against undelivered,
// web-mail users per day of the last month, per weekday and per hour.
TEST_F(TrafficChartViews, GraphReports)
{
    const QDate today = QDate::currentDate();
    const QString month = FilterDate(today.addDays(-29)) + Q(" to ") + FilterDate(today);
    QStringList monthValues;
    for (int i = 29; i >= 0; --i)
        monthValues << (i == 5 ? Q("1") : i == 1 ? Q("2") : Q("0"));
    struct Case
    {
        int id;
        const char* server;
        bool march; // the period 3-1-2011 to 3-31-2011, else all dates
        QString upper;
        QString lower;
    };
    const Case cases[] = {
        {6, "EXCH1", true,
         Q("Message split by delivery time from 3-1-2011 to 3-31-2011 | Column:2,0,0,1,2,0,1"),
         Q("Message split by delivery time from 3-1-2011 to 3-31-2011 | Column:33,0,0,17,33,0,17")},
        {8, "EXCH1", false, Q("Message Delivery Status | Column:6,21"), Q("Message Delivery Status | Column:22,78")},
        {27, "EXCH2", false, {}, Q("OWA Usage Growth from ") + month + Q(" | Column:") + monthValues.join(Q(","))},
        {28, "EXCH1", true, {}, Q("Daily OWA User Usage from 3-1-2011 to 3-31-2011 | Column:0,1,0,0,0,0,2")},
        {29, "EXCH1", false, {},
         Q("Hourly OWA User Usage | Column:0,0,0,0,0,0,0,0,0,1,1,0,0,0,1,0,0,0,0,0,0,0,0,0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ReportOn(c.server, c.march);
        Load(m_graph, c.id);
        ASSERT_TRUE(m_graph.HasData()) << m_messages.join(Q("|")).toStdString();
        EXPECT_TRUE(m_graph.HasChartData());
        EXPECT_EQ(m_graph.UpperChart()->isVisible(), !c.upper.isEmpty());
        EXPECT_TRUE(m_graph.LowerChart()->isVisible());
        if (!c.upper.isEmpty()) {
            EXPECT_EQ(Describe(m_graph.UpperChart()->ChartControl()), c.upper);
        }
        EXPECT_EQ(Describe(m_graph.LowerChart()->ChartControl()), c.lower);
        Screenshot(m_graph, QStringLiteral("graph-%1.png").arg(c.id).toLatin1().constData());
    }
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(Q("|")).toStdString();
}

// Report 6's defaults are written back; a period without traffic leaves the title alone (no
// message), and a scheduled run of report 8 logs the plain no-data line.
TEST_F(TrafficChartViews, GraphReportsWithoutData)
{
    m_frame.filter.m_arrDeliveryTimeValues = QStringList{Q("5")};
    m_frame.filter.m_arrDeliveryTimeUnits = QStringList{Q("KB")};
    Period("1-1-2012", "1-31-2012");
    struct Case
    {
        int id;
        const char* title;
    };
    for (const Case& c : {Case{6, "Message split by delivery time"}, Case{8, "Message Delivery Status"},
                          Case{28, "Daily OWA User Usage"}, Case{29, "Hourly OWA User Usage"},
                          Case{27, "OWA Usage Growth"}}) {
        SCOPED_TRACE(c.id);
        Load(m_graph, c.id);
        EXPECT_FALSE(m_graph.HasData());
        EXPECT_EQ(m_graph.NoDataTitle(), Q(c.title));
        EXPECT_FALSE(m_graph.HasChartData());
    }
    Screenshot(m_graph, "graph-no-data.png");
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(Q("|")).toStdString();
    EXPECT_EQ(m_frame.filter.m_arrDeliveryTimeValues, (QStringList{Q("1"), Q("2"), Q("3"), Q("4"), Q("5"), Q("6")}));
    EXPECT_EQ(m_frame.filter.m_arrDeliveryTimeUnits, QStringList(6, Q("Second")));

    m_frame.flags.m_bScheduledRun = 1;
    Load(m_graph, 8);
    EXPECT_EQ(m_frame.log, (QStringList{Q("Ready to fetch data."), Q("No data found or failed to fetch data.")}));
}

// Rows of a picture from a line down that hold anything but white.
int InkedRows(const QImage& image, int from)
{
    int rows = 0;
    for (int y = from; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                ++rows;
                break;
            }
    return rows;
}

// Below the web-mail charts, reached by scrolling, the users block lists the chosen users; with
// none chosen it holds only the all-users heading.
TEST_F(TrafficChartViews, UsersBlockUnderTheChart)
{
    m_frame.filter.SetUsers(false, {Q("Ann Archer"), Q("Bob Brown")});
    m_frame.filter.m_arrAccountNames = QStringList{Q("ann"), Q("bob")};
    Load(m_graph, 28);
    ASSERT_TRUE(m_graph.HasData()) << m_messages.join(Q("|")).toStdString();
    EXPECT_EQ(m_graph.UserLines(), (QStringList{Q("Ann Archer"), Q("Bob Brown")}));
    QWidget* canvas = m_graph.Canvas();
    const int chartBottom = m_graph.LowerChart()->geometry().bottom();
    EXPECT_GT(canvas->height(), m_graph.height());
    const QImage chosen = canvas->grab().toImage();
    Screenshot(*canvas, "users-28.png");

    m_frame.filter.SetUsers(true, {});
    m_frame.filter.m_arrAccountNames.clear();
    Load(m_graph, 28);
    ASSERT_TRUE(m_graph.HasData());
    const QImage all = canvas->grab().toImage();
    // The line, then the heading, "Filtered Users" and two names against the heading alone.
    EXPECT_GT(InkedRows(all, chartBottom + 1), 10);
    EXPECT_GT(InkedRows(chosen, chartBottom + 1), InkedRows(all, chartBottom + 1) + 30);
}

// Report 8 printed: the cover page and both charts; saved as PDF with both pictures.
TEST_F(TrafficChartViews, DeliveryStatusPrintsAndSaves)
{
    Load(m_graph, 8);
    ASSERT_TRUE(m_graph.HasChartData());
    const QString pdf = PrintToPdf(m_graph, "status-printed.pdf");
    EXPECT_EQ(PdfPages(pdf), 3);
    const QString text = RunTool(Q("pdftotext"), {pdf, Q("-")});
    EXPECT_TRUE(text.contains(Q("Report title:")));
    EXPECT_EQ(text.count(Q("Message Delivery Status")), 2) << text.toStdString();
    // The charts print at their screen sizes of text, legible on the page.
    for (int page = 1; page <= 3; ++page) {
        EXPECT_GT(PdfWords(pdf, page).size(), 3) << page;
        EXPECT_EQ(UnreadableWords(pdf, page), QStringList()) << page;
    }
    KeepPdfPages(pdf, Q("status-printed"));

    const QString out = s_database->Home().Path() + Q("status");
    EXPECT_EQ(SaveAs(m_graph, out, 3), 1);
    EXPECT_EQ(m_messages, QStringList{Q("Report saved successfully.")});
    EXPECT_EQ(PdfPages(out + Q(".pdf")), 2) << RunTool(Q("pdfinfo"), {out + Q(".pdf")}).toStdString();
}

// Every traffic chart report printed: the cover, then each chart on its own page under its
// title, its axis names and labels whole, and not one word too small to read.
TEST_F(TrafficChartViews, EveryTrafficChartReportPrintsLegibly)
{
    struct Case
    {
        int id;
        bool pie; // the pie view, else the graph view
        const char* server;
        bool march;
        bool slanted; // dates at 45 degrees, which pdftotext cuts into overlapping pieces
        QStringList pages; // per chart page, words it must show
    };
    const Case cases[] = {
        {6, false, "EXCH1", true, false,
         {Q("Message split by delivery time from 3-1-2011 to 3-31-2011|Time|Count|More than 6 Second"),
          Q("Message split by delivery time from 3-1-2011 to 3-31-2011|Percentage")}},
        {8, false, "EXCH1", false, false, {Q("Message Delivery Status|Delivered|Non-Delivered|Count"), Q("Percentage")}},
        {24, true, "EXCH1", true, true, {Q("Mailbox Traffic Growth|Dates|Number of messages|Sent|Received"),
                                   Q("Size in MB")}},
        {27, false, "EXCH2", false, true, {Q("OWA Usage Growth|Dates|Number of users")}},
        {28, false, "EXCH1", true, false, {Q("Daily OWA User Usage|Days|Number of users")}},
        {29, false, "EXCH1", false, false, {Q("Hourly OWA User Usage|Hours|Number of users")}},
        {33, true, "EXCH1", false, false, {Q("Number of messages (sent)|Exchange|Internet"), Q("Number of messages (received)"),
                                    Q("Size in MB (sent)"), Q("Size in MB (received)")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ReportOn(c.server, c.march);
        CView& view = c.pie ? static_cast<CView&>(m_pie) : m_graph;
        Load(view, c.id);
        const QString pdf = PrintToPdf(view, QStringLiteral("printed-%1.pdf").arg(c.id).toLatin1().constData());
        ASSERT_EQ(PdfPages(pdf), 1 + c.pages.size());
        for (int page = 1; page <= PdfPages(pdf); ++page) {
            EXPECT_EQ(UnreadableWords(pdf, page), QStringList()) << "page " << page;
            EXPECT_EQ(HiddenTexts(pdf, page), QStringList()) << "page " << page;
            if (!c.slanted) {
                EXPECT_EQ(OverlappingWords(pdf, page), QStringList()) << "page " << page;
            }
            if (page == 1)
                continue;
            const QString text = PageText(pdf, page);
            for (const QString& words : c.pages[page - 2].split(u'|'))
                EXPECT_TRUE(text.contains(words)) << "page " << page << ": " << words.toStdString() << "\n"
                                                  << text.toStdString();
        }
        KeepPdfPages(pdf, QStringLiteral("printed-%1").arg(c.id));
    }
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(Q("|")).toStdString();
}

// Chart reports saved as PDF and Word from a maximised window and from a small one: every
// picture is drawn for the document's page, the same whatever the window. The PDF shows it at
// the screen's dots per inch (the chart laid out at the page's width with its texts at their
// sizes on the screen, in its own shape), across the picture column and within its page; the
// Word document asks, in twips as its readers take them, for pictures as wide as its text in
// their own shape, two of them low enough to share a page, in PNG small enough for the whole
// document to be mailed.
TEST_F(TrafficChartViews, SavedPicturesAreDrawnForThePageWhateverTheWindow)
{
    const struct
    {
        int id;
        bool pie;
        int pictures;
        qint64 wordBytes;
    } cases[] = {{6, false, 2, 1000000}, {28, false, 1, 600000}, {33, true, 4, 2000000}};
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CView& view = c.pie ? static_cast<CView&>(m_pie) : m_graph;
        QList<QSize> pdfSizes[2], rtfSizes[2];
        for (int w = 0; w < 2; ++w) {
            view.resize(w == 0 ? QSize(1920, 1000) : QSize(700, 500));
            ReportOn("EXCH1", true);
            Load(view, c.id);
            ASSERT_TRUE(c.pie ? m_pie.HasChartData() : m_graph.HasChartData());
            const QString out = s_database->Home().Path() + QStringLiteral("page-%1-%2").arg(c.id).arg(w);
            m_messages.clear();
            EXPECT_EQ(SaveAs(view, out, 3), 1);
            EXPECT_EQ(SaveAs(view, out, 1), 1);
            EXPECT_EQ(m_messages, QStringList(2, Q("Report saved successfully.")));
            QMap<int, double> heightOfPage;
            for (const PdfPicture& picture : PdfPictures(out + Q(".pdf"))) {
                EXPECT_NEAR(picture.xppi, dpi, 1.0) << picture.page;
                EXPECT_NEAR(picture.yppi, dpi, 1.0) << picture.page;
                EXPECT_NEAR(picture.Shown().width(), 550, 1.0) << picture.page;
                heightOfPage[picture.page] += picture.Shown().height();
                pdfSizes[w] << picture.pixels;
            }
            for (double height : heightOfPage)
                EXPECT_LT(height, 792 - 50 - 36); // below the title, above the bottom margin
            EXPECT_EQ(pdfSizes[w].size(), c.pictures);
            for (const RtfPicture& picture : RtfPictures(out + Q(".doc"))) {
                EXPECT_EQ(picture.declared, picture.pixels);
                EXPECT_EQ(picture.goal, picture.pixels * 15); // at 96 pixels an inch
                EXPECT_EQ(picture.scaleX, picture.scaleY);
                EXPECT_NEAR(picture.Shown().width(), 6.0, 0.05);
                EXPECT_LT(2 * picture.Shown().height(), 9.0 - 1.0); // the page's text less the title
                rtfSizes[w] << picture.pixels;
            }
            EXPECT_EQ(rtfSizes[w].size(), c.pictures);
            EXPECT_LT(QFileInfo(out + Q(".doc")).size(), c.wordBytes);
            if (w == 0)
                KeepPdfPages(out + Q(".pdf"), QStringLiteral("saved-%1-maximised").arg(c.id));
        }
        EXPECT_EQ(pdfSizes[0], pdfSizes[1]);
        EXPECT_EQ(rtfSizes[0], rtfSizes[1]);
    }
}

// Report 33 saved by a schedule as HTML for a day without received mail: the page refers to
// all four pies, the two empty ones too, every picture it refers to is there to be mailed, and
// the page shows each at its own size, neither stretched nor blurred.
TEST_F(TrafficChartViews, AScheduledComparisonPageFindsEveryPictureItRefersTo)
{
    Period("3-7-2011", "3-7-2011");
    m_frame.flags.m_bScheduledRun = 1;
    m_frame.runningSchedule = Q("Pies");
    s_database->Home().WriteFile(Q("RepScheduleDir/Pies.ini"),
                                 EncodeUtf16Le(Q("[Pies]\nReport Format=Html\nReport Name=Pies\n")));
    Load(m_pie, 33);
    ASSERT_TRUE(m_pie.HasData()) << m_messages.join(Q("|")).toStdString();
    EXPECT_EQ(Describe(m_pie.Pie(1)->ChartControl()), Q("Number of messages (received) is zero"));
    EXPECT_EQ(SendMessage(&m_pie, UWM_SAVE_REPORT_AS), 1);
    // The page in the temporary folder, to be mailed with the pictures of the run's own folder.
    const QString folder = GetRunTempFolder();
    const QString page = GetPrivateTempFolder() + Q("Pies.html");
    QStringList referred;
    for (const HtmlPicture& picture : HtmlPictures(page, folder)) {
        referred << picture.source;
        EXPECT_FALSE(picture.pixels.isEmpty()) << picture.source.toStdString();
        EXPECT_EQ(picture.shown, picture.pixels) << picture.source.toStdString();
        QFile::remove(folder + picture.source);
    }
    EXPECT_EQ(referred, (QStringList{Q("17.bmp"), Q("18.bmp"), Q("19.bmp"), Q("20.bmp")}));
    QFile::remove(page);
}

// The delivery charts in a schedule's PDF, drawn for pictures of 835 x 300 by a view that was
// never shown: each chart fills its picture, with its title and axis names whole.
TEST_F(TrafficChartViews, ScheduledDeliveryChartsFillTheirPictures)
{
    const struct
    {
        int id;
        QStringList texts; // per chart
    } cases[] = {
        {6, {Q("Message split by delivery time from 3-1-2011 to 3-31-2011|Time|Count|More than 6 Second"),
             Q("Message split by delivery time from 3-1-2011 to 3-31-2011|Time|Percentage")}},
        {8, {Q("Message Delivery Status|Delivered|Non-Delivered|Count"), Q("Percentage")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ReportOn("EXCH1", c.id == 6);
        const QString pdf = ScheduledSave(m_graph, c.id, "Pdf", ".pdf");
        const QList<QImage> pictures = PdfImages(pdf);
        ASSERT_EQ(pictures.size(), 2);
        for (const QImage& picture : pictures) {
            EXPECT_EQ(picture.size(), QSize(835, 300));
            const QRect inked = InkedBox(picture);
            EXPECT_GT(inked.width(), 835 * 3 / 4) << inked.width();
            EXPECT_GT(inked.height(), 300 * 3 / 4) << inked.height();
        }
        KeepPdfPages(pdf, QStringLiteral("scheduled-%1").arg(c.id));
        const CBarView* charts[2] = {m_graph.UpperChart(), m_graph.LowerChart()};
        for (int i = 0; i < 2; ++i) {
            const QString texts = ChartTextsAt(*charts[i]->ChartControl(), QSize(835, 300));
            for (const QString& words : c.texts[i].split(u'|'))
                EXPECT_TRUE(texts.contains(words)) << words.toStdString() << "\n" << texts.toStdString();
        }
        QFile::remove(pdf);
    }
}

// The comparison's pies as a schedule saves them (the HTML page's pictures; PDF and Word take
// them the same way): each legend stands at the top of the right side with its two entries,
// nothing of it in the top left corner; every slice label shows whole, in the picture and on
// the screen.
TEST_F(TrafficChartViews, ScheduledPiesKeepTheirLegendsAndLabels)
{
    const QString page = ScheduledSave(m_pie, 33, "Html", ".html");
    ASSERT_TRUE(m_pie.HasChartData());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QImage picture(GetRunTempFolder() + QString::number(17 + i) + Q(".bmp"));
        ASSERT_EQ(picture.size(), QSize(800, 300));
        const QChart* chart = m_pie.Pie(i)->ChartControl()->Chart();
        const auto* series = qobject_cast<QPieSeries*>(chart->series().value(0));
        ASSERT_NE(series, nullptr);
        // Where the slices' colours lie in the picture.
        QRect rightTop, leftTop;
        for (const QPieSlice* slice : series->slices()) {
            const QRgb colour = slice->brush().color().rgb();
            for (int y = 0; y < 150; ++y)
                for (int x = 0; x < 800; ++x)
                    if (picture.pixel(x, y) == colour) {
                        if (x >= 640)
                            rightTop |= QRect(x, y, 1, 1);
                        if (x < 100 && y < 60)
                            leftTop |= QRect(x, y, 1, 1);
                    }
        }
        EXPECT_FALSE(rightTop.isEmpty());
        EXPECT_GT(rightTop.height(), 15) << "both markers, one below the other";
        EXPECT_TRUE(leftTop.isEmpty()) << leftTop.x() << "," << leftTop.y();
        if (const QString dir = qEnvironmentVariable("TSN_SCREENSHOT_DIR"); !dir.isEmpty())
            picture.save(dir + QStringLiteral("/scheduled-pie-%1.png").arg(i));
    }
    m_pie.show();
    QApplication::processEvents();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CChartControl* chart = m_pie.Pie(i)->ChartControl();
        for (const QSize size : {QSize(800, 300), chart->size()}) {
            const QString texts = ChartTextsAt(*chart, size);
            QStringList shown;
            for (const QPieSlice* slice : qobject_cast<QPieSeries*>(chart->Chart()->series().value(0))->slices())
                shown << slice->label();
            for (const QLegendMarker* marker : chart->Chart()->legend()->markers())
                shown << marker->label();
            EXPECT_EQ(shown.size(), 4);
            for (const QString& text : shown)
                EXPECT_TRUE(texts.contains(text)) << text.toStdString() << " at " << size.width() << "x"
                                                  << size.height() << ": " << texts.toStdString();
        }
    }
    QFile::remove(page);
}

// A chart picture that cannot be written (its name leads into a folder that is not there)
// fails the PDF save: no file, and the reason instead of "Report saved successfully.".
TEST_F(TrafficChartViews, ASaveWithoutItsPicturesFails)
{
    Load(m_graph, 8);
    ASSERT_TRUE(m_graph.HasChartData());
    const QString blocked = GetRunTempFolder() + Q("3.jpg");
    QFile::remove(blocked);
    ASSERT_TRUE(QFile::link(s_database->Home().Path() + Q("no-such-folder/3.jpg"), blocked));
    const QString out = s_database->Home().Path() + Q("nopicture");
    EXPECT_EQ(SaveAs(m_graph, out, 3), 1);
    QFile::remove(blocked);
    EXPECT_FALSE(QFile::exists(out + Q(".pdf")));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(Q("Error:"))) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].endsWith(Q("\r\nReport was not be saved."))) << m_messages[0].toStdString();
}

// Report 24: messages and megabytes per day of a week in two line charts (the 5 GB day as
// 5120 MB); with all dates the titles take the builder's 30 days.
TEST_F(TrafficChartViews, TrafficGrowthLines)
{
    Period("3-5-2011", "3-11-2011");
    Load(m_pie, 24);
    ASSERT_TRUE(m_pie.HasData()) << m_messages.join(Q("|")).toStdString();
    ASSERT_TRUE(m_pie.HasChartData());
    const QString title = Q("Mailbox Traffic Growth from 3-5-2011 to 3-11-2011");
    EXPECT_EQ(Describe(m_pie.UpperLineChart()->ChartControl()),
              title + Q(" | Sent:7,0,3,0,12,3,2 | Received:7,0,0,2,0,0,0"));
    EXPECT_EQ(Describe(m_pie.LowerLineChart()->ChartControl()),
              title + Q(" | Sent:0,0,5120,0,0,0,0 | Received:0,0,0,0,0,0,0"));
    EXPECT_TRUE(m_pie.UpperLineChart()->isVisible() && m_pie.LowerLineChart()->isVisible());
    Screenshot(m_pie, "pie-24.png");
    const QString pdf = PrintToPdf(m_pie, "traffic.pdf");
    EXPECT_EQ(PdfPages(pdf), 3);

    m_frame.currentServer = Q("EXCH2");
    m_frame.filter.m_bAllDates = true;
    Load(m_pie, 24);
    const QDate today = TrafficReportFixture::Today();
    EXPECT_TRUE(ChartTitle(m_pie.UpperLineChart()->ChartControl()->Chart()).endsWith(
        Q(" from ") + FilterDate(today.addDays(-29)) + Q(" to ") + FilterDate(today)));

    // No traffic in the period: the title and "(No Data Found)".
    Period("1-1-2012", "1-31-2012");
    m_frame.currentServer = Q("EXCH1");
    Load(m_pie, 24);
    EXPECT_FALSE(m_pie.HasData());
    EXPECT_EQ(m_pie.NoDataTitle(), Q("Mailbox Traffic Growth"));
}

// Report 33: four pies of Exchange against Internet traffic and the totals list; a byte total
// under a megabyte counts as 1 MB, the 5 GB as 5120.
TEST_F(TrafficChartViews, TrafficComparisonPies)
{
    Load(m_pie, 33);
    ASSERT_TRUE(m_pie.HasData()) << m_messages.join(Q("|")).toStdString();
    ASSERT_TRUE(m_pie.HasChartData());
    const QStringList pies{Q("Number of messages (sent) | Exchange:23 Internet:4"),
                           Q("Number of messages (received) | Exchange:7 Internet:2"),
                           Q("Size in MB (sent) | Exchange:1 Internet:5120"),
                           Q("Size in MB (received) | Exchange:1 Internet:1")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Describe(m_pie.Pie(i)->ChartControl()), pies[i]);
        EXPECT_TRUE(m_pie.Pie(i)->isVisible());
    }
    const QTableWidget* totals = m_pie.Totals();
    ASSERT_EQ(totals->rowCount(), 2);
    ASSERT_EQ(totals->columnCount(), 3);
    EXPECT_EQ(totals->horizontalHeaderItem(1)->text(), Q("Number of messages"));
    QStringList rows;
    for (int r = 0; r < 2; ++r)
        rows << totals->item(r, 0)->text() + Q(" ") + totals->item(r, 1)->text() + Q(" ") + totals->item(r, 2)->text();
    EXPECT_EQ(rows, (QStringList{Q("Sent 27 5121"), Q("Received 9 2")}));
    Screenshot(m_pie, "pie-33.png");

    const QString pdf = PrintToPdf(m_pie, "comparison-printed.pdf");
    EXPECT_EQ(PdfPages(pdf), 5);
    const QString out = s_database->Home().Path() + Q("comparison");
    EXPECT_EQ(SaveAs(m_pie, out, 3), 1);
    EXPECT_EQ(m_messages, QStringList{Q("Report saved successfully.")});
    const QString saved = RunTool(Q("pdftotext"), {out + Q(".pdf"), Q("-")});
    EXPECT_TRUE(saved.contains(Q("5121"))) << saved.toStdString();

    // Every total 0: no pies, the title and "(No Data Found)".
    Period("1-1-2012", "1-31-2012");
    Load(m_pie, 33);
    EXPECT_FALSE(m_pie.HasData());
    EXPECT_EQ(m_pie.NoDataTitle(), Q("Traffic Comparison by Type"));
    EXPECT_FALSE(m_pie.HasChartData());
}

} // namespace
