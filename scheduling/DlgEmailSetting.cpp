/*
 * Edits the stored mail server settings and lets the user try them before saving.
 * RunMailSettingsDialog reads the file and passes the values in through SetSettings and
 * SetCaCertFile; OnInitDialog moves them into the controls, which from then on hold the state that
 * OK and the test mail read. OK checks the entries and writes the file, while the test mail hands
 * the current entries to CDlgEmailAddress and saves nothing. ReadMailServer is a separate,
 * dialog-free way to get just the host and port.
 */
#include "scheduling/DlgEmailSetting.h"

#include "data/MailSettings.h"
#include "platform/mail/SendEmail.h"
#include "platform/win/CertificateFile.h"
#include "platform/ui/ErrorBoxes.h"
#include "platform/ui/MessageBox.h"
#include "scheduling/DlgEmailAddress.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cerrno>

namespace {

// Overwrites the characters before dropping them, as clear() by itself does not overwrite. Another
// QString holding the same text keeps its value, because fill() detaches first.
void WipeText(QString& s)
{
    s.fill(QLatin1Char('\0'));
    s.clear();
}

} // namespace

CDlgEmailSetting::CDlgEmailSetting(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QStringLiteral("E-mail Settings"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Please provide Mail Server information for emailing the scheduled reports. "
                                            "You can verify settings by sending a test mail."));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* server = new QGroupBox(QStringLiteral("SMTP Server"));
    auto* grid = new QGridLayout(server);
    m_pHost = new QLineEdit;
    m_pPort = new QLineEdit;
    // Digits of a port number, 65535 at most: a longer or larger number cannot be typed.
    m_pPort->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,4}|[0-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5]")),
        m_pPort));
    m_pAuthentication = new QCheckBox(QStringLiteral("This SMTP server requires authentication."));
    m_pUserName = new QLineEdit;
    m_pPassword = new QLineEdit;
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pSsl = new QCheckBox(QStringLiteral("Enable Secure Sockets Layer(SSL)"));
    grid->addWidget(new QLabel(QStringLiteral("Host Name:")), 0, 0);
    grid->addWidget(m_pHost, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("SMTP Port:")), 1, 0);
    grid->addWidget(m_pPort, 1, 1);
    grid->addWidget(m_pAuthentication, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("SMTP User Name:")), 3, 0);
    grid->addWidget(m_pUserName, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("SMTP Password:")), 4, 0);
    grid->addWidget(m_pPassword, 4, 1);
    grid->addWidget(m_pSsl, 5, 0, 1, 2);
    m_pCaFile = new QLineEdit;
    m_pCaBrowse = new QPushButton(QStringLiteral("Browse..."));
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(m_pCaFile);
    caRow->addWidget(m_pCaBrowse);
    grid->addWidget(new QLabel(QStringLiteral("CA Certificate File:")), 6, 0);
    grid->addLayout(caRow, 6, 1);
    layout->addWidget(server);

    auto* sender = new QGroupBox(QStringLiteral("Sender E-Mail"));
    auto* senderGrid = new QGridLayout(sender);
    m_pSenderAddress = new QLineEdit;
    m_pSubject = new QLineEdit;
    auto* subjectLabel = new QLabel(QStringLiteral("Subject:"));
    senderGrid->addWidget(new QLabel(QStringLiteral("E-Mail Address:")), 0, 0);
    senderGrid->addWidget(m_pSenderAddress, 0, 1);
    senderGrid->addWidget(subjectLabel, 1, 0);
    senderGrid->addWidget(m_pSubject, 1, 1);
    // The subject is hidden but still in use: OnInitDialog loads the stored subject into it and
    // OnBnClickedOk writes it back. Removing the control would lose the subject at the next save.
    subjectLabel->hide();
    m_pSubject->hide();
    layout->addWidget(sender);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The action role makes the button neither accept nor reject the dialog, so it needs its own
    // connection below.
    m_pSendTest = buttons->addButton(QStringLiteral("Send a test mail"), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this]() { OnBnClickedOk(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this]() { OnCancel(); });
    QObject::connect(m_pSendTest, &QPushButton::clicked, this, [this]() { OnBnClickedSendTestMail(); });
    // clicked fires only for the user, not for setChecked, so OnInitDialog has to set the account
    // fields itself. The SSL box uses toggled, which also fires when OnInitDialog checks it.
    QObject::connect(m_pAuthentication, &QCheckBox::clicked, this, [this]() { OnBnClickedAuthentication(); });
    QObject::connect(m_pSsl, &QCheckBox::toggled, this, [this]() { OnBnClickedSsl(); });
    QObject::connect(m_pCaBrowse, &QPushButton::clicked, this, [this]() { OnBnClickedBrowseCaFile(); });
    // A new box starts unchecked and has sent no toggled signal yet; this call brings the CA
    // controls into line with it.
    OnBnClickedSsl();
    resize(444, 410);
}

