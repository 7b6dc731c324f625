// Runs the tests of one program inside a QApplication (widget tests run offscreen). Message
// boxes never wait for a person: they are answered as unattended runs answer them, unless a
// test installs its own sink.

#include "platform/sqlserver/SqlEngine.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// With TSN_SQL_TRACE_DIR set, the distinct statements the program runs go into a file of that
// folder, each followed by a line of its own holding the record mark, for the catalogue test.
void TraceStatementsInto(const QString& folder)
{
    auto file = std::make_shared<QFile>(folder + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
                                        QLatin1Char('.') + QString::number(QCoreApplication::applicationPid()) +
                                        QStringLiteral(".sql"));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    auto seen = std::make_shared<QSet<QString>>();
    SetSqlStatementTrace([file, seen](const QString& sql) {
        if (seen->contains(sql))
            return;
        seen->insert(sql);
        file->write(sql.toUtf8() + "\n\x1e\n");
        file->flush();
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's temporary folder is one per user (chart pictures keep fixed names there):
    // each test program gets its own, so that tests running side by side do not replace each
    // other's pictures. The folders below are made inside it.
    QTemporaryDir temp;
    if (!temp.isValid())
        qFatal("A private folder for the tests cannot be made: %s", qPrintable(temp.errorString()));
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    // Lock files and instance sockets of the tests stay out of the user's own folders.
    QTemporaryDir runtime;
    QTemporaryDir config;
    QTemporaryDir programFolder;
    for (const QTemporaryDir* dir : {&runtime, &config, &programFolder})
        if (!dir->isValid())
            qFatal("A private folder for the tests cannot be made: %s", qPrintable(dir->errorString()));
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // So are the autostart entries that logon tasks install.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // A test without a program folder of its own writes its settings into a private one, not
    // beside the test programs where every other test program would read them.
    if (qEnvironmentVariableIsEmpty("TESSARIN_HOME"))
        qputenv("TESSARIN_HOME", programFolder.path().toLocal8Bit());
    // The ticket in the default cache of the person who runs the tests does not reach them: a
    // test that needs one names the test realm's ticket cache itself.
    if (qEnvironmentVariableIsEmpty("KRB5CCNAME"))
        qputenv("KRB5CCNAME", ("FILE:" + runtime.path() + "/no-ticket").toLocal8Bit());
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsEmpty("TSN_SQL_TRACE_DIR"))
        TraceStatementsInto(qEnvironmentVariable("TSN_SQL_TRACE_DIR"));
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
