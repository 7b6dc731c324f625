// The graph report view offscreen over a small database of scans: the size and growth
// reports with their grids and charts, the no-data state, the pictures, the save through the
// chart exporter (interactive and scheduled), and the printout's pages.

#include "PdfTools.h"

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
#include "views/charts/PlainGrid.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QMap>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXYSeries>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

constexpr qint64 MB = 1048576;

class GraphView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_bCancelRequested = false;
        SetMessageSink([this](const MessageRequest& r) {
            m_messages << r.text;
            return UnattendedAnswer(r.style);
        });
        ASSERT_TRUE(m_frame.db.Open(m_db.ConnectionString(), 15, 30));
        m_frame.settings.m_bLoaded = true;
        m_frame.settings.m_strDirectoryServer = Q("dc1");
        Exec("INSERT INTO TOLVANE_TBL_EXCHANGE (EXCHANGE_NAME) VALUES ('EX1')");
        Exec("INSERT INTO TOLVANE_TBL_SCAN_INFO (SCAN_DATE, SCAN_TYPE, DOAMIN_NAME, SERVER_NAME) "
             "VALUES ('2010-05-01 08:00:00', 1, 'T', 'EX1')");
        Exec("INSERT INTO TOLVANE_TBL_SCAN_INFO (SCAN_DATE, SCAN_TYPE, DOAMIN_NAME, SERVER_NAME) "
             "VALUES ('2010-05-03 08:00:00', 1, 'T', 'EX1')");
        for (int i = 0; i < 12; ++i) {
            const QString name = QStringLiteral("Mailbox Store %1").arg(i + 1);
            for (int scan : {1, 2})
                m_frame.db.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO VALUES (1, ?, ?, "
                                        "'First Storage Group', ?, 1, ?, ?)"),
                                      {scan, name, (100 + 10 * i * scan) * MB, (90 + 8 * i * scan) * MB, 10 * MB});
            const QString user = QStringLiteral("User %1").arg(i + 1);
            m_frame.db.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO (EXCHANGE_ID, EXCHANGE_USER_NAME, "
                                    "EXCHANGE_USER_MAIL_ADDRESS, IS_EXCHANGE_GROUP_MAIL_ADDRESS) VALUES (1, ?, 'x', 0)"),
                                  {user});
            for (int scan : {1, 2})
                m_frame.db.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO VALUES (1, ?, ?, ?, 1)"),
                                      {scan, user, (50 + i * scan * 7) * MB});
        }
        m_view.SetViewHost(&m_frame);
        m_view.resize(1000, 700);
        m_view.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        SetMessageSink({});
        SetChartSaveDialogHook({});
        SetPrintDialogHook({});
    }
    void Exec(const char* sql) { ASSERT_TRUE(m_frame.db.ExecuteSQL(Q(sql))) << m_frame.db.GetLastError().toStdString(); }
    void Load(int id)
    {
        ASSERT_EQ(SendMessage(&m_view, UWM_LOAD_REPORT, id), 1);
        QApplication::processEvents();
    }
    QString PrintToPdf(const char* name) { return PrintToPdf(m_view, name); }
    QString PrintToPdf(CView& view, const char* name)
    {
        const QString path = m_db.Home().Path() + Q(name);
        SetPrintDialogHook([path](QPrinter& printer, bool) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        });
        EXPECT_EQ(SendMessage(&view, UWM_PRINT_REPORT), 1);
        return path;
    }
    // The Save command with the dialog answered: the file and its format (1 Word, 2 HTML, 3 PDF).
    LRESULT SaveAs(const QString& file, int type)
    {
        SetChartSaveDialogHook([file, type](QString& f, int& t) {
            f = file;
            t = type;
            return true;
        });
        return SendMessage(&m_view, UWM_SAVE_REPORT_AS);
    }
    // The pie view with report 37 loaded for the chosen users.
    std::unique_ptr<CBuiltInPieGraphTabView> LoadFluctuation()
    {
        m_frame.filter.m_bAllUsers = false;
        m_frame.filter.m_arrUserNames = QStringList{Q("User 3"), Q("User 1")};
        auto pie = std::make_unique<CBuiltInPieGraphTabView>();
        pie->SetViewHost(&m_frame);
        pie->resize(1000, 700);
        pie->show();
        EXPECT_EQ(SendMessage(pie.get(), UWM_LOAD_REPORT, 37), 1);
        QApplication::processEvents();
        return pie;
    }

    EmbeddedTestDatabase m_db;
    FakeMainFrame m_frame;
    CBuiltInGraphTabGridView m_view;
    QStringList m_messages;
};

