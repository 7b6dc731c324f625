/*
 * Runs a child with fork and exec, then fills a ProcessRun from the clock around it and the usage
 * the kernel hands to wait4. Arguments, environment, descriptors and the program's path are made
 * ready first, then the disk is synced, and the clock starts after that, so none of this counts in
 * the seconds. Standard error, and standard output when wanted, go to temporary files read back
 * after the child has ended, so no pipe can fill up and stall it.
 */
#include "BenchProcess.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <cstdlib>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace {

double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int OpenOr(const QString& path, int flags, const char* fallback)
{
    const int fd = ::open(path.isEmpty() ? fallback : QFile::encodeName(path).constData(), flags, 0600);
    return fd;
}

// The null-terminated array of pointers into the texts that exec takes; the texts must outlive it.
std::vector<char*> ExecArray(std::vector<QByteArray>& texts)
{
    std::vector<char*> pointers;
    for (QByteArray& t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

QString Load()
{
    double load[3] = {};
    getloadavg(load, 3);
    const int processors = QThread::idealThreadCount();
    // On 8 processors the warning appears once the one-minute load is above 4.00.
    return QStringLiteral("load %1 on %2 processors%3")
        .arg(load[0], 0, 'f', 2)
        .arg(processors)
        .arg(load[0] > 0.5 * processors ? QStringLiteral(" (LOADED: above 0.5 a processor; figures indicative only)")
                                        : QString());
}

bool HaveProgram(const QString& name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

ProcessRun RunProcess(const ProcessSpec& spec)
{
    ProcessRun run;
    QTemporaryFile out, err;
    if (!out.open() || !err.open())
        return run;
    // Everything the child needs is made before it starts: after fork it only calls exec.
    std::vector<QByteArray> argBytes{QFile::encodeName(spec.program)};
    for (const QString& a : spec.args)
        argBytes.push_back(a.toLocal8Bit());
    const std::vector<char*> argv = ExecArray(argBytes);
    std::vector<QByteArray> envBytes;
    for (char** e = environ; *e != nullptr; ++e) {
        const QByteArray entry(*e);
        bool replaced = false;
        // The '=' is part of the match: an extra HOME=/x drops the inherited HOME=/y but keeps
        // HOMEPAGE=z. Without the drop the child would get the name twice.
        for (const QString& extra : spec.environment)
            replaced = replaced || entry.startsWith(extra.section(QLatin1Char('='), 0, 0).toLocal8Bit() + '=');
        if (!replaced)
            envBytes.push_back(entry);
    }
    for (const QString& extra : spec.environment)
        envBytes.push_back(extra.toLocal8Bit());
    const std::vector<char*> envp = ExecArray(envBytes);
    const int in = OpenOr(spec.input, O_RDONLY, "/dev/null");
    const int outFd = spec.keepOutput ? out.handle() : ::open("/dev/null", O_WRONLY);
    // execve does not search the PATH, so the lookup is done here; when it finds nothing, the name
    // is tried as given.
    const QString found = QStandardPaths::findExecutable(spec.program);
    const QByteArray program = QFile::encodeName(found.isEmpty() ? spec.program : found);

    // Each run starts with the system's written data on disk, none of an earlier run's left to
    // write back while this one is measured.
    sync();
    const double start = Now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in, 0);
        dup2(outFd, 1);
        dup2(err.handle(), 2);
        execve(program.constData(), argv.data(), envp.data());
        // Reached when execve fails. The status 127 is what `started` is judged by below, so a
        // program that itself exits with 127 counts as not started.
        _exit(127);
    }
    ::close(in);
    if (!spec.keepOutput)
        ::close(outFd);
    if (pid < 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = Now() - start;
    run.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakKb = usage.ru_maxrss;
    // The child wrote through a descriptor that shares this file's offset, so the offset stands at
    // the end of the output.
    out.seek(0);
    run.output = out.readAll();
    err.seek(0);
    run.errors = err.readAll().right(2000);
    return run;
}
