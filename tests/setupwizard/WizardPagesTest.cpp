// The pages' checks and messages, each page on a sheet of its own; the settings file and
// add.bin as SaveServerSettings writes them.

#include "WizardTestSupport.h"

#include "data/RegisteredServers.h"
#include "platform/win/HostAliases.h"
#include "platform/win/Registry.h"
#include "platform/win/Utf16Text.h"
#include "support/ServerSkip.h"
#include "support/SmbShareLock.h"
#include "setupwizard/DatabaseInfoPage.h"
#include "setupwizard/ExchangeInfoPage.h"
#include "setupwizard/FileLocationsPage.h"
#include "setupwizard/ScanPropertySheet.h"
#include "setupwizard/StoreFileLocationDlg.h"
#include "setupwizard/Volmira.h"
#include "setupwizard/WizardControls.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QFileDialog>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace volmira;
using namespace wiztest;

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// Runs one page on a sheet and hands it to the test once it is active.
template <class Page>
void OnPage(CScanPropertySheet& sheet, const std::function<void(Page&)>& test)
{
    // The page lives for this call only while the sheet is the caller's, so a test that needs
    // another run builds a new sheet.
    Page page;
    sheet.AddPage(&page);
    // DoModal does not return until the sheet closes, so the step is set up before it. The test
    // body runs inside the modal loop, and IDCANCEL then closes the sheet without finishing the
    // wizard.
    ModalSteps steps([&](CDialog&) {
        test(page);
        return IDCANCEL;
    });
    sheet.DoModal();
}

// Answers the next file dialog with a path, as a user who browses to it.
void ChooseInFileDialog(const QString& path)
{
    // The timer fires in the next event loop to run, which is the file dialog's own. Call this
    // right before the code that opens the dialog, as that code blocks. The path is captured by
    // value because this function has returned by then.
    QTimer::singleShot(0, [path] {
        // The search runs once and is not repeated. It sees Qt's own dialog widget only, and does
        // nothing if none is visible.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog != nullptr && dialog->isVisible()) {
                dialog->selectFile(path);
                // accept() is protected in QFileDialog, so it is invoked by name through the meta
                // object.
                QMetaObject::invokeMethod(dialog, "accept");
                return;
            }
    });
}

} // namespace

