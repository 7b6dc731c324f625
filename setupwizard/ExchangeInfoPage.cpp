/*
 * Lets the user choose an Exchange server and the account to read it with, and checks both before
 * the wizard moves on. The page shows what the sheet holds when it is created and again each time
 * it becomes active; the server list is read from the directory only when the box is opened. On
 * Next, a server already registered is refused first, then ValidateInput pings the server, binds
 * to the directory, looks up the legacyExchangeDN and walks the stores. It writes the input to the
 * sheet along the way, because later steps read it from there, so values stay in the sheet even
 * when a later check fails.
 */
#include "setupwizard/ExchangeInfoPage.h"

#include "data/RegisteredServers.h"
#include "platform/directory/Adsi.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"
#include "setupwizard/ExchangeDirectory.h"
#include "setupwizard/Reachability.h"
#include "setupwizard/ScanPropertySheet.h"
#include "setupwizard/WizardControls.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <cstring>
#include <QLineEdit>
#include <QRadioButton>

namespace volmira {

namespace {

// The Exchange server's configuration is read from the directory: when the directory cannot
// be reached, the message names it, not the Exchange server.
QString DirectoryNotAccessible(const QString& directoryServer)
{
    // The closing space separates this sentence from the error text that ValidateInput appends.
    return QStringLiteral("The directory server %1 does not exist or is not accessible. ").arg(directoryServer);
}

// Holds the one ping function that all instances of the page share, created on first use. It is
// returned by reference so that SetPingFunction can replace it; an empty function put there would
// throw at the next check.
CDomainExchangeInfoPage::PingFunction& Ping()
{
    static CDomainExchangeInfoPage::PingFunction ping = [](const QString& host, QString& reason) {
        DWORD address = 0, rtt = 0;
        return PingHost(host, reason, address, rtt) != FALSE;
    };
    return ping;
}

QLabel* Label(QWidget* parent, const char* text, int x, int y, int cx, int cy)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    // Short captions stay on one line whatever width the substituted font needs.
    l->setWordWrap(std::strlen(text) > 40);
    PlaceControl(l, x, y, cx, cy);
    return l;
}

// Whether add.bin has a section of that name: an exact "Default" is not a server.
bool IsRegistered(const QString& name)
{
    // Without the file no server is registered yet, so any name is free.
    if (!QFile::exists(RegisteredServersFile()))
        return false;
    CIniFile ini(RegisteredServersFile(), 1);
    QList<CIniSection*> sections;
    ini.GetSectionList(sections);
    for (const CIniSection* s : sections)
        if (s->GetName() != QLatin1String("Default") && SameServerName(s->GetName(), name))
            return true;
    return false;
}

} // namespace

void CDomainExchangeInfoPage::SetPingFunction(PingFunction ping)
{
    Ping() = std::move(ping);
}

CDomainExchangeInfoPage::CDomainExchangeInfoPage() : CWizardPage(QStringLiteral("Credentials"), 302, 238)
{
    auto* outer = new QGroupBox(QStringLiteral("Please provide user account to enumerate Exchange Server"), this);
    PlaceControl(outer, 22, 19, 253, 140);
    auto* inner = new QGroupBox(this);
    PlaceControl(inner, 49, 81, 215, 65);
    Label(this, "Exchange server :", 30, 37, 60, 8);
    m_cboExchangeServer = new CDropDownCombo(this);
    PlaceControl(m_cboExchangeServer, 95, 35, 146, 14);
    m_radioCurrent = new QRadioButton(QStringLiteral("Current account"), this);
    PlaceControl(m_radioCurrent, 35, 55, 68, 10);
    m_radioSpecific = new QRadioButton(QStringLiteral("Specific account"), this);
    PlaceControl(m_radioSpecific, 35, 71, 67, 10);
    Label(this, "User name :", 55, 100, 40, 8);
    Label(this, "Password :", 55, 120, 36, 8);
    m_editUserName = new QLineEdit(this);
    PlaceControl(m_editUserName, 109, 96, 147, 14);
    m_editPassword = new QLineEdit(this);
    m_editPassword->setEchoMode(QLineEdit::Password);
    PlaceControl(m_editPassword, 109, 118, 147, 14);
    Label(this,
          "Note: Account should have enough rights to access information from Exchange Server.   Please try user name "
          "with syntax <Domain name>\\<User name> in case of log on faliure.",
          24, 178, 255, 28);
    // Connected to clicked, which setChecked does not emit. The handlers therefore run for the
    // user's clicks only, and ShowAccount has to enable the fields itself.
    connect(m_radioCurrent, &QRadioButton::clicked, this, [this] { OnCurrentAccount(); });
    connect(m_radioSpecific, &QRadioButton::clicked, this, [this] { OnSpecificAccount(); });
    // Filling the list on opening keeps the directory query from running for users who type the
    // name.
    m_cboExchangeServer->onDropDown = [this] { FillServerList(); };
}

