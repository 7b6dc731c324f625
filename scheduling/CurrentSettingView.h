#pragma once
// The "Schedule" tab (tag 53): the scan or the report schedules of the current server with
// their status, creator and last and next runs, the settings of the selected schedule from its
// schedule file, and the commands that create, remove and modify schedules and run or end their
// tasks. What it needs of the frame (the current server, the server bar, the schedule wizards,
// the refresh of the server's views) comes through the view's host.

#include "platform/ui/RichEditCtrlFS.h"
#include "platform/ui/TGroupBox.h"
#include "platform/ui/View.h"

#include <QFont>
#include <functional>

class IMainFrame;
class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

// The tab's commands and its list control.
constexpr UINT ID_CREATE_SCHEDULE = 32807;
constexpr UINT ID_REMOVE_SCHEDULE = 32814;
constexpr UINT ID_MODIFY_SCHEDULE = 32806;
constexpr UINT ID_REPORT_MODE = 104;
constexpr UINT ID_SCAN_MODE = 105;
constexpr UINT ID_RUN_TASK = 32816;
constexpr UINT ID_END_TASK = 32817;

class CCurrentSettingView : public CView
{
public:
    explicit CCurrentSettingView(QWidget* parent = nullptr);
    const char* ViewClassName() const override { return "CCurrentSettingView"; }

    void OnCreateSchedule();
    void OnRemoveSchedule();
    void OnModifySchedule();
    void OnReportMode();
    void OnScanMode();
    // UWM_REFRESH_SCHEDULES: empties the list and fills it again; 1.
    LRESULT OnRefreshSchedules();
    void OnListClick();
    void OnListDblClk();
    void OnListRightClick();

    bool IsScanMode() const;
    QTableWidget* ScheduleList() const { return m_pList; }
    CRichEditCtrlFS* DetailsBox() const { return m_pDetails; }
    QLabel* HintText() const { return m_pHint; }
    QPushButton* CreateButton() const { return m_pCreate; }

    // The Run Task / End Task menu: by default a popup at the cursor; tests choose instead.
    // The chooser gets the two enabled states and returns the chosen command, 0 for none.
    using TaskMenuChooser = std::function<UINT(bool runEnabled, bool endEnabled)>;
    static void SetTaskMenuChooser(TaskMenuChooser chooser);

protected:
    void resizeEvent(QResizeEvent* e) override;
    // The tasks run outside the program (the launcher starts them): the tab reads them anew
    // when it is shown, and while it is shown whenever a run starts or ends.
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // Fills the list anew and keeps the selected schedule selected.
    void Reread();
    IMainFrame* Frame() const;
    void ShowCurrentServer();
    void SetMode(bool scan);
    void SetColumns();
    // Widens the columns where a heading or a cell needs more than the design's width.
    void FitColumns();
    void FillRow(int row, const QStringList& cells, const QString& failure);
    // The selected row's name; empty when there is none.
    QString SelectedName() const;
    void ClearDetails();
    void ShowDetails(const QString& name);
    void ShowReportScheduleDetails(const QString& name);
    void ShowScanScheduleDetails(const QString& name);
    void AppendDetail(const QString& label, const QString& value);
    // After Run Task (started) or End Task: the row's status, and after a start its runs.
    void UpdateStatusAfter(int row, const QString& name, bool started);

    QFont m_font;
    QPushButton* m_pCreate;
    QPushButton* m_pRemove;
    QPushButton* m_pModify;
    QRadioButton* m_pScan;
    QRadioButton* m_pReport;
    QTableWidget* m_pList;
    QLabel* m_pIntro;
    QLabel* m_pHint;
    QLabel* m_pDetailsLabel;
    CRichEditCtrlFS* m_pDetails;
    CTGroupBox* m_pGroup;
    QFileSystemWatcher* m_pStoreWatch;
    QTimer* m_pRereadSoon;
};
