// The mailbox and public-folder reports over the test mail server, with the directory's
// offline form for the mailbox list: Alice and Carol open, Christopher's mailbox does not.

#include "reports/support/ReportTestSupport.h"

#include "../../export/ExportTestSupport.h"

#include "data/CancelFlag.h"
#include "export/ExportWriters.h"
#include "platform/win/Utf16Text.h"
#include "mapi/MapiTestSupport.h"
#include "reports/directory/MailboxReports.h"
#include "reports/usage/PublicFolderReports.h"
#include "support/TestHome.h"

#include <QTextDocument>

using namespace mapitest;

namespace {

// Tests that open mailboxes begin with TSN_NEED_MAIL_SERVER. The others set the host's session
// themselves or need none, so they don't depend on the server.
class MailboxReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cancel flag is global. One left raised by an earlier test would stop the builders
        // here partway.
        g_bCancelRequested = false;
        m_home = std::make_unique<TestHome>();
        m_grid = std::make_unique<CGridCtrl>();
        // Settings marked as loaded are not checked again, so the builders go straight to the
        // directory and the mailboxes.
        m_settings.m_bLoaded = true;
        m_settings.m_strDirectoryServer = QStringLiteral(TSN_LDIF_FIXTURE);
        m_settings.m_strDomainName = QStringLiteral("TOLVANE");
        m_settings.m_strExchangeUserName = mailtest::AdminUser();
        m_settings.m_strExchangeUserPassword = mailtest::AdminPassword();
        m_filter.m_bAllUsers = false;
        // The order of the names counts: the marks that BuildFolderSizeSeries writes into the
        // filter line up with this list, and the mailbox that does not open is the third.
        m_filter.m_arrUserNames = QStringList{"Alice Archer", "Carol Clark", "Christopher Maximilian Longname"};
        // The fixture owns the session and the host only borrows a raw pointer to it. Without a
        // running server there is no session to lend.
        if (mailtest::ServerRuns()) {
            m_session = LoggedOnSession();
            m_host.mailboxSession = m_session.get();
        }
    }

    // The request holds pointers into the fixture, not copies. What a builder writes into the
    // filter can be read afterwards in m_filter, and a replaced m_grid is seen only by requests
    // made after the replacement.
    ReportRequest Request(int reportId)
    {
        ReportRequest r;
        r.reportId = reportId;
        r.grid = m_grid.get();
        r.settings = &m_settings;
        r.filter = &m_filter;
        r.host = &m_host;
        return r;
    }
    // The dumped rows of one mailbox's block: from its heading to the next heading.
    QStringList Block(const QStringList& dump, const QString& heading) const
    {
        // -1 means that the heading has not been found yet. Row indexes in the dump are not grid
        // rows: the first entry is row 2.
        qsizetype from = -1;
        for (qsizetype i = 0; i < dump.size(); ++i) {
            // The first row that contains the heading opens the block. From then on a row styled
            // H3 that does not contain it closes the block and is left out, so in the rules report
            // Carol's block is rows 10 to 14 and Christopher's heading on row 15 ends it.
            if (from < 0 && dump.at(i).contains(heading))
                from = i;
            else if (from >= 0 && dump.at(i).contains(QStringLiteral(",H3")) && !dump.at(i).contains(heading))
                return dump.mid(from, i - from);
        }
        // The last mailbox has no heading after it, so its block runs to the end of the dump. A
        // heading that was not found gives an empty list.
        return from < 0 ? QStringList() : dump.mid(from);
    }

    // For reports whose folder headings are H3 as well, where Block would stop at the first
    // folder. It takes only the start from Block and then runs until a row contains the text of
    // the next heading, or to the end of the dump if none does.
    QStringList Between(const QStringList& dump, const QString& heading, const QString& next) const
    {
        const QStringList from = Block(dump, heading);
        // If Block found nothing, value(0) is an empty string. No dumped row is empty, as each
        // begins with its number, so the index is -1 and the result is an empty list.
        const qsizetype start = dump.indexOf(from.value(0));
        qsizetype end = start;
        // The start row itself is let through, so a heading that happens to contain the next text
        // does not end its own block.
        while (end >= 0 && end < dump.size() && (end == start || !dump.at(end).contains(next)))
            ++end;
        return start < 0 ? QStringList() : dump.mid(start, end - start);
    }

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<CGridCtrl> m_grid;
    // Declared before m_host, so it is destroyed after it: the host with its borrowed pointer goes
    // first.
    std::unique_ptr<CExchangeWork> m_session;
    ServerSettings m_settings;
    CFilter m_filter;
    FakeReportHost m_host;
};

