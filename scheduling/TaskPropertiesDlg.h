#pragma once
// The property pages of one task, in place of those Task Scheduler provides: "Task" (program,
// arguments, folder, comment, run-as account, enabled), "Schedule" (the first trigger of any
// kind, its start, begin and end dates) and "Settings" (the battery flags, which are kept with
// the item but not acted on here). OK writes the changes to the task and saves it; the
// schedule files are not touched.

#include "platform/tasks/TaskTrigger.h"
#include "platform/ui/Dialog.h"

#include <QList>

class ITask;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

class CTaskPropertiesDlg : public CDialog
{
public:
    CTaskPropertiesDlg(ITask& task, const QString& caption, QWidget* parent = nullptr);

    // The schedule kinds in the kind list, in order.
    enum ScheduleChoice { Once, Daily, Weekly, MonthlyDate, MonthlyDow, AtLogon };

    // The trigger the Schedule page stands for now.
    TASK_TRIGGER CurrentTrigger() const;

    QLineEdit* ApplicationEdit() const { return m_pApplication; }
    QLineEdit* ParametersEdit() const { return m_pParameters; }
    QLineEdit* FolderEdit() const { return m_pFolder; }
    QLineEdit* CommentEdit() const { return m_pComment; }
    QCheckBox* EnabledCheck() const { return m_pEnabled; }
    QComboBox* KindList() const { return m_pKind; }
    QTimeEdit* StartTimeEdit() const { return m_pStartTime; }
    QDateEdit* BeginDateEdit() const { return m_pBeginDate; }
    QSpinBox* DaysSpin() const { return m_pDays; }
    QSpinBox* WeeksSpin() const { return m_pWeeks; }
    QCheckBox* WeekdayCheck(int sundayFirst) const { return m_weekdays.value(sundayFirst); }
    QCheckBox* MonthCheck(int januaryFirst) const { return m_months.value(januaryFirst); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    QWidget* BuildTaskPage();
    QWidget* BuildSchedulePage();
    QWidget* BuildSettingsPage();
    void LoadTrigger(const TASK_TRIGGER& t);
    void ShowKindPage();

    ITask& m_task;
    TASK_TRIGGER m_original;
    QLineEdit* m_pApplication = nullptr;
    QLineEdit* m_pParameters = nullptr;
    QLineEdit* m_pFolder = nullptr;
    QLineEdit* m_pComment = nullptr;
    QLineEdit* m_pAccount = nullptr;
    QCheckBox* m_pEnabled = nullptr;
    QComboBox* m_pKind = nullptr;
    QStackedWidget* m_pKindPages = nullptr;
    QWidget* m_pMonths = nullptr;
    QTimeEdit* m_pStartTime = nullptr;
    QDateEdit* m_pBeginDate = nullptr;
    QCheckBox* m_pHasEnd = nullptr;
    QDateEdit* m_pEndDate = nullptr;
    QSpinBox* m_pDays = nullptr;
    QSpinBox* m_pWeeks = nullptr;
    QSpinBox* m_pDayOfMonth = nullptr;
    QComboBox* m_pWhichWeek = nullptr;
    QComboBox* m_pWeekday = nullptr;
    QList<QCheckBox*> m_weekdays; // Sunday first, as the weekday bits go
    QList<QCheckBox*> m_months;   // January first
    QCheckBox* m_pNoBatteryStart = nullptr;
    QCheckBox* m_pBatteryStop = nullptr;
};
