#include "platform/tasks/TaskLauncher.h"

#include "platform/tasks/PowerSupply.h"
#include "platform/tasks/TaskScheduler.h"
#include "platform/tasks/WorkItemStore.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/SmallFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstdio>
#include <functional>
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
    QByteArray text;
    if (ReadSmallFile(path, text) != SmallFileRead::Read)
        return {};
    return QDateTime::fromString(QString::fromLatin1(text).trimmed(), Qt::ISODate);
}

void WriteLastTick(const QString& path, const QDateTime& now)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KeepOwnerOnly(path);
        f.write(now.toUTC().toString(Qt::ISODate).toLatin1());
    }
}

// The power the previous tick saw ("battery" or "mains"), and this tick's for the next.
bool SwitchedToBatteries(const QString& path, bool onBatteries)
{
    QByteArray before;
    ReadSmallFile(path, before);
    before = before.trimmed();
    QFile f(path);
    const QByteArray now = onBatteries ? "battery" : "mains";
    if (before != now && f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KeepOwnerOnly(path);
        f.write(now);
    }
    return onBatteries && before == "mains";
}

void ReportNotStarted(const QString& name, const QString& why)
{
    std::fprintf(stderr, "%s: not started (%s)\n", name.toLocal8Bit().constData(), why.toLocal8Bit().constData());
}

// Why nothing of the store may start, in words; empty when the program folder and the store
// are the user's own and closed to others. Whoever may write there may put another Tasks/ in
// place, a task of their own, or the program that the tasks run.
QString WhyStoreNotPrivate(const QString& storeFolder)
{
    const QString programFolder = QFileInfo(StoreProgramFolder(storeFolder)).canonicalFilePath();
    if (programFolder.isEmpty())
        return QStringLiteral("the program folder %1 cannot be found").arg(StoreProgramFolder(storeFolder));
    QString why = WhyNotPrivateToUser(QStringLiteral("the program folder"), programFolder);
    if (why.isEmpty())
        why = WhyNotPrivateToUser(QStringLiteral("the task folder"), QDir::cleanPath(storeFolder));
    return why;
}

// Starts the item as the launcher does, unless it may not start on batteries and the
// computer runs on them.
int StartScheduledItem(const QString& store, const QString& base, const WorkItemData& item, const QDateTime& at,
                       bool onBatteries)
{
    if ((item.dwFlags & TASK_FLAG_DONT_START_IF_ON_BATTERIES) && onBatteries) {
        ReportNotStarted(base, QStringLiteral("the computer runs on batteries"));
        return 0;
    }
    QString why;
    const HRESULT hr = StartWorkItem(store, base, at, &why);
    if (FAILED(hr) && !why.isEmpty())
        ReportNotStarted(base, why);
    else if (FAILED(hr))
        ReportNotStarted(base, QStringLiteral("error 0x") +
                                   QString::number(static_cast<unsigned>(hr), 16).toUpper().rightJustified(8, QLatin1Char('0')));
    return hr == S_OK ? 1 : 0;
}

// Every item of the store that can be read, by name.
void ForEachItem(const QString& store, const std::function<void(const QString& base, const WorkItemData& item)>& visit)
{
    for (const QString& file : ListWorkItems(store)) {
        const QString base = WorkItemBaseName(file);
        WorkItemData item;
        if (ReadWorkItem(WorkItemPath(store, base), item))
            visit(base, item);
    }
}

// Runs the body on the program folder's store while holding its lock; nothing when there is
// no store or no lock. Where others may write the store or its program folder, the body runs
// without the lock and with `shared` true, and writes nothing: the lock, the tick and power
// marks would make the folders the owner's alone, and the tasks would then pass the check that
// refuses them (each due task is refused in words as it would start).
void WithLockedStore(const QString& programFolder, const std::function<void(const QString& store, bool shared)>& body)
{
    const QString store = TaskStoreFolder(programFolder);
    if (!QFileInfo(store).isDir())
        return;
    if (!WhyStoreNotPrivate(store).isEmpty()) {
        body(store, true);
        return;
    }
    StoreLock lock(store);
    if (lock.IsHeld())
        body(store, false);
}

// Ends the running items that are to stop when the computer goes on batteries.
void StopItemsGoingOnBatteries(const QString& store)
{
    ForEachItem(store, [&store](const QString& base, const WorkItemData& item) {
        if (item.dwFlags & TASK_FLAG_KILL_IF_GOING_ON_BATTERIES)
            TerminateProcessGroup(ReadWorkItemState(WorkItemStatePath(store, base)).process);
    });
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

HRESULT StartWorkItem(const QString& storeFolder, const QString& name, const QDateTime& now, QString* why)
{
    const QString base = FindWorkItem(storeFolder, WorkItemBaseName(name));
    if (base.isEmpty())
        return HResultFromWin32(ERROR_FILE_NOT_FOUND);
    const QString path = WorkItemPath(storeFolder, base);
    QString refused = WhyStoreNotPrivate(storeFolder);
    if (refused.isEmpty())
        refused = WhyNotPrivateToUser(QStringLiteral("the task file"), path);
    if (!refused.isEmpty()) {
        if (why)
            *why = refused;
        return E_ACCESSDENIED;
    }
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
    const HRESULT hr = StartDetachedProcess(application, SplitCommandLine(item.strParameters), folder, env, &started,
                                            WorkItemExitPath(storeFolder, base));
    if (FAILED(hr))
        return hr;
    state.lastRun = now;
    state.process = started;
    WriteWorkItemState(statePath, state);
    return S_OK;
}

int LaunchDueTasks(const QString& programFolder, const QDateTime& now)
{
    int started = 0;
    WithLockedStore(programFolder, [&](const QString& store, bool shared) {
        const QString tickPath = store + QStringLiteral(".tick");
        const QDateTime last = ReadLastTick(tickPath);
        QDateTime since = now.addSecs(-kFirstTickSecs);
        if (last.isValid() && last <= now && !shared)
            since = qMax(last, now.addSecs(-kLateTickSecs));

        const bool onBatteries = IsOnBatteries(PowerSupplyFolder());
        if (!shared && SwitchedToBatteries(store + QStringLiteral(".power"), onBatteries))
            StopItemsGoingOnBatteries(store);

        // A tick stands for its minute, as cron starts it: the runs it starts began at that minute.
        QDateTime minute = now;
        minute.setTime(QTime(now.time().hour(), now.time().minute()));
        ForEachItem(store, [&](const QString& base, const WorkItemData& item) {
            const auto due = NextItemRunTime(item, since);
            if (due && *due <= now)
                started += StartScheduledItem(store, base, item, minute, onBatteries);
        });
        if (!shared)
            WriteLastTick(tickPath, now);
    });
    return started;
}

int LaunchLogonTasks(const QString& programFolder, const QDateTime& now)
{
    int started = 0;
    WithLockedStore(programFolder, [&](const QString& store, bool) {
        const bool onBatteries = IsOnBatteries(PowerSupplyFolder());
        ForEachItem(store, [&](const QString& base, const WorkItemData& item) {
            const auto atLogon = [&now](const TASK_TRIGGER& t) { return FiresAtLogon(t, now.date()); };
            if (!(item.dwFlags & TASK_FLAG_DISABLED) && std::any_of(item.triggers.cbegin(), item.triggers.cend(), atLogon))
                started += StartScheduledItem(store, base, item, now, onBatteries);
        });
    });
    return started;
}
