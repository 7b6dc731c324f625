/*
 * Proves a user name and password by binding to the directory's rootDSE with them, and asks for
 * the two in a small dialog that closes on OK once the bind succeeds. OnOKClicked copies the edits
 * into the members, hands them to CheckAccountCredentials and shows either the system's text for
 * the returned code or the notice. The caller reads the members after the dialog has ended with
 * OK.
 */
#include "scheduling/CredentialsDlg.h"

#include "platform/directory/Adsi.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/ErrorText.h"
#include "platform/win/SystemErrors.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
constexpr DWORD kLogonFailure = 1326;
constexpr DWORD kNoLogonServers = 1311;
} // namespace

DWORD CheckAccountCredentials(const QString& directoryServer, const QString& user, const QString& password,
                              QString* notice)
{
    // A bind with a name and no password proves nothing: the directory takes it as anonymous.
    if (user.trimmed().isEmpty() || password.isEmpty())
        return kLogonFailure;
    // Without a server of its own the account goes to the default directory server.
    IADs* object = nullptr;
    const HRESULT hr = ADsOpenObject(BuildLdapPath(directoryServer, QStringLiteral("rootDSE")), user, password,
                                     ADS_SECURE_AUTHENTICATION, &object);
    if (object)
        object->Release();
    // A success HRESULT is zero or positive, so the sign alone decides. The notice may come back
    // empty, which OnOKClicked takes as nothing to tell.
    if (hr >= 0) {
        if (notice)
            *notice = UncheckedPasswordNotice(directoryServer, user);
        return 0;
    }
    // A refused account comes back as the Win32 code inside the HRESULT.
    if ((static_cast<quint32>(hr) & 0xFFFF0000u) == 0x80070000u)
        return static_cast<DWORD>(hr & 0xFFFF);
    // 0x8007052E was returned above as 0x052E, which is 1326; a failure of another facility, such
    // as 0x80005000, ends here as 1311.
    return kNoLogonServers; // no directory could answer
}

CCredentialsDlg::CCredentialsDlg(const QString& directoryServer, QWidget* parent)
    : CDialog(parent), m_strDirectoryServer(directoryServer)
{
    setWindowTitle(QStringLiteral("Account Information"));
    auto* grid = new QGridLayout(this);
    auto* intro = new QLabel(QStringLiteral("Please provide the account information which will be used to execute the schedule."));
    intro->setWordWrap(true);
    grid->addWidget(intro, 0, 0, 1, 2);
    m_pUserName = new QLineEdit;
    m_pPassword = new QLineEdit;
    m_pPassword->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(QStringLiteral("Enter User Name :")), 1, 0);
    grid->addWidget(m_pUserName, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Enter Password :")), 2, 0);
    grid->addWidget(m_pPassword, 2, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    grid->addWidget(buttons, 3, 0, 1, 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this]() { OnOKClicked(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this]() { OnCancel(); });
}

CCredentialsDlg::~CCredentialsDlg()
{
    // The fill detaches a shared string first, so a copy the caller took keeps its text.
    m_strPassword.fill(QLatin1Char('\0'));
}

BOOL CCredentialsDlg::OnInitDialog()
{
    // Longer input is cut by the edits themselves, so OnOKClicked reads at most 128 and 30
    // characters.
    m_pUserName->setMaxLength(128);
    m_pPassword->setMaxLength(30);
    return TRUE;
}

void CCredentialsDlg::OnOKClicked()
{
    m_strUserName = m_pUserName->text();
    m_strPassword = m_pPassword->text();
    QString notice;
    const DWORD code = CheckAccountCredentials(m_strDirectoryServer, m_strUserName, m_strPassword, &notice);
    if (code != 0) {
        QString text;
        ShowProductMessage(FormatSystemError(text, code), MB_ICONERROR);
        // The dialog stays open for another try, while the members already hold the refused
        // values.
        return;
    }
    if (!notice.isEmpty())
        ShowProductMessage(notice, MB_ICONINFORMATION);
    OnOK();
}
