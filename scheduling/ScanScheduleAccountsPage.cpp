// The third page: the account that reads the directory, the Exchange server, and the account
// that reads the Exchange server.

#include "platform/directory/Adsi.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/ui/ErrorBoxes.h"
#include "data/FrameServices.h"
#include "scan/ServerSettingsReader.h"
#include "data/ServerSettings.h"
#include "scheduling/ScanSchedulePageKit.h"
#include "scheduling/ScanScheduleWizard.h"
#include "setupwizard/ExchangeDirectory.h"
#include "setupwizard/WizardControls.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

using namespace scanwiz;

namespace {

// Builds one RDN with the name escaped, so that a comma in an organisation's or group's name stays
// part of the value and does not start a new component of the path.
QString Cn(const QString& name) { return QStringLiteral("CN=") + EscapeDnValue(name); }

} // namespace

// Only places the controls and wires their signals; which account is preselected and which fields
// are greyed is settled in OnInitDialog.
CPage3::CPage3() : CScanSchedulePage(QStringLiteral("Credentials"), 300, 250)
{
    Group(this, QStringLiteral("Please provide administrative account to enumerate directory objects"), 12, 6, 276, 96);
    m_radioDomainCurrent = new QRadioButton(QStringLiteral("Current Account"), this);
    PlaceControl(m_radioDomainCurrent, 22, 20, 80, 10);
    m_radioDomainSpecific = new QRadioButton(QStringLiteral("Specific Account"), this);
    PlaceControl(m_radioDomainSpecific, 22, 34, 80, 10);
    Label(this, QStringLiteral("User Name :"), 40, 50, 50, 8);
    m_editDomainUser = new QLineEdit(this);
    PlaceControl(m_editDomainUser, 100, 48, 170, 14);
    Label(this, QStringLiteral("Password :"), 40, 66, 50, 8);
    m_editDomainPassword = new QLineEdit(this);
    m_editDomainPassword->setEchoMode(QLineEdit::Password);
    PlaceControl(m_editDomainPassword, 100, 64, 170, 14);
    Label(this, QStringLiteral("Domain :"), 40, 82, 50, 8);
    m_editDomain = new QLineEdit(this);
    PlaceControl(m_editDomain, 100, 80, 170, 14);

    Group(this, QStringLiteral("Please provide user account to enumerate Exchange Server."), 12, 108, 276, 106);
    Label(this, QStringLiteral("Exchange Server :"), 22, 124, 70, 8);
    m_cboExchangeServer = new volmira::CDropDownCombo(this);
    m_cboExchangeServer->setEditable(false);
    PlaceControl(m_cboExchangeServer, 100, 122, 170, 14);
    m_radioExchangeCurrent = new QRadioButton(QStringLiteral("Current Account"), this);
    PlaceControl(m_radioExchangeCurrent, 22, 142, 80, 10);
    m_radioExchangeSpecific = new QRadioButton(QStringLiteral("Specific Account"), this);
    PlaceControl(m_radioExchangeSpecific, 22, 156, 80, 10);
    Label(this, QStringLiteral("User Name :"), 40, 174, 50, 8);
    m_editExchangeUser = new QLineEdit(this);
    PlaceControl(m_editExchangeUser, 100, 172, 170, 14);
    Label(this, QStringLiteral("Password :"), 40, 192, 50, 8);
    m_editExchangePassword = new QLineEdit(this);
    m_editExchangePassword->setEchoMode(QLineEdit::Password);
    PlaceControl(m_editExchangePassword, 100, 190, 170, 14);
    Label(this, QStringLiteral("Note: Account should have enough rights to access information from Exchange Server."), 12,
          222, 276, 18);

    // Radio buttons with the same parent exclude one another in Qt. Without a group for each pair,
    // choosing an Exchange account would clear the choice of the domain account, and only one of
    // the four could be on.
    auto* domain = new QButtonGroup(this);
    domain->addButton(m_radioDomainCurrent);
    domain->addButton(m_radioDomainSpecific);
    auto* exchange = new QButtonGroup(this);
    exchange->addButton(m_radioExchangeCurrent);
    exchange->addButton(m_radioExchangeSpecific);
    // The clicked signal comes from the user's click and not from setChecked, so selecting a
    // button in code leaves the fields as they are unless the Enable method is called too.
    for (QRadioButton* r : {m_radioDomainCurrent, m_radioDomainSpecific})
        connect(r, &QRadioButton::clicked, this, [this] { EnableDomainAccount(); });
    for (QRadioButton* r : {m_radioExchangeCurrent, m_radioExchangeSpecific})
        connect(r, &QRadioButton::clicked, this, [this] { EnableExchangeAccount(); });
    // The directory is searched when the list is dropped down, not when the page opens, so the
    // search runs with the domain account entered by then.
    m_cboExchangeServer->onDropDown = [this] { FillServerList(); };
}

