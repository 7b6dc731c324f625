#include "platform/tasks/TaskProcess.h"

#include "platform/win/SmallFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Field 3 (state) and field 22 (start time) of /proc/<pid>/stat; the command name in field 2
// may hold blanks and parentheses, so fields are counted after its last ')'.
bool ReadProcStat(qint64 pid, char* state, quint64* startTime)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = f.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return false;
    *state = fields.at(0).isEmpty() ? '?' : fields.at(0).at(0);
    bool ok = false;
    *startTime = fields.at(19).toULongLong(&ok);
    return ok;
}

// Everything the child needs, made before the fork: after it only system calls run.
struct ExecPlan
{
    QByteArray program;
    QByteArray folder;
    QByteArray exitRecord;     // where the watcher writes "<pid> <code>\n"; empty: no watcher
    QByteArray exitRecordTemp; // written first, then renamed over it
    std::vector<QByteArray> argStore;
    std::vector<QByteArray> envStore;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

void WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        size -= static_cast<size_t>(n);
    }
}

bool ReadAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A new session, the default signal handling, and standard input and output on /dev/null.
void Detach()
{
    ::setsid();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        ::signal(sig, SIG_DFL);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (null > 2)
            ::close(null);
    }
}

[[noreturn]] void ExecChild(const ExecPlan& plan, int statusFd)
{
    Detach();
#ifdef CLOSE_RANGE_CLOEXEC
    // Nothing of the starting process (lock files, sockets) reaches the task.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
    int err = 0;
    if (!plan.folder.isEmpty() && ::chdir(plan.folder.constData()) != 0)
        err = errno;
    if (err == 0) {
        ::execve(plan.program.constData(), plan.argv.data(), plan.envp.data());
        err = errno;
    }
    WriteAll(statusFd, &err, sizeof err);
    ::_exit(127);
}

// Decimal digits of a non-negative number, without the C library (this runs after a fork).
size_t FormatDecimal(long long value, char* out)
{
    char digits[24];
    size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < sizeof digits);
    for (size_t i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    return n;
}

// The watcher: the task's parent for as long as it runs, so that its exit code is known.
// It writes "<pid> <code>\n" (a signal counts as 128 plus its number, as shells count it)
// and ends. Only system calls run here: the starting process may have had threads.
[[noreturn]] void WatchTask(const ExecPlan& plan, int pidFd, int execFd)
{
    Detach();
    // Nothing of the starting process stays open while the task runs (lock files among it):
    // the two pipes move to 3 and 4, everything above closes.
    const int pidTarget = 3;
    const int execTarget = 4;
    const int pidCopy = ::fcntl(pidFd, F_DUPFD, 10);
    const int execCopy = ::fcntl(execFd, F_DUPFD, 10);
    ::dup2(pidCopy, pidTarget);
    ::dup2(execCopy, execTarget);
    ::close_range(5, ~0U, 0);

    const pid_t task = ::fork();
    if (task == 0) {
        ::close(pidTarget);
        ExecChild(plan, execTarget);
    }
    const qint64 pid = task;
    WriteAll(pidTarget, &pid, sizeof pid);
    ::close(pidTarget);
    ::close(execTarget);
    if (task < 0)
        ::_exit(1);
    int status = 0;
    while (::waitpid(task, &status, 0) < 0) {
        if (errno != EINTR)
            ::_exit(1);
    }
    const long long code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
    char line[64];
    size_t n = FormatDecimal(task, line);
    line[n++] = ' ';
    n += FormatDecimal(code, line + n);
    line[n++] = '\n';
    const int fd = ::open(plan.exitRecordTemp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        WriteAll(fd, line, n);
        ::close(fd);
        ::rename(plan.exitRecordTemp.constData(), plan.exitRecord.constData());
    }
    ::_exit(0);
}

} // namespace

QStringList SplitCommandLine(const QString& text)
{
    QStringList args;
    QString current;
    bool inArg = false;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            qsizetype n = 0;
            while (i < text.size() && text.at(i) == QLatin1Char('\\')) {
                ++n;
                ++i;
            }
            inArg = true;
            if (i < text.size() && text.at(i) == QLatin1Char('"')) {
                current += QString(n / 2, QLatin1Char('\\'));
                if (n % 2 == 1) {
                    current += QLatin1Char('"');
                    ++i;
                }
            } else {
                current += QString(n, QLatin1Char('\\'));
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            inArg = true;
            if (quoted && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                current += QLatin1Char('"');
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inArg)
                args.append(current);
            current.clear();
            inArg = false;
            ++i;
            continue;
        }
        current += c;
        inArg = true;
        ++i;
    }
    if (inArg)
        args.append(current);
    return args;
}

QString StripEnclosingQuotes(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2);
    return t;
}

