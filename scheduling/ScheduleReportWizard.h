#pragma once
// The report-schedule wizard: the report page (name, description, category, report), the
// time page (frequency, time, days, months, reporting period, filter) and the mail page
// (recipients, subject, format). Its Finish asks for the task's account, creates the task and
// writes RepScheduleDir/<name>.ini and the schedule's filter file.
//
// The wizard has no filter of its own: it works on the frame's one filter, which Finish stores
// as the schedule's filter file (a filter set here also applies to the next interactive report).

#include "platform/ui/WizardSheet.h"
#include "scheduling/ScheduledReports.h"

#include <QDateTime>

class CCheckComboBox;
class CFilter;
class IFilterHost;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

// What the wizard needs of the program: the frame's filter and filter sheets, the current
// Exchange server (stored as "Server Name") and the directory that proves the task's account.
struct ReportScheduleContext
{
    CFilter* filter = nullptr;
    IFilterHost* filterHost = nullptr;
    QString exchangeServer;
    QString directoryServer;
};

// The texts of the schedule file that the pages gather.
struct ScheduleReportRecord
{
    QString description, scheduleType, startTime, repeatInterval, startDate, weekdays, months, monthType, monthDay,
        monthWeek, monthWeekday, recipients, subject, format, resultsOnly, duration;
};

class CScheduleReportSheet : public CWizardSheet
{
public:
    explicit CScheduleReportSheet(const ReportScheduleContext& context, QWidget* parent = nullptr);

    ReportScheduleContext m_context;
    QString m_strScheduleName;
    int m_nCategory = 0;
    int m_nReport = 0;
    ScheduleFrequency m_frequency = ScheduleFrequency::Daily;
    QDateTime m_startDate;
    QDateTime m_startTime;
    WORD m_wWeekdays = 0;
    int m_nMonthDay = 0;
    int m_bMonthlyByDay = 1;
    WORD m_wMonths = 0;
    WORD m_wWhichWeek = 0;
    WORD m_wMonthWeekday = 0;
    ScheduleReportRecord m_record;

    // The chosen report's id (0 when there is none).
    int ReportId() const;
};

class CScheduleReportInfo : public CWizardPage
{
public:
    CScheduleReportInfo();
    BOOL OnInitDialog() override;
    LRESULT OnWizardNext() override;
    void OnSelchangeCategory();

    QLineEdit* m_pName;
    QLineEdit* m_pDescription;
    QComboBox* m_pCategory;
    QComboBox* m_pReport;

private:
    CScheduleReportSheet* Sheet() const;
};

class CScheduleReportTime : public CWizardPage
{
public:
    CScheduleReportTime();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void OnDaily();
    void OnWeekly();
    void OnMonthly();
    void OnOneTime();
    void OnMonthDay();
    void OnMonthWeekday();
    void OnSetFilter();
    void OnCloseupDuration();

    QRadioButton* m_pDaily;
    QRadioButton* m_pWeekly;
    QRadioButton* m_pMonthly;
    QRadioButton* m_pOneTime;
    QTimeEdit* m_pTime;
    QLabel* m_pStartDateLabel;
    QDateEdit* m_pStartDate;
    QLabel* m_pWeekdayLabel;
    CCheckComboBox* m_pWeekdays;
    QLabel* m_pMonthLabel;
    CCheckComboBox* m_pMonths;
    QRadioButton* m_pDay;
    QRadioButton* m_pThe;
    QSpinBox* m_pDayNumber;
    QComboBox* m_pWhichWeek;
    QComboBox* m_pWeekday;
    QLabel* m_pDurationLabel;
    QComboBox* m_pDuration;
    QPushButton* m_pSetFilter;

private:
    CScheduleReportSheet* Sheet() const;
    bool UpdateFilterButton();
    bool UpdateDurationControls();
    void ShowMonthlyControls(bool show);
    void ShowWeekdayControls(bool show);
    void ShowStartDate(bool show);
    void FillDurations(ScheduleFrequency frequency);
    void ApplyFlags();

    QDate m_pageDay; // the day the page was made: the date part of the start time
    bool m_bFilterAvailable = false;
    bool m_bPeriodOffered = false;
};

class CScheduleReportMail : public CWizardPage
{
public:
    CScheduleReportMail();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;
    void FillFormatList();
    void OnAddRecipient();
    void OnRemoveRecipient();
    BOOL CreateReportSchedule(const QString& name);
    BOOL WriteScheduleIni();

    QListWidget* m_pRecipients;
    QPushButton* m_pAdd;
    QPushButton* m_pRemove;
    QLineEdit* m_pSubject;
    QComboBox* m_pFormat;
    QCheckBox* m_pResultsOnly;

private:
    CScheduleReportSheet* Sheet() const;
};

// The chosen columns and the title -> attribute pairs that "Users' Details" gets when its
// schedule has none.
void SetDefaultUserDetailColumns(CFilter& filter);

// The report-schedule command: with no SMTP host or port stored, the mail settings dialog
// instead; otherwise the wizard. True when the wizard finished.
bool RunReportScheduleWizard(const ReportScheduleContext& context, QWidget* parent);
