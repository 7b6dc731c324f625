/*
 * Lets the user choose the account for reading the directory and finds the domain controller to
 * use with it. Next first checks the CA file, then makes it the program's setting on trial while
 * CheckAccount looks up the primary controller, offers a choice when several controllers are
 * listed, and stores the outcome in the property sheet that the pages share. For a specific
 * account the sheet is written only after the directory has accepted the bind. Two small list
 * dialogs, built on a common base, supply the names of domains and controllers.
 */
#include "setupwizard/DomainInfoPage.h"

#include "platform/directory/DirectoryBackend.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/CertificateFile.h"
#include "platform/win/Registry.h"
#include "setupwizard/DomainDirectory.h"
#include "setupwizard/ScanPropertySheet.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <cstring>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace volmira {

namespace {

// The parent given to the label owns and deletes it. "Password :" has 10 characters and stays on
// one line, while the long note at the foot of the page passes 40 and wraps.
QLabel* Label(QWidget* parent, const char* text, int x, int y, int cx, int cy)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    // Short captions stay on one line whatever width the substituted font needs.
    l->setWordWrap(std::strlen(text) > 40);
    PlaceControl(l, x, y, cx, cy);
    return l;
}

const QString kDirectoryCaSetting = QStringLiteral("DirectoryCaCertFile");

// The directory's CA file that the page's checks are to use, made the program's setting while
// they run: checks that fail give the old setting back, so that leaving the page is what
// keeps a new file.
class DirectoryCaTrial
{
public:
    explicit DirectoryCaTrial(const QString& file)
        : m_old(GetRegistryString(SettingsRegistryKey(), kDirectoryCaSetting)), m_changed(file != m_old)
    {
        // An unchanged file writes nothing, neither here nor in the destructor.
        if (m_changed)
            WriteRegistryString(SettingsRegistryKey(), kDirectoryCaSetting, file);
    }
    // A copy would put the old setting back a second time, possibly after Keep was called on the
    // other object.
    DirectoryCaTrial(const DirectoryCaTrial&) = delete;
    DirectoryCaTrial& operator=(const DirectoryCaTrial&) = delete;
    // Restoring in the destructor covers every way out of the scope, so the failing returns of the
    // checks need no code of their own.
    ~DirectoryCaTrial()
    {
        if (m_changed)
            WriteRegistryString(SettingsRegistryKey(), kDirectoryCaSetting, m_old);
    }
    // The new file is already in the settings; clearing the flag only stops the destructor from
    // writing the old one back.
    void Keep() { m_changed = false; }

private:
    // Must stay declared before m_changed: members are initialised in the order of declaration,
    // and m_changed is computed from m_old.
    const QString m_old;
    bool m_changed;
};

} // namespace

// --- the two choice dialogs -----------------------------------------------------------------