CScanPropertySheet* CDomainExchangeInfoPage::Sheet() const
{
    // The cast is unchecked: the page may only be added to a CScanPropertySheet.
    return static_cast<CScanPropertySheet*>(GetParentSheet());
}

void CDomainExchangeInfoPage::ShowAccount(bool specific)
{
    m_radioSpecific->setChecked(specific);
    m_radioCurrent->setChecked(!specific);
    m_editUserName->setEnabled(specific);
    m_editPassword->setEnabled(specific);
}

BOOL CDomainExchangeInfoPage::OnInitDialog()
{
    const CScanPropertySheet& s = *Sheet();
    // Loaded settings decide everything shown. Without them the page starts with the current
    // account, and the box is filled only when an existing server was requested.
    if (s.m_bSettingsLoaded) {
        ShowAccount(!s.m_bExchangeCurrentAccount);
        if (!s.m_bExchangeCurrentAccount) {
            m_editUserName->setText(s.m_strExchangeUser);
            m_editPassword->setText(s.m_strExchangePassword);
        }
        m_cboExchangeServer->setEditText(s.m_strExchangeServer);
    } else {
        ShowAccount(false);
        // A server the caller named but whose settings are missing is the one configured; it
        // shows in the box, which stays closed to other names.
        if (!s.m_bFromAdd && s.m_strRequestedServer.compare(QLatin1String("abc"), Qt::CaseInsensitive) != 0)
            m_cboExchangeServer->setEditText(s.m_strRequestedServer);
    }
    // The name can be changed only while a server is being added; for an existing one it is fixed.
    m_cboExchangeServer->setEnabled(s.m_bFromAdd != 0);
    return TRUE;
}

BOOL CDomainExchangeInfoPage::OnSetActive()
{
    const CScanPropertySheet& s = *Sheet();
    Sheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    // Loaded settings are shown again on each return to the page. Otherwise only the account
    // choice is restored from the sheet, and the texts typed so far stay in their fields.
    if (s.m_bSettingsLoaded) {
        ShowAccount(!s.m_bExchangeCurrentAccount);
        if (!s.m_bExchangeCurrentAccount) {
            m_editUserName->setText(s.m_strExchangeUser);
            m_editPassword->setText(s.m_strExchangePassword);
        }
        m_cboExchangeServer->setEditText(s.m_strExchangeServer);
    } else {
        ShowAccount(!s.m_bExchangeCurrentAccount);
    }
    m_cboExchangeServer->setEnabled(s.m_bFromAdd != 0);
    update();
    return TRUE;
}

void CDomainExchangeInfoPage::OnCurrentAccount()
{
    const bool current = m_radioCurrent->isChecked();
    m_editUserName->setEnabled(!current);
    m_editPassword->setEnabled(!current);
}

void CDomainExchangeInfoPage::OnSpecificAccount()
{
    const bool specific = m_radioSpecific->isChecked();
    m_editUserName->setEnabled(specific);
    m_editPassword->setEnabled(specific);
}

int CDomainExchangeInfoPage::ListExchangeServers(QStringList& names)
{
    const CScanPropertySheet& s = *Sheet();
    // The list comes from the directory, so the domain account of the sheet is used, not the
    // Exchange account of this page. Empty strings make the bind run as the running user.
    const QString user = s.m_bDomainCurrentAccount ? QString() : s.m_strDomainUser;
    const QString password = s.m_bDomainCurrentAccount ? QString() : s.m_strDomainPassword;
    return EnumerateExchangeServers(s.m_strDirectoryServer, user, password, names) ? 1 : 0;
}

void CDomainExchangeInfoPage::FillServerList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Cleared before the query, so a failed one leaves no names from an earlier opening. Override
    // cursors stack, so no return may be added between setting and restoring.
    m_cboExchangeServer->ClearAll();
    QStringList names;
    if (ListExchangeServers(names) == 1)
        m_cboExchangeServer->AddSorted(names);
    QApplication::restoreOverrideCursor();
}

int CDomainExchangeInfoPage::CheckInformationStores(const QString& directoryServer, const QString& exchangeServer,
                                                    const QString& user, const QString& password, QString& errorText)
{
    // The paths found are thrown away; only whether the walk succeeded counts. The probe captures
    // the sheet pointer and is used during this call only.
    QStringList stores;
    CScanPropertySheet* sheet = Sheet();
    return EnumerateInformationStores([sheet] { return sheet->DetectExchangeVersion(); }, directoryServer,
                                      exchangeServer, user, password, stores, errorText);
}

