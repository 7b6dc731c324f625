// The catalogue of statements the program sends on the SQL Server path, each parsed as T-SQL,
// so that a mistake in a statement the embedded engine never runs as written (the schema
// script's procedures, the scan's row procedures, a form the engine is lenient with) is seen
// without a server. The statements are collected from the query, report, scan and set-up tests,
// run again here with the statement trace on, and from the schema script; each is translated by
// the embedded engine's translator and parsed by a T-SQL grammar from npm (procedure and
// function definitions statement by statement, parse-tsql.js says how: the translator takes
// only their names). A statement that neither parses fails the test; those that only the
// translator takes are named in the log.

#include "../platform/sqlserver/EmbeddedTestDatabase.h"

#include "data/SchemaScript.h"
#include "platform/sqlserver/EmbeddedDatabase.h"
#include "platform/sqlserver/EmbeddedEngine.h"
#include "platform/sqlserver/TsqlTranslator.h"
#include "scan/ScanStatements.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <iostream>

namespace {

// The statements of the traced test programs: each record ends with a line holding the mark.
QStringList TracedStatements(const QString& folder)
{
    QStringList out;
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.sql")}, QDir::Files)) {
        QFile file(f.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString& record : QString::fromUtf8(file.readAll()).split(QStringLiteral("\n\x1e\n"), Qt::SkipEmptyParts))
            out << record;
    }
    return out;
}

// Runs the test programs with the trace on; false with the reason when one could not run.
bool RunTraced(const QString& folder, QString& failure)
{
    const QStringList programs = QStringLiteral(TSN_TRACED_TESTS).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString& program : programs) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TSN_SQL_TRACE_DIR"), folder);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, {QStringLiteral("--gtest_brief=1")});
        if (!p.waitForFinished(240000)) {
            failure = program + QStringLiteral(" did not finish");
            p.kill();
            return false;
        }
    }
    return true;
}

// Statements that the traced tests send broken on purpose, to see the program refuse them.
const char* const kBrokenOnPurpose[] = {
    "CREATE TABLE BROKEN (", // the set-up test's damaged schema script
};

// The statements that the T-SQL grammar refuses and only the translator takes, in the form the
// program sends them (white space joined): each was read and found to be T-SQL that SQL Server
// runs, in a form the grammar lacks. A new one fails the test until it is read and named here;
// one that the grammar takes now, or that the program no longer sends, is to come off the list.
const char* const kTranslatorOnly[] = {
    // A computed column, kept (PERSISTED) so that an index can use it.
    "CREATE TABLE [dbo].[TOLVANE_TBL_PATH] ( [PATH_ID] int IDENTITY(1,1) NOT NULL, [PATH_NAME] nvarchar(1000) NOT NULL, "
    "[PATH_KEY] AS (CAST(LEFT([PATH_NAME], 400) AS nvarchar(400))) PERSISTED, CONSTRAINT [PK_TOLVANE_TBL_PATH] "
    "PRIMARY KEY ([PATH_ID]) )",
    // Transactions: the grammar knows no transaction statements.
    "BEGIN TRANSACTION",
    "COMMIT TRANSACTION",
    "ROLLBACK TRANSACTION",
};

// A statement's text on one line, its leading comments left out.
QString OneLine(const QString& sql)
{
    QStringList lines = sql.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && (lines.front().trimmed().startsWith(QLatin1String("--")) || lines.front().trimmed().isEmpty()))
        lines.removeFirst();
    return lines.join(QLatin1Char(' ')).simplified();
}

// A short name of a statement for the log: the start of its line.
QString Label(const QString& sql)
{
    const QString one = OneLine(sql);
    return one.size() > 110 ? one.left(107) + QStringLiteral("...") : one;
}

} // namespace