// The three mailboxes show three different outcomes: rules found, a mailbox that opened but has
// none, and a mailbox that did not open. Each has its own text, and the last must not read like
// the second.
TEST_F(MailboxReports, RulesPerMailbox)
{
    TSN_NEED_MAIL_SERVER();
    CErrorInfo error;
    ASSERT_TRUE(BuildEmailRulesPerMailboxReport(error, Request(10))) << error.GetMessageText().toStdString();
    EXPECT_EQ(error.m_nCode, 1);
    EXPECT_EQ(m_host.calls.first(), QStringLiteral("header 10 56"));
    // The title row is the same in all three blocks. The pointers that qPrintable makes from it
    // below stay valid until the whole expectation has been evaluated, so they can't be stored for
    // later use.
    const QString titles = "0=Rule Name{17/700,grey,H4} | 1=Rule Definition{17/700,grey,H4} | 2=Rule Provider{17/700,grey,H4}";
    EXPECT_TRUE(SameTable(DumpGrid(*m_grid), Table({
        "2: | 0=E-Mail Rules per mailbox{17/700,H1,m0-3,c}",
        "3:",
        "4: | 0=Alice Archer{17/700,blue,H3}",
        qPrintable("5: | " + titles),
        "6:",
        "7: | 0=Reports to their folder | 1=Mark as read | 2=rules",
        "8: | 0=Boss to home | 1=Delete | 2=rules",
        "9:",
        "10: | 0=Carol Clark{17/700,blue,H3}",
        qPrintable("11: | " + titles),
        "12: | 0=No e-mail rule found",
        "13:",
        "14:",
        "15: | 0=Christopher Maximilian Longname{17/700,blue,H3,m0-1} h=38",
        qPrintable("16: | " + titles),
        "17: | 0=(No Data Found)",
        "18:",
    })));
}

