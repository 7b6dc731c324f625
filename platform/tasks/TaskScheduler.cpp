/*
 * Keeps scheduled work items as files in a store folder behind COM-like objects that return
 * HRESULTs. The scheduler resolves a name to an item and hands out a task holding the item's data
 * in memory; trigger handles edit that same data through a reference, so a handle must not outlive
 * its task. Edits reach the disk only with a successful Save, which first installs what will start
 * the item. Run, status and exit code work instead from files in the store, so they reflect the
 * last saved item and its recorded runs, not unsaved edits to program or parameters.
 */
#include "platform/tasks/TaskScheduler.h"

#include "platform/tasks/Crontab.h"
#include "platform/tasks/LogonEntry.h"
#include "platform/tasks/TaskLauncher.h"
#include "platform/win/LogonUser.h"
#include "platform/win/ModuleFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <string>
#include <unistd.h>

namespace {

// Both limits count UTF-16 units, so a character outside the basic plane counts as two. A name of
// 512 units passes and one of 513 is refused.
constexpr size_t kMaxAccountName = 512;
constexpr size_t kMaxPassword = 255;

// True as soon as one trigger is not time based, even among time triggers; false for an item
// without triggers. Callers need it because an event has no start time that could be computed.
bool HasEventTrigger(const WorkItemData& item)
{
    for (const TASK_TRIGGER& t : item.triggers)
        if (!IsTimeTrigger(t))
            return true;
    return false;
}

} // namespace

// --- ITaskTrigger ---------------------------------------------------------------------------

HRESULT ITaskTrigger::SetTrigger(const TASK_TRIGGER* trigger)
{
    if (trigger == nullptr)
        return E_POINTER;
    if (!IsValidTrigger(*trigger))
        return E_INVALIDARG;
    // The handle holds only an index, and the trigger may have been deleted since the handle was
    // made, so the range is checked on each use.
    if (m_index >= m_task.m_data->triggers.size())
        return E_UNEXPECTED;
    m_task.m_data->triggers[m_index] = *trigger;
    return S_OK;
}

HRESULT ITaskTrigger::GetTrigger(TASK_TRIGGER* trigger) const
{
    if (trigger == nullptr)
        return E_POINTER;
    if (m_index >= m_task.m_data->triggers.size())
        return E_UNEXPECTED;
    *trigger = m_task.m_data->triggers.at(m_index);
    return S_OK;
}

// --- ITask ----------------------------------------------------------------------------------

ITask::ITask(QString storeFolder, QString name, std::unique_ptr<WorkItemData> data, bool isNew)
    : m_strFolder(std::move(storeFolder)), m_strName(std::move(name)), m_data(std::move(data)), m_bNew(isNew)
{
}

ITask::~ITask() = default;

// Each use defines one setter and one getter for a text member of the item. The setters accept any
// text unchecked and change only the copy in memory.
#define TSN_STRING_PROPERTY(Name, member)                                                              \
    HRESULT ITask::Set##Name(const QString& value)                                                     \
    {                                                                                                  \
        m_data->member = value;                                                                        \
        return S_OK;                                                                                   \
    }                                                                                                  \
    HRESULT ITask::Get##Name(QString* value) const                                                     \
    {                                                                                                  \
        if (value == nullptr)                                                                          \
            return E_POINTER;                                                                          \
        *value = m_data->member;                                                                       \
        return S_OK;                                                                                   \
    }
TSN_STRING_PROPERTY(ApplicationName, strApplication)
TSN_STRING_PROPERTY(Parameters, strParameters)
TSN_STRING_PROPERTY(WorkingDirectory, strWorkingDirectory)
TSN_STRING_PROPERTY(Comment, strComment)
TSN_STRING_PROPERTY(Creator, strCreator)
#undef TSN_STRING_PROPERTY

HRESULT ITask::SetFlags(DWORD flags)
{
    m_data->dwFlags = flags;
    return S_OK;
}

HRESULT ITask::GetFlags(DWORD* flags) const
{
    if (flags == nullptr)
        return E_POINTER;
    *flags = m_data->dwFlags;
    return S_OK;
}

HRESULT ITask::SetAccountInformation(const char16_t* accountName, const char16_t* password)
{
    if (accountName == nullptr)
        return E_POINTER;
    // Both texts must end in a null character, as their lengths are found by scanning for it. A
    // null password counts as length 0 and is accepted; a refused call leaves the recorded account
    // name as it was.
    const size_t nameLength = std::char_traits<char16_t>::length(accountName);
    const size_t passwordLength = password == nullptr ? 0 : std::char_traits<char16_t>::length(password);
    if (nameLength > kMaxAccountName || passwordLength > kMaxPassword)
        return E_INVALIDARG;
    // Tasks run as the owner of the store; the password is not needed and is not kept.
    m_data->strAccountName = QString::fromUtf16(accountName, static_cast<qsizetype>(nameLength));
    return S_OK;
}

