/*
 * Creates a named database on the embedded server and, unless told not to, runs the schema script
 * into it batch by batch. The connection string it hands out names that database, and the
 * constructor uses the same one to load the schema. A separate recorder replaces the message sink
 * and puts the unattended answers back on destruction.
 */
#include "EmbeddedTestDatabase.h"

#include "data/SchemaScript.h"
#include "platform/sqlserver/Database.h"
#include "platform/ui/MessageBox.h"

#include <QFile>
#include <stdexcept>

QString SchemaScriptPath()
{
    return QStringLiteral(TSN_SCHEMA_SCRIPT);
}

QByteArray ReadSchemaScript()
{
    QFile f(SchemaScriptPath());
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("schema script missing");
    return f.readAll();
}

EmbeddedTestDatabase::EmbeddedTestDatabase(const QString& name, bool withSchema) : m_name(name)
{
    CDatabase master;
    master.OpenEx(QStringLiteral("Driver={SQL Server};Server=(embedded);"));
    master.ExecuteSQL(QStringLiteral("CREATE DATABASE [%1]").arg(name));
    master.Close();
    if (!withSchema)
        return;
    CDatabase db;
    db.OpenEx(ConnectionString());
    for (const QString& batch : SplitSqlBatches(DecodeSchemaScript(ReadSchemaScript())))
        db.ExecuteSQL(batch);
}

QString EmbeddedTestDatabase::ConnectionString() const
{
    return QStringLiteral("Driver={SQL Server};Server=(embedded);Database=%1;").arg(m_name);
}

MessageRecorder::MessageRecorder()
{
    SetMessageSink([this](const MessageRequest& r) {
        messages.append(r.text);
        // The low four bits of a style hold its button set, so icon flags are masked off before
        // the comparison.
        return (r.style & 0x0F) == MB_YESNO ? answer : IDOK;
    });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageSink([](const MessageRequest& r) { return UnattendedAnswer(r.style); });
}
