/*
 * Opens, deletes, queries, starts and ends one scheduled task, found by its name. Every operation
 * follows the same path: create a scheduler object, activate the task by name, then act on it,
 * stopping at the first step that fails. Nothing is kept between calls, so each one sees the task
 * as it is at that moment. The success value differs between the functions, so check it before
 * testing a result.
 */
#include "scheduling/ScheduleTaskOps.h"

#include "platform/tasks/TaskScheduler.h"
#include "platform/ui/ErrorBoxes.h"
#include "platform/ui/MessageBox.h"
#include "scheduling/ScheduleList.h"
#include "scheduling/TaskPropertiesDlg.h"

namespace {

// The HRESULT form of Windows error 2, file not found. The cast is needed because the literal does
// not fit a signed 32-bit value.
constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002);

void Inform(const char* text)
{
    ShowProductMessage(QString::fromLatin1(text), MB_ICONINFORMATION);
}

// The local store and the task in it; the failure is shown with the operation's texts.
HRESULT OpenTask(const QString& name, std::unique_ptr<ITaskScheduler>& scheduler, std::unique_ptr<ITask>& task,
                 const char* activationFailed)
{
    // Both objects are handed to the caller, who owns them. Callers declare the scheduler before
    // the task, so the task is released first.
    HRESULT hr = CoCreateTaskScheduler(&scheduler);
    if (FAILED(hr)) {
        Inform("CoCreateInstance failed");
        return hr;
    }
    if (FAILED(hr = scheduler->SetTargetComputer(QString())))
        return hr;
    if (FAILED(hr = scheduler->Activate(name, &task)))
        Inform(activationFailed);
    return hr;
}

} // namespace

int ShowTaskProperties(const QString& name, QWidget* parent)
{
    std::unique_ptr<ITaskScheduler> scheduler;
    if (FAILED(CoCreateTaskScheduler(&scheduler))) {
        ShowProductMessage(QStringLiteral("Scheduled task can not be initiated. It may be corrupt."), MB_ICONERROR);
        // Here 1 means failure and 0 success, the reverse of DeleteScheduleTask.
        return 1;
    }
    if (FAILED(scheduler->SetTargetComputer(QString())))
        return 1;
    std::unique_ptr<ITask> task;
    const HRESULT hr = scheduler->Activate(name, &task);
    if (FAILED(hr)) {
        Inform(hr == kFileNotFound ? "The system cannot find the file specified"
                                   : "Task was not found. It may have been deleted from system tasks.");
        return 1;
    }
    // The dialog works on the task by reference, so the task must stay open until DoModal returns.
    // How the user closes the dialog does not affect the result.
    CTaskPropertiesDlg sheet(*task, name, parent);
    sheet.DoModal();
    return 0;
}

int DeleteScheduleTask(const QString& name)
{
    std::unique_ptr<ITaskScheduler> scheduler;
    if (FAILED(CoCreateTaskScheduler(&scheduler)))
        return 0;
    std::unique_ptr<ITask> task;
    if (FAILED(scheduler->Activate(name, &task))) {
        Inform("Task was not found. It may have been deleted from system tasks.");
        return 0;
    }
    HRESULT status = 0;
    HRESULT hr = task->GetStatus(&status);
    if (FAILED(hr)) {
        ShowAdsError(hr, QStringLiteral("Task status could not be retrieved"));
        return 0;
    }
    // SCHED_S_TASK_RUNNING is a success code, so it has to be compared by value; FAILED would not
    // detect it. Terminate is called only for a running task, and if it fails the task is not
    // deleted.
    if (status == SCHED_S_TASK_RUNNING && FAILED(task->Terminate())) {
        Inform("Task is running and could not be terminated.");
        return 0;
    }
    // Lets go of the open task before the scheduler deletes it by name.
    task.reset();
    if (FAILED(hr = scheduler->Delete(name))) {
        ShowAdsError(hr, QStringLiteral("Task could not be deleted."));
        return 0;
    }
    return 1;
}

HRESULT GetTaskStatusText(const QString& name, QString& text)
{
    std::unique_ptr<ITaskScheduler> scheduler;
    HRESULT hr = CoCreateTaskScheduler(&scheduler);
    if (FAILED(hr)) {
        Inform("CoCreateInstance failed");
        return hr;
    }
    if (FAILED(hr = scheduler->SetTargetComputer(QString())))
        return hr;
    std::unique_ptr<ITask> task;
    // From here back to the start, each early return leaves text untouched, so the caller should
    // give it a value beforehand.
    if (FAILED(hr = scheduler->Activate(name, &task))) {
        Inform(hr == kFileNotFound ? "Task was not found. It may have been deleted from system task."
                                   : "Task activation failed.");
        return hr;
    }
    HRESULT status = 0;
    if (FAILED(hr = task->GetStatus(&status)))
        return hr;
    TaskStatusText(status, text);
    // The status itself is the result, not a plain S_OK. Codes such as SCHED_S_TASK_RUNNING count
    // as success, so a caller can test for failure first and then compare the exact state.
    return status;
}

bool RunScheduleTask(const QString& name)
{
    std::unique_ptr<ITaskScheduler> scheduler;
    std::unique_ptr<ITask> task;
    if (FAILED(OpenTask(name, scheduler, task, "Task activation failed.")))
        return false;
    QString why;
    if (FAILED(task->Run(&why))) {
        // The launcher's reason for a refused start is what the user can act on.
        ShowProductMessage(why.isEmpty() ? QStringLiteral("Task could not run.")
                                         : QStringLiteral("Task could not run: %1.").arg(why),
                           MB_ICONINFORMATION);
        return false;
    }
    // Tells that the start was accepted; it says nothing of how the task's own work ends.
    return true;
}

bool TerminateScheduleTask(const QString& name)
{
    std::unique_ptr<ITaskScheduler> scheduler;
    std::unique_ptr<ITask> task;
    if (FAILED(OpenTask(name, scheduler, task, "Task activation failed. Please try again.")))
        return false;
    HRESULT status = 0;
    if (FAILED(task->GetStatus(&status))) {
        Inform("Task activation failed. Please try again.");
        return false;
    }
    // A task that is not running counts as a failure here, whereas DeleteScheduleTask simply goes
    // on in that case.
    if (status != SCHED_S_TASK_RUNNING) {
        Inform("Task is not in running state.");
        return false;
    }
    if (FAILED(task->Terminate())) {
        Inform("Task termination failed.");
        return false;
    }
    return true;
}