HRESULT ITask::GetAccountInformation(QString* accountName) const
{
    if (accountName == nullptr)
        return E_POINTER;
    *accountName = m_data->strAccountName;
    return S_OK;
}

HRESULT ITask::CreateTrigger(WORD* newIndex, std::unique_ptr<ITaskTrigger>* trigger)
{
    if (newIndex == nullptr || trigger == nullptr)
        return E_POINTER;
    // A new trigger starts once, today at this minute, until SetTrigger fills it.
    TASK_TRIGGER t;
    SetTriggerStart(t, QDateTime::currentDateTime());
    // The trigger belongs to the item from here on, even if SetTrigger is never called;
    // DeleteTrigger takes it out again. With two triggers present the size becomes 3 and the new
    // index is 2.
    m_data->triggers.append(t);
    *newIndex = static_cast<WORD>(m_data->triggers.size() - 1);
    *trigger = std::make_unique<ITaskTrigger>(*this, *newIndex);
    return S_OK;
}

HRESULT ITask::GetTrigger(WORD index, std::unique_ptr<ITaskTrigger>* trigger)
{
    if (trigger == nullptr)
        return E_POINTER;
    if (index >= m_data->triggers.size())
        return E_INVALIDARG;
    *trigger = std::make_unique<ITaskTrigger>(*this, index);
    return S_OK;
}

HRESULT ITask::GetTriggerCount(WORD* count) const
{
    if (count == nullptr)
        return E_POINTER;
    *count = static_cast<WORD>(m_data->triggers.size());
    return S_OK;
}

HRESULT ITask::DeleteTrigger(WORD index)
{
    if (index >= m_data->triggers.size())
        return E_INVALIDARG;
    // Later triggers move down by one: after removing index 0 of three, the former 1 and 2 are 0
    // and 1. Handles obtained earlier keep their old index and so address a different trigger or
    // none; fetch them again after a deletion.
    m_data->triggers.removeAt(index);
    return S_OK;
}

HRESULT ITask::GetStatus(HRESULT* status) const
{
    if (status == nullptr)
        return E_POINTER;
    // The order of the tests decides which code wins. A disabled item whose last process still
    // runs is reported as running, and an item with an event trigger is never reported as not
    // scheduled, since it can start without a next time.
    const WorkItemState state = ReadWorkItemState(WorkItemStatePath(m_strFolder, m_strName));
    if (IsProcessRunning(state.process))
        *status = SCHED_S_TASK_RUNNING;
    else if (m_data->dwFlags & TASK_FLAG_DISABLED)
        *status = SCHED_S_TASK_DISABLED;
    else if (!HasEventTrigger(*m_data) && !NextItemRunTime(*m_data, QDateTime::currentDateTime()))
        *status = SCHED_S_TASK_NOT_SCHEDULED;
    else if (!state.lastRun.isValid())
        *status = SCHED_S_TASK_HAS_NOT_RUN;
    else
        *status = SCHED_S_TASK_READY;
    return S_OK;
}

HRESULT ITask::GetMostRecentRunTime(SYSTEMTIME* time) const
{
    if (time == nullptr)
        return E_POINTER;
    const WorkItemState state = ReadWorkItemState(WorkItemStatePath(m_strFolder, m_strName));
    if (!state.lastRun.isValid()) {
        *time = SYSTEMTIME{};
        // This is a success code, like the other SCHED_S values, so SUCCEEDED cannot tell it from
        // a real time; callers must compare with S_OK.
        return SCHED_S_TASK_HAS_NOT_RUN;
    }
    *time = ToSystemTime(state.lastRun.toLocalTime());
    return S_OK;
}

HRESULT ITask::GetExitCode(DWORD* exitCode) const
{
    if (exitCode == nullptr)
        return E_POINTER;
    *exitCode = 0;
    const WorkItemState state = ReadWorkItemState(WorkItemStatePath(m_strFolder, m_strName));
    // While the last start is still running, an exit record in the store can only stem from an
    // earlier one, so it is not consulted.
    if (!state.lastRun.isValid() || IsProcessRunning(state.process))
        return SCHED_S_TASK_HAS_NOT_RUN;
    // The pid ties the record to the last start. If the state names pid 812 and the file still
    // holds "790 0", the record is rejected and no exit code is reported. A task ended by SIGKILL
    // (9) gives 137.
    const std::optional<int> code = ReadExitRecord(WorkItemExitPath(m_strFolder, m_strName), state.process.pid);
    if (!code)
        return SCHED_S_TASK_HAS_NOT_RUN;
    *exitCode = static_cast<DWORD>(*code);
    return S_OK;
}