// Both accounts start as the current one. The fields of the specific accounts are greyed by hand
// here because setChecked does not run the clicked handlers.
BOOL CPage3::OnInitDialog()
{
    m_radioDomainCurrent->setChecked(true);
    m_radioExchangeCurrent->setChecked(true);
    for (QLineEdit* e : {m_editDomainUser, m_editDomainPassword, m_editDomain, m_editExchangeUser, m_editExchangePassword})
        e->setEnabled(false);
    m_editDomainUser->setMaxLength(128);
    m_editDomainPassword->setMaxLength(14);
    m_editDomain->setMaxLength(128);
    m_editExchangeUser->setMaxLength(128);
    m_editExchangePassword->setMaxLength(14);
    return TRUE;
}

BOOL CPage3::OnSetActive()
{
    Sheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return TRUE;
}

// Greyed fields keep their text, so switching to the current account and back loses nothing.
// CheckAccounts goes by the radio button, not by whether a field holds text.
void CPage3::EnableDomainAccount()
{
    const bool specific = m_radioDomainSpecific->isChecked();
    for (QLineEdit* e : {m_editDomainUser, m_editDomainPassword, m_editDomain})
        e->setEnabled(specific);
}

void CPage3::EnableExchangeAccount()
{
    const bool specific = m_radioExchangeSpecific->isChecked();
    m_editExchangeUser->setEnabled(specific);
    m_editExchangePassword->setEnabled(specific);
}

// Collects the server names for the drop-down list. User and password stay empty for the current
// account, and CheckAccounts passes empty strings in the same case. Each failure found here is
// told to the user before FALSE is returned.
BOOL CPage3::ListExchangeServers(QStringList& list)
{
    CTaskSchedulingWiz& s = *Sheet();
    QString user, password;
    if (!m_radioDomainCurrent->isChecked()) {
        user = m_editDomainUser->text();
        password = m_editDomainPassword->text();
        if (user.isEmpty()) {
            ShowProductMessage(QStringLiteral("Please enter domain user name"), MB_ICONINFORMATION);
            return FALSE;
        }
        if (m_editDomain->text().isEmpty()) {
            ShowProductMessage(QStringLiteral("Please enter domain name"), MB_ICONINFORMATION);
            return FALSE;
        }
    }
    // The directory server is looked up in the current server's settings file only while the
    // wizard has none. It is kept in the sheet, so the next drop-down skips the file, and
    // CheckAccounts and the store search of the file locations page, which do not look it up
    // themselves, find it there.
    if (s.m_strDirectoryServer.isEmpty() && s.Frame() != nullptr) {
        ServerSettings file;
        if (ReadServerSettingsFile(file, ServerSettingsPath(s.Frame()->CurrentServer())))
            s.m_strDirectoryServer = file.GetDirectoryServer();
    }
    if (s.m_strDirectoryServer.isEmpty()) {
        ShowSystemError(ERROR_FILE_NOT_FOUND, QStringLiteral("Domain controller name was not found"));
        return FALSE;
    }
    return EnumerateExchangeServers(s.m_strDirectoryServer, user, password, list) ? TRUE : FALSE;
}

// The list is emptied before the search, so after a failed one it shows no servers found earlier
// with another account.
void CPage3::FillServerList()
{
    m_cboExchangeServer->ClearAll();
    QStringList names;
    WaitCursor wait;
    if (ListExchangeServers(names))
        m_cboExchangeServer->AddSorted(names);
}

// In a property sheet, -1 keeps the wizard on this page and 0 lets it go on to the next.
LRESULT CPage3::OnWizardNext()
{
    return CheckAccounts() ? 0 : -1;
}

