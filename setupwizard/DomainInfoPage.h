#pragma once
// "Domain Credentials": how the directory is reached, with the current account or a typed
// domain account; the primary and the chosen domain controller. "Network Domains" lists the
// network's domains for Find, "Domain Controller" lets the user choose one of several
// controllers.

#include "platform/ui/Dialog.h"
#include "platform/ui/WizardSheet.h"

#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace volmira {

class CScanPropertySheet;

// A list of names to pick one from; OK without a choice says so and stays open.
class CNamePickDialog : public CDialog
{
public:
    CNamePickDialog(const QString& caption, const QString& prompt);
    QListWidget* m_list;
    QString m_strSelected;

protected:
    void OnOK() override;
    virtual void NoSelection() = 0;
};

class CDomainEnum : public CNamePickDialog
{
public:
    CDomainEnum();
    BOOL OnInitDialog() override;
    QString GetSelectedDomain() const { return m_strSelected; }
    QString m_strError;
    QStringList m_arrDomains;

protected:
    void NoSelection() override;
};

class CDCDialog : public CNamePickDialog
{
public:
    CDCDialog();
    BOOL OnInitDialog() override;
    QStringList m_arrControllers;

protected:
    void NoSelection() override;
};

class CDomainInfo : public CWizardPage
{
public:
    CDomainInfo();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void OnCurrentAccount();
    void OnSpecificAccount();
    void OnFindDomain();
    void OnBrowseCaFile();

    CScanPropertySheet* Sheet() const;

    QRadioButton* m_radioCurrent;
    QRadioButton* m_radioSpecific;
    QLineEdit* m_editUserName;
    QLineEdit* m_editPassword;
    QLineEdit* m_editDomain;
    QPushButton* m_btnFind;
    QLineEdit* m_editCaFile;   // the directory's CA certificate file, a setting of the program
    QPushButton* m_btnCaBrowse;

private:
    // The checks of the account and the choice of controller; 0 when the page may be left.
    LRESULT CheckAccount();
    // The controller to use: the only one, the PDC, or the user's choice; false on Cancel.
    bool ChooseController(const QString& pdc, const QString& user, const QString& password, QString& chosen);
    void EnableAccount(bool specific);
};

} // namespace volmira
