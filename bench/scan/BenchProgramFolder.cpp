/*
 * Builds on disk the folder that a scheduled scan reads, and runs the program in it. The
 * constructor lays out the shares, the server's settings file, the store files, the registry and
 * the database, and the folder is ready when the last of these steps has worked. WriteSchedule
 * must come before RunSchedule with the same name; the log and the database are then read to see
 * what the scan did. The sqlite3 shell answers those database queries as a separate process,
 * started through RunProcess like the scan itself.
 */
#include "BenchProgramFolder.h"

#include "data/ConnectionStrings.h"
#include "data/MorvikDatabase.h"
#include "data/SchemaScript.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/Utf16Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

const QString kServer = QStringLiteral("EXCH1");
const QString kDatabase = QStringLiteral("Bench");

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

BenchProgramFolder::BenchProgramFolder(const QString& path) : m_path(path)
{
    if (!QDir().mkpath(m_path + QStringLiteral("/SchScan")) || !QDir().mkpath(TrackingFolder()) ||
        !QDir().mkpath(WebFolder()) || !QDir().mkpath(m_path + QStringLiteral("/run")))
        return;
    // The program gets this folder as XDG_RUNTIME_DIR, which has to be accessible to its owner
    // alone.
    QFile::setPermissions(m_path + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The registered server's settings file: line 2 the directory, line 7 the server, line 12
    // the database server, line 16 the database.
    QStringList lines(21, QString());
    lines[1] = QStringLiteral(TSN_LDIF_FIXTURE);
    lines[2] = QStringLiteral("true");
    lines[6] = kServer;
    lines[11] = QStringLiteral("(embedded)");
    lines[15] = kDatabase;
    const QString shares = m_path + QStringLiteral("/Shares/") + kServer;
    if (!WriteFile(m_path + QLatin1Char('/') + kServer + QStringLiteral(".bin"), EncodeUtf16Le(lines.join(QLatin1Char('\n')) + '\n')) ||
        !WriteFile(shares + QStringLiteral("/D$/mdbdata/priv1.edb"), QByteArray(1 << 16, 'e')) ||
        !WriteFile(shares + QStringLiteral("/D$/mdbdata/priv1.stm"), QByteArray(1 << 12, 's')))
        return;
    CIniFile registry(shares + QStringLiteral("/registry.ini"), 0);
    registry.AddSection(QStringLiteral("HKLM\\SOFTWARE\\Microsoft\\Exchange\\v8.0"));
    // The database is made last, and not at all when the registry could not be written.
    m_ready = registry.WriteIni() && CreateDatabase();
}

QString BenchProgramFolder::TrackingFolder() const
{
    return m_path + QStringLiteral("/Shares/EXCH1/D$/logs/tracking");
}

QString BenchProgramFolder::WebFolder() const
{
    return m_path + QStringLiteral("/Shares/EXCH1/D$/logs/w3svc1");
}

QString BenchProgramFolder::DatabaseFile() const
{
    return m_path + QStringLiteral("/Databases/") + kDatabase + QStringLiteral(".db");
}

// Works in two connections: one without a database name creates the database, the second opens it
// and runs the schema script batch by batch. Open reports success as 1. The module folder override
// holds until the batches have run and is cleared on failure too.
bool BenchProgramFolder::CreateDatabase()
{
    SetModuleFolderOverride(m_path);
    CMorvikDatabase server;
    bool ok = server.Open(BuildServerConnectionString(QStringLiteral("(embedded)"), true, {}, {})) == 1 &&
              server.ExecuteSQL(QStringLiteral("CREATE DATABASE [%1]").arg(kDatabase));
    CMorvikDatabase db;
    QFile script(QStringLiteral(TSN_SCHEMA_SCRIPT));
    ok = ok && db.Open(BuildDatabaseConnectionString(QStringLiteral("(embedded)"), false, {}, {}, kDatabase)) == 1 &&
         script.open(QIODevice::ReadOnly);
    if (ok) {
        for (const QString& batch : SplitSqlBatches(DecodeSchemaScript(script.readAll())))
            db.ExecuteSQL(batch);
    } else {
        std::fprintf(stderr, "the bench database could not be made: %s\n", qPrintable(server.GetLastError()));
    }
    SetModuleFolderOverride({});
    return ok;
}

void BenchProgramFolder::WriteSchedule(const QString& name, const QString& fromDay) const
{
    const QString path = m_path + QStringLiteral("/SchScan/") + name + QStringLiteral(".ini");
    // Nothing of an earlier schedule with this name may stay in the file.
    QFile::remove(path);
    CIniFile ini(path, 0);
    CIniSection* info = ini.AddSection(QStringLiteral("ScheduleInfo"));
    // An empty fromDay gives FULL with an empty ScanFromDate; "2024-03-05" gives INCREMENTAL from
    // that day.
    const QList<QPair<QString, QString>> keys{
        {"PDCName", ""},
        {"DCName", QStringLiteral(TSN_LDIF_FIXTURE)},
        {"ScanType", fromDay.isEmpty() ? "FULL" : "INCREMENTAL"},
        {"ScanFromLast", "FALSE"},
        {"ScanFromDate", fromDay},
        {"ScheduleName", name},
        {"SQLServerName", "(embedded)"},
        {"SQLAuthMode", "FALSE"},
        {"SQLLoginName", ""},
        {"SQLLoginPasword", ""},
        {"SQLDatabaseName", kDatabase},
        {"CurrentDomainCredential", "TRUE"},
        {"DomainUserName", ""},
        {"DomainUserPassword", ""},
        {"DomainName", ""},
        {"ExchangeServerName", kServer},
        {"CurrentExchangeCredential", "TRUE"},
        {"ExchangeUserName", ""},
        {"ExchangeUserPassword", ""}};
    for (const auto& k : keys)
        info->AddKey(k.first)->SetValue(k.second);
    // These are Windows spellings of folders under Shares/EXCH1/D$: D:\logs\tracking is
    // TrackingFolder() and the \\EXCH1\D$ path is WebFolder(). A change to one side needs the same
    // change to the other.
    CIniSection* logs = ini.AddSection(QStringLiteral("LogPath"));
    logs->AddKey(QStringLiteral("MessageTrackingFileLocation"))->SetValue(QStringLiteral("D:\\logs\\tracking"));
    logs->AddKey(QStringLiteral("IISFileLocation"))->SetValue(QStringLiteral("\\\\EXCH1\\D$\\logs\\w3svc1"));
    logs->AddKey(QStringLiteral("ExchangeUserDN"))->SetValue(QString());
    ini.AddSection(QStringLiteral("InformationStoreEDBPath"))
        ->AddKey(QStringLiteral("path0"))
        ->SetValue(QStringLiteral("\\\\EXCH1\\D$\\mdbdata\\priv1.edb/Mailbox Store (EXCH1)/First Storage Group/1/-/-/-"));
    ini.AddSection(QStringLiteral("InformationStoreSTMPath"))
        ->AddKey(QStringLiteral("path0"))
        ->SetValue(QStringLiteral("\\\\EXCH1\\D$\\mdbdata\\priv1.stm"));
    ini.WriteIni();
}

// Takes the program from the folder of the bench's own executable. Its standard output is not
// kept, so a failure shows in the exit code, the errors and ScheduleLog.
ProcessRun BenchProgramFolder::RunSchedule(const QString& name) const
{
    ProcessSpec spec;
    spec.program = QCoreApplication::applicationDirPath() + QStringLiteral("/tessarin");
    spec.args = {QLatin1Char('^') + name};
    spec.environment = {QStringLiteral("TESSARIN_HOME=") + m_path, QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                        QStringLiteral("XDG_RUNTIME_DIR=") + m_path + QStringLiteral("/run")};
    return RunProcess(spec);
}

QString BenchProgramFolder::ScheduleLog(const QString& name) const
{
    QFile f(m_path + QStringLiteral("/ScheduleScanLogs/") + name + QStringLiteral(".log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(1500)) : QString();
}

// Adds the closing semicolon itself and trims the shell's line end, so a count comes back as bare
// digits.
QString BenchProgramFolder::Value(const QString& sql) const
{
    return QString::fromUtf8(Sqlite(DatabaseFile(), sql + QStringLiteral(";\n"), m_path).output).trimmed();
}

// Each call overwrites script.sql in scratchFolder, so two calls must not share a folder at the
// same time. A script that cannot be written gives a run with started false; SQL errors are
// printed, and the caller still has to look at the exit code.
ProcessRun Sqlite(const QString& database, const QString& script, const QString& scratchFolder)
{
    const QString input = scratchFolder + QStringLiteral("/script.sql");
    QFile f(input);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(script.toUtf8());
    f.close();
    ProcessSpec spec{QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database}, {}, input, true};
    const ProcessRun run = RunProcess(spec);
    if (!run.errors.isEmpty())
        std::fprintf(stderr, "sqlite3: %s\n", run.errors.constData());
    return run;
}