TEST(SqlCatalogue, EveryStatementParsesAsTransactSql)
{
    QTemporaryDir traces;
    ASSERT_TRUE(traces.isValid());
    QString failure;
    ASSERT_TRUE(RunTraced(traces.path(), failure)) << failure.toStdString();

    QStringList statements = TracedStatements(traces.path());
    // The schema script as a new database runs it, and the scan's rows as a server takes them
    // (the embedded engine writes those rows without their statements).
    statements << SplitSqlBatches(DecodeSchemaScript(ReadSchemaScript()));
    statements << ScanSql::kInsertMsgLogInfo << ScanSql::kInsertIisLog;
    for (QString& sql : statements)
        sql = sql.trimmed();
    for (const char* broken : kBrokenOnPurpose)
        statements.removeAll(QString::fromLatin1(broken));
    statements.removeAll(QString());
    statements.removeDuplicates();
    ASSERT_GT(statements.size(), 100) << "the traced tests sent too few statements";

    // The translator, over the tables of the schema.
    EmbeddedTestDatabase database(QStringLiteral("Catalogue"));
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(FindEmbeddedDatabaseFile(database.Name()).toUtf8().constData(), &handle,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    EmbeddedDatabase shapes(handle, database.Name());
    QStringList translatorErrors;
    QVector<bool> routine;
    for (const QString& sql : std::as_const(statements)) {
        QString error;
        bool isRoutine = false;
        try {
            const TranslatedBatch batch = TranslateTsql(sql, shapes);
            isRoutine = !batch.statements.isEmpty() &&
                        batch.statements.front().kind == TranslatedStatement::Kind::DefineRoutine;
        } catch (const SqlError& e) {
            error = e.message();
        }
        translatorErrors << error;
        routine << isRoutine;
    }

    // The T-SQL grammar.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString parser = QStringLiteral(TSN_TSQL_PARSER);
    if (node.isEmpty() || !QFileInfo::exists(QFileInfo(parser).dir().filePath(QStringLiteral("node_modules/node-sql-parser"))))
        GTEST_SKIP() << "node or the npm package node-sql-parser (scripts/install-deps.sh installs them) is missing";
    QFile input(traces.filePath(QStringLiteral("statements.json")));
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    input.write(QJsonDocument(QJsonArray::fromStringList(statements)).toJson());
    input.close();
    QProcess p;
    p.start(node, {parser, input.fileName()});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QJsonArray grammar = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    ASSERT_EQ(grammar.size(), statements.size()) << p.readAllStandardError().toStdString();

    QSet<QString> named;
    for (const char* sql : kTranslatorOnly)
        named.insert(QString::fromUtf8(sql));
    QStringList neither, grammarOnlyMisses, unnamed;
    QSet<QString> translatorOnly;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const bool grammarParsed = grammar[i].isNull();
        const bool translated = translatorErrors[i].isEmpty() && !routine[i];
        if (!translated && !grammarParsed)
            neither << Label(statements[i]) + QStringLiteral("\n    translator: ") +
                           (routine[i] ? QStringLiteral("(a definition: its name only)") : translatorErrors[i]) +
                           QStringLiteral("\n    grammar: ") + grammar[i].toString();
        else if (!grammarParsed) {
            grammarOnlyMisses << Label(statements[i]) + QStringLiteral("\n      ") + grammar[i].toString().left(150);
            const QString text = OneLine(statements[i]);
            translatorOnly.insert(text);
            if (!named.contains(text))
                unnamed << text;
        }
    }
    std::cout << statements.size() << " statements, " << std::count(routine.begin(), routine.end(), true)
              << " of them procedure and function definitions; the grammar does not take " << grammarOnlyMisses.size()
              << " that the translator parses:\n";
    for (const QString& s : std::as_const(grammarOnlyMisses))
        std::cout << "  " << s.toStdString() << "\n";
    EXPECT_TRUE(neither.isEmpty()) << "statements that do not parse:\n" << neither.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(unnamed.isEmpty()) << "statements that only the translator takes and that are not named in "
                                      "kTranslatorOnly:\n" << unnamed.join(QLatin1Char('\n')).toStdString();
    QStringList stale;
    for (const QString& text : std::as_const(named))
        if (!translatorOnly.contains(text))
            stale << text;
    EXPECT_TRUE(stale.isEmpty()) << "kTranslatorOnly names statements that the grammar takes now or that are no "
                                    "longer sent:\n" << stale.join(QLatin1Char('\n')).toStdString();
}