TEST_F(GraphView, StoreSizesFillTheGridAndChartTheFirstTen)
{
    Load(34);
    ASSERT_TRUE(m_view.HasData()) << m_messages.join(Q("|")).toStdString();
    EXPECT_TRUE(m_view.HasChartData());
    CMorvikNonExpPlainGrid* grid = m_view.Grid();
    ASSERT_EQ(grid->GetRowCount(), 12);
    EXPECT_EQ(grid->GetColumnName(2), Q("Information Store Size(MB)"));
    QVariant v;
    ASSERT_TRUE(grid->GetItem(0, 2, &v));
    EXPECT_EQ(v, QVariant(320)); // the largest store, in whole megabytes
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(m_frame.calls.value(0), Q("header 34 56"));

    const QString picture = m_db.Home().Path() + Q("14.jpg");
    ASSERT_EQ(m_view.LowerChart()->SaveChartImage(picture, true, 34, true), 1);
    QImage image(picture);
    EXPECT_EQ(image.size(), QSize(650, 300));
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
    const QString dir = qEnvironmentVariable("TSN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        m_view.grab().save(dir + Q("/graph-34.png"));
        m_view.LowerChart()->ChartControl()->Render(QSize(835, 400)).save(dir + Q("/bar-34.png"));
    }

    // Printed: the cover page and the one chart.
    const QString pdf = PrintToPdf("store.pdf");
    EXPECT_EQ(PdfPages(pdf), 2);
    const QString text = RunTool(Q("pdftotext"), {pdf, Q("-")});
    EXPECT_TRUE(text.contains(Q("Report title:")));
    EXPECT_TRUE(text.contains(Q("Information Store Size (5/3/2010 08:00 AM)"))) << text.toStdString();
}

TEST_F(GraphView, MailboxGrowthWithChosenUsersPrintsTheirList)
{
    m_frame.filter.m_bAllDates = false;
    m_frame.filter.m_strStartDate = Q("5-1-2010");
    m_frame.filter.m_strEndDate = Q("5-3-2010");
    m_frame.filter.m_bAllUsers = false;
    m_frame.filter.m_arrUserNames = QStringList{Q("User 3"), Q("User 1")};
    Load(36);
    ASSERT_TRUE(m_view.HasData()) << m_messages.join(Q("|")).toStdString();
    CMorvikNonExpPlainGrid* grid = m_view.Grid();
    ASSERT_EQ(grid->GetRowCount(), 2);
    QVariant name, initial, growth;
    grid->GetItem(1, 0, &name);
    grid->GetItem(1, 1, &initial);
    grid->GetItem(1, 3, &growth);
    EXPECT_EQ(name.toString(), Q("User 1"));
    EXPECT_FLOAT_EQ(initial.toFloat(), 50.0f);
    EXPECT_FLOAT_EQ(growth.toFloat(), 0.0f);
    EXPECT_EQ(m_view.UserLines(), (QStringList{Q("User 3"), Q("User 1")}));

    const QString pdf = PrintToPdf("growth.pdf");
    EXPECT_EQ(PdfPages(pdf), 3);
    const QString text = RunTool(Q("pdftotext"), {pdf, Q("-")});
    EXPECT_TRUE(text.contains(Q("Showing mailbox size growth graph for selected users")));
    EXPECT_TRUE(text.contains(Q("Mailbox Size Growth from 5-1-2010 to 5-3-2010")));
}

