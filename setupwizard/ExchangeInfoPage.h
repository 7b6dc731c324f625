#pragma once
// "Credentials": the Exchange server to register or reconfigure and the account that reads
// it. Next checks that the name is new (when adding), that it answers an echo request, that
// the directory takes the account and that the server's information stores can be read.

#include "platform/ui/WizardSheet.h"

#include <QStringList>
#include <functional>

class QLineEdit;
class QRadioButton;

namespace volmira {

class CDropDownCombo;
class CScanPropertySheet;

class CDomainExchangeInfoPage : public CWizardPage
{
public:
    CDomainExchangeInfoPage();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void OnCurrentAccount();
    void OnSpecificAccount();
    void FillServerList();
    bool ValidateInput();
    int ListExchangeServers(QStringList& names);
    int CheckInformationStores(const QString& directoryServer, const QString& exchangeServer, const QString& user,
                               const QString& password, QString& errorText);

    // The reachability check (PingHost); tests put their own in its place.
    using PingFunction = std::function<bool(const QString& host, QString& reason)>;
    static void SetPingFunction(PingFunction ping);

    CScanPropertySheet* Sheet() const;

    CDropDownCombo* m_cboExchangeServer;
    QRadioButton* m_radioCurrent;
    QRadioButton* m_radioSpecific;
    QLineEdit* m_editUserName;
    QLineEdit* m_editPassword;

private:
    void ShowAccount(bool specific);
};

} // namespace volmira
