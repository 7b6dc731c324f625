#pragma once
// The scan-schedule wizard: seven pages that collect a scan schedule into the sheet's state
// (name and scan type, SQL Server, directory and Exchange accounts, file locations, trigger,
// run-as account, summary). Nothing reaches the disk before Finish, which creates the task and
// then writes SchScan/<name>.ini. With "Set DefaultSetting(s)" the first page copies the
// current server's settings and the wizard goes straight to the trigger page.

#include "platform/ui/WizardSheet.h"
#include "scheduling/ScanScheduleFile.h"

#include <QString>
#include <QStringList>
#include <functional>

class IMainFrame;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

namespace volmira {
class CDropDownCombo;
}

class CTaskSchedulingWiz;

// The pages find their sheet through this base.
class CScanSchedulePage : public CWizardPage
{
public:
    using CWizardPage::CWizardPage;
    CTaskSchedulingWiz* Sheet() const;
};

// "Schedule Name": the name, full or incremental scan, the default settings.
class CPage1 : public CScanSchedulePage
{
public:
    CPage1();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void OnFullScan();
    void OnIncrementalScan();
    void OnFromLastScan();
    void OnFromDate();

    QLineEdit* m_editName;
    QCheckBox* m_checkDefaults;
    QDateEdit* m_dateFrom;
    QRadioButton* m_radioFull;
    QRadioButton* m_radioIncremental;
    QRadioButton* m_radioFromLast;
    QRadioButton* m_radioFrom;

private:
    bool CopyDefaultSettings();
};

// "SQL Server Information": server, authentication, database; Next proves the database exists.
class CPage2 : public CScanSchedulePage
{
public:
    CPage2();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void FillServerList();
    void FillDatabaseList();
    // TRUE when the server accepts the connection and has the database; shows its own messages.
    static BOOL CheckDatabase(const QString& server, const QString& login, const QString& password,
                              const QString& database, BOOL sqlAuthentication);

    volmira::CDropDownCombo* m_cboServer;
    volmira::CDropDownCombo* m_cboDatabase;
    QLineEdit* m_editLogin;
    QLineEdit* m_editPassword;
    QRadioButton* m_radioWindows;
    QRadioButton* m_radioSql;

private:
    void EnableLogin(bool enable);
};

// "Credentials": the directory account, the Exchange server and the Exchange account.
class CPage3 : public CScanSchedulePage
{
public:
    CPage3();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    BOOL CheckAccounts();
    BOOL ListExchangeServers(QStringList& list);
    // TRUE when the account may read the organisations, administrative groups and storage
    // groups of the Exchange configuration.
    static BOOL CheckStoreAccess(const QString& directoryServer, const QString& user, const QString& password);
    void FillServerList();

    QRadioButton* m_radioDomainCurrent;
    QRadioButton* m_radioDomainSpecific;
    QLineEdit* m_editDomainUser;
    QLineEdit* m_editDomainPassword;
    QLineEdit* m_editDomain;
    volmira::CDropDownCombo* m_cboExchangeServer;
    QRadioButton* m_radioExchangeCurrent;
    QRadioButton* m_radioExchangeSpecific;
    QLineEdit* m_editExchangeUser;
    QLineEdit* m_editExchangePassword;

private:
    void EnableDomainAccount();
    void EnableExchangeAccount();
};

// "File Location(s)": the two log folders and the information stores found in the directory.
class CPageFileLocations : public CScanSchedulePage
{
public:
    CPageFileLocations();
    BOOL OnInitDialog() override;
    LRESULT OnWizardNext() override;
    BOOL SaveLocations();
    // With recordFields, also each store's storage group, kind and three limits.
    void ReadStoreFiles(QStringList& edbPaths, QStringList& stmPaths, QStringList& names,
                        QList<QStringList>* recordFields = nullptr);
    void OnModify();
    void OnBrowse(QLineEdit* edit, const QString& title);

    QCheckBox* m_checkTracking;
    QCheckBox* m_checkIis;
    QLineEdit* m_editTracking;
    QLineEdit* m_editIis;
    QWidget* m_btnBrowseTracking;
    QWidget* m_btnBrowseIis;
    QTreeWidget* m_listStores;
    // Per store found (a row's Qt::UserRole), the record fields the list does not show.
    QList<QStringList> m_storeFields;
};