// Alice has rules: a ManageSieve service that does not answer, or that no port names, is not
// reported as "No e-mail rule found" but as rules that could not be read, with the reason.
TEST_F(MailboxReports, RulesThatCannotBeReadAreNotReportedAsNoRules)
{
    TSN_NEED_MAIL_SERVER();
    // The first port is 1, or 2 if the IMAP server itself uses 1, so the rules request does not
    // land on that server. Port 0 stands for no port set. The two cases must give different
    // reasons.
    const struct
    {
        int port;
        QString says;
    } cases[] = {
        {mailtest::PortOf("TSN_IMAP_SERVER") == 1 ? 2 : 1, QStringLiteral(" could not be reached: ")},
        {0, QStringLiteral("No ManageSieve port is set for the mail server ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        // Only the ManageSieve port is changed. The mailboxes still open as usual and just the
        // reading of the rules fails.
        MailboxEnvironment env = TestEnvironment();
        env.address.sievePort = c.port;
        // The host borrows this session for one pass of the loop, so the report has to be built
        // and dumped before the pass ends.
        CExchangeWork session(env);
        session.SetServerName(QStringLiteral("EXCH1"));
        ASSERT_EQ(session.CreateSession(), 1) << session.GetErrorText().toStdString();
        m_host.mailboxSession = &session;
        // A new grid keeps the first case's rows out of the second case's dump. It must be in
        // place before Request reads m_grid.
        m_grid = std::make_unique<CGridCtrl>();
        CErrorInfo error;
        // The report as a whole still succeeds; the failure is told inside each mailbox's block.
        ASSERT_TRUE(BuildEmailRulesPerMailboxReport(error, Request(10))) << error.GetMessageText().toStdString();
        const QStringList dump = DumpGrid(*m_grid);
        EXPECT_FALSE(dump.join('\n').contains("No e-mail rule found")) << dump.join('\n').toStdString();
        // Carol has no rules, yet she is expected to show the failure too: while the service can't
        // be read, the report can't know that there are none.
        for (const QString& name : {QStringLiteral("Alice Archer"), QStringLiteral("Carol Clark")}) {
            const QStringList block = Block(dump, name);
            // Entry 0 of the block is the heading, 1 the column titles and 2 the first row below,
            // where "No e-mail rule found" would otherwise stand. Fewer than three rows would make
            // at(2) invalid, so the test stops here.
            ASSERT_GE(block.size(), 3) << dump.join('\n').toStdString();
            EXPECT_TRUE(block.at(2).contains("0=E-mail rules could not be read: ")) << block.at(2).toStdString();
            EXPECT_TRUE(block.at(2).contains(c.says)) << block.at(2).toStdString();
        }
        // A mailbox that does not open keeps its own text, since its rules are not what failed.
        EXPECT_TRUE(Block(dump, QStringLiteral("Christopher Maximilian Longname")).join('\n').contains("0=(No Data Found)"));
    }
}

TEST_F(MailboxReports, PermissionsActionsAndContentPerMailbox)
{
    TSN_NEED_MAIL_SERVER();
    CErrorInfo error;
    ASSERT_TRUE(BuildFolderPermissionsReport(error, Request(9)));
    QStringList dump = DumpGrid(*m_grid);
    EXPECT_EQ(dump.first(), QStringLiteral("2: | 0=Permissions on mailbox folders{17/700,H1,m0-1,c}"));
    // Here the folders have headings of their own: Carol's block runs to the next mailbox.
    const QStringList carol = Between(dump, QStringLiteral("Carol Clark"), QStringLiteral("Christopher"));
    // Stops the test if Carol's heading is missing, because first() must not be called on an empty
    // list.
    ASSERT_FALSE(carol.isEmpty());
    EXPECT_TRUE(carol.first().contains(QStringLiteral("0=Carol Clark{17/700,grey,blue,H3,m0-1}"))) << carol.first().toStdString();
    EXPECT_TRUE(carol.join(QLatin1Char('\n')).contains(QStringLiteral("0=Inbox Archive{13/700,blue,H3,m0-1}")))
        << dump.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dump.last().contains(QStringLiteral("Christopher Maximilian Longname  (no access)")) ||
                dump.join(QLatin1Char('\n')).contains(QStringLiteral("(no access)")));

    // The second and third reports go into the same grid as the first. Each dump has to be taken
    // before the next builder runs.
    ASSERT_TRUE(BuildMessageActionsReport(error, Request(17)));
    dump = DumpGrid(*m_grid);
    // Only the heading, the titles and the first three actions are compared. An action that did
    // not occur is still listed, with the count 0.
    EXPECT_TRUE(SameTable(Block(dump, QStringLiteral("Carol Clark")).mid(0, 5), Table({
        "10: | 0=Carol Clark{17/700,blue,H3,m0-1}",
        "11: | 0=Action {13/700,grey,H4} | 1=Count{13/700,grey,H4}",
        "12: | 0=Not read | 1=10",
        "13: | 0=Reply | 1=0",
        "14: | 0=Forward | 1=2",
    })));
    // This report writes the text with a blank after the bracket, unlike the permissions report
    // above, so the two searches can't share one string.
    EXPECT_TRUE(dump.join(QLatin1Char('\n')).contains(QStringLiteral(" ( no access)")));

    // Here a size of 1000 is still given in Bytes, while the larger Inbox is given in KB.
    ASSERT_TRUE(BuildMailboxContentByFolderReport(error, Request(14)));
    EXPECT_TRUE(SameTable(Block(DumpGrid(*m_grid), QStringLiteral("Carol Clark")), Table({
        "12: | 0=Carol Clark{18/700,blue,H3} h=25",
        "13: | 0=Folder Name{13/700,grey,H4} | 1=Number of items{13/700,grey,H4} | 2=Total size{13/700,grey,H4}",
        "14: | 0=Inbox | 1=10 | 2=4.00 KB",
        "15: | 0=Inbox Archive | 1=2 | 2=1000.00 Bytes",
        "16:",
    })));
}

TEST_F(MailboxReports, ContentByMessageCarriesThePeriod)
{
    TSN_NEED_MAIL_SERVER();
    m_filter.m_arrUserNames = QStringList{"Carol Clark"};
    // Dates are month first. Start and end are both 1 December 2012, and a message is still found,
    // so the period includes its whole end day.
    m_filter.SetDateRange(false, QStringLiteral("12-1-2012"), QStringLiteral("12-1-2012"));
    CErrorInfo error;
    ASSERT_TRUE(BuildMailboxContentByMessageReport(error, Request(15)));
    const QStringList dump = DumpGrid(*m_grid);
    EXPECT_EQ(dump.first(), QStringLiteral("2: | 0=Mailbox content by message from 12-1-2012 to 12-1-2012{17/700,H1,m0-2,c}"));
    const QString all = dump.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("| 1=Old 1 | 2=500.00 Bytes"))) << all.toStdString();
    // The other messages fall outside the single day. Their absence shows that the period limits
    // the rows and does not merely appear in the title.
    EXPECT_FALSE(all.contains(QStringLiteral("Old 2")));
    EXPECT_FALSE(all.contains(QStringLiteral("Item 1")));
}

