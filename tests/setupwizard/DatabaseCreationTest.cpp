// The wizard's database routines on the embedded engine: existence check, creation after a
// question or without one, the schema script run batch by batch.

#include "../platform/sqlserver/EmbeddedTestDatabase.h"

#include "platform/sqlserver/Database.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Registry.h"
#include "setupwizard/DatabaseCreation.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace volmira;

// Runs the wizard's database routines against the embedded engine and checks both the resulting
// databases and the messages a user would have seen. MessageRecorder collects the message texts
// and supplies the answer to questions, so a test sets m_answer before the call that asks. Both
// references point into m_recorder, which therefore has to be declared before them. The routines
// differ in what they may do: CheckDatabase only asks, CreateDatabaseOnConfirm asks and then
// creates, and CreateDatabaseOnFinish creates without a question.
class DatabaseCreation : public ::testing::Test
{
protected:
    // schemaScript keeps its default, so creation uses the script beside the executable; a test
    // that needs another one sets the field afterwards.
    static SqlServerChoice Embedded(const QString& database)
    {
        SqlServerChoice c;
        c.server = QStringLiteral("(embedded)");
        c.database = database;
        return c;
    }
    // Counts the schema's tables over a connection of its own, by the prefix TOLVANE in SQLite's
    // catalogue, so tables with other names are left out.
    int Tables(const QString& database)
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

    TestHome m_home;
    MessageRecorder m_recorder;
    QStringList& m_messages = m_recorder.messages;
    int& m_answer = m_recorder.answer;
};

TEST_F(DatabaseCreation, FinishCreatesTheDatabaseAndRunsTheScriptOnlyOnce)
{
    ASSERT_TRUE(QFile::exists(GetExecutableFolder() + QStringLiteral("TolvaneTessarin.sql")));
    ASSERT_TRUE(CreateDatabaseOnFinish(Embedded(QStringLiteral("Tessarin"))));
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(Tables(QStringLiteral("Tessarin")), 11);
    QStringList names;
    CMorvikDatabase db;
    ASSERT_TRUE(db.ListDatabases(QStringLiteral("(embedded)"), 1, QString(), QString(), names));
    EXPECT_EQ(names, QStringList{"Tessarin"});

    // An existing database is never changed: a table removed since stays removed.
    {
        // The block closes this connection before the wizard's routines open the database again.
        CDatabase open;
        open.OpenEx(QStringLiteral("Server=(embedded);Database=Tessarin;"));
        open.ExecuteSQL(QStringLiteral("DROP TABLE TOLVANE_TBL_PATH"));
    }
    // Other spellings of the name must find the same database. Had the script run again, the
    // dropped table would be back and the count below would be 11 instead of 10.
    EXPECT_TRUE(CreateDatabaseOnFinish(Embedded(QStringLiteral("TESSARIN"))));
    EXPECT_TRUE(CreateDatabaseOnConfirm(Embedded(QStringLiteral("tessarin"))));
    EXPECT_TRUE(CheckDatabase(Embedded(QStringLiteral("Tessarin"))));
    EXPECT_EQ(Tables(QStringLiteral("Tessarin")), 10);
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(DatabaseCreation, AMissingSchemaScriptCreatesNoEmptyDatabase)
{
    SqlServerChoice choice = Embedded(QStringLiteral("Tessarin"));
    choice.schemaScript = m_home.Path() + QStringLiteral("missing.sql");
    EXPECT_FALSE(CreateDatabaseOnFinish(choice));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages.at(0).contains(QStringLiteral("missing.sql cannot be read"))) << m_messages.at(0).toStdString();
    // Nothing was created that a later check would take for a ready database.
    QStringList names;
    CMorvikDatabase db;
    ASSERT_TRUE(db.ListDatabases(QStringLiteral("(embedded)"), 1, QString(), QString(), names));
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(DatabaseCreation, AMissingDatabaseIsCreatedOnlyWhenTheUserAgrees)
{
    const QString question = QStringLiteral("Selected Database does not exist. Do you want to create it now ?");
    // With No, both routines return false after asking the same question, hence two equal
    // messages.
    m_answer = IDNO;
    EXPECT_FALSE(CreateDatabaseOnConfirm(Embedded(QStringLiteral("Reports"))));
    EXPECT_FALSE(CheckDatabase(Embedded(QStringLiteral("Reports"))));
    EXPECT_EQ(m_messages, (QStringList{question, question}));
    m_answer = IDYES;
    int repaints = 0;
    // The callback runs twice during a check that asks and is answered with Yes.
    EXPECT_TRUE(CheckDatabase(Embedded(QStringLiteral("Reports")), [&repaints] { ++repaints; }));
    EXPECT_EQ(repaints, 2);
    CMorvikDatabase db;
    QStringList names;
    db.ListDatabases(QStringLiteral("(embedded)"), 1, QString(), QString(), names);
    EXPECT_TRUE(names.isEmpty()); // the SQL page only asks; Finish creates
    // The answer is still IDYES, so this call goes beyond the check and creates the database with
    // its 11 tables.
    EXPECT_TRUE(CreateDatabaseOnConfirm(Embedded(QStringLiteral("Reports"))));
    EXPECT_EQ(Tables(QStringLiteral("Reports")), 11);
}

TEST_F(DatabaseCreation, FailuresKeepTheWizardOnItsPageWithTheServersText)
{
    EXPECT_FALSE(CreateDatabaseOnFinish(Embedded(QStringLiteral("bad/name"))));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("bad/name"))) << m_messages[0].toStdString();

    // Cleared so that the size checked below counts only the message of the next failure.
    m_messages.clear();
    // An unknown driver makes the connection fail on this machine, so no server called sql01 is
    // needed.
    WriteRegistryString(SettingsRegistryKey(), QStringLiteral("SqlServerOdbcDriver"), QStringLiteral("No Such Driver"));
    SqlServerChoice remote;
    remote.server = QStringLiteral("sql01");
    remote.sqlLogin = true;
    remote.login = QStringLiteral("sa");
    // The semicolon would end the value and add a second Database entry if the password were not
    // put in braces.
    remote.password = QStringLiteral("pw;Database=master");
    remote.database = QStringLiteral("Tessarin");
    EXPECT_FALSE(CheckDatabase(remote));
    ASSERT_EQ(m_messages.size(), 1); // the driver manager's text: no driver of that name here
    EXPECT_FALSE(m_messages[0].isEmpty());
    // The password stays one value of its connection string.
    EXPECT_TRUE(WizardDatabaseConnection(remote).contains(QStringLiteral("Pwd={pw;Database=master};Database=Tessarin;")));
    // Without an SQL login the string asks for a trusted connection. The tabs and the doubled
    // semicolon are compared exactly.
    EXPECT_TRUE(WizardDatabaseConnection(Embedded(QStringLiteral("x")))
                    .endsWith(QStringLiteral(";\t\t\t\t\t\t\t  Trusted_Connection=yes;;Database=x;")));
}

