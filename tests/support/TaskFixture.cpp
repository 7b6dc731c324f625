#include "support/TaskFixture.h"

#include "platform/tasks/TaskScheduler.h"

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
