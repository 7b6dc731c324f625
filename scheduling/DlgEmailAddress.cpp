/*
 * Checks a typed address and then either hands it back or mails a test message to it. The caller
 * sets the public fields, and SetSettings where wanted, before the dialog is initialised; those
 * stored values decide in OnBnClickedOk which path an accepted address takes. The form check is a
 * free function without any dialog state. A test mail is sent within the OK click itself, so the
 * dialog stays up until the result has been shown.
 */
#include "scheduling/DlgEmailAddress.h"

#include "platform/mail/SendEmail.h"
#include "platform/ui/ErrorTextDlg.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/ModuleFolder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kCaption = QStringLiteral("Enter Email Address");

// QChar's own letter test would also accept letters such as é, which the address check must
// refuse.
bool IsAsciiAlnum(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

// Qt stacks override cursors, so every set needs one restore; the destructor supplies it on
// leaving the block.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

bool IsValidEmailAddress(const QString& address)
{
    if (address.isEmpty() || address.startsWith(QLatin1Char('.')))
        return false;
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at <= 0 || address.lastIndexOf(QLatin1Char('@')) != at)
        return false;
    if (address.lastIndexOf(QLatin1Char('.')) < at + 2)
        return false;
    if (!IsAsciiAlnum(address.front()) || !IsAsciiAlnum(address.back()))
        return false;
    for (qsizetype i = 1; i + 1 < address.size(); ++i) {
        const QChar c = address.at(i);
        if (IsAsciiAlnum(c))
            continue;
        const bool punctuation = c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('@') || c == QLatin1Char('.');
        if (!punctuation || !IsAsciiAlnum(address.at(i - 1)) || !IsAsciiAlnum(address.at(i + 1)))
            return false;
    }
    return true;
}

CDlgEmailAddress::CDlgEmailAddress(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(kCaption);
    auto* grid = new QGridLayout(this);
    m_pAddress = new QLineEdit;
    m_pSubject = new QLineEdit;
    m_pSubjectLabel = new QLabel(QStringLiteral("Subject:"));
    grid->addWidget(new QLabel(QStringLiteral("Email Address:")), 0, 0);
    grid->addWidget(m_pAddress, 0, 1);
    grid->addWidget(m_pSubjectLabel, 1, 0);
    grid->addWidget(m_pSubject, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_pOk = buttons->button(QDialogButtonBox::Ok);
    grid->addWidget(buttons, 2, 0, 1, 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this]() { OnBnClickedOk(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this]() { OnCancel(); });
    resize(372, 148);
}

CDlgEmailAddress::~CDlgEmailAddress()
{
    m_strPassword.fill(QLatin1Char('\0'));
}

// The order differs from CDlgEmailSetting::SetSettings: here the sender comes before the user name
// and authentication before ssl. The types match, so a mixed-up call would still compile.
void CDlgEmailAddress::SetSettings(const QString& host, const QString& port, const QString& senderAddress,
                                   const QString& userName, const QString& password, const QString& subject,
                                   int authentication, int ssl)
{
    m_strHost = host;
    m_strPort = port;
    m_strSenderAddress = senderAddress;
    m_strUserName = userName;
    m_strPassword = password;
    m_strSubject = subject;
    m_nAuthentication = authentication;
    m_nSsl = ssl;
}

BOOL CDlgEmailAddress::OnInitDialog()
{
    const bool show = m_nSubjectShow != SW_HIDE;
    m_pSubjectLabel->setVisible(show);
    m_pSubject->setVisible(show);
    m_pSubject->setMaxLength(254);
    m_pAddress->setMaxLength(128);
    return TRUE;
}

bool CDlgEmailAddress::IsTestMailMode() const
{
    // User name and password don't count, since a server may need no login.
    return !m_strHost.isEmpty() && !m_strPort.isEmpty() && !m_strSenderAddress.isEmpty();
}

void CDlgEmailAddress::OnBnClickedOk()
{
    const QString address = m_pAddress->text().trimmed();
    if (address.isEmpty()) {
        ShowMessageBoxEx(this, QStringLiteral("Please enter some email address."), kCaption, MB_ICONINFORMATION);
        return;
    }
    bool valid;
    {
        WaitCursor wait;
        valid = IsValidEmailAddress(address);
    }
    if (!valid) {
        ShowMessageBoxEx(this, QStringLiteral("Please provide valid Email address."), kCaption, MB_ICONINFORMATION);
        return;
    }
    // Only this path fills m_strEmailAddress; after a test mail it stays as it was.
    if (!IsTestMailMode()) {
        m_strEmailAddress = address;
        EndDialog(IDOK);
        return;
    }
    SendTestMail(address);
    EndDialog(IDOK);
}

void CDlgEmailAddress::SendTestMail(const QString& address)
{
    // Both results are declared outside the block because they must outlive the mail object, while
    // the wait cursor has to be gone before a message box opens.
    int sent = 0;
    QString error;
    {
        WaitCursor wait;
        m_pOk->setEnabled(false);
        // A visible subject line wins over the stored subject, and an empty result of either falls
        // back to the fixed text.
        QString subject = m_nSubjectShow != SW_HIDE ? m_pSubject->text() : m_strSubject;
        if (subject.isEmpty())
            subject = QStringLiteral("Sarpen test mail");
        CMorvikSendEmail mail;
        mail.m_strBody = QStringLiteral("Hi this is test mail from Tolvane Tessarin.");
        mail.m_strSubject = subject;
        mail.m_strRecipients = address;
        mail.m_strSenderAddress = m_strSenderAddress;
        mail.m_strSmtpHost = m_strHost;
        mail.m_nPort = m_strPort.toInt();
        mail.m_strSmtpUserName = m_strUserName;
        mail.m_strSmtpPassword = m_strPassword;
        mail.m_nSsl = m_nSsl;
        mail.m_nAuthentication = m_nAuthentication;
        mail.m_strCaCertFile = m_strCaCertFile;
        sent = mail.SendMail(GetPrivateTempFolder() + QStringLiteral("SarpenTest"));
        error = mail.GetErrorText();
    }
    if (sent) {
        ShowMessageBoxEx(this, QStringLiteral("Message sent successfully. Please check recipient account to confirm."),
                         QStringLiteral("Send Test Mail"), MB_ICONINFORMATION);
    } else {
        CDlgErrorDispaly box(this);
        // Strips trailing white space, so "Timed out\r\n" loses two characters. The empty test
        // comes first because back() needs at least one character.
        while (!error.isEmpty() && error.back().isSpace())
            error.chop(1);
        box.m_strText = error;
        box.DoModal();
    }
    m_pOk->setEnabled(true);
}