TEST_F(MailboxReports, AttachmentsPerMailboxWithTheirTotals)
{
    TSN_NEED_MAIL_SERVER();
    m_filter.m_arrUserNames = QStringList{"Alice Archer", "Christopher Maximilian Longname"};
    CErrorInfo error;
    ASSERT_TRUE(BuildAttachmentsPerMailboxReport(error, Request(16)));
    const QStringList dump = DumpGrid(*m_grid);
    const QString all = dump.join(QLatin1Char('\n'));
    // Several attachments of one message share a row: their names are joined with commas and their
    // sizes are added up. The recipients are joined with semicolons.
    EXPECT_TRUE(all.contains(QStringLiteral("1=a.doc,b.pdf | 2=3.42 KB | 3=Bob Brown | 4=Alice Archer; Outside Partner")))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Christopher Maximilian Longname (no access) ")));
    // Without the server's addresses every attachment counts inside the organisation; the
    // mailbox that did not open has no totals row.
    EXPECT_TRUE(all.contains(QStringLiteral("0=Total Size per Mailbox{17/700,H2,m0-3,c}")));
    // The totals row is the last but one of the dump. The columns are the total, the part inside
    // the organisation and the part outside, so 3.44 KB is 3.44 KB plus 0.00 Bytes even though one
    // recipient is an outside partner.
    EXPECT_TRUE(dump.at(dump.size() - 2).contains(QStringLiteral("0=Alice Archer | 1=3.44 KB | 2=3.44 KB | 3=0.00 Bytes")))
        << dump.at(dump.size() - 2).toStdString();

    // Saved in each format and read back as its reader reads it, the report keeps the caption
    // of its totals and the totals below it.
    ExportContext ctx;
    ctx.header.m_strTitle = QStringLiteral("Attachments Per Mailbox");
    const QString html = m_home->Path() + QStringLiteral("r.html"), doc = m_home->Path() + QStringLiteral("r.doc"),
                  csv = m_home->Path() + QStringLiteral("r.csv"), pdf = m_home->Path() + QStringLiteral("r.pdf");
    // The writers don't share a result type: HTML, CSV and PDF are compared with 1, while the Word
    // one is tested as true or false. All four write the same grid, so differences between the
    // texts below come from the formats.
    ASSERT_EQ(WriteBuiltinGridHtml({}, html, *m_grid, 16, ctx), 1);
    ASSERT_TRUE(WriteBuiltinGridRtf({}, doc, *m_grid, 16, ctx));
    ASSERT_EQ(WriteBuiltinGridCsv({}, csv, *m_grid, 16, ctx), 1);
    ASSERT_EQ(WriteBuiltinGridPdf({}, pdf, *m_grid, 16, ctx), 1);
    QTextDocument page;
    page.setHtml(QString::fromUtf8(ReadAll(html)));
    // Each file is brought down to plain text so that one check fits all four. The CSV is UTF-16,
    // and mid(2) drops the two bytes of its byte order mark before decoding.
    const struct
    {
        const char* format;
        QString text;
    } saved[] = {{"HTML", page.toPlainText()},
                 {"Word", ReadRtf(ReadAll(doc)).text},
                 {"CSV", DecodeUtf16Le(ReadAll(csv).mid(2))},
                 {"PDF", RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})}};
    for (const auto& s : saved) {
        const qsizetype caption = s.text.indexOf(QStringLiteral("Total Size per Mailbox"));
        EXPECT_GE(caption, 0) << s.format << "\n" << s.text.toStdString();
        // Alice's name also stands in the rows above the caption, so the search starts at the
        // caption. Only a hit after it shows that the totals were saved below their heading.
        EXPECT_GT(s.text.indexOf(QStringLiteral("Alice Archer"), caption), caption) << s.format;
    }
}

