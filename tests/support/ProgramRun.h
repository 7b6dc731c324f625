#pragma once
// Runs the program as the task launcher starts it: TESSARIN_HOME names the program folder, Qt
// runs offscreen, and the temporary and runtime folders are the test's own, so that runs of
// tests side by side never meet in them.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

class ProgramRun
{
public:
    explicit ProgramRun(QString programFolder) : m_folder(std::move(programFolder)) {}

    // The program's private temporary folder in this run's temporary folder.
    QString TempFolder() const
    {
        return m_tmp.path() + QStringLiteral("/tolvane-tessarin-") + QString::number(::getuid()) + QLatin1Char('/');
    }

    // Limits the address space of the runs: a run that would hold more fails to allocate and
    // ends instead of taking the machine's memory. Not under the address sanitizer, whose
    // shadow memory alone reserves terabytes.
    void LimitAddressSpace(rlim_t bytes) { m_addressSpace = bytes; }

    // The exit code; -1 when the program did not end within the time or crashed.
    int Run(const QString& program, const QStringList& arguments, int timeoutMs = 120000) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSARIN_HOME"), QDir::cleanPath(m_folder));
        env.insert(QStringLiteral("TMPDIR"), m_tmp.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess p;
        p.setProcessEnvironment(env);
#if !defined(__SANITIZE_ADDRESS__)
        if (m_addressSpace > 0)
            p.setChildProcessModifier([limit = m_addressSpace] {
                const struct rlimit l{limit, limit};
                ::setrlimit(RLIMIT_AS, &l);
            });
#endif
        p.setWorkingDirectory(m_folder);
        p.start(program, arguments);
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private:
    QString m_folder;
    rlim_t m_addressSpace = 0;
    QTemporaryDir m_tmp;
    QTemporaryDir m_runtime;
};