CDlgEmailSetting::~CDlgEmailSetting()
{
    WipeText(m_strPassword);
}

// Only stores the values; OnInitDialog puts them into the controls, so the call must come before
// the dialog is initialised. The CA file is handed over separately.
void CDlgEmailSetting::SetSettings(const QString& host, const QString& port, const QString& userName,
                                   const QString& password, const QString& senderAddress, const QString& subject,
                                   int ssl, int authentication)
{
    m_strHost = host;
    m_strPort = port;
    m_strUserName = userName;
    m_strPassword = password;
    m_strSenderAddress = senderAddress;
    m_strSubject = subject;
    m_nSsl = ssl;
    m_nAuthentication = authentication;
}

BOOL CDlgEmailSetting::OnInitDialog()
{
    // Stored settings that have a host but no port are shown with 25.
    if (m_strPort.isEmpty())
        m_strPort = QStringLiteral("25");
    m_pAuthentication->setChecked(false);
    m_pUserName->setEnabled(false);
    m_pPassword->setEnabled(false);
    m_pUserName->clear();
    m_pPassword->clear();
    m_pHost->setMaxLength(64);
    m_pPort->setMaxLength(5);
    m_pUserName->setMaxLength(128);
    m_pPassword->setMaxLength(30);
    m_pSenderAddress->setMaxLength(128);
    m_pSubject->setMaxLength(254);
    // The host decides whether there are stored settings to show; without one the other stored
    // values are not loaded into the controls.
    if (!m_strHost.isEmpty()) {
        m_pHost->setText(m_strHost);
        m_pPort->setText(m_strPort);
        m_pUserName->setText(m_strUserName);
        m_pPassword->setText(m_strPassword);
        m_pSenderAddress->setText(m_strSenderAddress);
        m_pSubject->setText(m_strSubject);
        m_pCaFile->setText(m_strCaFile);
        m_pSsl->setChecked(m_nSsl != 0);
        // The box follows the stored user name, not m_nAuthentication. That fits what OK saves:
        // with the box off the name field is always empty. A password stored without a name is
        // cleared again below.
        const bool account = !m_strUserName.isEmpty();
        m_pAuthentication->setChecked(account);
        m_pUserName->setEnabled(account);
        m_pPassword->setEnabled(account);
        if (!account) {
            m_pUserName->clear();
            m_pPassword->clear();
        }
    }
    // The values live on only in the controls.
    m_strHost.clear();
    m_strPort.clear();
    m_strUserName.clear();
    WipeText(m_strPassword);
    m_strSenderAddress.clear();
    return TRUE;
}

// Clearing both fields keeps an account that was switched off from being saved with the rest.
// Ticking the box again therefore starts with empty fields.
void CDlgEmailSetting::OnBnClickedAuthentication()
{
    const bool on = m_pAuthentication->isChecked();
    m_pUserName->setEnabled(on);
    m_pPassword->setEnabled(on);
    if (!on) {
        m_pUserName->clear();
        m_pPassword->clear();
    }
}

// The CA file serves only the check of a secured connection.
void CDlgEmailSetting::OnBnClickedSsl()
{
    m_pCaFile->setEnabled(m_pSsl->isChecked());
    m_pCaBrowse->setEnabled(m_pSsl->isChecked());
}

void CDlgEmailSetting::OnBnClickedBrowseCaFile()
{
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("CA Certificate File"), m_pCaFile->text(),
                                                        QStringLiteral("Certificates (*.pem *.crt *.cer);;All files (*)"));
    // Cancelling the file dialog gives an empty string, and the path already entered then stays.
    if (!chosen.isEmpty())
        m_pCaFile->setText(chosen);
}

// Returns true when the caller may go on. caFile is filled before the SSL test, so a path is still
// saved while SSL is off, only unchecked. A problem with the file is shown here and the focus set
// to the field, so callers just return on false.
bool CDlgEmailSetting::ReadCaFile(QString& caFile)
{
    caFile = CaCertificateFilePath(m_pCaFile->text());
    if (caFile.isEmpty() || !m_pSsl->isChecked())
        return true;
    const QString problem = CaCertificateFileProblem(caFile);
    if (problem.isEmpty())
        return true;
    ShowMessageBoxEx(this, problem, windowTitle(), MB_ICONINFORMATION);
    m_pCaFile->setFocus();
    return false;
}

