#pragma once
// What the scans are measured against, each a whole process as its user runs it:
//  - the sqlite3 shell importing the rows a scan stored (exported as CSV) into a fresh database
//    with the same tables, keys and indexes, and with the scan's page size, page cache, journal
//    and synchronous setting;
//  - web-log analysers (GoAccess; lnav and Webalizer where installed) reading the same W3C log
//    into their reports.

#include "BenchProcess.h"

#include <QList>
#include <QString>
#include <QStringList>

// The import of the tables' rows of scanDb into a new database in dir: the rows are exported
// once, and each Run() imports them into a fresh database.
class ImportReference
{
public:
    ImportReference(const QString& scanDb, const QStringList& tables, const QString& dir);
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