TEST(WizardPages, InputMessages)
{
    TestHome home;
    Messages messages;
    struct Case { const char* server; bool sqlLogin; const char* login; const char* database; const char* message; };
    // Each row passes the checks before the one it is meant for, so exactly one message is
    // expected. Blanks count as empty. The third row has no login and still gets as far as the
    // database name, because the login is required for SQL Server authentication only.
    const Case sqlCases[] = {
        {"  ", false, "", "Tolvane", "Please select or enter sql server name"},
        {"(embedded)", true, " ", "Tolvane", "Please enter sql login name"},
        {"(embedded)", false, "", " ", "Please enter or select database name"},
        {"(embedded)", false, "", "a/b",
         "Invalid database name. Database name can not have these characters \n \\ / : * ? \" < > |"},
    };
    for (const Case& c : sqlCases) {
        messages.texts.clear();
        CScanPropertySheet sheet;
        OnPage<CDatabaseInfoPage>(sheet, [&](CDatabaseInfoPage& page) {
            page.m_cboServer->setEditText(Q(c.server));
            if (c.sqlLogin)
                QTest::mouseClick(page.m_radioSqlServer, Qt::LeftButton);
            page.m_editLogin->setText(Q(c.login));
            page.m_cboDatabase->setEditText(Q(c.database));
            EXPECT_FALSE(page.ValidateInput());
        });
        EXPECT_EQ(messages.texts, QStringList{Q(c.message)}) << c.message;
    }
    // Only the characters listed in the message are refused. Semicolon, apostrophe and blank pass,
    // so code that uses the name cannot count on their absence.
    for (const char* name : {"a;b", "o'k", "my db"})
        EXPECT_TRUE(CDatabaseInfoPage::IsValidDatabaseName(Q(name))) << name;

    // The time-out rule; Reset All then Cancel keeps both values.
    EXPECT_EQ(CConnProp::FilterTimeoutText(Q("12a")), Q("0"));
    EXPECT_EQ(CConnProp::FilterTimeoutText(Q("45000")), Q("30000"));
    EXPECT_EQ(CConnProp::FilterTimeoutText(Q("-5")), Q("0"));
    {
        CConnProp dialog;
        dialog.m_nConnectionTimeout = 15;
        dialog.m_nQueryTimeout = 40000;
        // The members are set first because this call fills the edits from them, through the same
        // limit: 40000 is shown as 30000.
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.m_editQuery->text(), Q("30000"));
        // The leading blank is ignored, so " 7" is stored as 7.
        dialog.m_editConnection->setText(Q(" 7"));
        dialog.OnOkButton();
        EXPECT_EQ(dialog.m_nConnectionTimeout, 7);
        CConnProp reset;
        reset.m_nConnectionTimeout = reset.m_nQueryTimeout = 90;
        reset.OnInitDialog();
        reset.OnResetAll();
        // Reset All touches the edits and leaves the members alone until OK, so both are still 90
        // after Cancel.
        Press(reset, Q("Cancel"));
        EXPECT_EQ(reset.m_nConnectionTimeout, 90);
        EXPECT_EQ(reset.m_nQueryTimeout, 90);
    }

    // The Exchange page: a registered name in other letters, and a host that does not answer.
    home.WriteFile(Q("add.bin"), EncodeUtf16Le(Q("[EXCH1]\n[Default]\nName=EXCH1\n")));
    // The function is set on the class and outlives this test, which it can because it captures
    // nothing. A test that needs another answer installs its own, as the one for the directory
    // server does. The emptied reason is what shows up as "-" in the message.
    CDomainExchangeInfoPage::SetPingFunction([](const QString&, QString& reason) {
        reason.clear();
        return false;
    });
    struct ExchangeCase { const char* typed; const char* message; UINT style; };
    // The order of the checks shows here: the ping fails for every host, yet only EX09 gets the
    // ping message, so the registered names and the name's form are checked first. "default" is
    // refused in any letter case and with blanks around it, because [Default] is a section of
    // add.bin itself.
    const ExchangeCase exchangeCases[] = {
        {"exch1", "Server already exist.", MB_ICONERROR},
        {"EX09",
         "Fail to ping EX09\nReason: - \nPossible Solution:- if you are using computer name then try with ip address.\n"
         "if server is shoutdown then open the server then try again",
         0},
        {" default ", "Default is not a valid exchange server name.", MB_ICONINFORMATION},
        // The name becomes a file name beside the program.
        {"../outside", "../outside is not a valid exchange server name.", MB_ICONINFORMATION},
        {"EX\\01", "EX\\01 is not a valid exchange server name.", MB_ICONINFORMATION},
        {"..", ".. is not a valid exchange server name.", MB_ICONINFORMATION},
    };
    for (const ExchangeCase& c : exchangeCases) {
        messages.texts.clear();
        messages.styles.clear();
        CScanPropertySheet sheet;
        // With this flag the server box can be edited, which the next check confirms; a sheet
        // opened for a given server keeps it fixed.
        sheet.m_bFromAdd = 1;
        OnPage<CDomainExchangeInfoPage>(sheet, [&](CDomainExchangeInfoPage& page) {
            EXPECT_TRUE(page.m_cboExchangeServer->isEnabled());
            page.m_cboExchangeServer->setEditText(Q(c.typed));
            // As in MFC, -1 keeps the wizard on the same page.
            EXPECT_EQ(page.OnWizardNext(), -1);
        });
        EXPECT_EQ(messages.texts, QStringList{Q(c.message)});
        // value(0) also gives 0 for an empty list, so for EX09, whose style is 0, it is the text
        // check above that proves a message was shown.
        EXPECT_EQ(messages.styles.value(0), c.style);
    }

    // A scan's wizard for a server whose settings are missing shows that server, fixed.
    {
        CScanPropertySheet sheet;
        sheet.SetServerAndLoad(Q("EXCH7"));
        OnPage<CDomainExchangeInfoPage>(sheet, [&](CDomainExchangeInfoPage& page) {
            EXPECT_EQ(page.m_cboExchangeServer->currentText(), Q("EXCH7"));
            EXPECT_FALSE(page.m_cboExchangeServer->isEnabled());
        });
    }

    // Default folders per version code; a missing tracking folder keeps the page open.
    EXPECT_EQ(DefaultLogFolders(Q("EX01"), 0),
              (QStringList{Q("\\\\EX01\\c$\\Program Files\\Exchsrvr\\EX01.log"), Q("\\\\EX01\\c$\\WINDOWS\\system32\\LogFiles\\W3SVC1")}));
    EXPECT_EQ(DefaultLogFolders(Q("EX01"), 2),
              (QStringList{Q("\\\\EX01\\C$\\Program Files\\Microsoft\\Exchange Server\\V14\\TransportRoles\\Logs\\MessageTracking"),
                           Q("\\\\EX01\\C$\\inetpub\\logs\\LogFiles\\W3SVC1")}));
    messages.texts.clear();
    {
        CScanPropertySheet sheet;
        // Only the server is set, no version, so the page starts with the folders of code 0.
        // Nothing has been written below Shares/EX01 yet, so the tracking folder cannot be found;
        // the writes further down must stay after this block.
        sheet.m_strExchangeServer = Q("EX01");
        OnPage<CFileLocationsPage>(sheet, [&](CFileLocationsPage& page) {
            EXPECT_TRUE(page.m_checkTracking->isChecked());
            EXPECT_FALSE(page.ValidateFileLocations());
        });
    }
    EXPECT_EQ(messages.texts,
              QStringList{Q("Message tracking file location \"\\\\EX01\\c$\\Program Files\\Exchsrvr\\EX01.log\" not found")});

    // The store dialog's checks. A file of this computer is no store of the server, and its
    // path would break the settings file's store line.
    home.WriteFile(Q("Shares/EX01/C$/stores/PRIV1.EDB"), "x");
    const QString local = home.WriteFile(Q("stores/priv1.edb"), "x");
    // The fields are QString and not const char* because the last row is built from a path known
    // only at run time.
    struct StoreCase { QString edb; QString message; };
    // PRIV1.EDB exists on the share and holds the same content as the file accepted further down,
    // so it is its spelling that is refused, not a failed lookup. The message about a missing file
    // quotes the path as typed, not the place searched.
    const StoreCase storeCases[] = {
        {Q("C:\\stores\\PRIV1.EDB"), Q("Not a valid edb file.")},
        {QString(), Q("Please provide a valid edb file or cancel to exit.")},
        {Q("C:\\stores\\none.edb"), Q("Edb file \"C:\\stores\\none.edb\" not found")},
        {local, Q("The file \"") + local + Q("\" is not on the server: give its path on EX01 (C:\\...) or on one of its "
                                          "shares (\\\\EX01\\C$\\...).")},
    };
    for (const StoreCase& c : storeCases) {
        messages.texts.clear();
        CSelectInformationStoreFileLocation dialog;
        dialog.SetStoreFiles(Q("Store"), c.edb, QString());
        dialog.SetServer(Q("EX01"), {});
        // The files and the server are set before this call, and OK is pressed after it. The
        // handlers are called directly, so no modal loop runs.
        dialog.OnInitDialog();
        dialog.OnOkButton();
        EXPECT_EQ(messages.texts, QStringList{c.message});
        // 0 is the result of a dialog that has not been closed, so the user can correct the path
        // and press OK again.
        EXPECT_EQ(dialog.result(), 0);
    }

    // The path the page lists is a drive path of the server: it is found where the scan reads
    // it, on the server's share below the shares root.
    home.WriteFile(Q("Shares/EX01/C$/Exchange/Mailbox/priv1.edb"), "x");
    home.WriteFile(Q("Shares/EX01/C$/Exchange/Mailbox/priv1.stm"), "x");
    struct ServerCase { const char* edb; const char* stm; const char* message; };
    // Both spellings lead to one file: C:\Exchange\Mailbox\priv1.edb and its \\EX01\C$ form are
    // read from Shares/EX01/C$/Exchange/Mailbox. The stm path may be empty, but one that is given
    // has to exist. A null message means that the dialog accepts the files and closes with IDOK.
    const ServerCase serverCases[] = {
        {"C:\\Exchange\\Mailbox\\priv1.edb", "C:\\Exchange\\Mailbox\\priv1.stm", nullptr},
        {"\\\\EX01\\C$\\Exchange\\Mailbox\\priv1.edb", "", nullptr},
        {"C:\\Exchange\\Mailbox\\priv2.edb", "", "Edb file \"C:\\Exchange\\Mailbox\\priv2.edb\" not found"},
        {"C:\\Exchange\\Mailbox\\priv1.edb", "C:\\Exchange\\priv9.stm", "Stm file \"C:\\Exchange\\priv9.stm\" not found"},
    };
    for (const ServerCase& c : serverCases) {
        SCOPED_TRACE(c.edb);
        messages.texts.clear();
        CSelectInformationStoreFileLocation dialog;
        dialog.SetStoreFiles(Q("Store"), Q(c.edb), Q(c.stm));
        dialog.SetServer(Q("EX01"), {});
        dialog.OnInitDialog();
        dialog.OnOkButton();
        EXPECT_EQ(messages.texts, c.message ? QStringList{Q(c.message)} : QStringList{});
        EXPECT_EQ(dialog.result(), c.message ? 0 : IDOK);
    }
}