HRESULT StartDetachedProcess(const QString& program, const QStringList& arguments, const QString& folder,
                             const QProcessEnvironment& environment, ProcessIdentity* started,
                             const QString& exitRecord)
{
    QString path = program;
    if (!path.contains(QLatin1Char('/')))
        path = QStandardPaths::findExecutable(program);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return HResultFromWin32(ERROR_FILE_NOT_FOUND);

    ExecPlan plan;
    plan.program = QFile::encodeName(path);
    plan.folder = QFile::encodeName(folder);
    if (!exitRecord.isEmpty()) {
        plan.exitRecord = QFile::encodeName(exitRecord);
        plan.exitRecordTemp = plan.exitRecord + ".tmp";
    }
    plan.argStore.push_back(plan.program);
    for (const QString& a : arguments)
        plan.argStore.push_back(a.toLocal8Bit());
    for (const QString& kv : environment.toStringList())
        plan.envStore.push_back(kv.toLocal8Bit());
    for (QByteArray& a : plan.argStore)
        plan.argv.push_back(a.data());
    plan.argv.push_back(nullptr);
    for (QByteArray& e : plan.envStore)
        plan.envp.push_back(e.data());
    plan.envp.push_back(nullptr);

    int pidPipe[2];
    int execPipe[2];
    if (::pipe2(pidPipe, O_CLOEXEC) != 0)
        return HResultFromWin32(Win32ErrorFromErrno(errno));
    if (::pipe2(execPipe, O_CLOEXEC) != 0) {
        const int err = errno;
        ::close(pidPipe[0]);
        ::close(pidPipe[1]);
        return HResultFromWin32(Win32ErrorFromErrno(err));
    }

    // The intermediate child only forks the task (or its watcher) and ends, so neither belongs
    // to a process of ours and nobody here has to wait for them.
    const pid_t child = ::fork();
    if (child < 0) {
        const int err = errno;
        for (int fd : {pidPipe[0], pidPipe[1], execPipe[0], execPipe[1]})
            ::close(fd);
        return HResultFromWin32(Win32ErrorFromErrno(err));
    }
    if (child == 0) {
        if (!plan.exitRecord.isEmpty()) {
            if (::fork() == 0)
                WatchTask(plan, pidPipe[1], execPipe[1]);
            ::_exit(0);
        }
        const pid_t task = ::fork();
        if (task == 0)
            ExecChild(plan, execPipe[1]);
        const qint64 pid = task;
        WriteAll(pidPipe[1], &pid, sizeof pid);
        ::_exit(0);
    }
    ::close(pidPipe[1]);
    ::close(execPipe[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    qint64 pid = -1;
    const bool gotPid = ReadAll(pidPipe[0], &pid, sizeof pid);
    int err = 0;
    // The pipe closes without a word when execve succeeded.
    const bool failed = ReadAll(execPipe[0], &err, sizeof err);
    ::close(pidPipe[0]);
    ::close(execPipe[0]);
    if (!gotPid || pid <= 0)
        return E_FAIL;
    if (failed)
        return HResultFromWin32(Win32ErrorFromErrno(err));
    started->pid = pid;
    char state = 0;
    // A task that already ended leaves start time 0, which never matches a running process.
    if (!ReadProcStat(pid, &state, &started->startTime))
        started->startTime = 0;
    return S_OK;
}

bool IsProcessRunning(const ProcessIdentity& process)
{
    if (process.pid <= 0 || process.startTime == 0)
        return false;
    char state = 0;
    quint64 start = 0;
    if (!ReadProcStat(process.pid, &state, &start))
        return false;
    return start == process.startTime && state != 'Z' && state != 'X';
}

bool TerminateProcessGroup(const ProcessIdentity& process, int graceMs)
{
    if (!IsProcessRunning(process))
        return false;
    // The task leads its group (it started a session), so the group id is its pid.
    if (::getpgid(static_cast<pid_t>(process.pid)) != process.pid)
        return false;
    ::kill(-static_cast<pid_t>(process.pid), SIGTERM);
    QElapsedTimer timer;
    timer.start();
    while (IsProcessRunning(process) && timer.elapsed() < graceMs)
        QThread::msleep(20);
    if (IsProcessRunning(process))
        ::kill(-static_cast<pid_t>(process.pid), SIGKILL);
    return true;
}

std::optional<int> ReadExitRecord(const QString& path, qint64 pid)
{
    QByteArray text;
    if (pid <= 0 || ReadSmallFile(path, text) != SmallFileRead::Read)
        return std::nullopt;
    const QList<QByteArray> fields = text.trimmed().split(' ');
    bool pidOk = false;
    bool codeOk = false;
    const qint64 recorded = fields.value(0).toLongLong(&pidOk);
    const int code = fields.value(1).toInt(&codeOk);
    if (fields.size() != 2 || !pidOk || !codeOk || recorded != pid)
        return std::nullopt;
    return code;
}