// Checks from cheap to costly: the entries first, then the directory, then the information stores.
// Values are put into the sheet as they pass, so a refusal further down leaves the earlier ones
// stored; the next press of Next runs through all the checks again.
BOOL CPage3::CheckAccounts()
{
    CTaskSchedulingWiz& s = *Sheet();
    if (m_radioDomainSpecific->isChecked()) {
        const QString user = m_editDomainUser->text().trimmed();
        if (user.isEmpty())
            return Refused(QStringLiteral("Please enter user name."));
        // The name is trimmed but the password is taken exactly as typed, since a blank can be
        // part of it.
        s.m_strDomainUser = user;
        s.m_strDomainPassword = m_editDomainPassword->text();
        const QString domain = m_editDomain->text().trimmed();
        if (domain.isEmpty())
            return Refused(QStringLiteral("Please enter domain name or select domain name using Find button."));
        s.m_strDomain = domain;
        s.m_bCurrentDomainAccount = FALSE;
    } else {
        // Name, password and domain from an earlier choice may still be in the sheet.
        // WriteScanScheduleFile goes by this flag and leaves those three values blank in the file.
        s.m_bCurrentDomainAccount = TRUE;
    }

    QString server = m_cboExchangeServer->currentText().trimmed();
    if (server.isEmpty())
        return Refused(QStringLiteral("Please select or enter exchange server name"));
    // An address given for the server is replaced by its host's short name.
    const QString host = s.hostOfAddress ? s.hostOfAddress(server.toLower()) : QString();
    // Only a host that was found is cut at its first dot: "mail01.corp.local" becomes "mail01",
    // the form compared with the directory's server names below. With no resolver set, or no host
    // found, the entry stays as typed.
    if (!host.isEmpty())
        server = host.section(QLatin1Char('.'), 0, 0);
    s.m_strExchangeServer = server;

    // These remain empty for the current account and are handed on like that to each directory
    // call below.
    QString user, password;
    if (m_radioExchangeSpecific->isChecked()) {
        user = m_editExchangeUser->text().trimmed();
        if (user.isEmpty())
            return Refused(QStringLiteral("Please enter valid exchange user name"));
        password = m_editExchangePassword->text();
        s.m_strExchangeUser = user;
        s.m_strExchangePassword = password;
        s.m_bCurrentExchangeAccount = FALSE;
    } else {
        s.m_bCurrentExchangeAccount = TRUE;
    }
    // The Exchange server is reached through the directory that holds its configuration: the
    // account must open the directory (an account with an empty password never binds) and the
    // server must be one of the organisation's.
    AdsPtr<IADs> root;
    QStringList servers;
    QString nc;
    // The chain stops at the first failure, and its order matters: nc is filled by the third
    // line's call before the search path is built from it, and servers is filled by the search
    // before it is looked through. The opened root object serves only as proof that the account
    // can bind. The comparison ignores case, so "MAIL01" matches "mail01".
    const bool known = SUCCEEDED(ADsOpenObject(BuildLdapPath(s.m_strDirectoryServer, QStringLiteral("rootDSE")), user,
                                               password, ADS_SECURE_AUTHENTICATION, &root)) &&
                       ReadConfigurationNamingContext(s.m_strDirectoryServer, user, password, nc) &&
                       SearchNamesByCategory(BuildLdapPath(s.m_strDirectoryServer, nc), user, password,
                                             QStringLiteral("msExchExchangeServer"), servers) &&
                       servers.contains(server, Qt::CaseInsensitive);
    if (!known)
        return Refused(QStringLiteral("Exchange Server does not exists or not accessible"));
    // The notice only informs; the page still goes on to the store check. With the current account
    // there is no entered password to speak of.
    if (m_radioExchangeSpecific->isChecked())
        if (const QString notice = UncheckedPasswordNotice(s.m_strDirectoryServer, user); !notice.isEmpty())
            ShowProductMessage(notice, MB_ICONINFORMATION);

    // The comma operator makes the result FALSE whatever Refuse itself returns.
    if (!CheckStoreAccess(s.m_strDirectoryServer, user, password))
        return Refuse(QStringLiteral("Unable to retrieve Information store.\nYou do not have the right to access "
                                     "Information store")),
               FALSE;
    return TRUE;
}

// Walks down the configuration tree from organisations to administrative groups to storage groups,
// to see whether the account can search each level. Only the success of the searches counts: the
// storage group names are not used, and a search that succeeds without finding a name does not
// fail the check.
BOOL CPage3::CheckStoreAccess(const QString& ds, const QString& user, const QString& password)
{
    QString nc;
    if (!ReadConfigurationNamingContext(ds, user, password, nc))
        return FALSE;
    // Paths are written from the leaf up, so every deeper level is put in front of the one above.
    // With nc "CN=Configuration,DC=corp,DC=local" this gives "CN=Microsoft
    // Exchange,CN=Services,CN=Configuration,DC=corp,DC=local".
    const QString services = QStringLiteral("CN=Microsoft Exchange,CN=Services,") + nc;
    QStringList organisations;
    if (!SearchNamesByCategory(BuildLdapPath(ds, services), user, password, QStringLiteral("msExchOrganizationContainer"),
                               organisations))
        return FALSE;
    BOOL result = TRUE;
    for (const QString& o : organisations) {
        const QString org = Cn(o) + QLatin1Char(',') + services;
        QStringList groups;
        if (!SearchNamesByCategory(BuildLdapPath(ds, org), user, password, QStringLiteral("msExchAdminGroup"), groups)) {
            // The failure is remembered and the loop goes on, so the other organisations are still
            // examined; nothing later sets the result back to TRUE.
            result = FALSE;
            continue;
        }
        for (const QString& a : groups) {
            // The groups do not hang directly under the organisation: the fixed container
            // "Administrative Groups" lies between them and has to be in the path. A group "Sales"
            // of organisation "Org" starts "CN=Sales,CN=Administrative Groups,CN=Org,".
            const QString group = Cn(a) + QStringLiteral(",CN=Administrative Groups,") + org;
            QStringList storageGroups;
            if (!SearchNamesByCategory(BuildLdapPath(ds, group), user, password, QStringLiteral("msExchStorageGroup"),
                                       storageGroups)) {
                // Shown once for each group that fails, before the caller's own message about the
                // information store.
                ShowProductMessage(QStringLiteral("Get storage grp failed"), MB_ICONERROR);
                result = FALSE;
            }
        }
    }
    return result;
}
