#pragma once
// "SQL Server Information": the SQL Server, the kind of login, the database; lists of the
// servers and of the chosen server's databases; the connection and query time-outs in the
// "Change Connection Property" dialog.

#include "platform/ui/Dialog.h"
#include "platform/ui/WizardSheet.h"

class QLineEdit;
class QRadioButton;

namespace volmira {

class CDropDownCombo;
class CMorvikBCGPButtonUrl;
class CScanPropertySheet;

class CConnProp : public CDialog
{
public:
    CConnProp();
    BOOL OnInitDialog() override;
    void OnOkButton();
    void OnResetAll();
    // The input rule of both edits: letters and punctuation give "0", more than 30000 "30000".
    static QString FilterTimeoutText(const QString& text);

    QLineEdit* m_editConnection;
    QLineEdit* m_editQuery;
    int m_nConnectionTimeout = 0;
    int m_nQueryTimeout = 0;
};

class CDatabaseInfoPage : public CWizardPage
{
public:
    CDatabaseInfoPage();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    BOOL OnWizardFinish() override;

    bool ValidateInput();
    static bool IsValidDatabaseName(const QString& name);
    void FillServerList();
    void FillDatabaseList();
    LRESULT OnChangeConnectionProperty(WPARAM, LPARAM);

    CScanPropertySheet* Sheet() const;

    CDropDownCombo* m_cboServer;
    QLineEdit* m_editLogin;
    QLineEdit* m_editPassword;
    CDropDownCombo* m_cboDatabase;
    CMorvikBCGPButtonUrl* m_btnConnectionProperty;
    QRadioButton* m_radioWindows;
    QRadioButton* m_radioSqlServer;

private:
    void EnableLogin(bool enable);
};

} // namespace volmira