LRESULT CDomainExchangeInfoPage::OnWizardNext()
{
    const QString typed = m_cboExchangeServer->currentText();
    // Tested before ValidateInput, so a duplicate is refused before anything is written to the
    // sheet. Returning -1 keeps the page open, 0 lets the wizard go on.
    if (Sheet()->m_bFromAdd && IsRegistered(typed)) {
        ShowProductMessage(QStringLiteral("Server already exist."), MB_ICONERROR);
        return -1;
    }
    return ValidateInput() ? 0 : -1;
}

bool CDomainExchangeInfoPage::ValidateInput()
{
    CScanPropertySheet& s = *Sheet();
    const QString name = m_cboExchangeServer->currentText().trimmed();
    if (name.isEmpty()) {
        ShowProductMessage(QStringLiteral("Please select or enter exchange server name"), MB_ICONINFORMATION);
        return false;
    }
    // A server named Default would be the registered-server list's own section.
    if (name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0) {
        ShowProductMessage(QStringLiteral("Default is not a valid exchange server name."), MB_ICONINFORMATION);
        return false;
    }
    // The name becomes the name of the server's settings file beside the program.
    if (!IsPlainFileName(name)) {
        ShowProductMessage(name + QStringLiteral(" is not a valid exchange server name."), MB_ICONINFORMATION);
        return false;
    }
    // Stored before the ping, because the store check below takes the name from the sheet.
    s.SetExchangeServer(name);
    QString reason;
    if (!Ping()(name, reason)) {
        ShowProductMessage(QStringLiteral("Fail to ping ") + name + QStringLiteral("\nReason: - ") + reason +
                               QStringLiteral("\nPossible Solution:- if you are using computer name then try with ip "
                                              "address.\nif server is shoutdown then open the server then try again"),
                           0);
        m_cboExchangeServer->setFocus();
        return false;
    }
    if (m_radioSpecific->isChecked()) {
        const QString user = m_editUserName->text().trimmed();
        if (user.isEmpty()) {
            ShowProductMessage(QStringLiteral("Please enter valid exchange user name"), MB_ICONINFORMATION);
            return false;
        }
        s.SetExchangeUser(user);
        s.SetExchangePassword(m_editPassword->text());
        s.m_bExchangeCurrentAccount = false;
        AdsPtr<IADs> root;
        // This bind uses the sheet's domain account, so it shows whether the directory answers,
        // not whether the typed Exchange account is valid. The object itself is not used.
        const HRESULT hr = ADsOpenObject(QStringLiteral("LDAP://") + s.m_strDirectoryServer + QStringLiteral("/rootDSE"),
                                         s.m_strDomainUser, s.m_strDomainPassword, ADS_SECURE_AUTHENTICATION, &root);
        if (FAILED(hr)) {
            ShowProductMessage(DirectoryNotAccessible(s.m_strDirectoryServer) + FormatComErrorCode(hr), MB_ICONINFORMATION);
            return false;
        }
    } else {
        s.m_bExchangeCurrentAccount = true;
        AdsPtr<IADs> root;
        // With the current account the same test runs without a name or password, as the running
        // user.
        const HRESULT hr = ADsOpenObject(QStringLiteral("LDAP://") + s.m_strDirectoryServer, QString(), QString(),
                                         ADS_SECURE_AUTHENTICATION, &root);
        if (FAILED(hr)) {
            ShowProductMessage(DirectoryNotAccessible(s.m_strDirectoryServer) + FormatComErrorCode(hr), MB_ICONINFORMATION);
            return false;
        }
    }
    // An empty result does not stop the page; it is stored like any other.
    s.SetLegacyExchangeDN(LookupLegacyExchangeDN(s.m_strExchangeUser, s.m_strExchangePassword, s.m_strDirectoryServer));
    const bool specific = !s.m_bExchangeCurrentAccount;
    QString error;
    // For the current account empty strings are passed, whatever user name the sheet still holds.
    // The error text can be empty, for instance when an organisation has no administrative groups;
    // the message then ends after its fixed part.
    if (!CheckInformationStores(s.m_strDirectoryServer, s.m_strExchangeServer, specific ? s.m_strExchangeUser : QString(),
                                specific ? s.m_strExchangePassword : QString(), error)) {
        ShowProductMessage(QStringLiteral("Unable to retrieve Information store.\nYou do not have the right to access "
                                          "Information store. ") +
                               error,
                           MB_ICONINFORMATION);
        return false;
    }
    // Reached only after all checks have passed. The notice informs the user but does not keep the
    // page open.
    if (specific)
        if (const QString notice = UncheckedPasswordNotice(s.m_strDirectoryServer, s.m_strExchangeUser); !notice.isEmpty())
            ShowProductMessage(notice, MB_ICONINFORMATION);
    return true;
}

} // namespace volmira