// A file dialog shows the shares where they are mounted; what the user picks there is kept
// and shown as the server's path, which the settings file's store lines can hold.
TEST(WizardPages, BrowsingToAMountedShareGivesTheServersPath)
{
    TestHome home;
    Messages messages;
    const QString edb = home.WriteFile(Q("Shares/EX01/C$/Exchange/Mailbox/priv1.edb"), "x");
    QDir().mkpath(home.Path() + Q("Shares/EX01/D$/logs/tracking"));

    CSelectInformationStoreFileLocation dialog;
    // old.edb does not exist, so OK can succeed below only with the file picked in the file
    // dialog.
    dialog.SetStoreFiles(Q("Store"), Q("C:\\Exchange\\Mailbox\\old.edb"), QString());
    dialog.SetServer(Q("EX01"), {});
    dialog.OnInitDialog();
    // Queued before OnBrowseEdb, which does not return until its file dialog is closed.
    ChooseInFileDialog(edb);
    dialog.OnBrowseEdb();
    // The part up to Shares/ is replaced by two backslashes and the slashes are turned, so the
    // mount point does not reach the settings file.
    EXPECT_EQ(dialog.m_editEdb->text(), Q("\\\\EX01\\C$\\Exchange\\Mailbox\\priv1.edb"));
    dialog.OnOkButton();
    EXPECT_EQ(dialog.result(), IDOK) << messages.texts.join(' ').toStdString();
    EXPECT_EQ(dialog.GetEdbPath(), Q("\\\\EX01\\C$\\Exchange\\Mailbox\\priv1.edb"));

    CScanPropertySheet sheet;
    sheet.m_strExchangeServer = Q("EX01");
    OnPage<CFileLocationsPage>(sheet, [&](CFileLocationsPage& page) {
        // The same conversion applies to a folder, here on another drive's share.
        ChooseInFileDialog(home.Path() + Q("Shares/EX01/D$/logs/tracking"));
        page.OnBrowseTrackingLog();
        EXPECT_EQ(page.m_editTrackingFolder->text(), Q("\\\\EX01\\D$\\logs\\tracking"));
    });
    EXPECT_EQ(messages.texts, QStringList());
}