// Every size chart report printed: the cover, then the chart under its title with its axis
// names and whole store or mailbox names, and not one word too small to read.
TEST_F(GraphView, EverySizeChartReportPrintsLegibly)
{
    for (int scan : {1, 2})
        m_frame.db.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO VALUES (1, ?, "
                                "'Public Folder Store (EX1)', 'First Storage Group', ?, 0, ?, ?)"),
                              {scan, 300 * scan * MB, 280 * scan * MB, 20 * MB});
    m_frame.filter.SetDateRange(false, Q("5-1-2010"), Q("5-3-2010"));
    const struct
    {
        int id;
        const char* words; // on the chart's page
    } cases[] = {
        {34, "Information Store Size (5/3/2010 08:00 AM)|Information Store Name|Size in MB|Edb Size|Stm Size|Mailb"},
        {35, "Information Store Size Growth from 5-1-2010 to 5-3-2010|Date|Size in MB|"
             "Mailbox Store 12\\First Storage Group|5/1/2010"},
        {36, "Mailbox Size Growth from 5-1-2010 to 5-3-2010|Date|Size in MB|User 12|5/3/2010"},
        {41, "Public Store Size (5/3/2010 08:00 AM)|Public Store Name|Size in MB|Public Fold"},
        {42, "Mailbox Size (5/3/2010 08:00 AM)|Mailbox Name|Size in MB|User 1"},
        {43, "Public Store Size Growth from 5-1-2010 to 5-3-2010|Date|Size in MB|Public Folder|5/1/2010"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Load(c.id);
        ASSERT_TRUE(m_view.HasChartData()) << m_messages.join(Q("|")).toStdString();
        const QString pdf = PrintToPdf(QStringLiteral("printed-%1.pdf").arg(c.id).toLatin1().constData());
        ASSERT_EQ(PdfPages(pdf), 2);
        EXPECT_EQ(UnreadableWords(pdf, 1), QStringList());
        EXPECT_EQ(UnreadableWords(pdf, 2), QStringList());
        const QString text = PageText(pdf, 2);
        for (const QString& words : Q(c.words).split(u'|'))
            EXPECT_TRUE(text.contains(words)) << words.toStdString() << "\n" << text.toStdString();
        KeepPdfPages(pdf, QStringLiteral("printed-%1").arg(c.id));
    }

    // Report 37 in the pie view: the fluctuation of the chosen mailboxes.
    const auto pie = LoadFluctuation();
    const QString pdf = PrintToPdf(*pie, "printed-37.pdf");
    ASSERT_EQ(PdfPages(pdf), 3);
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(UnreadableWords(pdf, page), QStringList()) << page;
    for (const char* words : {"Mailbox Fluctuation", "Date", "Size in MB", "User 3"})
        EXPECT_TRUE(PageText(pdf, 2).contains(Q(words))) << words << "\n" << PageText(pdf, 2).toStdString();
    KeepPdfPages(pdf, Q("printed-37"));
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(Q("|")).toStdString();
}

// The growth charts in a schedule's PDF, drawn for pictures of 580 x 250 and 550 x 250 with the
// dates on end: every date reads whole, the longest too, clear of the axis name below.
TEST_F(GraphView, ScheduledGrowthChartsShowTheirDatesWhole)
{
    Exec("INSERT INTO TOLVANE_TBL_SCAN_INFO (SCAN_DATE, SCAN_TYPE, DOAMIN_NAME, SERVER_NAME) "
         "VALUES ('2010-12-17 08:00:00', 1, 'T', 'EX1')");
    for (int scan : {1, 2, 3})
        m_frame.db.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO VALUES (1, ?, "
                                "'Public Folder Store (EX1)', 'First Storage Group', ?, 0, ?, ?)"),
                              {scan, 300 * scan * MB, 280 * scan * MB, 20 * MB});
    m_frame.db.ExecuteSQL(Q("INSERT INTO TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO VALUES (1, 3, 'User 1', ?, 1)"), {90 * MB});
    m_frame.filter.SetDateRange(false, Q("5-1-2010"), Q("12-31-2010"));
    m_frame.flags.m_bScheduledRun = 1;
    m_frame.runningSchedule = Q("Nightly");
    m_db.Home().WriteFile(Q("RepScheduleDir/Nightly.ini"),
                          EncodeUtf16Le(Q("[Nightly]\nReport Format=Pdf\nReport Name=Growth\n")));
    m_view.hide();
    for (const int id : {35, 36, 43}) {
        SCOPED_TRACE(id);
        Load(id);
        ASSERT_TRUE(m_view.HasChartData());
        ASSERT_EQ(SendMessage(&m_view, UWM_SAVE_REPORT_AS), 1);
        const QString pdf = GetPrivateTempFolder() + Q("Growth.pdf");
        const QList<QImage> pictures = PdfImages(pdf);
        ASSERT_EQ(pictures.size(), 1);
        const QSize size = m_view.LowerChart()->PictureSize(true, id, true);
        EXPECT_EQ(pictures[0].size(), size);
        KeepPdfPages(pdf, QStringLiteral("scheduled-%1").arg(id));
        if (const QString dir = qEnvironmentVariable("TSN_SCREENSHOT_DIR"); !dir.isEmpty())
            pictures[0].save(dir + QStringLiteral("/scheduled-%1.png").arg(id));
        const QString drawn = m_db.Home().Path() + QStringLiteral("growth-%1.pdf").arg(id);
        WriteChartPdfAt(*m_view.LowerChart()->ChartControl(), m_view.LowerChart()->PictureSize(true, id, true), drawn);
        const QList<PdfWord> words = PdfWords(drawn, 1);
        QRectF axisName;
        for (const PdfWord& w : words)
            if (w.text == Q("Date"))
                axisName = w.box;
        ASSERT_FALSE(axisName.isEmpty()) << PageText(drawn, 1).toStdString();
        QStringList dates;
        for (const PdfWord& w : words)
            if (w.text.contains(Q("/"))) {
                dates << w.text;
                EXPECT_FALSE(w.box.intersects(axisName)) << w.text.toStdString() << " runs into the axis name";
            }
        dates.sort();
        EXPECT_EQ(dates, (QStringList{Q("12/17/2010"), Q("5/1/2010"), Q("5/3/2010")})) << PageText(drawn, 1).toStdString();
        QFile::remove(pdf);
    }
}

