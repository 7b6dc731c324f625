// The scheduled run of Traffic between users (report 81) as CSV, mailed, as the task launcher
// starts it: the program's whole process from its start to its end, the mail going to an
// SMTP sink of this benchmark on the loopback interface; against the sqlite3 shell writing
// the same rows as CSV (`sqlite3 -csv`), its whole process too. The two run in turn, three
// times each; the medians of their wall and processor times are printed with the load of the
// machine. Run the benchmark at `nice -n -20`: both processes are its children and share it.
// Usage: tsn_bench_scheduled_csv [tracking rows]   (default 1,500,000, which gives the report
// about a million rows; TSN_BENCH_FOLDER keeps the database, TSN_BENCH_PROGRAM names the
// program to measure)

#include "TrafficData.h"

#include "data/MailSettings.h"
#include "platform/sqlserver/EmbeddedEngine.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace BenchTraffic;

const QString kDatabase = QStringLiteral("Bench");
const QString kSchedule = QStringLiteral("Traffic");

// The report's rows in the shell's words: every message between two mailbox users, pair by
// pair, sent before received, oldest first. The schema's collations belong to the program's
// engine, which the shell has not got: the order is spelled with the shell's own.
const char* const kBetweenUsers =
    "SELECT UA.EXCHANGE_USER_NAME, UB.EXCHANGE_USER_NAME, M.SCAN_LOG_EVENT_ID, M.SCAN_LOG_ORIGINATION_TIME, "
    "M.SCAN_LOG_SUBJECT, M.SCAN_LOG_TOTAL_BYTES FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO M "
    "JOIN TOLVANE_TBL_SENDER_ADDRESS A ON A.SENDER_ID = CASE M.SCAN_LOG_EVENT_ID WHEN 1027 THEN "
    "M.SCAN_LOG_SENDER_ADD_ID ELSE M.SCAN_LOG_RECIP_ADD_ID END AND A.EXCHANGE_ID = 1 "
    "JOIN TOLVANE_TBL_SENDER_ADDRESS B ON B.SENDER_ID = CASE M.SCAN_LOG_EVENT_ID WHEN 1027 THEN "
    "M.SCAN_LOG_RECIP_ADD_ID ELSE M.SCAN_LOG_SENDER_ADD_ID END AND B.EXCHANGE_ID = 1 "
    "JOIN TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO UA ON UA.EXCHANGE_USER_ID = A.IS_EXCHANGE_USER_ID AND "
    "UA.IS_EXCHANGE_GROUP_MAIL_ADDRESS = 0 JOIN TOLVANE_TBL_EXCHANGE_USER_ADDRESS_INFO UB ON UB.EXCHANGE_USER_ID = "
    "B.IS_EXCHANGE_USER_ID AND UB.IS_EXCHANGE_GROUP_MAIL_ADDRESS = 0 WHERE M.EXCHANGE_ID = 1 AND "
    "M.SCAN_LOG_EVENT_ID IN (1027, 1028) ORDER BY UA.EXCHANGE_USER_NAME COLLATE NOCASE, UB.EXCHANGE_USER_NAME "
    "COLLATE NOCASE, M.SCAN_LOG_EVENT_ID, M.SCAN_LOG_ORIGINATION_TIME COLLATE BINARY";

// ---- the SMTP sink ---------------------------------------------------------------------------

// Takes any mail on 127.0.0.1 without TLS or a login, one connection at a time, and keeps
// only the count and size of what it took.
class SmtpSink
{
public:
    SmtpSink()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_listener, 4) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            std::perror("The SMTP sink cannot listen");
            std::exit(1);
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~SmtpSink()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    int Port() const { return m_port; }
    int Messages() const { return m_messages; }
    long long LastMessageBytes() const { return m_lastBytes; }

