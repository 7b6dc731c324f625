#include "taskremover/TaskRemover.h"

#include "platform/tasks/ProgramName.h"
#include "platform/tasks/TaskScheduler.h"

namespace {

// One name: a fresh scheduler object, the item's application, and the deletion when it is the
// program. Every failure skips the name.
void RemoveIfProgram(const QString& name)
{
    std::unique_ptr<ITaskScheduler> scheduler;
    if (FAILED(CoCreateTaskScheduler(&scheduler)))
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

HRESULT RunTaskRemover()
{
    std::unique_ptr<ITaskScheduler> scheduler;
    const HRESULT hr = CoCreateTaskScheduler(&scheduler);
    if (FAILED(hr))
        return hr;
    return RemoveProgramTasks(*scheduler);
}

int RemoverExitCode(HRESULT hr)
{
    return SUCCEEDED(hr) ? 0 : 2;
}
