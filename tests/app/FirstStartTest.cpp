// A first interactive start with an empty program folder: the set-up wizard runs, and the
// main window comes up with the registered server current and its new database connected.

#include "setupwizard/WizardTestSupport.h"

#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/TessarinApp.h"
#include "platform/win/Utf16Text.h"
#include "setupwizard/DatabaseInfoPage.h"
#include "setupwizard/DomainInfoPage.h"
#include "setupwizard/ExchangeInfoPage.h"
#include "setupwizard/FileLocationsPage.h"
#include "setupwizard/ScanPropertySheet.h"
#include "setupwizard/WizardControls.h"
#include "ui/DlgTopServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace volmira;
using namespace wiztest;

// Name of the current server, shared by the whole process. Both tests clear it before InitInstance
// and again after ExitInstance, so a server chosen by one test is not still current when the next
// one starts.
extern QString g_strExchangeServer;

TEST(FirstStart, TheWizardRegistersTheServerAndTheWindowIsConnected)
{
    TestHome home;
    QTemporaryDir runtime;
    // The folder lives as long as the local object, while the variable outlives the test, so each
    // test sets its own before the program starts.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    PrepareOrganisation(home, dirtest::FixturePath());
    Messages messages;
    QString firstPage, sqlBefore, sqlTyped;
    // The handler answers each modal dialog and its return value is the dialog's result. It fills
    // the strings above by reference, so they are declared before it.
    ModalSteps steps([&](CDialog& d) {
        if (auto* picker = dynamic_cast<CDCDialog*>(&d)) {
            picker->m_list->setCurrentRow(0);
            Press(d, QStringLiteral("OK"));
            return d.result();
        }
        auto* sheet = dynamic_cast<CScanPropertySheet*>(&d);
        // A dialog that is neither the picker nor the wizard is cancelled, so the start cannot
        // hang waiting for a user.
        if (sheet == nullptr)
            return IDCANCEL;
        firstPage = sheet->GetActivePage()->Caption();
        sheet->PressNext(); // current account
        // The page casts here and below are unchecked and rest on the wizard's page order:
        // credentials, domain and server, database, then the page with Finish. A changed order
        // needs changed presses.
        static_cast<CDomainExchangeInfoPage*>(sheet->GetActivePage())->m_cboExchangeServer->setEditText(QStringLiteral("EXCH1"));
        sheet->PressNext();
        // The README's first start: a click into the server box and "(embedded)" typed there.
        auto* sql = static_cast<CDatabaseInfoPage*>(sheet->GetActivePage());
        // Read before the typing: the box must start empty, or the keys would mix with text
        // already there.
        sqlBefore = sql->m_cboServer->currentText();
        QTest::mouseClick(sql->m_cboServer->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(sql->m_cboServer->lineEdit(), QStringLiteral("(embedded)"));
        QTest::mouseClick(sql->m_cboDatabase->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(sql->m_cboDatabase->lineEdit(), QStringLiteral("Tolvane"));
        sqlTyped = sql->m_cboServer->currentText();
        sheet->PressNext();
        sheet->PressFinish();
        return d.result();
    });

    g_strExchangeServer.clear();
    theApp.SetCommandLine({QStringLiteral("tessarin")});
    // A first start writes nothing to standard error: no server yet names no file to open.
    static QStringList warnings;
    // A static list keeps its content when the test is repeated in one process.
    warnings.clear();
    // Qt takes a plain function pointer here, so the lambda can capture nothing; that is why the
    // list is static.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg && text.startsWith(QLatin1String("QFSFileEngine")))
            warnings << text;
    });
    const bool started = theApp.InitInstance();
    // Restored before the ASSERT, which may leave the test at once and would otherwise keep the
    // handler installed.
    qInstallMessageHandler(previous);
    ASSERT_TRUE(started) << messages.texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(warnings, QStringList());
    EXPECT_EQ(firstPage, QStringLiteral("Domain Credentials"));
    EXPECT_EQ(sqlBefore, QString());
    EXPECT_EQ(sqlTyped, QStringLiteral("(embedded)"));
    CMainFrame* frame = GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(g_strExchangeServer, QStringLiteral("EXCH1"));
    EXPECT_EQ(frame->m_serverSettings.GetDatabaseName(), QStringLiteral("Tolvane"));
    EXPECT_TRUE(frame->m_db.IsOpen());
    frame->MainView()->GetServerBar()->ShowCurrentServer();
    EXPECT_EQ(frame->MainView()->GetServerBar()->CurrentServerLabel()->text(), QStringLiteral("EXCH1"));
    // The typed database is new, so this question is the one box of the whole start. The open
    // connection checked above shows that the answer led to a usable database.
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Selected Database does not exist. Do you want to create it now ?")});
    theApp.ExitInstance();
    g_strExchangeServer.clear();
}

TEST(FirstStart, AnUnreachableSqlServerIsReportedOnceAtStart)
{
    TestHome home;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    PrepareOrganisation(home, dirtest::FixturePath());
    home.WriteFile(QStringLiteral("add.bin"), EncodeUtf16Le(QStringLiteral("[EXCH1]\n[Default]\nName=EXCH1\n")));
    // A SQL Server login to a port where nothing listens: the connection is refused at once.
    const QStringList lines = {"DC1", "", "true", "", "", "tolvane.test", "EX", "true", "", "", "1", "127.0.0.1,9",
                               "true", "sa", "secret", "Tolvane", "5", "5", "/logs/tracking", "/logs/iis", "",
                               "EDB_E:\\mdbdata\\priv1.edb/Mailbox Store/First Group/1/-/-/-", "STM_E:\\mdbdata\\priv1.stm"};
    // The settings file holds one value per line and the position gives the meaning: the twelfth
    // line is the SQL Server, the next three the login choice, name and password, the sixteenth
    // the database.
    home.WriteFile(QStringLiteral("EXCH1.bin"), EncodeUtf16Le(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')));
    Messages messages;
    ModalSteps steps([](CDialog&) { return IDCANCEL; });
    g_strExchangeServer.clear();
    theApp.SetCommandLine({QStringLiteral("tessarin")});
    // A refused database connection does not fail the start itself.
    ASSERT_TRUE(theApp.InitInstance());
    // What the start posted (the first tab's refresh) runs too.
    QElapsedTimer t;
    t.start();
    // A second box cannot be waited for, so events run for one full second to give it the chance
    // to appear before the count.
    while (t.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(g_strExchangeServer, QStringLiteral("EXCH1"));
    EXPECT_EQ(messages.texts.size(), 1) << messages.texts.join(QStringLiteral(" | ")).toStdString();
    theApp.ExitInstance();
    g_strExchangeServer.clear();
}