// A number box with its up-down buttons: the text may be empty or anything typed; the
// buttons step the number within its range.
class CUpDownEdit : public QWidget
{
public:
    CUpDownEdit(QWidget* parent, int low, int high, int maxLength, bool digitsOnly);
    QLineEdit* Edit() const { return m_edit; }
    void Step(int delta);

private:
    QLineEdit* m_edit;
    int m_low;
    int m_high;
};

// The detail dialogs of the trigger page.
class CDaily : public QWidget
{
public:
    explicit CDaily(QWidget* parent);
    void OnExecuteKindClicked();
    QDateTimeEdit* m_timeStart;
    QDateEdit* m_dateStart;
    QRadioButton* m_radioEveryDay;
    QRadioButton* m_radioWeekdays;
    QRadioButton* m_radioEvery;
    CUpDownEdit* m_days;
};

class CWeekly : public QWidget
{
public:
    explicit CWeekly(QWidget* parent);
    QDateTimeEdit* m_timeStart;
    CUpDownEdit* m_weeks;
    QCheckBox* m_checkDays[7]; // Monday first
};

class CMonthly : public QWidget
{
public:
    explicit CMonthly(QWidget* parent);
    void OnMonthlyKindClicked();
    QDateTimeEdit* m_timeStart;
    QRadioButton* m_radioDay;
    QRadioButton* m_radioThe;
    CUpDownEdit* m_day;
    QComboBox* m_cboWhichWeek;
    QComboBox* m_cboWeekday;
    QCheckBox* m_checkMonths[12]; // January first
};

class COnce : public QWidget
{
public:
    explicit COnce(QWidget* parent);
    QDateTimeEdit* m_timeStart;
    QDateEdit* m_dateStart;
};

// "Settings": when the scan runs.
class CPage4 : public CScanSchedulePage
{
public:
    CPage4();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    LRESULT OnWizardBack() override;
    void OnSelChangeScheduleType();
    // TRUE when the dialog of the type holds valid values, now copied into the sheet.
    BOOL ValidateTrigger(int type);

    QComboBox* m_cboScheduleType;
    CDaily* m_daily;
    CWeekly* m_weekly;
    CMonthly* m_monthly;
    COnce* m_once;
};

// "Credentials": the account the task runs as.
class CPageCredentials : public CScanSchedulePage
{
public:
    CPageCredentials();
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

    QLineEdit* m_editUser;
    QLineEdit* m_editPassword;
};

// "Scheduling Information": the summary; Finish creates the task, then the schedule file.
class CPage5 : public CScanSchedulePage
{
public:
    CPage5();
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;
    BOOL CreateScanTask(const QString& name);

    QLineEdit* m_editName;
    QLineEdit* m_editScanType;
    QLineEdit* m_editSqlServer;
    QLineEdit* m_editDatabase;
    QLineEdit* m_editScheduleType;
};

class CTaskSchedulingWiz : public CWizardSheet, public ScanScheduleState
{
public:
    // The frame is the caller's and outlives the sheet.
    CTaskSchedulingWiz(const QString& caption, IMainFrame* frame, QWidget* parent);
    ~CTaskSchedulingWiz() override;

    IMainFrame* Frame() const { return m_pFrame; }

    // The legacyExchangeDN of the Exchange account (the last matching entry), empty when none.
    QString LookupExchangeUserDN(const QString& user, const QString& password, const QString& server) const;

    // Outside facts the pages ask, replaceable by tests. The Exchange generation of the
    // program's current server (0 for the older versions that keep STM files).
    std::function<int()> exchangeGeneration;
    // Proves a run-as account: 0 when it logs on, otherwise the Win32 error code.
    std::function<DWORD(const QString& account, const QString& password)> checkLogon;
    // The host name of an IPv4 address text, empty when it is not one or has no name.
    std::function<QString(const QString& address)> hostOfAddress;

    CPage1 m_page1;
    CPage2 m_page2;
    CPage3 m_page3;
    CPage4 m_page4;
    CPage5 m_page5;
    CPageCredentials m_pageCredentials;
    CPageFileLocations m_pageFileLocations;

private:
    IMainFrame* m_pFrame;
};

// The frame's command: the wizard for the current server, with the first two lines of its
// settings file; true when Finish made a schedule.
bool RunScanScheduleWizard(IMainFrame& frame, QWidget* parent, const QString& pdcName, const QString& dcName);
