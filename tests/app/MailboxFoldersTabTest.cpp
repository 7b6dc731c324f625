// The Mailbox Folders tab in the main window, offscreen, over the test mail server: the tab's
// tree filled by the frame's worker when the tab is activated, a mailbox opened to its folders
// by a click, a folder's messages with the attachment image, and a message's details in the
// pane. The test leaves pictures of the tab for a person to look at.

#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/TessarinApp.h"
#include "data/CancelFlag.h"
#include "mapi/ExchangeSessions.h"
#include "platform/mapi/MailTestServer.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/HostAliases.h"
#include "platform/win/Registry.h"
#include "support/TestHome.h"
#include "support/TextFit.h"
#include "views/analysis/FolderAnalysisView.h"

#include <QCoreApplication>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

void SaveShot(QWidget* window, const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/mailbox-output");
    QDir().mkpath(folder);
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

class MailboxFoldersTab : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!mailtest::ServerRuns())
            GTEST_SKIP() << "TSN_IMAP_SERVER is not set: run the tests with tests/servers/with-servers.sh";
        g_bCancelRequested = false;
        home = std::make_unique<TestHome>();
        WriteRegistryString(SettingsRegistryKey(), QStringLiteral("MailboxHost"), mailtest::HostOf("TSN_IMAP_SERVER"));
        WriteRegistryInt(SettingsRegistryKey(), QStringLiteral("MailboxPort"), mailtest::PortOf("TSN_IMAP_SERVER"));
        WriteRegistryString(SettingsRegistryKey(), QStringLiteral("MailboxCaCertFile"), mailtest::CaFile());
        SetMessageSink([this](const MessageRequest& r) {
            messages << r.text;
            return IDOK;
        });
        g_strExchangeServer = QStringLiteral("EXCH1");
        frame = new CMainFrame();
        theApp.m_pMainWnd = frame;
        ASSERT_EQ(frame->Create(), 0);
        frame->resize(1100, 700);
        frame->show();
        ServerSettings& s = frame->m_serverSettings;
        s.m_bLoaded = true;
        s.m_strExchangeServerName = QStringLiteral("EXCH1");
        s.m_strExchangeUserName = mailtest::AdminUser();
        s.m_strExchangeUserPassword = mailtest::AdminPassword();
        s.m_strDirectoryServer = QStringLiteral(TSN_LDIF_FIXTURE); // the directory's offline form
        s.m_strDomainName = QStringLiteral("TOLVANE");
        GetMailboxServices().serverSettings = [this](const QString&) { return frame->m_serverSettings; };
    }
    void TearDown() override
    {
        if (frame == nullptr)
            return;
        frame->WaitForWorkers();
        CloseExchangeSessions();
        GetMailboxServices() = MailboxServices();
        theApp.m_pMainWnd = nullptr;
        theApp.ClearViewRegistry();
        delete frame;
        SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
        g_strExchangeServer.clear();
    }
    void Settle()
    {
        QCoreApplication::processEvents();
        frame->WaitForWorkers();
        QCoreApplication::processEvents();
        view->Tree()->SyncView();
        view->Grid()->SyncView();
    }
    // "Current account": no Exchange account is stored.
    void UseCurrentAccount()
    {
        ServerSettings& s = frame->m_serverSettings;
        s.m_bUseCurrentExchangeCredential = true;
        s.m_strExchangeUserName.clear();
        s.m_strExchangeUserPassword.clear();
    }
    // Activates the tab; the frame has its worker fill the tab's tree.
    void Activate()
    {
        CMorvikTabClass* tabs = frame->MainView()->GetTabWnd();
        const int index = int(tabs->m_lstTags.indexOf(TAG_MAILBOX_FOLDERS));
        ASSERT_GE(index, 0);
        tabs->SetActiveTab(index);
        view = dynamic_cast<CFolderAnalysisView*>(theApp.FindView(TAG_MAILBOX_FOLDERS));
        ASSERT_NE(view, nullptr);
        Settle();
    }
    QTreeWidgetItem* Item(const QString& path) const
    {
        QTreeWidgetItem* at = nullptr;
        for (const QString& text : path.split(QLatin1Char('/'))) {
            QTreeWidgetItem* next = nullptr;
            const int count = at ? at->childCount() : view->Tree()->topLevelItemCount();
            for (int i = 0; i < count && next == nullptr; ++i) {
                QTreeWidgetItem* c = at ? at->child(i) : view->Tree()->topLevelItem(i);
                if (c->text(0) == text)
                    next = c;
            }
            if (next == nullptr)
                return nullptr;
            at = next;
        }
        return at;
    }
    static QStringList Children(QTreeWidgetItem* item)
    {
        QStringList out;
        for (int i = 0; item && i < item->childCount(); ++i)
            out << item->child(i)->text(0);
        return out;
    }
    // Clicks the node on its label, as the user does.
    void Click(const QString& path)
    {
        QTreeWidgetItem* item = Item(path);
        ASSERT_NE(item, nullptr) << path.toStdString();
        view->Tree()->scrollToItem(item);
        UINT flags = 0;
        HTREEITEM hit = view->Tree()->HitTest(view->Tree()->visualItemRect(item).center(), &flags);
        ASSERT_NE(hit, nullptr);
        view->Tree()->DispatchClick(hit, TVHT_ONITEMLABEL);
        Settle();
    }
    void ClickRow(int row)
    {
        QTreeView* rows = view->Grid()->View();
        const QModelIndex index = rows->model()->index(row, 1);
        view->Grid()->OnLeftClick(rows->visualRect(index).center());
    }
    QStringList PaneRows() const
    {
        QStringList out;
        QTreeWidget* list = view->Pane()->PropertyList();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0) + QLatin1Char('=') + list->topLevelItem(i)->text(1);
        return out;
    }

    std::unique_ptr<TestHome> home;
    CMainFrame* frame = nullptr;
    CFolderAnalysisView* view = nullptr;
    QStringList messages;
};