// The store names stand on end under the columns. A chart this short gives the axis less room
// than they need; they must still not run into the axis name below them.
TEST_F(GraphView, UprightStoreNamesStayClearOfTheAxisName)
{
    Load(34);
    QChart* chart = m_view.LowerChart()->ChartControl()->Chart();
    ASSERT_NE(chart, nullptr);
    const QList<QGraphicsItem*> items = chart->scene()->items();
    const QString axisName = Q("Information Store Name");
    QRectF name;
    for (QGraphicsItem* item : items)
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            text && text->isVisible() && text->toPlainText() == axisName)
            name = text->sceneBoundingRect();
    ASSERT_FALSE(name.isEmpty());
    int labels = 0;
    for (QGraphicsItem* item : items) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (text == nullptr || !text->isVisible() || text->toPlainText() == axisName)
            continue;
        labels += text->toPlainText().startsWith(Q("Mailb"));
        EXPECT_FALSE(text->sceneBoundingRect().intersects(name))
            << text->toPlainText().toStdString() << " runs into the axis name";
    }
    EXPECT_EQ(labels, 10);
}

TEST_F(GraphView, EmptyReportShowsItsTitleWithoutAMessage)
{
    Load(41); // no public store in the newest scan
    EXPECT_FALSE(m_view.HasData());
    EXPECT_EQ(m_view.NoDataTitle(), Q("Public Store Size"));
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_FALSE(m_view.HasChartData());
    EXPECT_EQ(SendMessage(&m_view, UWM_PRINT_REPORT), 0);
    EXPECT_EQ(SendMessage(&m_view, UWM_SAVE_REPORT_AS), 0);
    EXPECT_EQ(m_messages.value(0), Q("There is no report to be saved."));
    // A refresh empties the view; a reload after it runs nothing.
    EXPECT_EQ(SendMessage(&m_view, UWM_REFRESH_VIEW), 1);
    EXPECT_EQ(SendMessage(&m_view, UWM_RELOAD_REPORT, 0), 0);
    EXPECT_EQ(SendMessage(&m_view, UWM_RELOAD_REPORT, RELOAD_AFTER_PREVIEW), 1);
}

// A size report that found nothing exports under its title its own headings, not those of
// the report shown before it or of the grid's creation.
TEST_F(GraphView, EmptySizeReportsExportTheirOwnHeadings)
{
    m_frame.filter.SetDateRange(false, Q("1-1-2012"), Q("1-31-2012"));
    Load(42); // a report with data first: its headings must not stay
    m_frame.flags.m_bScheduledRun = 1;
    m_frame.runningSchedule = Q("Empty");
    m_db.Home().WriteFile(Q("RepScheduleDir/Empty.ini"),
                          EncodeUtf16Le(Q("[Empty]\nReport Format=Html\nReport Name=Empty\n")));
    const struct
    {
        int id;
        const char* headings;
    } cases[] = {{35, "Information Store Name|Storage Group|Initial Size(MB)|Final Size(MB)|"
                      "Information Store Size Growth Rate(%)"},
                 {41, "Public Store Name|Storage Group|Public Store Size(MB)"},
                 {43, "Public Store Name|Storage Group|Initial Size(MB)|Final Size(MB)|Public Store Size Growth Rate(%)"}};
    for (const auto& c : cases) {
        Load(c.id);
        EXPECT_FALSE(m_view.HasData()) << c.id;
        QStringList names;
        for (int i = 0; i < m_view.Grid()->GetColumnCount(); ++i)
            names << m_view.Grid()->GetColumnName(i);
        EXPECT_EQ(names.join(u'|'), Q(c.headings)) << c.id;
        EXPECT_EQ(SendMessage(&m_view, UWM_SAVE_REPORT_AS), 1);
        QFile page(GetPrivateTempFolder() + Q("Empty.html"));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromLatin1(page.readAll());
        EXPECT_FALSE(html.contains(Q("Mailbox Size(MB)"))) << c.id;
        for (const QString& heading : Q(c.headings).split(u'|'))
            EXPECT_TRUE(html.contains(heading)) << c.id << " " << heading.toStdString();
    }
    QFile::remove(GetPrivateTempFolder() + Q("Empty.html"));
}