// The sender decides first. From an outsider the message counts as inside whatever the recipients
// are. From a user, each recipient that matches a known name or address sets the inside flag and
// each that does not sets the outside flag, so a mixed list sets both.
TEST(MailboxReportRules, AttachmentRowsCountInsideOrOutside)
{
    const QStringList names{"Ann Archer", "Bob Brown"};
    const QStringList mails{"ann@corp.test", "bob@corp.test"};
    struct Case { const char* sender; const char* to; bool exchange; bool internet; };
    const Case cases[] = {
        {"Ann Archer", "x@out.example; y@out.example", false, true}, // a user to two outsiders
        {"Stranger", "x@out.example; y@out.example", true, false},   // an outsider to outsiders
        {"Stranger", "bob@corp.test; x@out.example", true, false},   // an outsider to a user and an outsider
        {"Ann Archer", "Bob Brown; x@out.example", true, true},      // a user to a user and an outsider
        {"Stranger", "Ann Archer; Bob Brown", true, false},          // the blank after ";" goes
        {"Ann Archer", "Bob Brown ;x@out.example", false, true},     // a trailing blank stays: no match
        {"Ann Archer", "ann@corp.test", true, false},                // no ";": one recipient
    };
    for (const Case& c : cases) {
        const AttachmentTraffic t = ClassifyAttachmentRow(names, mails, QString::fromUtf8(c.sender), QString::fromUtf8(c.to));
        EXPECT_EQ(t.exchange, c.exchange) << c.sender << " -> " << c.to;
        EXPECT_EQ(t.internet, c.internet) << c.sender << " -> " << c.to;
    }
}

TEST_F(MailboxReports, FolderSizeSeriesOverMailboxesMarksTheInaccessible)
{
    TSN_NEED_MAIL_SERVER();
    CErrorInfo error;
    const std::unique_ptr<FolderSizeSet> set = BuildFolderSizeSeries(error, Request(11));
    // The set is dereferenced below, so a null result has to end the test here.
    ASSERT_NE(set, nullptr);
    // The names are in lower case, and only these two folders are in the series: Carol's Inbox
    // Archive, which the content report lists, is not among them.
    EXPECT_EQ(set->FolderNames, (QStringList{"inbox", "sent items"}));
    EXPECT_EQ(set->FolderSizes.first(), QStringLiteral("8192"));
    // The sum over the mailboxes that opened. Carol's inbox alone holds 10 messages, so the other
    // 10 are Alice's.
    EXPECT_EQ(set->FolderItemCounts.first(), QStringLiteral("20"));
    // The builder writes into the filter through the request. The marks run parallel to the user
    // names, one for each, with an empty string for a mailbox that opened, so a caller can pair
    // them by index.
    EXPECT_EQ(m_filter.m_arrMailboxMarks, (QStringList{"", "", "(Inaccessible)"}));
    EXPECT_EQ(m_filter.m_arrInaccessibleUsers, QStringList{"Christopher Maximilian Longname"});

    QStringList sizes;
    m_filter.m_arrUserNames = QStringList{"Carol Clark"};
    ASSERT_TRUE(BuildItemsBySizeSeries(error, Request(13), sizes));
    EXPECT_EQ(sizes.size(), 12);
}

TEST_F(MailboxReports, WithoutAnOpenSessionNothingRuns)
{
    // Takes away the session that SetUp may have lent, so the test gives the same result with or
    // without a mail server.
    m_host.mailboxSession = nullptr;
    CErrorInfo error;
    EXPECT_FALSE(BuildFolderPermissionsReport(error, Request(9)));
    // The failure carries no message of its own, so a caller has only the false result to go by.
    EXPECT_TRUE(error.GetMessageText().isEmpty());
    EXPECT_EQ(m_grid->GetRowCount(), 2); // reset, nothing written
    EXPECT_EQ(BuildFolderSizeSeries(error, Request(11)), nullptr);
    EXPECT_FALSE(BuildPublicFolderPermissionsReport(error, Request(30)));
}