TEST_F(MailboxFoldersTab, ListsTheServerMailboxesFoldersAndMessages)
{
    Activate();
    EXPECT_EQ(view->Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(Children(Item(Q("EXCH1"))), (QStringList{Q("Mailbox(es)"), Q("Public Folder(s)")}));
    EXPECT_TRUE(Children(Item(Q("EXCH1/Mailbox(es)"))).contains(Q("Alice Archer")));
    EXPECT_EQ(Children(Item(Q("EXCH1/Public Folder(s)"))), (QStringList{Q("Announcements"), Q("Projects")}));
    SaveShot(frame, QStringLiteral("mailbox-folders-tree"));

    // A click opens the mailbox to its folders.
    Click(Q("EXCH1/Mailbox(es)/Alice Archer"));
    EXPECT_EQ(Children(Item(Q("EXCH1/Mailbox(es)/Alice Archer"))), (QStringList{Q("Inbox"), Q("Reports"), Q("Sent")}));

    // A folder lists its messages; the one with attachments shows the paper clip.
    Click(Q("EXCH1/Mailbox(es)/Alice Archer/Inbox/Projects"));
    CReportGridCtrl* grid = view->Grid();
    ASSERT_EQ(grid->GetRowCount(), 1);
    EXPECT_EQ(grid->GetColumnTitle(1), Q("Subject"));
    EXPECT_EQ(grid->GetItemText(0, 1), Q("Quarterly report"));
    EXPECT_TRUE(grid->RowHasAttachments(0));
    EXPECT_EQ(grid->GetRowImage(0), 5);

    // A click on the row shows its properties, the message itself stays hidden.
    ClickRow(0);
    const QStringList pane = PaneRows();
    EXPECT_TRUE(pane.join(QLatin1Char('|')).contains(Q("Quarterly report"))) << pane.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(pane.join(QLatin1Char('|')).contains(Q("a.doc")));
    EXPECT_FALSE(view->Pane()->IsRightPaneShown());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    SaveShot(frame, QStringLiteral("mailbox-folders-messages"));

    // "Show Message" shows the message too.
    SendMessage(view, UWM_GRID_CONTEXT_MENU, 0, 0);
    EXPECT_TRUE(view->Pane()->IsRightPaneShown());
    QCoreApplication::processEvents();
    SaveShot(frame, QStringLiteral("mailbox-folders-message"));

    // Another folder empties the pane.
    Click(Q("EXCH1/Mailbox(es)/Alice Archer/Inbox"));
    EXPECT_EQ(grid->GetRowCount(), 10);
    EXPECT_TRUE(PaneRows().isEmpty());
}

// At the window's first size a message's row and its properties show whole: its time, and
// property names such as "Attachment Count :".
TEST_F(MailboxFoldersTab, AMessageShowsWholeInTheGridAndThePaneAtTheFirstSize)
{
    frame->resize(1024, 720);
    Activate();
    Click(Q("EXCH1/Mailbox(es)/Alice Archer"));
    Click(Q("EXCH1/Mailbox(es)/Alice Archer/Inbox/Projects"));
    ASSERT_EQ(view->Grid()->GetRowCount(), 1);
    ClickRow(0);
    ASSERT_TRUE(PaneRows().join(QLatin1Char('|')).contains(Q("Attachment Count"))) << PaneRows().join(QLatin1Char('|')).toStdString();
    QCoreApplication::processEvents();
    SaveShot(frame, QStringLiteral("mailbox-folders-first-size"));
    const QStringList cut = LayoutFaults(view);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MailboxFoldersTab, TheExchangeServerIsReachedAtTheAddressItsHostsEntryGives)
{
    // No mail server of its own: the mail server is the Exchange server, a name that only the
    // program's Hosts entries resolve (with a port that is the directory's, not the mail's).
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("MailboxHost"), QString());
    WriteRegistryString(HostAliasesRegistryKey(), QStringLiteral("EXCH1"), mailtest::HostOf("TSN_IMAP_SERVER") + Q(":389"));
    Activate();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    Click(Q("EXCH1/Mailbox(es)/Alice Archer"));
    EXPECT_EQ(Children(Item(Q("EXCH1/Mailbox(es)/Alice Archer"))), (QStringList{Q("Inbox"), Q("Reports"), Q("Sent")}));
}

