#pragma once
// What a scan schedule holds while the scan-schedule wizard collects it, and the schedule
// file SchScan/<name>.ini that the wizard's finish writes from it: the file the scheduled scan,
// the schedule list, the Schedule tab and the status pane read.

#include "platform/win/SystemTime.h"
#include "platform/win/WinTypes.h"

#include <QString>
#include <QStringList>

struct ScanScheduleState
{
    int m_nScanType = 0;          // 1 full, 2 incremental
    BYTE m_bScanFromLast = 0;     // incremental: 1 from the last scan, 0 from m_strScanFromDate
    QString m_strScanFromDate;    // "2010-03-07"
    QString m_strScheduleName;    // trimmed; also the task's name
    BYTE m_bDefaultSettings = 0;  // the settings came from the current server (pages 1 to 3 skipped)

    int m_nScheduleType = -1;     // 0 Daily, 1 Weekly, 2 Monthly, 3 Once, 4 When I logon
    SYSTEMTIME m_stStartTime;     // Daily, Once: time of day; Weekly, Monthly: date and time
    SYSTEMTIME m_stStartDate;     // Daily, Once: the date
    int m_nDailyKind = 0;         // 0 every day, 1 weekdays, 2 every n days
    int m_nDailyInterval = 1;
    int m_nWeeksInterval = 1;
    BOOL m_bWeekdays[7] = {};     // Monday first
    int m_nMonthlyKind = 1;       // 1 on a day of the month, 2 on a weekday of a week
    int m_nMonthDay = 1;
    BOOL m_bMonths[12] = {};      // January first
    QString m_strWhichWeek;
    QString m_strWeekdayName;

    QString m_strSqlServer;
    QString m_strDatabase;
    BOOL m_bSqlAuthentication = FALSE;
    QString m_strSqlLogin;
    QString m_strSqlPassword;
    BOOL m_bCurrentDomainAccount = TRUE;
    QString m_strDomainUser;
    QString m_strDomainPassword;
    QString m_strDomain;
    QString m_strDirectoryServer;
    QString m_strPrimaryDC;
    BOOL m_bCurrentExchangeAccount = TRUE;
    QString m_strExchangeUser;
    QString m_strExchangePassword;
    QString m_strExchangeServer;
    QString m_strTrackingLogFolder;
    QString m_strIisLogFolder;
    // One entry per store: an EDB path, or on the default-settings path the store's record
    // "EDB path/name/storage group/kind/limit1/limit2/limit3".
    QStringList m_arrEdbPaths;
    QStringList m_arrStmPaths;
    QString m_strRunAsUser;
    QString m_strRunAsPassword;
    QString m_strExchangeUserDN;
};

// The folder of the scan schedules, created (mode 0700) when missing.
QString ScanScheduleFolder();

// Writes the whole file from the state, replacing any file of that name in one rename, so a
// replaced schedule keeps no key of the old one and a failure leaves the old file as it was.
// Account names and passwords are scrambled in the stored form; the file is private (0600).
// False with the reason when it could not be written.
bool WriteScanScheduleFile(const QString& path, const ScanScheduleState& state, QString* error = nullptr);