// A save that fails names the reason in Windows' words: a folder that is a file, and a folder
// the user may not write into (when the test runs as a user the permissions bind).
TEST_F(GraphView, AFailedSaveNamesItsReasonInWindowsTerms)
{
    Load(34);
    ASSERT_TRUE(m_view.HasChartData());
    m_db.Home().WriteFile(Q("afile"), "x");
    const QString locked = m_db.Home().Path() + Q("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool lockedBinds = !QFile(locked + Q("/probe")).open(QIODevice::WriteOnly);
    const struct
    {
        QString file;
        const char* message;
    } cases[] = {{m_db.Home().Path() + Q("afile/store"), "Error:3-The system cannot find the path specified."},
                 {locked + Q("/store"), "Error:5-Access is denied."}};
    for (const auto& c : cases) {
        if (c.file.startsWith(locked) && !lockedBinds)
            continue; // run with the rights to write anywhere
        for (const int type : {1, 2, 3}) {
            m_messages.clear();
            EXPECT_EQ(SaveAs(c.file, type), 1);
            EXPECT_EQ(m_messages, QStringList{Q(c.message) + Q("\r\nReport was not be saved.")}) << type;
        }
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(GraphView, SavesInteractivelyAndInAScheduledRun)
{
    m_frame.filter.m_bAllDates = false;
    m_frame.filter.m_strStartDate = Q("5-1-2010");
    m_frame.filter.m_strEndDate = Q("5-3-2010");
    Load(35);
    ASSERT_TRUE(m_view.HasChartData());
    const QString out = m_db.Home().Path() + Q("growth");
    EXPECT_EQ(SaveAs(out, 3), 1);
    EXPECT_TRUE(QFile::exists(out + Q(".pdf")));
    EXPECT_EQ(m_messages.value(0), Q("Report saved successfully."));
    EXPECT_FALSE(QFile::exists(GetRunTempFolder() + Q("15.jpg")));

    // HTML: the page in its own folder beside "Image", which keeps the picture; the page shows
    // it at its own size.
    EXPECT_EQ(SaveAs(m_db.Home().Path() + Q("page.html"), 2), 1);
    const QList<HtmlPicture> pictures = HtmlPictures(m_db.Home().Path() + Q("page/page.html"));
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0].source, Q("./Image/15.bmp"));
    EXPECT_FALSE(pictures[0].pixels.isEmpty());
    EXPECT_EQ(pictures[0].shown, pictures[0].pixels);

    // Scheduled: format and name from the schedule file, the file in the temporary folder.
    m_frame.flags.m_bScheduledRun = 1;
    m_db.Home().WriteFile(Q("RepScheduleDir/Nightly.ini"),
                          EncodeUtf16Le(Q("[Nightly]\nReport Format=Pdf\nReport Name=Growth\n")));
    EXPECT_EQ(SendMessage(&m_view, UWM_SAVE_REPORT_AS), 0); // no schedule named
    EXPECT_EQ(m_frame.log, (QStringList{Q("Starting to save file with reading schedular information."),
                                        Q("Report not found.")}));
    m_frame.log.clear();
    m_frame.runningSchedule = Q("Nightly");
    EXPECT_EQ(SendMessage(&m_view, UWM_SAVE_REPORT_AS), 1);
    EXPECT_EQ(m_frame.log, (QStringList{Q("Starting to save file with reading schedular information."),
                                        Q("Started to Write Bmp.")}));
    EXPECT_TRUE(QFile::exists(GetPrivateTempFolder() + Q("Growth.pdf")));
    EXPECT_FALSE(QFile::exists(GetRunTempFolder() + Q("15.jpg")));
    QFile::remove(GetPrivateTempFolder() + Q("Growth.pdf"));
}

} // namespace