private:
    void Serve()
    {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                Session(connection);
                ::close(connection);
            }
        }
    }

    static bool Say(int connection, const char* reply)
    {
        const size_t size = std::strlen(reply);
        return ::send(connection, reply, size, MSG_NOSIGNAL) == ssize_t(size);
    }

    void Session(int connection)
    {
        std::vector<char> buffer(1 << 20);
        std::string commands;
        if (!Say(connection, "220 sink ESMTP\r\n"))
            return;
        for (;;) {
            const size_t eol = commands.find("\r\n");
            if (eol == std::string::npos) {
                const ssize_t n = ::recv(connection, buffer.data(), buffer.size(), 0);
                if (n <= 0)
                    return;
                commands.append(buffer.data(), size_t(n));
                continue;
            }
            std::string verb = commands.substr(0, std::min<size_t>(4, eol));
            commands.erase(0, eol + 2);
            for (char& c : verb)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            if (verb == "EHLO") {
                Say(connection, "250-sink\r\n250 8BITMIME\r\n");
            } else if (verb == "QUIT") {
                Say(connection, "221 bye\r\n");
                return;
            } else if (verb == "DATA") {
                Say(connection, "354 go on\r\n");
                if (!TakeMessage(connection, buffer, commands))
                    return;
                Say(connection, "250 taken\r\n");
            } else {
                Say(connection, "250 ok\r\n");
            }
        }
    }

    // Reads the message up to its lone dot; what follows it is left in `commands`.
    bool TakeMessage(int connection, std::vector<char>& buffer, std::string& commands)
    {
        static const char kEnd[] = "\r\n.\r\n";
        std::string tail = "\r\n" + commands; // the message may begin with the dot line
        commands.clear();
        long long bytes = 0;
        for (;;) {
            // The end may straddle two reads: the last four bytes go with the next.
            if (const size_t at = tail.find(kEnd); at != std::string::npos) {
                bytes += (long long)at;
                commands = tail.substr(at + 5);
                break;
            }
            const size_t keep = std::min<size_t>(tail.size(), 4);
            bytes += (long long)(tail.size() - keep);
            tail.erase(0, tail.size() - keep);
            const ssize_t n = ::recv(connection, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                return false;
            tail.append(buffer.data(), size_t(n));
        }
        m_lastBytes = bytes - 2;
        ++m_messages;
        return true;
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_messages{0};
    std::atomic<long long> m_lastBytes{0};
    std::thread m_thread;
};

// ---- whole processes -------------------------------------------------------------------------

struct Times
{
    double wall = 0;
    double cpu = 0; // user and system, the process and the children it waited for
    int exitCode = -1;
};

double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// Runs the program to its end with the environment `env`, its output into the file `out`.
Times RunProcess(const QStringList& arguments, const QStringList& env, const QString& out)
{
    std::vector<QByteArray> argBytes, envBytes;
    for (const QString& a : arguments)
        argBytes.push_back(a.toLocal8Bit());
    for (const QString& e : env)
        envBytes.push_back(e.toLocal8Bit());
    std::vector<char*> argv, envp;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const QByteArray outPath = QFile::encodeName(out);
    posix_spawn_file_actions_addopen(&files, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    Times times;
    const double start = Now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&files);
        return times;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    times.wall = Now() - start;
    posix_spawn_file_actions_destroy(&files);
    times.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    times.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return times;
}

QStringList Environment(const QStringList& overrides)
{
    QStringList env;
    for (char** e = environ; *e != nullptr; ++e) {
        const QString entry = QString::fromLocal8Bit(*e);
        const QString name = entry.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        if (std::none_of(overrides.begin(), overrides.end(), [&](const QString& o) { return o.startsWith(name); }))
            env << entry;
    }
    return env + overrides;
}

// ---- the program folder ----------------------------------------------------------------------

void Fail(const char* why)
{
    std::fprintf(stderr, "%s\n", why);
    std::exit(1);
}

// The schedule as the report wizard writes it, and mail settings that reach the sink.
void WriteSchedule(const QString& folder, int port)
{
    QDir().mkpath(folder + QStringLiteral("/RepScheduleDir"));
    CIniFile ini(folder + QStringLiteral("/RepScheduleDir/") + kSchedule + QStringLiteral(".ini"), 0);
    CIniFile::CIniSection* s = ini.AddSection(kSchedule);
    const QPair<const char*, QString> keys[] = {
        {"Server Name", QStringLiteral("EXCH01")},
        {"Report Category", QStringLiteral("Server Traffic")},
        {"Report Name", QStringLiteral("Traffic between users")},
        {"Report Id", QStringLiteral("81")},
        {"Report Format", QStringLiteral("Csv")},
        {"Email Address", QStringLiteral("admin@corp.example")},
        {"Subject", QStringLiteral("Traffic between users")},
        {"Duration", QString()},
    };
    for (const auto& [key, value] : keys)
        s->AddKey(QLatin1String(key))->SetValue(value);
    MailSettings mail;
    mail.host = QStringLiteral("127.0.0.1");
    mail.port = QString::number(port);
    mail.email = QStringLiteral("tessarin@corp.example");
    mail.authentication = QStringLiteral("0");
    mail.enableSsl = QStringLiteral("0");
    if (!ini.WriteIni() || !WriteMailSettingsFile(MailSettingsPath(), mail))
        Fail("The schedule could not be written.");
}

QString LastLogLine(const QString& folder)
{
    QFile f(folder + QStringLiteral("/ScheduleLogs/") + kSchedule + QStringLiteral(".log"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

long long CountLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    long long lines = 0;
    QByteArray block;
    while (!(block = f.read(1 << 20)).isEmpty())
        lines += block.count('\n');
    return lines;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString Load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 2)
                                       : QStringLiteral("unknown");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1000, atoi(argv[1])) : 1500000;
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        Fail("The sqlite3 shell is not installed.");
    QTemporaryDir home, tmp, runtime;
    // TSN_BENCH_FOLDER keeps the database between runs (filled when it is new).
    const QString kept = qEnvironmentVariable("TSN_BENCH_FOLDER");
    const QString folder = kept.isEmpty() ? home.path() : kept;
    QDir().mkpath(folder);
    SetModuleFolderOverride(folder);

    std::printf("Scheduled CSV report benchmark (SQLite %s), %d tracking rows of %d users, nice %d\n\n",
                sqlite3_libversion(), rows, kUsers, getpriority(PRIO_PROCESS, 0));
    std::fflush(stdout);
    if (kept.isEmpty() || FindEmbeddedDatabaseFile(kDatabase).isEmpty()) {
        CreateDatabase(kDatabase);
        Fill(kDatabase, 0, rows);
    }
    SmtpSink sink;
    if (!RegisterServer(folder, kDatabase, QStringLiteral(TSN_LDIF_FIXTURE)))
        Fail("The program folder could not be written.");
    WriteSchedule(folder, sink.Port());

    const QStringList programEnv = Environment({
        QStringLiteral("TESSARIN_HOME=") + QDir::cleanPath(folder),
        QStringLiteral("TMPDIR=") + tmp.path(),
        QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path(),
        QStringLiteral("QT_QPA_PLATFORM=offscreen"),
    });
    // TSN_BENCH_PROGRAM measures the program of another build (an older one, say) in its place.
    const QString binary = qEnvironmentVariable("TSN_BENCH_PROGRAM", QStringLiteral(TESSARIN_BIN));
    const QStringList program = {binary, QStringLiteral("\\s"), QStringLiteral("\\") + kSchedule};
    const QStringList reference = {shell, QStringLiteral("-csv"), FindEmbeddedDatabaseFile(kDatabase),
                                   QString::fromLatin1(kBetweenUsers)};
    const QString programOut = tmp.filePath(QStringLiteral("program.out"));
    const QString referenceOut = tmp.filePath(QStringLiteral("reference.csv"));

    const QString loadBefore = Load();
    std::vector<double> programWall, programCpu, shellWall, shellCpu;
    for (int run = 0; run < 3; ++run) {
        const int before = sink.Messages();
        const Times p = RunProcess(program, programEnv, programOut);
        if (p.exitCode != 0 || sink.Messages() != before + 1)
            Fail(qPrintable(QStringLiteral("The scheduled run failed (exit code %1): %2")
                                .arg(p.exitCode)
                                .arg(LastLogLine(folder))));
        programWall.push_back(p.wall);
        programCpu.push_back(p.cpu);
        const Times s = RunProcess(reference, Environment({}), referenceOut);
        if (s.exitCode != 0)
            Fail("The sqlite3 shell failed.");
        shellWall.push_back(s.wall);
        shellCpu.push_back(s.cpu);
    }

    const double wall = Median(programWall), cpu = Median(programCpu);
    const double shellW = Median(shellWall), shellC = Median(shellCpu);
    std::printf("Traffic between users (report 81) as CSV, mailed; medians of 3 runs of each, interleaved\n");
    std::printf("  the scheduled run, whole process, mail to a loopback sink: %8.3f s wall  %8.3f s CPU\n", wall, cpu);
    std::printf("    the mail: %lld bytes; the shell's rows: %lld\n", sink.LastMessageBytes(), CountLines(referenceOut));
    std::printf("  sqlite3 -csv writing the same rows, whole process:         %8.3f s wall  %8.3f s CPU\n", shellW,
                shellC);
    const double ratio = wall / shellW;
    for (size_t i = 0; i < programWall.size(); ++i)
        std::printf("    run %zu: program %.3f s (CPU %.3f s), shell %.3f s (CPU %.3f s)\n", i + 1, programWall[i],
                    programCpu[i], shellWall[i], shellCpu[i]);
    std::printf("  program / shell, wall:  %6.2f  (target: 2.00 or less)%s\n", ratio, ratio <= 2.0 ? "" : "  MISSED");
    std::printf("  program / shell, CPU:   %6.2f\n", cpu / shellC);
    std::printf("  load average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(Load()));
    SetModuleFolderOverride(QString());
    return 0;
}
