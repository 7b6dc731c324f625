// The set-up wizard page by page over both test directories: the full wizard from an empty
// program folder to the settings file, add.bin and a created database; the SQL-only wizard.

#include "WizardTestSupport.h"

#include "platform/directory/LdapDirectory.h"
#include "platform/sqlserver/Database.h"
#include "platform/win/Utf16Text.h"
#include "setupwizard/DatabaseInfoPage.h"
#include "setupwizard/DomainInfoPage.h"
#include "setupwizard/ExchangeInfoPage.h"
#include "setupwizard/FileLocationsPage.h"
#include "setupwizard/ScanPropertySheet.h"
#include "setupwizard/Volmira.h"
#include "setupwizard/WizardControls.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace dirtest;
using namespace volmira;
using namespace wiztest;

namespace {

// Takes the literals as UTF-8 and gives a QString, the type that the page texts, settings lines
// and messages below are compared in.
QString Q(const char* s) { return QString::fromUtf8(s); }

// The count comes from sqlite_master, SQLite's own catalogue, so this works on the embedded engine
// only. It opens a connection of its own, and so sees what the wizard left in the database.
int TolvaneTables(const QString& database)
{
    CDatabase db;
    db.OpenEx(QStringLiteral("Server=(embedded);Database=%1;").arg(database));
    CRecordset rs(&db);
    rs.Open(CRecordset::forwardOnly,
            QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'TOLVANE%'"));
    QString n;
    rs.GetFieldValue(0, n);
    return n.toInt();
}

// The pages of a finished full wizard as a user goes through them.
struct FullRun
{
    QString controller = Q("DC1");
    bool specificDomainAccount = false;
    QString domainUser = kAdmin;
    std::optional<QString> caFile; // typed on the domain page
    // One caption per step, not per page: a page that refuses Next stands here again, which makes
    // the list useful in a failure text.
    QStringList pagesSeen;
    QStringList trackingDefault;
    // Stays -1 when the file page is never reached, which an empty store list (0) does not.
    int storeRows = -1;

    // The modal hook calls this for the controller picker as well as for the sheet, so one object
    // answers both. Any other dialog is cancelled, which ends the run instead of leaving it
    // waiting.
    int operator()(CDialog& d)
    {
        if (auto* picker = dynamic_cast<CDCDialog*>(&d)) {
            const QList<QListWidgetItem*> items = picker->m_list->findItems(controller, Qt::MatchExactly);
            // Without an exact match the picker keeps its own selection and OK is still pressed; a
            // wrong controller then shows in the settings file.
            if (!items.isEmpty())
                picker->m_list->setCurrentItem(items.first());
            Press(d, Q("OK"));
            return d.result();
        }
        auto* sheet = dynamic_cast<CScanPropertySheet*>(&d);
        if (sheet == nullptr)
            return IDCANCEL;
        // A result of 0 means that the sheet is still open. Four pages need four steps; the limit
        // of 8 ends the run when a page keeps refusing Next or is of a kind not handled here, and
        // 0 is returned.
        for (int step = 0; step < 8 && d.result() == 0; ++step) {
            CWizardPage* page = sheet->GetActivePage();
            pagesSeen << page->Caption();
            if (auto* domain = dynamic_cast<CDomainInfo*>(page)) {
                // An unset caFile leaves the field as the page filled it, while an empty string
                // clears it.
                if (caFile)
                    domain->m_editCaFile->setText(*caFile);
                if (specificDomainAccount) {
                    // The account fields are filled after the switch to the specific account.
                    // keyClicks adds to what a field holds, so a second pass after a refused Next
                    // types the texts once more.
                    QTest::mouseClick(domain->m_radioSpecific, Qt::LeftButton);
                    QTest::keyClicks(domain->m_editDomain, Q("TOLVANE"));
                    QTest::keyClicks(domain->m_editUserName, domainUser);
                    QTest::keyClicks(domain->m_editPassword, kAdminPassword);
                }
                sheet->PressNext();
            } else if (auto* exchange = dynamic_cast<CDomainExchangeInfoPage*>(page)) {
                // The blanks around the name are deliberate: the tests expect the server, and the
                // file named after it, as plain EXCH1.
                QTest::keyClicks(exchange->m_cboExchangeServer->lineEdit(), Q(" EXCH1 "));
                sheet->PressNext();
            } else if (auto* sql = dynamic_cast<CDatabaseInfoPage*>(page)) {
                // A first start names no server; the embedded engine is typed, as the README says.
                EXPECT_EQ(sql->m_cboServer->currentText(), QString());
                QTest::keyClicks(sql->m_cboServer->lineEdit(), Q("(embedded)"));
                QTest::keyClicks(sql->m_cboDatabase->lineEdit(), Q("Tolvane"));
                sheet->PressNext();
            } else if (auto* files = dynamic_cast<CFileLocationsPage*>(page)) {
                // Read before Finish, while the page still shows the defaults it worked out
                // itself.
                trackingDefault << files->m_editTrackingFolder->text() << files->m_editIisFolder->text();
                storeRows = files->m_listStores->topLevelItemCount();
                sheet->PressFinish();
            }
        }
        return d.result();
    }
};

} // namespace

class WizardRun : public OverBackends
{
protected:
    void SetUp() override
    {
        OverBackends::SetUp();
        // A skip in the base SetUp returns from that function only, so without this check the
        // preparation would still run for a skipped backend.
        if (IsSkipped())
            return;
        PrepareOrganisation(*m_home, Server());
    }
};
TSN_DIRECTORY_BACKENDS(WizardRun);

TEST_P(WizardRun, FirstStartRegistersTheServerAndCreatesItsDatabase)
{
    Messages messages;
    FullRun run;
    // std::ref makes the hook work on this very object; a copy inside std::function would collect
    // the captions and leave run.pagesSeen empty. Declared after run, steps is destroyed first, so
    // the hook does not outlive what it refers to.
    ModalSteps steps(std::ref(run));
    CVolmira wizard;
    wizard.SetFromAdd();
    // No server of the organisation has this name; EXCH1 below shows that the name typed on the
    // Exchange page replaced it.
    wizard.SetExchangeSrvr(L"abc");
    ASSERT_TRUE(wizard.Scan()) << messages.texts.join(Q(" | ")).toStdString() << " pages: " << run.pagesSeen.join(Q(",")).toStdString();
    EXPECT_EQ(run.pagesSeen, (QStringList{Q("Domain Credentials"), Q("Credentials"), Q("SQL Server Information"),
                                          Q("File Location(s)")}));
    EXPECT_EQ(wizard.GetExchangeSrvr(), Q("EXCH1"));
    EXPECT_EQ(wizard.m_bSetAsDefault, 0); // the first server is the default without a question
    // Only the database question; no false "missing configuration" on the first registration.
    EXPECT_EQ(messages.texts, QStringList{Q("Selected Database does not exist. Do you want to create it now ?")});

    // EXCH1 has the version 8 keys: the defaults of code 1, and one reachable store of four.
    EXPECT_EQ(run.trackingDefault.value(0),
              Q("\\\\EXCH1\\C$\\Program Files\\Microsoft\\Exchange Server\\TransportRoles\\Logs\\MessageTracking"));
    EXPECT_EQ(run.storeRows, 1);

    const QByteArray bytes = m_home->ReadFile(Q("EXCH1.bin"));
    // The first line, DC1 and a line feed, in UTF-16LE with no byte order mark: four characters,
    // eight bytes. The length is given because the text holds zero bytes, and the literal is split
    // because \0 followed by 1 would be read as the octal escape \01.
    EXPECT_TRUE(bytes.startsWith(QByteArray("D\0C\0" "1\0\n\0", 8))) << bytes.left(16).toHex().toStdString();
    const QStringList lines = FileLines(m_home->Path() + Q("EXCH1.bin"));
    ASSERT_EQ(lines.size(), 22);
    // Controller twice, since DC1 is both the role owner and the one chosen; then "true" with an
    // empty account and password, because no specific account was given.
    EXPECT_EQ(lines.mid(0, 8), (QStringList{Q("DC1"), Q("DC1"), Q("true"), Q(""), Q(""), Q("TOLVANE"), Q("EXCH1"), Q("true")}));
    // Index 11 is the SQL server and index 15 the database, the line that the SQL-only test
    // expects to change.
    EXPECT_EQ(lines.mid(10, 8), (QStringList{Q("2"), Q("(embedded)"), Q("false"), Q(""), Q(""), Q("Tolvane"), Q("200"), Q("200")}));
    EXPECT_EQ(lines[18], run.trackingDefault.value(0));
    EXPECT_EQ(lines[21], Q("EDB_\\\\EXCH1\\C$\\Program Files\\Microsoft\\Exchange Server\\Mailbox\\First Storage Group\\"
                           "Mailbox Database.edb/Mailbox Database/First Storage Group/1/1991680/2097152/2411520"));
    // Qt reports the owner's rights and, separately, those of the current user, so mode 0600 shows
    // as both pairs. The comparison is exact: any right for group or others fails it.
    EXPECT_EQ(QFile::permissions(m_home->Path() + Q("EXCH1.bin")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                      QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(m_home->ReadFile(Q("add.bin")), EncodeUtf16Le(Q("[EXCH1]\n[Default]\nName=EXCH1\n")));
    EXPECT_EQ(TolvaneTables(Q("Tolvane")), 11);
}

TEST_P(WizardRun, SpecificDomainAccountFindsThePrimaryController)
{
    Messages messages;
    FullRun run;
    run.specificDomainAccount = true;
    // A controller other than the role owner keeps the first two lines apart; with DC1 both would
    // read the same and a mix-up would go unseen.
    run.controller = Q("DC2");
    ModalSteps steps(std::ref(run));
    CVolmira wizard;
    wizard.SetFromAdd();
    ASSERT_TRUE(wizard.Scan()) << messages.texts.join(Q(" | ")).toStdString() << " pages: " << run.pagesSeen.join(Q(",")).toStdString();
    const QStringList lines = FileLines(m_home->Path() + Q("EXCH1.bin"));
    ASSERT_GE(lines.size(), 21);
    // The PDC role owner on line 1, the chosen controller on line 2, the account scrambled.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{Q("DC1"), Q("DC2"), Q("false"), kAdmin}));
    // Checks only that the password is not stored as typed; the scrambled form itself is not
    // pinned down.
    EXPECT_NE(lines[4], kAdminPassword);
    EXPECT_EQ(lines[5], Q("TOLVANE"));
}

// The directory's certificate is of the test CA: without its file no TLS session can be had,
// and an account given by its DN, whose password only a simple bind can prove, is not checked
// in clear (the test server is treated as any other host).
TEST_P(WizardRun, TheDomainPageTakesTheDirectorysCaFileAndKeepsItOnlyWhenTheChecksPass)
{
    if (GetParam() != Backend::Ldap)
        GTEST_SKIP() << "an LDIF export has no certificate";
    const QString setting = Q("DirectoryCaCertFile");
    // The variable has to name the test CA's file: unset, the third case would type nothing, just
    // like the first.
    const QString ca = qEnvironmentVariable("TSN_LDAP_CACERT");
    const QString notPem = m_home->Path() + Q("not-a-certificate.pem");
    // The file exists and can be read, so the refusal has to come from its content.
    m_home->WriteFile(Q("not-a-certificate.pem"), QByteArray("no certificate here\n"));
    struct Case
    {
        QString typed;
        QString firstMessage; // empty: the wizard finishes
    };
    const Case cases[] = {
        {QString(), Q("Domain does not exist or is not accessible.")},
        {notPem, Q("The file \"%1\" holds no certificate in PEM form.").arg(notPem)},
        {ca, QString()},
    };
    SetClearBindOnLoopbackOverride(0);
    // A shared_ptr runs its deleter even for a null pointer, which a unique_ptr does not. The
    // override is thus put back on every way out, including the return that a failed ASSERT makes
    // inside the loop.
    const std::shared_ptr<void> restore(nullptr, [](void*) { SetClearBindOnLoopbackOverride(-1); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each case starts with the setting empty, so a value found afterwards was stored by that
        // case's own run.
        WriteRegistryString(SettingsRegistryKey(), setting, QString());
        Messages messages;
        FullRun run;
        run.specificDomainAccount = true;
        run.caFile = c.typed;
        run.domainUser = kAdminDn;
        ModalSteps steps(std::ref(run));
        CVolmira wizard;
        wizard.SetFromAdd();
        const bool finished = wizard.Scan();
        EXPECT_EQ(finished, c.firstMessage.isEmpty()) << messages.texts.join(Q(" | ")).toStdString();
        if (c.firstMessage.isEmpty()) {
            EXPECT_EQ(GetRegistryString(SettingsRegistryKey(), setting), ca);
        } else {
            ASSERT_FALSE(messages.texts.isEmpty());
            // Only the first message speaks for the case: after a refusal the steps go over the
            // same page again, and more messages can follow.
            EXPECT_TRUE(messages.texts.first().startsWith(c.firstMessage)) << messages.texts.first().toStdString();
            EXPECT_EQ(GetRegistryString(SettingsRegistryKey(), setting), QString());
        }
    }
}

TEST_P(WizardRun, SqlOnlyWizardRewritesTheSqlLinesOnly)
{
    {
        // The first run has a scope of its own, so its sink and hook are gone before the next pair
        // is set. Both destructors clear a shared slot, and an older object that died later would
        // switch off the newer one.
        Messages messages;
        FullRun run;
        ModalSteps steps(std::ref(run));
        CVolmira wizard;
        wizard.SetFromAdd();
        ASSERT_TRUE(wizard.Scan());
    }
    const QStringList before = FileLines(m_home->Path() + Q("EXCH1.bin"));
    Messages messages;
    bool finishOnly = false;
    ModalSteps steps([&](CDialog& d) {
        auto* sheet = dynamic_cast<CScanPropertySheet*>(&d);
        if (sheet == nullptr)
            return IDCANCEL;
        // The buttons are looked at here because the sheet is at hand only inside the hook.
        // isHidden tells whether a button itself was hidden, whereas isVisible would also be false
        // when just its parent is not shown.
        finishOnly = !sheet->FinishButton()->isHidden() && sheet->FinishButton()->text() == Q("OK") &&
                     sheet->NextButton()->isHidden() && sheet->BackButton()->isHidden();
        auto* sql = static_cast<CDatabaseInfoPage*>(sheet->GetActivePage());
        EXPECT_EQ(sql->m_cboServer->currentText(), Q("(embedded)"));
        // setEditText replaces the stored name; typed keys would be added to "Tolvane".
        sql->m_cboDatabase->setEditText(Q("Second"));
        sheet->PressFinish();
        return d.result();
    });
    CVolmira wizard;
    wizard.SetExchangeSrvr(L"EXCH1");
    wizard.ShowSQLServerConfig();
    ASSERT_TRUE(wizard.ConfigureSQLServer());
    EXPECT_TRUE(finishOnly);
    EXPECT_EQ(messages.texts, QStringList{Q("Selected Database does not exist. Do you want to create it now ?")});
    QStringList after = FileLines(m_home->Path() + Q("EXCH1.bin"));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[15], Q("Second"));
    // With the old database name put back, comparing the whole lists proves that no other line
    // changed.
    after[15] = before[15];
    EXPECT_EQ(after, before);
    EXPECT_EQ(TolvaneTables(Q("Second")), 11);
    EXPECT_EQ(m_home->ReadFile(Q("add.bin")), EncodeUtf16Le(Q("[EXCH1]\n[Default]\nName=EXCH1\n")));
}