// Report 37 in the pie view: the fluctuation chart fills the view; the users block below it,
// reached by scrolling, lists the chosen users.
TEST_F(GraphView, MailboxFluctuationWithItsUsersBlock)
{
    m_frame.filter.m_bAllDates = false;
    m_frame.filter.m_strStartDate = Q("5-1-2010");
    m_frame.filter.m_strEndDate = Q("5-3-2010");
    const auto loaded = LoadFluctuation();
    CBuiltInPieGraphTabView& pie = *loaded;
    ASSERT_TRUE(pie.HasChartData()) << m_messages.join(Q("|")).toStdString();
    const auto axes = pie.UpperLineChart()->ChartControl()->Chart()->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    const QStringList names = static_cast<QBarCategoryAxis*>(axes.first())->categories();
    EXPECT_EQ(names.value(0).trimmed(), Q("User 3")) << names.join(Q("|")).toStdString();
    const QRect chart = pie.UpperLineChart()->geometry();
    EXPECT_EQ(chart.height(), 700);
    QWidget* canvas = pie.Canvas();
    EXPECT_GE(canvas->height(), 700 + 170);
    const QImage image = canvas->grab().toImage();
    int inked = 0;
    for (int y = chart.bottom() + 1; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                ++inked;
                break;
            }
    EXPECT_GT(inked, 40); // the heading, the label and two names
    const QString dir = qEnvironmentVariable("TSN_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(dir + Q("/pie-37.png"));
}

namespace {

// The mailbox charts (folder sizes, items by age and by size) printed as the graph view prints
// a chart page: every text at a size a reader can read, the titles and axis names whole.
TEST(BarPane, MailboxChartsPrintLegibly)
{
    QTemporaryDir dir;
    const QStringList folders{Q("inbox"), Q("sent Items"), Q("Deleted Items"), Q("Drafts"), Q("Calendar"),
                              Q("Contacts"), Q("Junk E-mail"), Q("Quarterly reports and board minutes")};
    const QStringList sizes{QString::number(30 * MB), QString::number(3 * MB), QString::number(MB), "0",
                            QString::number(2 * MB), "4096", "0", QString::number(12 * MB)};
    const QStringList items{Q("120"), Q("45"), Q("3"), Q("0"), Q("17"), Q("9"), Q("0"), Q("250")};
    const struct
    {
        int id;
        QStringList labels, upper, lower;
        const char* words;
    } cases[] = {
        {11, folders, sizes, items, "Folder Size Graph|Folders|Size in MB|Count|Inbox|Sent Items|Deleted Items|Quarterly reports and board minutes"},
        {12, {Q("1 Minute"), Q("2 Minute"), Q("3 Minute"), Q("More than 3 Minute")}, {Q("4"), Q("0"), Q("1"), Q("9")},
         {Q("4096"), Q("0"), Q("1025"), Q("3145728")}, "Items split by Age|Age of Items|Count|Size in MB|More than"},
        {13, {Q("1 KB"), Q("5 KB"), Q("More than 5 KB")}, {Q("2"), Q("7"), Q("1")},
         {Q("20.000000"), Q("70.000000"), Q("10.000000")}, "Items split by Size|Size of Items|Count|Percentage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QString title = c.id == 11 ? Q("Folder Size Graph") : c.id == 12 ? Q("Items split by Age") : Q("Items split by Size");
        CBarView upper, lower;
        for (CBarView* pane : {&upper, &lower}) {
            pane->resize(1000, 330);
            pane->show();
        }
        upper.DrawReportChart(&c.labels, &c.upper, 100, c.id, title);
        lower.DrawReportChart(&c.labels, &c.lower, 200, c.id, title);
        QApplication::processEvents();
        const QString pdf = dir.filePath(QStringLiteral("printed-%1.pdf").arg(c.id));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        PrintPages(printer, 2, [&](QPainter& p, int page, const QRect& r) {
            PrintChartPage(p, r, (page == 1 ? upper : lower).ChartControl());
        });
        ASSERT_EQ(PdfPages(pdf), 2);
        const QString text = PageText(pdf, 1) + Q(" ") + PageText(pdf, 2);
        for (int page = 1; page <= 2; ++page) {
            EXPECT_EQ(UnreadableWords(pdf, page), QStringList()) << page;
            EXPECT_EQ(OverlappingWords(pdf, page), QStringList()) << page;
        }
        for (const QString& words : Q(c.words).split(u'|'))
            EXPECT_TRUE(text.contains(words)) << words.toStdString() << "\n" << text.toStdString();
        KeepPdfPages(pdf, QStringLiteral("printed-%1").arg(c.id));
    }
}

// The folder-size chart is drawn again from the pane's own copy of its data when a task link
// asks for it, after its caller released its lists and another chart replaced it.
// A store with no row on a day of the period (it was not scanned, or not there yet) has no
// figure that day: its line stops before the day and goes on after it instead of dropping to
// 0, in its own colour and with one entry in the legend.
TEST(BarPane, AGrowthLineLeavesAGapWhereADayHasNoFigure)
{
    CBarView pane;
    pane.resize(700, 350);
    pane.show();
    // The store's name as a later scan read it differs in case: it is the same store, as the
    // database's grouping takes it.
    const QStringList stores{Q("Mailbox Store (EX1)"), Q("Mailbox store (EX1)"), Q("Public Folder Store (EX1)"),
                             Q("Public Folder Store (EX1)"), Q("Public Folder Store (EX1)")};
    const QStringList sizes{QString::number(100 * MB), QString::number(120 * MB), QString::number(50 * MB),
                            QString::number(55 * MB), QString::number(60 * MB)};
    const QStringList rowDates{Q("2011-03-01 08:00:00"), Q("2011-03-03 08:00:00"), Q("2011-03-01 08:00:00"),
                               Q("2011-03-02 08:00:00"), Q("2011-03-03 08:00:00")};
    const QStringList days{Q("2011-03-03 08:00:00"), Q("2011-03-02 08:00:00"), Q("2011-03-01 08:00:00")}; // newest first
    pane.DrawReportChart(&stores, &sizes, 0, 35, Q("Information Store Size Growth"), QString(), &rowDates, &days);
    QApplication::processEvents();
    QChart* chart = pane.ChartControl()->Chart();
    ASSERT_NE(chart, nullptr);
    // Each piece of line as "day:MB ...", with its colour.
    QStringList pieces;
    QMap<QString, QRgb> colours;
    for (QAbstractSeries* series : chart->series()) {
        auto* line = qobject_cast<QXYSeries*>(series);
        ASSERT_NE(line, nullptr);
        QStringList points;
        for (const QPointF& p : line->points())
            points << QStringLiteral("%1:%2").arg(p.x()).arg(p.y());
        pieces << points.join(u' ');
        colours[pieces.last()] = line->color().rgb();
    }
    pieces.sort();
    EXPECT_EQ(pieces, (QStringList{Q("0:100"), Q("0:50 1:55 2:60"), Q("2:120")}));
    EXPECT_EQ(colours[Q("0:100")], colours[Q("2:120")]);
    EXPECT_NE(colours[Q("0:100")], colours[Q("0:50 1:55 2:60")]);
    int entries = 0;
    for (QGraphicsItem* item : chart->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
            entries += text->toPlainText().replace(u'\n', u' ') == Q("Mailbox Store (EX1)");
    EXPECT_EQ(entries, 1);
}

TEST(BarPane, RedrawsTheFolderChartFromItsOwnCopy)
{
    CBarView pane;
    pane.resize(600, 300);
    EXPECT_EQ(SendMessage(&pane, UWM_TASK_LINK_CLICKED), 1); // nothing kept: nothing drawn
    EXPECT_FALSE(pane.HasChart());
    {
        const QStringList folders{Q("inbox"), Q("sent Items")};
        const QStringList sizes{QString::number(3 * MB), QString::number(MB)};
        pane.DrawReportChart(&folders, &sizes, 100, 11, Q("Folder Size Graph"));
    }
    const QStringList labels{Q("Delivered"), Q("Non-Delivered")};
    const QStringList counts{Q("1"), Q("2")};
    pane.DrawReportChart(&labels, &counts, 100, 8, Q("Message Delivery Status"));
    EXPECT_EQ(SendMessage(&pane, UWM_TASK_LINK_CLICKED), 1);
    ASSERT_TRUE(pane.HasChart());
    EXPECT_EQ(ChartTitle(pane.ChartControl()->Chart()), Q("Folder Size Graph"));
}

} // namespace