TEST(WizardPages, TheExchangePageNamesADirectoryThatCannotBeReached)
{
    TestHome home;
    Messages messages;
    // The ping has to succeed here, or the page would stop at its message and never try the
    // directory.
    CDomainExchangeInfoPage::SetPingFunction([](const QString&, QString& reason) {
        reason.clear();
        return true;
    });
    // With the current account and with an Exchange account: the directory is bound either way.
    for (bool specific : {false, true}) {
        messages.texts.clear();
        CScanPropertySheet sheet;
        sheet.m_bFromAdd = 1;
        sheet.m_strDirectoryServer = Q("127.0.0.1:1"); // nothing listens there
        OnPage<CDomainExchangeInfoPage>(sheet, [&](CDomainExchangeInfoPage& page) {
            page.m_cboExchangeServer->setEditText(Q("EXCH1"));
            // The account fields are filled in so that the page gets as far as the bind.
            if (specific) {
                QTest::mouseClick(page.m_radioSpecific, Qt::LeftButton);
                page.m_editUserName->setText(Q("exadmin"));
                page.m_editPassword->setText(Q("pw"));
            }
            EXPECT_EQ(page.OnWizardNext(), -1);
        });
        ASSERT_EQ(messages.texts.size(), 1) << specific;
        // Only the start is compared; the rest of the message is left open.
        EXPECT_TRUE(messages.texts[0].startsWith(Q("The directory server 127.0.0.1:1 does not exist or is not accessible. ")))
            << messages.texts[0].toStdString();
    }
}