CNamePickDialog::CNamePickDialog(const QString& caption, const QString& prompt)
{
    // Builds the frame common to both dialogs. The list stays empty here; the derived classes fill
    // it in OnInitDialog and supply their own message through NoSelection.
    setWindowTitle(caption);
    SetDialogSize(this, 149, 180);
    auto* label = new QLabel(prompt, this);
    PlaceControl(label, 7, 8, 135, 10);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    PlaceControl(m_list, 8, 26, 134, 121);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    PlaceControl(ok, 25, 159, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    PlaceControl(cancel, 77, 159, 50, 14);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

void CNamePickDialog::OnOK()
{
    QListWidgetItem* item = m_list->currentItem();
    // In Qt the current item and the selected item are separate things, so an item can be current
    // without being selected. Both are tested, and without a selection the dialog stays open.
    if (item == nullptr || !item->isSelected()) {
        NoSelection();
        return;
    }
    // Copied before the dialog ends, because callers read the name after DoModal has returned.
    m_strSelected = item->text();
    EndDialog(IDOK);
}

CDomainEnum::CDomainEnum() : CNamePickDialog(QStringLiteral("Network Domains"), QStringLiteral("Select domain from list."))
{
}

BOOL CDomainEnum::OnInitDialog()
{
    // EnumerateNetworkDomains appends to the list, so names from an earlier opening are removed
    // first. If it fails, the message is shown and the dialog still opens, with an empty list.
    m_arrDomains.clear();
    if (!EnumerateNetworkDomains(m_arrDomains, m_strError))
        ShowProductMessage(m_strError, MB_ICONERROR);
    m_list->addItems(m_arrDomains);
    return TRUE;
}

void CDomainEnum::NoSelection()
{
    ShowMessageBoxEx(this, QStringLiteral("Please select a domain."), QStringLiteral("Network Domain"), MB_ICONINFORMATION);
}

CDCDialog::CDCDialog()
    : CNamePickDialog(QStringLiteral("Domain Controller"), QStringLiteral("Select domain controller from list."))
{
}

// The caller must set m_arrControllers before DoModal; this dialog does no lookup of its own.
BOOL CDCDialog::OnInitDialog()
{
    m_list->addItems(m_arrControllers);
    return TRUE;
}

void CDCDialog::NoSelection()
{
    ShowMessageBoxEx(this, QStringLiteral("Please select a Domain controller."), QStringLiteral("Domain controller"),
                     MB_ICONINFORMATION);
}

// --- the page -------------------------------------------------------------------------------

CDomainInfo::CDomainInfo() : CWizardPage(QStringLiteral("Domain Credentials"), 324, 231)
{
    auto* outer = new QGroupBox(QStringLiteral("Please provide administrative account to enumerate directory objects"), this);
    PlaceControl(outer, 34, 19, 258, 141);
    auto* inner = new QGroupBox(this);
    PlaceControl(inner, 56, 67, 224, 79);
    // Both radio buttons have the page as their parent, which is what makes Qt treat them as
    // exclusive. Giving them different parents would let both be checked.
    m_radioCurrent = new QRadioButton(QStringLiteral("Current account"), this);
    PlaceControl(m_radioCurrent, 46, 41, 68, 10);
    m_radioSpecific = new QRadioButton(QStringLiteral("Specific account"), this);
    PlaceControl(m_radioSpecific, 46, 55, 67, 10);
    Label(this, "Domain :", 66, 81, 29, 8);
    m_editDomain = new QLineEdit(this);
    PlaceControl(m_editDomain, 113, 78, 129, 14);
    m_btnFind = new QPushButton(QStringLiteral("Find"), this);
    PlaceControl(m_btnFind, 246, 77, 31, 14);
    Label(this, "User name :", 66, 101, 40, 8);
    m_editUserName = new QLineEdit(this);
    PlaceControl(m_editUserName, 113, 98, 162, 14);
    Label(this, "Password :", 66, 122, 36, 8);
    m_editPassword = new QLineEdit(this);
    m_editPassword->setEchoMode(QLineEdit::Password);
    PlaceControl(m_editPassword, 113, 119, 162, 14);
    // The directory's certificate is checked on every TLS connection; a directory with a
    // certificate of its own CA is reached through this file.
    Label(this, "CA certificate file :", 34, 168, 75, 8);
    m_editCaFile = new QLineEdit(this);
    PlaceControl(m_editCaFile, 113, 165, 141, 14);
    m_btnCaBrowse = new QPushButton(QStringLiteral("Browse"), this);
    PlaceControl(m_btnCaBrowse, 258, 165, 34, 14);
    Label(this, "Note: Please try user name with syntax <Domain name>\\<User name> in case of log on faliure.", 34, 184,
          261, 16);
    // The clicked signal comes from the user's action and not from setChecked, so code that sets a
    // radio button must also bring the edits into step, as OnInitDialog and OnSetActive do.
    connect(m_radioCurrent, &QRadioButton::clicked, this, [this] { OnCurrentAccount(); });
    connect(m_radioSpecific, &QRadioButton::clicked, this, [this] { OnSpecificAccount(); });
    connect(m_btnFind, &QPushButton::clicked, this, [this] { OnFindDomain(); });
    connect(m_btnCaBrowse, &QPushButton::clicked, this, [this] { OnBrowseCaFile(); });
}

// The cast is not checked at run time, so the page may only be placed in a CScanPropertySheet.
CScanPropertySheet* CDomainInfo::Sheet() const
{
    return static_cast<CScanPropertySheet*>(GetParentSheet());
}

// The user name and password follow the kind of account alone. The domain and Find also need
// m_bFromAdd: with a specific account on a registered server, the first two can be edited and the
// domain cannot.
void CDomainInfo::EnableAccount(bool specific)
{
    const bool domain = specific && Sheet()->m_bFromAdd;
    m_editUserName->setEnabled(specific);
    m_editPassword->setEnabled(specific);
    m_editDomain->setEnabled(domain);
    m_btnFind->setEnabled(domain);
}

BOOL CDomainInfo::OnInitDialog()
{
    const CScanPropertySheet& s = *Sheet();
    m_editCaFile->setText(GetRegistryString(SettingsRegistryKey(), kDirectoryCaSetting));
    // Without loaded settings the page starts on the current account with empty edits. With them,
    // a stored current account still shows its domain, though the field is disabled.
    if (!s.m_bSettingsLoaded || s.m_bDomainCurrentAccount) {
        m_radioCurrent->setChecked(true);
        if (s.m_bSettingsLoaded)
            m_editDomain->setText(s.m_strDomain);
        m_editUserName->setEnabled(false);
        m_editPassword->setEnabled(false);
        m_editDomain->setEnabled(false);
        m_btnFind->setEnabled(false);
    } else {
        m_radioSpecific->setChecked(true);
        m_editUserName->setText(s.m_strDomainUser);
        m_editPassword->setText(s.m_strDomainPassword);
        m_editDomain->setText(s.m_strDomain);
    }
    // A registered server keeps its domain.
    if (!s.m_bFromAdd) {
        // This comes after both branches so that it also overrides the specific account branch,
        // which leaves the domain and Find enabled.
        m_editDomain->setEnabled(false);
        m_btnFind->setEnabled(false);
    }
    update();
    return TRUE;
}

// Works out the enabled edits again from the radio buttons each time the page is shown, and offers
// Next only.
BOOL CDomainInfo::OnSetActive()
{
    Sheet()->SetWizardButtons(PSWIZB_NEXT);
    OnCurrentAccount();
    if (Sheet()->m_bSettingsLoaded && !Sheet()->m_bDomainCurrentAccount)
        OnSpecificAccount();
    return TRUE;
}

void CDomainInfo::OnCurrentAccount()
{
    // Passes the negated state, because EnableAccount expects to be told whether a specific
    // account is chosen.
    EnableAccount(!m_radioCurrent->isChecked());
}

void CDomainInfo::OnSpecificAccount()
{
    EnableAccount(m_radioSpecific->isChecked());
}

void CDomainInfo::OnFindDomain()
{
    if (!m_radioSpecific->isChecked())
        return;
    CDomainEnum dialog;
    if (dialog.DoModal() == IDOK)
        m_editDomain->setText(dialog.GetSelectedDomain());
}

// Asks only when more than one controller is listed. With one name, or none because the listing
// failed, the primary controller is taken as it is, so chosen is empty if pdc is. False means just
// that the user cancelled the dialog.
bool CDomainInfo::ChooseController(const QString& pdc, const QString& user, const QString& password, QString& chosen)
{
    QStringList controllers;
    if (ListDomainControllers(pdc, user, password, controllers) > 1) {
        CDCDialog dialog;
        dialog.m_arrControllers = controllers;
        if (dialog.DoModal() != IDOK)
            return false;
        chosen = dialog.m_strSelected;
    } else {
        chosen = pdc;
    }
    return true;
}

void CDomainInfo::OnBrowseCaFile()
{
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("CA Certificate File"), m_editCaFile->text(),
                                                        QStringLiteral("Certificates (*.pem *.crt *.cer);;All files (*)"));
    // A cancelled file dialog returns an empty string, and the path already in the edit is then
    // kept.
    if (!chosen.isEmpty())
        m_editCaFile->setText(chosen);
}

// Returning -1 keeps the wizard on this page and 0 lets it move on. An empty CA file is allowed:
// it skips the file check and is tried as the setting like any other value.
LRESULT CDomainInfo::OnWizardNext()
{
    const QString caFile = CaCertificateFilePath(m_editCaFile->text());
    if (!caFile.isEmpty()) {
        if (const QString problem = CaCertificateFileProblem(caFile); !problem.isEmpty()) {
            ShowProductMessage(problem, MB_ICONINFORMATION);
            m_editCaFile->setFocus();
            return -1;
        }
    }
    // Must be created before CheckAccount, whose directory connections are meant to use the new
    // file, and must live until its result is known.
    DirectoryCaTrial trial(caFile);
    const LRESULT result = CheckAccount();
    if (result == 0)
        trial.Keep();
    return result;
}

LRESULT CDomainInfo::CheckAccount()
{
    CScanPropertySheet& s = *Sheet();
    if (m_radioSpecific->isChecked()) {
        const QString domain = m_editDomain->text();
        const QString user = m_editUserName->text();
        const QString password = m_editPassword->text();
        // Only the first gap is reported, in the order of the fields: with a domain but neither
        // user name nor password, the message asks for the user name.
        const char* missing = domain.isEmpty()     ? "Please enter domain name or select domain name using Find button."
                              : user.isEmpty()     ? "Please enter user name."
                              : password.isEmpty() ? "Please enter password."
                                                   : nullptr;
        if (missing != nullptr) {
            ShowProductMessage(QString::fromLatin1(missing), MB_ICONINFORMATION);
            return -1;
        }
        const QString pdc = GetPrimaryDomainController(domain).trimmed();
        QString server;
        // Cancelling the choice is the user's own decision, so the page stays without a message.
        if (!ChooseController(pdc, user, password, server))
            return -1;
        if (server.isEmpty()) {
            ShowProductMessage(QStringLiteral("Domain controller was not found."), MB_ICONINFORMATION);
            return -1;
        }
        QString error;
        // Tested against the chosen controller, not the primary one. The sheet has not been
        // touched yet, so a refused account leaves its earlier values in place.
        if (!ValidateDomainAccount(server, user, password, error)) {
            ShowProductMessage(QStringLiteral("Domain does not exist or is not accessible. ") + error, MB_ICONINFORMATION);
            return -1;
        }
        // The notice only informs; the account is stored and the wizard moves on after it.
        if (const QString notice = UncheckedPasswordNotice(server, user); !notice.isEmpty())
            ShowProductMessage(notice, MB_ICONINFORMATION);
        s.SetDirectoryServer(server);
        s.SetDomain(domain);
        s.SetPdcName(pdc);
        s.SetDomainUser(user);
        s.SetDomainPassword(password);
        s.m_bDomainCurrentAccount = false;
        return 0;
    }
    // For the current account the domain is that of this computer. If it cannot be read, domain
    // stays empty and the lookup of the primary controller returns an empty name as well.
    s.m_bDomainCurrentAccount = true;
    QString domain;
    GetDomainShortName(domain);
    s.SetDomain(domain);
    const QString pdc = GetPrimaryDomainController(domain);
    s.SetPdcName(pdc);
    // Clears what an earlier pass with a specific account may have stored, so that its name and
    // password do not stay beside the current account flag.
    s.SetDomainUser(QString());
    s.SetDomainPassword(QString());
    QString server;
    // The empty user name and password make ListDomainControllers bind as the running user, with
    // its second try at the default server.
    if (!ChooseController(pdc, QString(), QString(), server))
        return -1;
    s.SetDirectoryServer(server);
    return 0;
}

} // namespace volmira
