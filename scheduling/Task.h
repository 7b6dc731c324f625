#pragma once
// The work item of a scan schedule. The scan-schedule wizard fills the members from its state
// (application ScanTaskApplication(), parameters ScanTaskParameters(name), no end, no folder,
// no comment, the run-as account) and calls CreateTask(name, TRUE); after the user agreed to
// replace a schedule of that name, CreateTask(name, FALSE) deletes the old item first.
// The password is handed to the task store in a wiped buffer and wiped here when the object
// goes; the store keeps no password.

#include "platform/win/SystemErrors.h"
#include "platform/win/SystemTime.h"

#include <QString>

class CTask
{
public:
    CTask();
    virtual ~CTask();
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    // S_OK when saved; E_FAIL without touching the store when the start year is 0, the name is
    // empty or the application is empty; the HRESULT of ERROR_FILE_EXISTS when an item of
    // that name exists (of any program) and failIfExists is set; else the first failure.
    HRESULT CreateTask(const QString& name, BOOL failIfExists);

    // The twelve month flags as TASK_JANUARY (1) doubling up to TASK_DECEMBER (0x800).
    WORD GetMonthMask() const;
    // "First" 1 to "Last" 5; 0 for any other name.
    WORD GetWhichWeek() const;
    // "Sunday" 1 doubling up to "Saturday" 64; 0 for any other name.
    WORD GetDayOfWeekMask() const;
    QString GetDayOfWeekName() const { return m_strWeekdayName; }
    QString GetWhichWeekName() const { return m_strWhichWeek; }

    SYSTEMTIME m_stStart;         // begin date and start time; wYear 0: cannot be created
    SYSTEMTIME m_stEnd;           // end date; wYear 0: none
    int m_nTriggerKind = 0;       // 1 once, 2 daily, 3 weekly, 4 monthly, other at logon
    QString m_strApplication;
    QString m_strParameters;
    QString m_strWorkingDirectory;
    QString m_strAccountName;
    QString m_strAccountPassword;
    QString m_strComment;
    int m_nDailyKind = 0;         // 0 every day, 1 weekdays, 2 every n days
    int m_nDaysInterval = 0;
    int m_nWeeksInterval = 0;     // low 16 bits used
    const BOOL* m_pWeekdayFlags = nullptr; // seven, Monday first; the caller's
    int m_nMonthlyKind = 0;       // 1 on a day of the month, 2 on a weekday of a week
    int m_nDayOfMonth = 0;
    QString m_strWhichWeek;       // "First" ... "Last"
    QString m_strWeekdayName;     // "Monday" ... "Sunday"
    const BOOL* m_pMonthFlags = nullptr;   // twelve, January first; the caller's
    BOOL m_bWindowsNT = TRUE;     // the account and the interactive flag are set only then
};