// A first start names no server; opening the list chooses the embedded engine with its text
// selected, so that a server name typed then replaces it.
TEST(WizardPages, TheSqlServerPageOffersTheEmbeddedEngineOnAFirstStartWithoutAnErrorBox)
{
    TestHome home;
    Messages messages;
    CScanPropertySheet sheet;
    QStringList listed;
    // Collected while the page lives, since it is gone when OnPage returns, and checked
    // afterwards.
    QString before, after, selected, typed;
    OnPage<CDatabaseInfoPage>(sheet, [&](CDatabaseInfoPage& page) {
        before = page.m_cboServer->currentText();
        // The driver cannot browse; the list comes from the network and the configuration.
        page.m_cboServer->showPopup();
        after = page.m_cboServer->currentText();
        selected = page.m_cboServer->lineEdit()->selectedText();
        for (int i = 0; i < page.m_cboServer->count(); ++i)
            listed << page.m_cboServer->itemText(i);
        page.m_cboServer->hidePopup();
        // The keys go to the line edit, where typing replaces a selection. Had the text not been
        // selected, the result would hold "(embedded)" and "sql1" together.
        page.m_cboServer->lineEdit()->setFocus();
        QTest::keyClicks(page.m_cboServer->lineEdit(), Q("sql1"));
        typed = page.m_cboServer->currentText();
    });
    EXPECT_EQ(before, QString());
    EXPECT_EQ(after, Q("(embedded)"));
    EXPECT_EQ(selected, Q("(embedded)"));
    EXPECT_EQ(typed, Q("sql1"));
    EXPECT_EQ(listed.value(0), Q("(embedded)"));
    EXPECT_TRUE(listed.filter(Q("egServer")).isEmpty()) << listed.join(' ').toStdString();
    EXPECT_EQ(messages.texts, QStringList());
}

// The list opened with Alt+Down and closed with Escape, or with Return on "(embedded)": the
// box's text is selected, so that a server name typed then stands alone in the box.
TEST(WizardPages, ANameTypedAfterTheServerListClosesReplacesTheBoxsText)
{
    for (const Qt::Key close : {Qt::Key_Escape, Qt::Key_Return}) {
        TestHome home;
        Messages messages;
        CScanPropertySheet sheet;
        QString shown, typed;
        OnPage<CDatabaseInfoPage>(sheet, [&](CDatabaseInfoPage& page) {
            // Focus goes only to a widget in an active window, so the sheet is shown and activated
            // before setFocus. The processEvents calls let each step take effect before the next
            // key is sent.
            sheet.show();
            QApplication::setActiveWindow(&sheet);
            CDropDownCombo* box = page.m_cboServer;
            box->setFocus();
            QApplication::processEvents();
            QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
            QApplication::processEvents();
            EXPECT_TRUE(box->view()->isVisible()) << "the list did not open";
            // While the list is open its view handles the keys, so the closing key is sent there
            // and not to the box.
            QTest::keyClick(box->view(), close);
            QApplication::processEvents();
            // "(embedded)" is expected after Escape too: opening the list already chose it, and
            // Escape does not take that back.
            shown = box->currentText();
            QTest::keyClicks(box->lineEdit(), Q("sqlhost"));
            typed = box->currentText();
            sheet.hide();
        });
        EXPECT_EQ(shown, Q("(embedded)")) << close;
        EXPECT_EQ(typed, Q("sqlhost")) << close;
    }
}