HRESULT ITask::GetNextRunTime(SYSTEMTIME* time) const
{
    if (time == nullptr)
        return E_POINTER;
    *time = SYSTEMTIME{};
    // A disabled item is reported as such even when it has no triggers, because this test comes
    // first.
    if (m_data->dwFlags & TASK_FLAG_DISABLED)
        return SCHED_S_TASK_DISABLED;
    if (m_data->triggers.isEmpty())
        return SCHED_S_TASK_NO_VALID_TRIGGERS;
    if (const auto next = NextItemRunTime(*m_data, QDateTime::currentDateTime())) {
        *time = ToSystemTime(next->toLocalTime());
        return S_OK;
    }
    // Reached when no time trigger yields another start. An item with an expired time trigger and
    // a logon trigger gives SCHED_S_EVENT_TRIGGER, since the logon can still start it.
    return HasEventTrigger(*m_data) ? SCHED_S_EVENT_TRIGGER : SCHED_S_TASK_NO_MORE_RUNS;
}

HRESULT ITask::Run(QString* why)
{
    if (m_bNew)
        return HResultFromWin32(ERROR_FILE_NOT_FOUND);
    // Only folder and name are passed on, not the data in memory, so changes must be saved before
    // they can affect the run.
    return StartWorkItem(m_strFolder, m_strName, QDateTime::currentDateTime(), why);
}

HRESULT ITask::Terminate()
{
    const WorkItemState state = ReadWorkItemState(WorkItemStatePath(m_strFolder, m_strName));
    // This can block the caller for about 3 seconds, the default grace period between SIGTERM and
    // SIGKILL. An item without a recorded process has pid 0, which counts as not running.
    return TerminateProcessGroup(state.process) ? S_OK : SCHED_E_TASK_NOT_RUNNING;
}

HRESULT ITask::Save()
{
    // Only a new item is checked for a clash; an activated one is meant to replace its own file.
    if (m_bNew && !FindWorkItem(m_strFolder, m_strName).isEmpty())
        return HResultFromWin32(ERROR_FILE_EXISTS);
    // What starts the item comes first: an item that nothing would start is not saved.
    const QString programFolder = StoreProgramFolder(m_strFolder);
    HRESULT hr = EnsureLauncherCronLine(programFolder);
    if (SUCCEEDED(hr) && HasLogonTrigger(*m_data))
        hr = EnsureLogonEntry(programFolder);
    if (FAILED(hr))
        return hr;
    if (m_data->strCreator.isEmpty())
        m_data->strCreator = LogonUserName();
    if (!WriteWorkItem(WorkItemPath(m_strFolder, m_strName), *m_data))
        return HResultFromWin32(ERROR_ACCESS_DENIED);
    // From now on Run is allowed, and a further Save overwrites the file instead of failing with
    // ERROR_FILE_EXISTS.
    m_bNew = false;
    // The item may just have lost its logon trigger, perhaps the store's last. The release reads
    // the stored items, so it must follow the write; its result is dropped because the item is
    // already saved.
    if (!HasLogonTrigger(*m_data))
        ReleaseUnusedLauncherHooks(programFolder);
    return S_OK;
}

// --- IEnumWorkItems -------------------------------------------------------------------------

HRESULT IEnumWorkItems::Next(DWORD count, QStringList* names, DWORD* fetched)
{
    if (names == nullptr)
        return E_POINTER;
    DWORD n = 0;
    while (n < count && m_next < m_names.size()) {
        names->append(m_names.at(m_next++));
        ++n;
    }
    if (fetched != nullptr)
        *fetched = n;
    // With three names left and a count of 5, three are appended, *fetched is 3 and the result is
    // S_FALSE. Names already in the list stay, and a count of 0 gives S_OK.
    return n == count ? S_OK : S_FALSE;
}

HRESULT IEnumWorkItems::Reset()
{
    m_next = 0;
    return S_OK;
}

// --- ITaskScheduler -------------------------------------------------------------------------

