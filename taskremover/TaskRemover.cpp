#include "taskremover/TaskRemover.h"

#include "platform/tasks/ProgramName.h"
#include "platform/tasks/TaskScheduler.h"
#include "platform/win/ModuleFolder.h"

namespace {

// One name: a fresh scheduler object, the item's application, and the deletion when it is the
// program. Every failure skips the name.
void RemoveIfProgram(const QString& name)
{
    std::unique_ptr<ITaskScheduler> scheduler;
    if (FAILED(CoCreateTaskScheduler(GetModuleFolder(), &scheduler, false)))
        return;
    std::unique_ptr<ITask> task;
    if (scheduler->Activate(name, &task) != S_OK)
        return;
    QString application;
    const HRESULT hr = task->GetApplicationName(&application);
    task.reset();
    if (FAILED(hr))
        return;
    if (IsProgramApplication(application))
        scheduler->Delete(name);
}

} // namespace

HRESULT RemoveProgramTasks(ITaskScheduler& scheduler)
{
    std::unique_ptr<IEnumWorkItems> items;
    const HRESULT hr = scheduler.Enum(&items);
    if (FAILED(hr))
        return hr;
    for (;;) {
        QStringList batch;
        DWORD fetched = 0;
        if (FAILED(items->Next(kRemoverBatch, &batch, &fetched)) || fetched == 0)
            break;
        for (qsizetype i = batch.size() - 1; i >= 0; --i)
            RemoveIfProgram(batch.at(i));
    }
    return S_OK;
}

HRESULT RunTaskRemover(QString* failure)
{
    // A program folder without a store has no tasks: nothing is made there.
    std::unique_ptr<ITaskScheduler> scheduler;
    HRESULT hr = CoCreateTaskScheduler(GetModuleFolder(), &scheduler, false);
    if (FAILED(hr) || FAILED(hr = RemoveProgramTasks(*scheduler))) {
        *failure = QStringLiteral("the scheduled tasks cannot be read.");
        return hr;
    }
    // Also when nothing was left to delete: a line or entry that outlived its tasks goes.
    if (FAILED(hr = ReleaseUnusedLauncherHooks(GetModuleFolder())))
        *failure = QStringLiteral("the crontab line or the logon entry of the launcher cannot be removed.");
    return hr;
}

int RemoverExitCode(HRESULT hr)
{
    return SUCCEEDED(hr) ? 0 : 2;
}
