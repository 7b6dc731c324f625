#pragma once
// What the scans are measured against, each a whole process as its user runs it:
//  - the sqlite3 shell importing the rows a scan stored (exported as CSV) into a fresh database
//    with the same tables, keys and indexes, and with the scan's page size, page cache, journal
//    and synchronous setting; the indexes a scan into empty tables builds after its rows
//    (those of deferredTables) are built after the rows there too;
//  - web-log analysers (GoAccess; lnav and Webalizer where installed) reading the same W3C log
//    into their reports;
//  - for a night's scan into a database of many rows, SQLite itself putting the rows that the
//    night stored into the database as it was before it.

#include "BenchProcess.h"

#include <QList>
#include <QString>
#include <QStringList>

// The import of the tables' rows of scanDb into a new database in dir: the rows are exported
// once, and each Run() imports them into a fresh database.
class ImportReference
{
public:
    ImportReference(const QString& scanDb, const QStringList& tables, const QStringList& deferredTables, const QString& dir);
    ~ImportReference();
    ImportReference(const ImportReference&) = delete;
    ImportReference& operator=(const ImportReference&) = delete;
    ProcessRun Run() const;

private:
    void RemoveDatabase() const;

    QString m_dir;
    QString m_schema; // the reference database's file settings and tables
    QString m_import; // the shell's import, with the scan's session settings
    QStringList m_files;
};

struct AnalyserRun
{
    QString name;
    ProcessRun run;
};
// GoAccess first; an analyser that is not installed is left out (and named in missing).
QList<AnalyserRun> RunWebAnalysers(const QString& log, const QString& dir, QStringList& missing);

// SQLite alone, for the night's scan that turned the database before into after: the rows it
// stored in tables (those past the largest rowid of each in before) are copied into a database
// of their own, then put into before by one INSERT ... SELECT each, in the order they were
// stored, in one transaction, through a connection with the scan's settings and the engine's
// collations. Prints the seconds from opening before to its close (which copies the night's
// pages into the file and removes the WAL), and the processor seconds of them. 0: done.
int SqliteAloneChild(const QString& after, const QString& before, const QStringList& tables);