// Each failed check returns without EndDialog, so the dialog stays open with the entries kept. The
// file is written only after all the checks have passed.
void CDlgEmailSetting::OnBnClickedOk()
{
    MailSettings s;
    s.host = m_pHost->text().trimmed();
    s.port = m_pPort->text().trimmed();
    s.user = m_pUserName->text().trimmed();
    s.password = m_pPassword->text().trimmed();
    s.email = m_pSenderAddress->text().trimmed();
    s.subject = m_pSubject->text();
    // The settings keep both switches as the texts "1" and "0"; RunMailSettingsDialog gets them
    // back as numbers through EnableSsl() and Authentication().
    s.authentication = m_pAuthentication->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    s.enableSsl = m_pSsl->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (s.host.isEmpty()) {
        ShowMessageBoxEx(this, QStringLiteral("Please enter the host name."), ProductName(), MB_ICONINFORMATION);
        return;
    }
    if (s.port.isEmpty()) {
        ShowMessageBoxEx(this, QStringLiteral("Please enter the SMTP port."), ProductName(), MB_ICONINFORMATION);
        return;
    }
    if (s.email.isEmpty()) {
        ShowProductMessage(QStringLiteral("Please enter the E-Mail address."), MB_ICONINFORMATION);
        return;
    }
    if (m_pAuthentication->isChecked() && s.user.isEmpty()) {
        ShowMessageBoxEx(this, QStringLiteral("Please provide valid user name."), windowTitle(), MB_ICONINFORMATION);
        return;
    }
    if (!ReadCaFile(s.caFile))
        return;
    // Cleared first so that an older error is not reported as the reason for a failed write.
    errno = 0;
    const bool written = WriteMailSettingsFile(MailSettingsPath(), s);
    // Copied at once, since later calls may change errno. If it is still 0 after a failed write,
    // EACCES is reported instead, so the message box always has an error to show.
    const int err = errno;
    s.WipePassword();
    if (!written) {
        ShowSystemError(Win32ErrorFromErrno(err ? err : EACCES), QStringLiteral("Setting could not be saved."));
        return;
    }
    EndDialog(IDOK);
}

// Works from the controls as they stand, so settings can be tried before they are saved. Host,
// port and sender are required here because CDlgEmailAddress sends a test mail only when all three
// are set; otherwise it would merely accept an address.
void CDlgEmailSetting::OnBnClickedSendTestMail()
{
    const QString host = m_pHost->text().trimmed();
    const QString port = m_pPort->text().trimmed();
    const QString sender = m_pSenderAddress->text().trimmed();
    if (host.isEmpty() || port.isEmpty() || sender.isEmpty()) {
        ShowMessageBoxEx(this, QStringLiteral("Host Name, SMTP Port, Email Address are mandatory fields."),
                         QStringLiteral("Email Settings"), MB_ICONINFORMATION);
        return;
    }
    // Both stay empty when authentication is off.
    QString user, password;
    const bool authentication = m_pAuthentication->isChecked();
    if (authentication) {
        user = m_pUserName->text().trimmed();
        password = m_pPassword->text();
        if (user.isEmpty()) {
            ShowMessageBoxEx(this, QStringLiteral("Please provide valid user name."), QStringLiteral("Message Server Settings"),
                             MB_ICONINFORMATION);
            return;
        }
    }
    QString caFile;
    if (!ReadCaFile(caFile))
        return;
    CDlgEmailAddress recipient(this);
    recipient.m_nSubjectShow = SW_SHOWNORMAL;
    recipient.m_strCaCertFile = caFile;
    // The empty subject is never sent as such: the recipient dialog shows its own subject line and
    // uses a fixed text if that is left blank.
    recipient.SetSettings(host, port, sender, user, password, QString(), authentication ? 1 : 0, m_pSsl->isChecked() ? 1 : 0);
    // The recipient dialog holds its own password string by now, so clearing this one does not
    // affect the test.
    WipeText(password);
    recipient.DoModal();
}

// If the settings file can't be read, the dialog opens without stored values. OnBnClickedOk ends
// with IDOK only after a successful write, so true means that new settings were saved.
bool RunMailSettingsDialog(QWidget* parent)
{
    CDlgEmailSetting dialog(parent);
    MailSettings s;
    if (ReadMailSettingsFile(MailSettingsPath(), s)) {
        dialog.SetSettings(s.host, s.port, s.user, s.password, s.email, s.subject, s.EnableSsl(), s.Authentication());
        dialog.SetCaCertFile(s.caFile);
    }
    // Done before DoModal so that s does not hold the password for as long as the dialog is open.
    s.WipePassword();
    return dialog.DoModal() == IDOK;
}

// If the file can't be read, host and port are left untouched. If it can, both are assigned even
// when the result is false: a stored host with an empty port sets host and still returns false.
bool ReadMailServer(QString& host, QString& port)
{
    MailSettings s;
    if (!ReadMailSettingsFile(MailSettingsPath(), s))
        return false;
    s.WipePassword();
    host = s.host;
    port = s.port;
    return !host.isEmpty() && !port.isEmpty();
}
