/*
 * Creates, watches and reads work items through the task scheduler interfaces. Each helper makes a
 * scheduler of its own and finds the item by name, so nothing but the saved item connects the
 * calls.
 */
#include "support/TaskFixture.h"

#include "platform/tasks/TaskScheduler.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

// Null when the scheduler cannot be made or the item cannot be opened; callers test the pointer,
// not a result code.
std::unique_ptr<ITask> OpenTestTask(const QString& name)
{
    std::unique_ptr<ITaskScheduler> scheduler;
    std::unique_ptr<ITask> task;
    if (SUCCEEDED(CoCreateTaskScheduler(&scheduler)))
        scheduler->Activate(name, &task);
    return task;
}

} // namespace

TASK_TRIGGER DailyTrigger(const QDate& begin, const QTime& start)
{
    TASK_TRIGGER t;
    SetTriggerStart(t, begin, start);
    t.TriggerType = TASK_TIME_TRIGGER_DAILY;
    t.Type.Daily.DaysInterval = 1;
    return t;
}

HRESULT SaveTestTask(const QString& name, const QString& application, const QString& parameters,
                     const TASK_TRIGGER* trigger)
{
    std::unique_ptr<ITaskScheduler> scheduler;
    HRESULT hr = CoCreateTaskScheduler(&scheduler);
    std::unique_ptr<ITask> task;
    // hr takes the result of whichever step ran last, so the caller gets the code of the one that
    // failed.
    if (FAILED(hr) || FAILED(hr = scheduler->NewWorkItem(name, &task)))
        return hr;
    task->SetApplicationName(application);
    task->SetParameters(parameters);
    if (trigger != nullptr) {
        WORD index = 0;
        std::unique_ptr<ITaskTrigger> t;
        task->CreateTrigger(&index, &t);
        if (FAILED(hr = t->SetTrigger(trigger)))
            return hr;
    }
    return task->Save();
}

// Also false, at once, when there is no such item.
bool WaitForTaskEnd(const QString& name, int ms)
{
    const std::unique_ptr<ITask> task = OpenTestTask(name);
    if (!task)
        return false;
    QElapsedTimer timer;
    timer.start();
    HRESULT status = SCHED_S_TASK_RUNNING;
    // A failing status query ends the wait as well and counts as the end of the run. The time is
    // looked at only after a status of "running", so an item that has ended gives true even with
    // ms at 0.
    while (SUCCEEDED(task->GetStatus(&status)) && status == SCHED_S_TASK_RUNNING) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(100);
    }
    return true;
}

QString TaskApplication(const QString& name)
{
    QString application;
    if (const std::unique_ptr<ITask> task = OpenTestTask(name))
        task->GetApplicationName(&application);
    return application;
}