TEST(WizardPages, SettingsFileAndRegisteredServers)
{
    TestHome home;
    Messages messages;
    CScanPropertySheet sheet;
    sheet.m_strDirectoryServer = Q("DC01");
    sheet.m_strDomain = Q("CORP");
    sheet.m_strExchangeServer = Q("EX02");
    sheet.m_bExchangeCurrentAccount = false;
    sheet.m_strExchangeUser = Q("CORP\\exadmin");
    sheet.m_strExchangePassword = Q("secret");
    sheet.m_strSqlLogin = Q("sa"); // Windows authentication: not written
    sheet.m_strSqlServer = Q("SQL01");
    sheet.m_strDatabase = Q("Tolvane");
    // A drive path becomes its share form; a path browsed to as a share stays as it was.
    sheet.AddStoreRecord(Q("D:\\Exchsrvr\\mdbdata\\priv1.edb/Mailbox Store (EX02)/First Storage Group/1/-/-/-"));
    sheet.AddStoreRecord(Q("\\\\EX02\\E$\\data\\priv2.edb/Second: Store/SG/1/-/-/-"));
    sheet.AddStmPath(Q("D:\\Exchsrvr\\mdbdata\\priv1.stm"));

    struct Case { int answer; const char* addBin; int madeDefault; };
    const Case cases[] = {
        {IDYES, "[EX01]\n[Default]\nName=EX02\n[EX02]\n", 1},
        {IDNO, "[EX01]\n[Default]\nName=EX01\n[EX02]\n", 0},
    };
    for (const Case& c : cases) {
        // Written anew for each answer so that the second round does not start from the first
        // one's result. [EX02] is added whatever the answer; only the Name under [Default] depends
        // on it.
        home.WriteFile(Q("add.bin"), EncodeUtf16Le(Q("[EX01]\n[Default]\nName=EX01\n")));
        messages.texts.clear();
        messages.answer = c.answer;
        // The first round leaves 1 here, which would hide that "no" must not set it.
        sheet.m_bMadeDefault = 0;
        ASSERT_TRUE(sheet.SaveServerSettings(true));
        EXPECT_EQ(messages.texts, QStringList{Q("Do you want to set default exchange server ?")});
        EXPECT_EQ(home.ReadFile(Q("add.bin")), EncodeUtf16Le(Q(c.addBin)));
        EXPECT_EQ(sheet.m_bMadeDefault, c.madeDefault);
    }
    const QStringList lines = FileLines(home.Path() + Q("EX02.bin"));
    // 21 fixed lines, then two EDB_ lines and one STM_ line. A new setting among the fixed lines
    // moves all the indexes used below.
    ASSERT_EQ(lines.size(), 24);
    EXPECT_EQ(lines.mid(0, 9), (QStringList{Q("DC01"), Q("DC01"), Q("true"), Q(""), Q(""), Q("CORP"), Q("EX02"), Q("false"),
                                           Q("CORP\\exadmin")}));
    // The password is written in a changed form, one character for each of the six in "secret".
    // Some are control characters, so the expected text is built from code points.
    EXPECT_EQ(lines[9], QString(QList<QChar>{QChar(0x47), QChar(0x08), QChar(0x06), QChar(0x02), QChar(0x25), QChar(0x26)}.data(), 6));
    EXPECT_EQ(lines.mid(12, 3), (QStringList{Q("false"), Q(""), Q("")}));
    EXPECT_EQ(lines.mid(21), (QStringList{Q("EDB_\\\\EX02\\D$\\Exchsrvr\\mdbdata\\priv1.edb/Mailbox Store (EX02)/First Storage Group/1/-/-/-"),
                                         Q("EDB_\\\\EX02\\E$\\data\\priv2.edb/Second: Store/SG/1/-/-/-"),
                                         Q("STM_\\\\EX02\\D$\\Exchsrvr\\mdbdata\\priv1.stm")}));

    // Read back: the same fields and stores; a blank line ends the store list.
    CScanPropertySheet loaded;
    ASSERT_TRUE(LoadServerSettings(loaded, home.Path() + Q("EX02.bin")));
    EXPECT_EQ(loaded.m_strExchangePassword, Q("secret"));
    EXPECT_EQ(loaded.m_arrStoreNames, (QStringList{Q("Mailbox Store (EX02)"), Q("Second: Store")}));
    // Writing the loaded sheet again must give the same bytes, which covers the fields not
    // compared one by one.
    EXPECT_EQ(SerializeServerSettings(loaded, Q("CORP")), home.ReadFile(Q("EX02.bin")));
    QByteArray broken = home.ReadFile(Q("EX02.bin"));
    // The line before already ends in a newline, so one more makes a blank line in front of the
    // second EDB_ entry. It is inserted as UTF-16 to keep the two-byte units aligned. Loading
    // stops there: one edb file remains, and the STM_ line after it is not reached.
    broken.insert(broken.indexOf(EncodeUtf16Le(Q("EDB_\\\\EX02\\E$"))), EncodeUtf16Le(Q("\n")));
    CScanPropertySheet cut;
    LoadServerSettings(cut, home.WriteFile(Q("cut.bin"), broken));
    EXPECT_EQ(cut.m_arrEdbFiles.size(), 1);
    EXPECT_TRUE(cut.m_arrStmFiles.isEmpty());
    EXPECT_FALSE(LoadServerSettings(cut, home.Path() + Q("none.bin")));

    // A server registered again in other letter case: its section and its file keep the
    // spelling they were stored with.
    home.WriteFile(Q("EX01.bin"), EncodeUtf16Le(Q("older settings\n")));
    sheet.m_strExchangeServer = Q("ex01");
    messages.answer = IDYES;
    ASSERT_TRUE(sheet.SaveServerSettings(true));
    EXPECT_EQ(home.ReadFile(Q("add.bin")), EncodeUtf16Le(Q("[EX01]\n[Default]\nName=ex01\n[EX02]\n")));
    EXPECT_FALSE(QFile::exists(home.Path() + Q("ex01.bin")));
    EXPECT_EQ(FileLines(home.Path() + Q("EX01.bin")).value(6), Q("ex01"));
}

