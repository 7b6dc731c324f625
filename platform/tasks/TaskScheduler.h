#pragma once
// Stand-in for the Task Scheduler 1.0 interfaces (ITaskScheduler, ITask, ITaskTrigger,
// IEnumWorkItems and the work item's IPersistFile::Save) on files of our own.
//
// A work item is one file, <name>.job, in the store folder <program folder>/Tasks/ (mode
// 0700, items 0600); what its runs left behind (last start, the running process, the exit
// code of the last start that ended) is kept beside it in <name>.state and <name>.exit. One
// fixed line in the user's crontab runs the launcher every minute; it starts each item whose
// trigger came due since the last minute (TaskLauncher.h). Items with a logon trigger are
// started by an autostart entry of the desktop session (LogonEntry.h). Saving an item installs
// what starts it; when the last item that needs the crontab line or the entry goes, so does the
// line or the entry.
// Tasks run as the user who owns the store: the run-as account is recorded, its password is
// never kept.
//
// The calling code keeps Task Scheduler's shape: every operation returns an HRESULT with the
// codes below, names are given without the ".job" extension (with it they are accepted too),
// the enumeration returns them with it, and names match without regard to case as on
// Windows. Objects are owned by the caller through std::unique_ptr in place of Release.

#include "platform/tasks/WorkItemStore.h"
#include "platform/win/SystemErrors.h"
#include "platform/win/SystemTime.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

// Status codes of a work item and the scheduler's own failures.
constexpr HRESULT SCHED_S_TASK_READY = 0x00041300;
constexpr HRESULT SCHED_S_TASK_RUNNING = 0x00041301;
constexpr HRESULT SCHED_S_TASK_DISABLED = 0x00041302;
constexpr HRESULT SCHED_S_TASK_HAS_NOT_RUN = 0x00041303;
constexpr HRESULT SCHED_S_TASK_NO_MORE_RUNS = 0x00041304;
constexpr HRESULT SCHED_S_TASK_NOT_SCHEDULED = 0x00041305;
constexpr HRESULT SCHED_S_TASK_NO_VALID_TRIGGERS = 0x00041307;
constexpr HRESULT SCHED_S_EVENT_TRIGGER = 0x00041308;
constexpr HRESULT SCHED_E_TASK_NOT_RUNNING = static_cast<HRESULT>(0x8004130B);
constexpr HRESULT SCHED_E_ACCOUNT_INFORMATION_NOT_SET = static_cast<HRESULT>(0x8004130F);
constexpr HRESULT SCHED_E_SERVICE_NOT_RUNNING = static_cast<HRESULT>(0x80041315);

class ITask;

// One trigger of a work item; SetTrigger stores it in the item (saved with the item).
class ITaskTrigger
{
public:
    ITaskTrigger(ITask& task, WORD index) : m_task(task), m_index(index) {}
    // E_INVALIDARG for a record Task Scheduler would refuse: a size other than 48, an unknown
    // type, an impossible begin or end date or start time, an interval of 0, an empty day,
    // weekday or month set, a week outside 1 to 5.
    HRESULT SetTrigger(const TASK_TRIGGER* trigger);
    HRESULT GetTrigger(TASK_TRIGGER* trigger) const;

private:
    ITask& m_task;
    WORD m_index;
};

class ITask
{
public:
    ITask(QString storeFolder, QString name, std::unique_ptr<WorkItemData> data, bool isNew);
    ~ITask();
    ITask(const ITask&) = delete;
    ITask& operator=(const ITask&) = delete;

    QString Name() const { return m_strName; }

    HRESULT SetApplicationName(const QString& application);
    HRESULT GetApplicationName(QString* application) const;
    HRESULT SetParameters(const QString& parameters);
    HRESULT GetParameters(QString* parameters) const;
    HRESULT SetWorkingDirectory(const QString& folder);
    HRESULT GetWorkingDirectory(QString* folder) const;
    HRESULT SetComment(const QString& comment);
    HRESULT GetComment(QString* comment) const;
    HRESULT SetCreator(const QString& creator);
    HRESULT GetCreator(QString* creator) const;
    HRESULT SetFlags(DWORD flags);
    HRESULT GetFlags(DWORD* flags) const;
    // Records the account name; the password is only measured, never copied or kept. Names
    // above 512 and passwords above 255 characters are refused with E_INVALIDARG.
    HRESULT SetAccountInformation(const char16_t* accountName, const char16_t* password);
    HRESULT GetAccountInformation(QString* accountName) const;