TEST_F(MailboxFoldersTab, AUserWithoutAMailAddressIsNamedAndTheGridEmptied)
{
    Activate();
    Click(Q("EXCH1/Mailbox(es)/Alice Archer"));
    Click(Q("EXCH1/Mailbox(es)/Alice Archer/Inbox"));
    ASSERT_EQ(view->Grid()->GetRowCount(), 10);
    // Bob Brown has no mail address in the directory.
    Click(Q("EXCH1/Mailbox(es)/Bob Brown"));
    EXPECT_EQ(messages, QStringList{Q("No mail address was found in the directory for the mailbox Bob Brown.")});
    EXPECT_EQ(view->Grid()->GetRowCount(), 0);
    SaveShot(frame, QStringLiteral("mailbox-folders-no-address"));
}

TEST_F(MailboxFoldersTab, WithTheCurrentAccountAndNoTicketTheTabSaysWhatToDo)
{
    // Also where no mail server answers: without a ticket no logon can succeed, and the tab
    // says what to do rather than what the network did.
    for (const bool serverAnswers : {true, false}) {
        if (!serverAnswers) {
            WriteRegistryInt(SettingsRegistryKey(), QStringLiteral("MailboxPort"), 1);
            CloseExchangeSessions();
            frame->MainView()->GetTabWnd()->SetActiveTab(0); // away, so that coming back refills the tab
            Settle();
            messages.clear();
        }
        UseCurrentAccount();
        Activate();
        ASSERT_EQ(messages.size(), 1) << serverAnswers;
        for (const char* part : {"No account is set for mailbox access", "Run kinit", "\"Specific account\" on the Credentials page"})
            EXPECT_TRUE(messages.first().contains(Q(part))) << messages.first().toStdString();
        EXPECT_EQ(Item(Q("EXCH1/Mailbox(es)")), nullptr);
    }
}