TEST(WizardPages, AServerNameThatIsAPathWritesNoFile)
{
    TestHome home;
    Messages messages;
    // Both kinds of slash, an absolute path and the bare parent folder: each would lead out of the
    // home if it were joined to it.
    for (const char* name : {"../outside", "..\\outside", "/tmp/outside", ".."}) {
        SCOPED_TRACE(name);
        messages.texts.clear();
        CScanPropertySheet sheet;
        sheet.m_strExchangeServer = Q(name);
        // An empty path is the sign that the name cannot be used, so callers have to test for it
        // before they open a file.
        EXPECT_TRUE(ServerSettingsPath(sheet.m_strExchangeServer).isEmpty());
        EXPECT_FALSE(sheet.SaveServerSettings(false));
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_TRUE(messages.texts.first().contains(Q("is not a plain name"))) << messages.texts.first().toStdString();
        // The name is checked before the server is registered, so add.bin does not come into being
        // either.
        EXPECT_FALSE(QFile::exists(home.Path() + Q("add.bin")));
    }
    EXPECT_FALSE(QFile::exists(QDir::cleanPath(home.Path() + Q("../outside.bin"))));
    EXPECT_FALSE(QFile::exists(Q("/tmp/outside.bin")));

    // The database wizard of such a server (a damaged add.bin names it) does not finish as if
    // its settings were written.
    messages.texts.clear();
    // Only the first sheet gets its Finish pressed. A later dialog is cancelled, so a wizard that
    // opens again cannot keep the test running.
    int finishes = 0;
    ModalSteps steps([&](CDialog& d) {
        auto* sheet = dynamic_cast<CScanPropertySheet*>(&d);
        if (sheet == nullptr || finishes++ > 0)
            return IDCANCEL;
        // The cast is unchecked and relies on the database page being the active one.
        auto* page = static_cast<CDatabaseInfoPage*>(sheet->GetActivePage());
        page->m_cboServer->setEditText(Q("(embedded)"));
        page->m_cboDatabase->setEditText(Q("Outside"));
        sheet->PressFinish();
        // A refused Finish leaves the sheet open, and it is then cancelled; a sheet that did close
        // hands on its own result.
        return sheet->isVisible() ? IDCANCEL : d.result();
    });
    CVolmira wizard;
    wizard.SetExchangeSrvr(L"../outside");
    wizard.ShowSQLServerConfig();
    EXPECT_FALSE(wizard.ConfigureSQLServer());
    EXPECT_TRUE(messages.texts.join(Q("|")).contains(Q("is not a plain name"))) << messages.texts.join(Q("|")).toStdString();
    EXPECT_FALSE(QFile::exists(QDir::cleanPath(home.Path() + Q("../outside.bin"))));
}