    HRESULT CreateTrigger(WORD* newIndex, std::unique_ptr<ITaskTrigger>* trigger);
    HRESULT GetTrigger(WORD index, std::unique_ptr<ITaskTrigger>* trigger);
    HRESULT GetTriggerCount(WORD* count) const;
    HRESULT DeleteTrigger(WORD index);

    // The status code in *status: running, disabled, not scheduled (no trigger that can still
    // fire), has not run, ready.
    HRESULT GetStatus(HRESULT* status) const;
    // S_OK with the local time of the last start, or SCHED_S_TASK_HAS_NOT_RUN.
    HRESULT GetMostRecentRunTime(SYSTEMTIME* time) const;
    // S_OK with the exit code of the last start when it has ended and its end was recorded;
    // SCHED_S_TASK_HAS_NOT_RUN otherwise (never started, still running, or ended unseen).
    HRESULT GetExitCode(DWORD* exitCode) const;
    // S_OK with the local time of the next start, or SCHED_S_TASK_DISABLED, SCHED_S_EVENT_TRIGGER
    // (only triggers on events), SCHED_S_TASK_NO_VALID_TRIGGERS, SCHED_S_TASK_NO_MORE_RUNS.
    HRESULT GetNextRunTime(SYSTEMTIME* time) const;

    // Starts the saved item now, detached from the caller; a running item is not started again.
    // A refused start gives its reason in words through why (which file, who can write it).
    HRESULT Run(QString* why = nullptr);
    // Ends the running process group of the item's last start; SCHED_E_TASK_NOT_RUNNING when
    // there is none (also when the recorded process has gone or its pid was reused).
    HRESULT Terminate();

    // IPersistFile::Save(NULL, ...): writes the item; a new item fails with the HRESULT of
    // ERROR_FILE_EXISTS when one of that name appeared meanwhile. Installs the launcher's
    // crontab line first, and the logon entry for an item with a logon trigger; when that
    // fails nothing is written.
    HRESULT Save();

    // The item as held in memory (for the launcher and the property pages).
    const WorkItemData& Data() const { return *m_data; }

private:
    friend class ITaskTrigger;
    QString m_strFolder;
    QString m_strName;
    std::unique_ptr<WorkItemData> m_data;
    bool m_bNew;
};

// The names of the work items as they were when the enumeration was made, with ".job".
class IEnumWorkItems
{
public:
    explicit IEnumWorkItems(QStringList names) : m_names(std::move(names)) {}
    // Up to count names appended to *names: S_OK when count were fetched, S_FALSE when fewer
    // (none at the end).
    HRESULT Next(DWORD count, QStringList* names, DWORD* fetched);
    HRESULT Reset();

private:
    QStringList m_names;
    qsizetype m_next = 0;
};

class ITaskScheduler
{
public:
    explicit ITaskScheduler(QString storeFolder) : m_strFolder(std::move(storeFolder)) {}

    // Only this computer has a store: a null or empty name, or this host's own, succeeds.
    HRESULT SetTargetComputer(const QString& computer);
    HRESULT Enum(std::unique_ptr<IEnumWorkItems>* items);
    // The HRESULT of ERROR_FILE_NOT_FOUND when there is no item of that name.
    HRESULT Activate(const QString& name, std::unique_ptr<ITask>* task);
    // A new, unsaved item; the HRESULT of ERROR_FILE_EXISTS when the name is taken,
    // E_INVALIDARG for a name that cannot be a file name.
    HRESULT NewWorkItem(const QString& name, std::unique_ptr<ITask>* task);
    // Removes the item and what its runs left; a running process is left alone. The crontab
    // line goes with the store's last item, the logon entry with its last logon item.
    HRESULT Delete(const QString& name);

    QString StoreFolder() const { return m_strFolder; }

private:
    QString m_strFolder;
};

// CoCreateInstance(CLSID_CTaskScheduler): the scheduler of the program folder's store, created
// on demand. Fails with the system error of the folder when it cannot be made or opened.
HRESULT CoCreateTaskScheduler(std::unique_ptr<ITaskScheduler>* scheduler);
// The same for the store of a given program folder (the launcher, Kandrel, tests). Without
// createStore a missing store is not made: the scheduler then holds no items.
HRESULT CoCreateTaskScheduler(const QString& programFolder, std::unique_ptr<ITaskScheduler>* scheduler,
                              bool createStore = true);

// Removes the program folder's crontab line when its store holds no item, and its logon entry
// when no item has a logon trigger. S_OK, or the first failure.
HRESULT ReleaseUnusedLauncherHooks(const QString& programFolder);
