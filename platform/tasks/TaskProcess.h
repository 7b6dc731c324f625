#pragma once
// The processes of scheduled tasks: started without a shell in a session of their own,
// identified by pid and start time so that a later pid of another program is never taken for
// theirs, and ended as a process group.

#include "platform/win/SystemErrors.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

struct ProcessIdentity
{
    qint64 pid = 0;
    quint64 startTime = 0; // in clock ticks since boot, as the kernel reports it
    bool operator==(const ProcessIdentity&) const = default;
};

// Splits a parameter text as a Windows program splits its command line: blanks separate
// arguments outside double quotes; 2n backslashes before a quote give n and the quote opens or
// closes, 2n+1 give n and a literal quote; other backslashes are literal; "" inside quotes is
// a literal quote. So "\s" "\Sales" gives \s and \Sales, "^Nightly" gives ^Nightly.
QStringList SplitCommandLine(const QString& parameters);
// The text without one pair of double quotes around it (surrounding blanks dropped first).
QString StripEnclosingQuotes(const QString& text);

// Starts the program with the arguments in the folder, in a new session whose process group it
// leads, with standard input and output on /dev/null; the caller does not wait for it. S_OK
// with its identity, or the HRESULT of the system error that stopped it (a missing program,
// folder or right to execute). With an exit record path, a watcher process waits for the
// program and then writes "<pid> <exit code>\n" there (mode 0600; a program ended by a signal
// counts 128 plus the signal's number).
HRESULT StartDetachedProcess(const QString& program, const QStringList& arguments, const QString& folder,
                             const QProcessEnvironment& environment, ProcessIdentity* started,
                             const QString& exitRecord = QString());

// The exit code that an exit record holds for that pid; none when the file is missing or
// holds another run's pid.
std::optional<int> ReadExitRecord(const QString& path, qint64 pid);

// Whether that process still runs (a process that has ended but was not yet reaped does not).
bool IsProcessRunning(const ProcessIdentity& process);
// Asks the process group to end, and kills it when it is still there after the grace period.
// False when the process is not running.
bool TerminateProcessGroup(const ProcessIdentity& process, int graceMs = 3000);