TEST(WizardPages, TheStoreDialogFindsFilesOnASharePastTheMountsAsTheExchangeAccount)
{
    if (qEnvironmentVariable("TSN_SMB_PORT").isEmpty())
        TSN_SKIP_WITHOUT_SERVER("TSN_SMB_PORT is not set: run the tests with tests/servers/with-servers.sh");
    TestHome home;
    // Declared before the files are made, so it is released only after the folder has been removed
    // at the end.
    SmbShareLock shareLock;
    Messages messages;
    // The port and the alias send EXCH1 to the local test server. The home has no Shares/EXCH1
    // folder, so the file can only be found over SMB.
    WriteRegistryInt(SettingsRegistryKey(), Q("SmbPort"), qEnvironmentVariable("TSN_SMB_PORT").toInt());
    WriteRegistryString(HostAliasesRegistryKey(), Q("EXCH1"), Q("127.0.0.1"));
    const QString store = qEnvironmentVariable("TSN_SMB_ROOT") + Q("/c/Exchange/Mailbox");
    QDir().mkpath(store);
    QFile edb(store + Q("/priv1.edb"));
    ASSERT_TRUE(edb.open(QIODevice::WriteOnly));
    // The file stays empty: the dialog asks whether it exists and does not look inside.
    edb.close();
    const QString domain = qEnvironmentVariable("TSN_SMB_DOMAIN");
    struct Case { ShareAccount account; const char* message; };
    // Both accounts ask for the same existing file. The outsider gets the message for a missing
    // file, so a lack of access is not told apart from absence.
    const Case cases[] = {
        {{qEnvironmentVariable("TSN_SMB_USER"), domain, qEnvironmentVariable("TSN_SMB_PASSWORD")}, nullptr},
        {{qEnvironmentVariable("TSN_SMB_OUTSIDER"), domain, qEnvironmentVariable("TSN_SMB_OUTSIDER_PASSWORD")},
         "Edb file \"C:\\Exchange\\Mailbox\\priv1.edb\" not found"},
    };
    for (const Case& c : cases) {
        messages.texts.clear();
        CSelectInformationStoreFileLocation dialog;
        dialog.SetStoreFiles(Q("Store"), Q("C:\\Exchange\\Mailbox\\priv1.edb"), QString());
        dialog.SetServer(Q("EXCH1"), c.account);
        dialog.OnInitDialog();
        dialog.OnOkButton();
        EXPECT_EQ(messages.texts, c.message ? QStringList{Q(c.message)} : QStringList{});
    }
    QDir(qEnvironmentVariable("TSN_SMB_ROOT") + Q("/c/Exchange")).removeRecursively();
}