// A separator is a line holding only GO, with blanks or a carriage return around it allowed. The
// first script therefore has four batches, of which BROKEN fails, and RunSchemaScript still
// returns true.
TEST_F(DatabaseCreation, TheScriptIsSplitAtSeparatorLinesOnly)
{
    EmbeddedTestDatabase target(QStringLiteral("Script"), false);
    // Each call overwrites the same script file and opens a new connection, while the tables of
    // earlier calls stay in target.
    auto run = [&](const QByteArray& bytes) {
        const QString path = m_home.WriteFile(QStringLiteral("script.sql"), bytes);
        CMorvikDatabase db;
        EXPECT_TRUE(db.Open(target.ConnectionString()));
        return RunSchemaScript(db, path);
    };
    // A capital GO inside a name is part of the batch; a failing batch does not stop the run;
    // the text after the last separator runs too.
    ASSERT_TRUE(run("CREATE TABLE CATEGORY_GOOD (A int)\nGO\nCREATE TABLE BROKEN (\nGO\n"
                    "CREATE TABLE AFTER_FAILURE (A int)\n  GO  \r\nCREATE TABLE LAST_ONE (A int)\n"));
    QStringList tables;
    {
        CDatabase db;
        db.OpenEx(target.ConnectionString());
        CRecordset rs(&db);
        rs.Open(CRecordset::forwardOnly, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (!rs.IsEOF()) {
            QString n;
            rs.GetFieldValue(0, n);
            tables.append(n);
            rs.MoveNext();
        }
    }
    // The query sorts by name, so this is alphabetical order and not the order of creation.
    EXPECT_EQ(tables, (QStringList{"AFTER_FAILURE", "CATEGORY_GOOD", "LAST_ONE"}));
    // A script saved as UTF-16 runs as well.
    QByteArray utf16("\xFF\xFE", 2);
    const QString text = QStringLiteral("CREATE TABLE WIDE (A int)\r\nGO\r\n");
    // The length is given in bytes, two for each UTF-16 unit; the units are in the machine's byte
    // order, which has to be little-endian to match the FF FE mark.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    ASSERT_TRUE(run(utf16));
    CMorvikDatabase db;
    ASSERT_TRUE(db.Open(target.ConnectionString()));
    EXPECT_EQ(db.CountRows(QStringLiteral("SELECT name FROM sqlite_master WHERE name = ?"), {QStringLiteral("WIDE")}), 1);
    // A missing script runs nothing.
    EXPECT_FALSE(RunSchemaScript(db, m_home.Path() + QStringLiteral("missing.sql")));
}

} // namespace