// A session whose public folders cannot be walked: none there, or a server that failed.
class NoPublicFolders : public IMailboxSession
{
public:
    // The outcome and the reason are fixed at construction and handed back unchanged, so one class
    // can play both a store that is not there and a server that failed.
    explicit NoPublicFolders(Outcome outcome, QString why = {}) : m_outcome(outcome), m_why(std::move(why)) {}
    // Returns 0 and passes nothing to the output, in both cases alike. The builder can tell the
    // cases apart only by asking LastOutcome.
    int RunMailboxReport(const QString&, const QString&, int, const MailboxReportOutput&, const MailboxDateRange&) override
    {
        return 0;
    }
    Outcome LastOutcome() const override { return m_outcome; }
    QString GetErrorText() const override { return m_why; }
    QString GetServerName() const override { return QStringLiteral("EXCH1"); }

private:
    Outcome m_outcome;
    QString m_why;
};

// No public-folder store is an empty report; a store the server failed to give is a failure
// with its reason. Both say "(No Data Found)" in the title row.
TEST_F(MailboxReports, PublicFoldersThatAreNotThereAreToldFromOnesThatFailed)
{
    // Both sessions are given this text, also the one that refuses. The empty message expected
    // there shows that the builder goes by the outcome and not by whether an error text exists.
    const QString lost = QStringLiteral("The connection to the mail server was lost.");
    const struct
    {
        IMailboxSession::Outcome outcome;
        bool nothingFound;
        QString text;
    } cases[] = {
        {IMailboxSession::Outcome::Refused, true, QString()},
        {IMailboxSession::Outcome::Failed, false, lost},
    };
    for (const auto& c : cases) {
        NoPublicFolders session(c.outcome, lost);
        m_host.mailboxSession = &session;
        // Both public-folder builders must treat the two outcomes in the same way, so each runs
        // against each session.
        const std::pair<GridReportBuilder, int> reports[] = {{BuildPublicFolderPermissionsReport, 30},
                                                             {BuildPublicFolderContentsReport, 31}};
        for (const auto& [builder, id] : reports) {
            SCOPED_TRACE(id);
            CErrorInfo error;
            EXPECT_FALSE(builder(error, Request(id)));
            // Both cases return false. NothingFound is what lets a caller show an empty report in
            // one case and an error in the other.
            EXPECT_EQ(error.NothingFound(), c.nothingFound);
            EXPECT_EQ(error.GetMessageText(), c.text);
            // Row 2 is the title row. The text is appended to the title, so only the end is
            // checked and the two reports can keep their different titles.
            EXPECT_TRUE(m_grid->GetItemText(2, 0).endsWith(QStringLiteral("(No Data Found)")));
        }
    }
}

TEST_F(MailboxReports, PublicFolders)
{
    TSN_NEED_MAIL_SERVER();
    CErrorInfo error;
    ASSERT_TRUE(BuildPublicFolderPermissionsReport(error, Request(30)));
    EXPECT_EQ(error.m_nCode, 1);
    QStringList dump = DumpGrid(*m_grid);
    EXPECT_EQ(dump.first(), QStringLiteral("2: | 0=Access permissions on public folders{17/700,H1,m0-1,c}"));
    EXPECT_TRUE(dump.join(QLatin1Char('\n')).contains(QStringLiteral("0=Announcements{13/700,blue,H3,m0-1}")));

    // Month first again: 1 to 16 March 2013. It is set only after the permissions report, whose
    // title carries no period.
    m_filter.SetDateRange(false, QStringLiteral("3-1-2013"), QStringLiteral("3-16-2013"));
    ASSERT_TRUE(BuildPublicFolderContentsReport(error, Request(31)));
    dump = DumpGrid(*m_grid);
    EXPECT_EQ(dump.first(), QStringLiteral("2: | 0=Public folder contents from 3-1-2013 to 3-16-2013{17/700,H1,m0-3,c}"));
    const QString all = dump.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("1=Project plan"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Office move"))); // 18 March: outside the period
}

} // namespace
