#pragma once
// Translation of the T-SQL the program speaks into statements for the embedded engine:
// SQLite text for queries and table statements, and the native operations that SQLite has no
// form for (stored-procedure calls, CREATE DATABASE, procedure and function definitions).
// A translation depends only on the statement text and the shape of the tables it writes to,
// so the engine keeps it per statement text.

#include "platform/sqlserver/SqlParam.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// The columns of a table as the translation needs them.
struct TableShape
{
    QStringList columns;         // in table order
    QString identity;            // the generated column, empty when none
    QSet<QString> dateTimeColumns; // upper-case names
    QSet<QString> textColumns;     // upper-case names
    QSet<QString> numberColumns;   // upper-case names
};

class ITableShapes
{
public:
    virtual ~ITableShapes() = default;
    // False when the table does not exist.
    virtual bool Describe(const QString& table, TableShape& shape) = 0;
    // The decimal scale of a view's column (a CAST to decimal in its definition), -1 when none.
    virtual int ViewColumnScale(const QString& view, const QString& column) = 0;
};

struct TranslatedArg
{
    int paramIndex = -1; // index into the bound values, or -1 for a literal
    SqlParam literal;
};

struct TranslatedStatement
{
    enum class Kind
    {
        Sqlite,         // sql holds the SQLite text; "?N" stands for bound value N
        Procedure,      // a stored-procedure call: name and args
        CreateDatabase, // name
        DefineRoutine,  // CREATE/ALTER PROCEDURE or FUNCTION of name: answered natively
        NoOp,           // SET options, PRINT, DROP PROCEDURE and the like
        SessionOption,  // SET DATEFORMAT, DATEFIRST or LANGUAGE: name and value
    };
    Kind kind = Kind::NoOp;
    QByteArray sql;
    QString name;
    QString value; // SessionOption: the date order ("DMY"), the first day or the language
    QVector<TranslatedArg> args;
    bool changesSchema = false;    // CREATE/DROP of a table, view or index
    bool usesSysdatabases = false; // reads the list of databases
    // Decimal scale of each result column (-1: none); SQL Server writes a decimal(p,s) value
    // with s decimals.
    QVector<int> columnScales;
    // CREATE VIEW or TABLE: the object and the scales of its decimal columns; DROP VIEW or
    // TABLE: the object.
    QString viewName;
    QVector<QPair<QString, int>> viewScales;
    bool dropsView = false;
};

struct TranslatedBatch
{
    QVector<TranslatedStatement> statements;
};

// Throws SqlError for statements the embedded engine cannot run.
TranslatedBatch TranslateTsql(const QString& sql, ITableShapes& tables);