TEST_F(MailboxFoldersTab, TheCurrentAccountOpensTheMailboxesWithTheRunningUsersTicket)
{
    TSN_NEED_KERBEROS();
    UseCurrentAccount();
    mailtest::WithTicket ticket;
    Activate();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    Click(Q("EXCH1/Mailbox(es)/Alice Archer"));
    EXPECT_EQ(Children(Item(Q("EXCH1/Mailbox(es)/Alice Archer"))), (QStringList{Q("Inbox"), Q("Reports"), Q("Sent")}));
}

TEST_F(MailboxFoldersTab, PrintsTheMessagesWithAnInformationPageOfTheFolder)
{
    Activate();
    Click(Q("EXCH1/Mailbox(es)/Alice Archer"));
    Click(Q("EXCH1/Mailbox(es)/Alice Archer/Inbox"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(home->Path() + QStringLiteral("folder.pdf"));
    EXPECT_GE(view->PrintWithSummary(&printer), 2); // the grid's pages and the information page
    const QString first = view->GetPrintDate();
    EXPECT_FALSE(first.isEmpty());
    view->PrintWithSummary(&printer);
    EXPECT_EQ(view->GetPrintDate(), first); // later pages repeat the first one's time
    EXPECT_GT(QFileInfo(home->Path() + QStringLiteral("folder.pdf")).size(), 0);
    // Read back: every column whole, the time with its seconds.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), home->Path() + QStringLiteral("folder.pdf"),
                                             QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished());
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* whole : {"Size(in Bytes)", "Priority", "31 Mar 2013 23:30:00", "Urgent: server"})
        EXPECT_TRUE(printed.contains(Q(whole))) << whole << "\n" << printed.toStdString();
    const QString kept = QCoreApplication::applicationDirPath() + QStringLiteral("/mailbox-output/");
    QDir().mkpath(kept);
    QFile::remove(kept + QStringLiteral("folder.pdf"));
    QFile::copy(home->Path() + QStringLiteral("folder.pdf"), kept + QStringLiteral("folder.pdf"));

    EXPECT_EQ(CFolderFinalView::SummaryFolderText(TAG_MAILBOX_FOLDERS, Q("Alice Archer"), Q("Inbox\\"), Q("x")),
              Q("'Alice Archer\\Inbox\\'"));
    EXPECT_EQ(CFolderFinalView::SummaryFolderText(TAG_EMAIL_FLOW, Q("Alice Archer"), Q("Inbox\\"), Q("x")), Q("x"));
}

TEST_F(MailboxFoldersTab, SaveAttachmentAsksBeforeReplacingAndOpenNever)
{
    Activate();
    Click(Q("EXCH1/Mailbox(es)/Alice Archer"));
    Click(Q("EXCH1/Mailbox(es)/Alice Archer/Inbox/Projects"));
    ClickRow(0);
    QTreeWidget* list = view->Pane()->PropertyList();
    QTreeWidgetItem* attachment = nullptr;
    for (int i = 0; i < list->topLevelItemCount() && attachment == nullptr; ++i)
        if (list->topLevelItem(i)->text(1) == Q("a.doc"))
            attachment = list->topLevelItem(i);
    ASSERT_NE(attachment, nullptr);
    list->setCurrentItem(attachment);

    const QString folder = home->Path() + QStringLiteral("saved");
    QDir().mkpath(folder);
    CFolderFinalView::SetFolderChooser([&](QWidget*) { return folder; });
    view->SaveAttachments(2);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/a.doc")).size(), 1000);
    const int before = int(messages.size());
    // A second save asks first; No keeps the file.
    SetMessageSink([this](const MessageRequest& r) {
        messages << r.text;
        return r.text.contains(Q("already exists")) ? IDNO : IDOK;
    });
    view->SaveAttachments(2);
    ASSERT_GT(messages.size(), before);
    EXPECT_EQ(messages.at(before), Q("a.doc already exists. Do you want to replace it ?"));
    EXPECT_EQ(messages.size(), before + 1);
    // A cancelled folder choice does nothing.
    CFolderFinalView::SetFolderChooser([](QWidget*) { return QString(); });
    view->SaveAttachments(2);
    EXPECT_EQ(messages.size(), before + 1);
    CFolderFinalView::SetFolderChooser({});
}

} // namespace
