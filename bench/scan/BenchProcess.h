#pragma once
// Runs a program as a process of its own and measures it as its user waits for it: the
// seconds from start to end, its processor time and its peak resident memory. Data that
// earlier processes wrote is on disk before it starts.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ProcessSpec
{
    QString program;
    QStringList args;
    QStringList environment; // "NAME=value", on top of this process's environment
    QString input;           // a file for its standard input; none: /dev/null
    bool keepOutput = false; // its standard output into ProcessRun::output
};

struct ProcessRun
{
    bool started = false;
    int exitCode = -1;
    double seconds = 0;    // wall clock, start to end
    double cpuSeconds = 0; // user and system
    long peakKb = 0;
    QByteArray output;
    QByteArray errors; // the last of its standard error, for a run that failed
};

ProcessRun RunProcess(const ProcessSpec& spec);
// Whether a program of that name is on the PATH.
bool HaveProgram(const QString& name);
// The machine's load, said beside the figures: the other work beside the bench's own makes
// them slower, and the ratios of the runs that took turns the ones to go by.
QString Load();
