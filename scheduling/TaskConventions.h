#pragma once
// How the program's tasks look, which the Schedule tab, the status pane and Kandrel rely on:
// a scan task starts the program's full path (ProgramFilePath) with one argument, "^" and the
// schedule name in double quotes; a report task starts the same path in double quotes with
// the arguments "\s" and a backslash followed by the name, each in double quotes, in the
// program folder (quoted). The program folder may lie elsewhere (TESSARIN_HOME): the launcher
// hands it to the program. The wizards fill their task records from these.
//
// Names and arguments only ever reach the task's own fields: nothing here builds a shell
// command or a crontab line.

#include <QString>

// The program's full path between double quotes.
QString ReportTaskApplication();
// "\"\\s\" \"\\<name>\"".
QString ReportTaskParameters(const QString& scheduleName);
// The program folder with its trailing separator, between double quotes.
QString ReportTaskWorkingDirectory();

// The program's full path, without quotes.
QString ScanTaskApplication();
// "\"^<name>\"".
QString ScanTaskParameters(const QString& scheduleName);

// The kind of schedule that a task's parameters start: "^" at index 1 a scan, "\s" from
// index 1 a report.
enum class ScheduleKind { None, Scan, Report };
ScheduleKind ScheduleKindOfParameters(const QString& parameters);

// The schedule files beside the program: SchScan/<name>.ini, RepScheduleDir/<name>.ini and
// RepScheduleDir/Filter_<name>.data.
QString ScanScheduleFile(const QString& scheduleName);
QString ReportScheduleFile(const QString& scheduleName);
QString ReportFilterFile(const QString& scheduleName);

// Schedule names that differ only in letter case name one schedule, for its files as for its
// task (tasks match so). Before a schedule's file is written, a file of the name in another
// case becomes that file (renamed to the path, so the name on disk follows the task's); others
// of the name go. Returns the path.
QString ClaimScheduleFile(const QString& path);
// Removes the schedule's files of the kind (the scan file; the report file and its filter
// file), in every letter case of the name.
void RemoveScheduleFiles(ScheduleKind kind, const QString& scheduleName);
// The log a schedule's runs write: ScheduleScanLogs/<name>.log for a scan,
// ScheduleLogs/<name>.log for a report; empty for ScheduleKind::None.
QString ScheduleLogFile(ScheduleKind kind, const QString& scheduleName);
// The line a scheduled scan that failed ends its log with.
QString ScanFailedLogLine();
// Why the schedule's last run failed, as its log says: the log's last line, or, when a scan
// ended with ScanFailedLogLine, the line before it, which names what failed. Empty when the log
// has no line.
QString FailedRunReason(ScheduleKind kind, const QString& scheduleName);