HRESULT ITaskScheduler::SetTargetComputer(const QString& computer)
{
    QString name = computer;
    // Accepts the UNC form, so \\HOST is compared as HOST. Nothing is stored: the call only tells
    // whether the name means this computer.
    while (name.startsWith(QLatin1Char('\\')))
        name.remove(0, 1);
    if (name.isEmpty() || name.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return S_OK;
    return HResultFromWin32(53); // ERROR_BAD_NETPATH: no other computer's store is reachable
}

HRESULT ITaskScheduler::Enum(std::unique_ptr<IEnumWorkItems>* items)
{
    if (items == nullptr)
        return E_POINTER;
    *items = std::make_unique<IEnumWorkItems>(ListWorkItems(m_strFolder));
    return S_OK;
}

HRESULT ITaskScheduler::Activate(const QString& name, std::unique_ptr<ITask>* task)
{
    if (task == nullptr)
        return E_POINTER;
    // The paths below use the name the lookup returns rather than the caller's spelling, because
    // names match without regard to case while Linux file names usually do not.
    const QString base = FindWorkItem(m_strFolder, WorkItemBaseName(name));
    if (base.isEmpty())
        return HResultFromWin32(ERROR_FILE_NOT_FOUND);
    auto data = std::make_unique<WorkItemData>();
    if (!ReadWorkItem(WorkItemPath(m_strFolder, base), *data))
        return HResultFromWin32(ERROR_INVALID_DATA);
    *task = std::make_unique<ITask>(m_strFolder, base, std::move(data), false);
    return S_OK;
}

HRESULT ITaskScheduler::NewWorkItem(const QString& name, std::unique_ptr<ITask>* task)
{
    if (task == nullptr)
        return E_POINTER;
    const QString base = WorkItemBaseName(name);
    if (base.isEmpty())
        return E_INVALIDARG;
    // An early answer for the caller; nothing is reserved, so Save checks again.
    if (!FindWorkItem(m_strFolder, base).isEmpty())
        return HResultFromWin32(ERROR_FILE_EXISTS);
    *task = std::make_unique<ITask>(m_strFolder, base, std::make_unique<WorkItemData>(), true);
    return S_OK;
}

HRESULT ITaskScheduler::Delete(const QString& name)
{
    const QString base = FindWorkItem(m_strFolder, WorkItemBaseName(name));
    if (base.isEmpty())
        return HResultFromWin32(ERROR_FILE_NOT_FOUND);
    if (!QFile::remove(WorkItemPath(m_strFolder, base)))
        return HResultFromWin32(ERROR_ACCESS_DENIED);
    // The item file went first, so a failed removal leaves the run's records in place. These two
    // may not exist if the item never ran, hence their results are ignored.
    QFile::remove(WorkItemStatePath(m_strFolder, base));
    QFile::remove(WorkItemExitPath(m_strFolder, base));
    // Must come after the removal, as it decides by what the store still lists.
    ReleaseUnusedLauncherHooks(StoreProgramFolder(m_strFolder));
    return S_OK;
}

HRESULT ReleaseUnusedLauncherHooks(const QString& programFolder)
{
    const QString store = TaskStoreFolder(programFolder);
    const QStringList items = ListWorkItems(store);
    HRESULT hr = items.isEmpty() ? RemoveLauncherCronLine(programFolder) : S_OK;
    for (const QString& file : items) {
        // One logon item is enough to keep the entry. The loop runs only for a store with items,
        // so hr is S_OK when it returns from here.
        WorkItemData item;
        if (ReadWorkItem(WorkItemPath(store, WorkItemBaseName(file)), item) && HasLogonTrigger(item))
            return hr;
    }
    // Also reached with an empty store, and tried even if removing the crontab line failed; that
    // earlier failure is then the one returned.
    const HRESULT entry = RemoveLogonEntry(programFolder);
    return FAILED(hr) ? hr : entry;
}

HRESULT CoCreateTaskScheduler(const QString& programFolder, std::unique_ptr<ITaskScheduler>* scheduler,
                              bool createStore)
{
    if (scheduler == nullptr)
        return E_POINTER;
    const QString store = TaskStoreFolder(programFolder);
    // An existing folder goes through EnsureFolder even without createStore, so its failure is
    // reported in both modes.
    if ((createStore || QFileInfo::exists(QDir::cleanPath(store))) && !EnsureFolder(store, true))
        return HResultFromWin32(ERROR_ACCESS_DENIED);
    *scheduler = std::make_unique<ITaskScheduler>(store);
    return S_OK;
}

HRESULT CoCreateTaskScheduler(std::unique_ptr<ITaskScheduler>* scheduler)
{
    return CoCreateTaskScheduler(GetModuleFolder(), scheduler);
}
