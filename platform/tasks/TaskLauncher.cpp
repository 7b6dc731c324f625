#include "platform/tasks/TaskLauncher.h"

#include "platform/tasks/TaskScheduler.h"
#include "platform/tasks/WorkItemStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr qint64 kLateTickSecs = 10 * 60;
constexpr qint64 kFirstTickSecs = 60;

// The store's lock, held for the whole tick; closed on exec so no task inherits it.
class StoreLock
{
public:
    explicit StoreLock(const QString& storeFolder)
    {
        m_fd = ::open(QFile::encodeName(storeFolder + QStringLiteral(".lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~StoreLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

QDateTime ReadLastTick(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QDateTime::fromString(QString::fromLatin1(f.readAll()).trimmed(), Qt::ISODate);
}

void WriteLastTick(const QString& path, const QDateTime& now)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(now.toUTC().toString(Qt::ISODate).toLatin1());
}

} // namespace

QString TaskStoreFolder(const QString& programFolder)
{
    QString folder = programFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("Tasks/");
}

QString StoreProgramFolder(const QString& storeFolder)
{
    return QFileInfo(QDir::cleanPath(storeFolder)).absolutePath() + QLatin1Char('/');
}

HRESULT StartWorkItem(const QString& storeFolder, const QString& name, const QDateTime& now)
{
    const QString base = FindWorkItem(storeFolder, WorkItemBaseName(name));
    if (base.isEmpty())
        return HResultFromWin32(ERROR_FILE_NOT_FOUND);
    const QString path = WorkItemPath(storeFolder, base);
    // The program folder counts as much as the store: whoever may write there may put another
    // Tasks/ in place, or the program that the tasks run.
    const QString programFolder = QFileInfo(StoreProgramFolder(storeFolder)).canonicalFilePath();
    if (programFolder.isEmpty() || !IsPrivateToUser(programFolder) || !IsPrivateToUser(QDir::cleanPath(storeFolder)) || !IsPrivateToUser(path))
        return E_ACCESSDENIED;
    WorkItemData item;
    if (!ReadWorkItem(path, item))
        return HResultFromWin32(ERROR_INVALID_DATA);
    const QString statePath = WorkItemStatePath(storeFolder, base);
    WorkItemState state = ReadWorkItemState(statePath);
    if (IsProcessRunning(state.process))
        return SCHED_S_TASK_RUNNING;

    const QString application = StripEnclosingQuotes(item.strApplication);
    QString folder = StripEnclosingQuotes(item.strWorkingDirectory);
    if (folder.isEmpty())
        folder = QFileInfo(application).absolutePath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TESSARIN_HOME"), QDir::cleanPath(StoreProgramFolder(storeFolder)));

    ProcessIdentity started;
    const HRESULT hr = StartDetachedProcess(application, SplitCommandLine(item.strParameters), folder, env, &started);
    if (FAILED(hr))
        return hr;
    state.lastRun = now;
    state.process = started;
    WriteWorkItemState(statePath, state);
    return S_OK;
}

int LaunchDueTasks(const QString& programFolder, const QDateTime& now)
{
    const QString store = TaskStoreFolder(programFolder);
    if (!QFileInfo(store).isDir())
        return 0;
    StoreLock lock(store);
    if (!lock.IsHeld())
        return 0;
    const QString tickPath = store + QStringLiteral(".tick");
    const QDateTime last = ReadLastTick(tickPath);
    QDateTime since = now.addSecs(-kFirstTickSecs);
    if (last.isValid() && last <= now)
        since = qMax(last, now.addSecs(-kLateTickSecs));

    // A tick stands for its minute, as cron starts it: the runs it starts began at that minute.
    QDateTime minute = now;
    minute.setTime(QTime(now.time().hour(), now.time().minute()));
    int started = 0;
    for (const QString& file : ListWorkItems(store)) {
        const QString base = WorkItemBaseName(file);
        WorkItemData item;
        if (!ReadWorkItem(WorkItemPath(store, base), item))
            continue;
        const auto due = NextItemRunTime(item, since);
        if (!due || *due > now)
            continue;
        const HRESULT hr = StartWorkItem(store, base, minute);
        if (hr == S_OK)
            ++started;
        else if (FAILED(hr))
            std::fprintf(stderr, "%s: not started (error 0x%08X)\n", base.toLocal8Bit().constData(),
                         static_cast<unsigned>(hr));
    }
    WriteLastTick(tickPath, now);
    return started;
}
