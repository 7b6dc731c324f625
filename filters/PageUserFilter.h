#pragma once
// The sheet page on which the user chooses all users or a ticked selection of users. The list is
// read live from the directory (every mail-enabled user with display name and account name,
// sorted by display name) each time the page opens and on Refresh; users chosen before are
// ticked again.

#include "platform/ui/CheckListCtrl.h"
#include "platform/ui/PropertySheet.h"

#include <QStringList>

class CFilterPropertySheet;
class QPushButton;
class QRadioButton;

class CPageUserFilter : public CPropertyPage
{
public:
    CPageUserFilter();

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    void OnOK() override;
    void OnAllUsers();
    void OnSelectedUsers();
    void OnRefresh();
    void ClearChecks();

    // The mail-enabled users of the directory: display names and, parallel to them, account
    // names (empty for a user without one). Logs in as domain\user (user alone without a
    // domain), or as the running user when no user is given. FALSE when the lists were not
    // filled; a refused login has been shown and has ended the sheet with 0.
    BOOL ListDirectoryUsers(const QString& directoryServer, const QString& user, const QString& password,
                            const QString& domainName, QStringList& names, QStringList& accounts);
    // Sorts both lists together by name, letters A to Z folded to a to z; equal names keep
    // their order.
    static void SortUsers(QStringList& names, QStringList& accounts);

    QRadioButton* m_pAllUsers = nullptr;      // 1100
    QRadioButton* m_pSelectedUsers = nullptr; // 1101
    CCheckListCtrl* m_pList = nullptr;        // 1007
    QPushButton* m_pRefresh = nullptr;        // 1151

protected:
    void CreateControls() override;

private:
    CFilterPropertySheet* Sheet() const;
    // Reads the directory and, when that worked, shows its users with the chosen ones ticked.
    bool FillList();
};
