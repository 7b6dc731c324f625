#pragma once
// A program folder that a scheduled scan runs in as it would at a customer's: the registered
// server EXCH1 with its settings file, its shares (the message-tracking and web-mail log
// folders, two store files and its registry, of an Exchange 2007 server), the directory as an
// LDIF export, the embedded database "Bench" made by the schema script, and scan schedules.

#include "BenchProcess.h"

#include <QString>

class BenchProgramFolder
{
public:
    // Makes the folder (which must not exist) with an empty database.
    explicit BenchProgramFolder(const QString& path);
    bool IsReady() const { return m_ready; }

    QString Path() const { return m_path; }
    QString TrackingFolder() const;
    QString WebFolder() const;
    QString DatabaseFile() const;

    // A full scan, or an incremental one from a day ("yyyy-MM-dd").
    void WriteSchedule(const QString& name, const QString& fromDay = {}) const;
    // The program started by the task of the schedule, as a process of its own.
    ProcessRun RunSchedule(const QString& name) const;
    // The last lines of the schedule's log.
    QString ScheduleLog(const QString& name) const;
    // A value of the database (a count, say), read through the sqlite3 shell.
    QString Value(const QString& sql) const;

private:
    bool CreateDatabase();

    QString m_path;
    bool m_ready = false;
};

// The sqlite3 shell on a database file with a script on its standard input.
ProcessRun Sqlite(const QString& database, const QString& script, const QString& scratchFolder);
