#pragma once
// "File Location(s)": the folders of the message-tracking and IIS logs, and the information
// stores whose files can be reached over the server's administrative shares. Finish checks
// the folders, has the database created and saves the settings.

#include "platform/ui/WizardSheet.h"

#include <QStringList>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace volmira {

class CScanPropertySheet;

struct StoreItemData
{
    QString m_strStorageGroup;
    QString m_strLimit1;
    QString m_strLimit2;
    QString m_strLimit3;
    int m_bMailbox = 1;
};

// The default log folders of a server for its ExchangeVersionCode: tracking, then IIS.
QStringList DefaultLogFolders(const QString& server, int versionCode);

class CFileLocationsPage : public CWizardPage
{
public:
    CFileLocationsPage();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;
    void OnTrackingLogCheck();
    void OnIisLogCheck();
    void OnBrowseTrackingLog();
    void OnBrowseIisLog();
    void OnModify();
    bool ValidateFileLocations();
    bool ConnectDirectoryServer(bool connect);

    CScanPropertySheet* Sheet() const;

    QCheckBox* m_checkTracking;
    QLineEdit* m_editTrackingFolder;
    QPushButton* m_btnBrowseTracking;
    QCheckBox* m_checkIis;
    QLineEdit* m_editIisFolder;
    QPushButton* m_btnBrowseIis;
    QTreeWidget* m_listStores;
    QStringList m_arrEdbPaths;
    QStringList m_arrStmPaths;
    std::vector<StoreItemData> m_pStoreItems;

private:
    void ShowFolder(QCheckBox* check, QLineEdit* edit, QPushButton* browse, const QString& folder);
    void BrowseFolder(QLineEdit* edit, const QString& title);
    // The row's item data: the index of its record.
    static int RecordOf(const QTreeWidgetItem* row);
};

} // namespace volmira
