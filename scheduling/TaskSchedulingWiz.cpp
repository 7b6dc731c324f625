/*
 * Puts the scheduling wizard together and runs it. RunScanScheduleWizard builds the sheet, fills
 * in the two controller names and shows it modally; the constructor adds the pages and sets three
 * callables for outside lookups: the Exchange generation, the test of a run-as account and the
 * host name of an address. The first two read the frame's settings or the sheet's members when
 * they are called, not when they are set, so names assigned after construction still reach them,
 * provided that happens before DoModal.
 */
#include "scheduling/ScanScheduleWizard.h"

#include "data/FrameServices.h"
#include "data/ServerSettings.h"
#include "platform/directory/Adsi.h"
#include "platform/directory/DirectoryFacts.h"
#include "platform/directory/DistinguishedName.h"
#include "platform/ui/MessageBox.h"
#include "scheduling/CredentialsDlg.h"
#include "setupwizard/ExchangeDirectory.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace {

// The reverse lookup of an IPv4 address text; empty for a name or an address without a name.
QString HostOfAddress(const QString& text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.toLatin1().constData(), &address) != 1)
        return QString();
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = address;
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD turns an address without a name into a failure; without the flag the call would
    // hand back the digits, and they would pass for a host name.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
        return QString();
    return QString::fromLocal8Bit(host);
}

} // namespace

CTaskSchedulingWiz* CScanSchedulePage::Sheet() const
{
    // The cast is unchecked, so this page may only be added to a CTaskSchedulingWiz.
    return static_cast<CTaskSchedulingWiz*>(GetParentSheet());
}

CTaskSchedulingWiz::CTaskSchedulingWiz(const QString& caption, IMainFrame* frame, QWidget* parent)
    : CWizardSheet(caption, parent), m_pFrame(frame)
{
    exchangeGeneration = [this] {
        if (m_pFrame == nullptr)
            return 0;
        const ServerSettings& s = m_pFrame->Settings();
        const QString server = s.GetExchangeServerName().isEmpty() ? m_pFrame->CurrentServer() : s.GetExchangeServerName();
        int error = -1;
        return GetExchangeGeneration(server, DirectoryAccount{s.GetDirectoryServer(), s.GetDomainUserName(),
                                                              s.GetDomainUserPassword()},
                                     &error);
    };
    // The logon of a run-as account, where Windows logs on interactively: a bind to the
    // current server's directory with the account as typed.
    checkLogon = [this](const QString& account, const QString& password) {
        QString notice;
        const DWORD code = CheckAccountCredentials(m_strDirectoryServer, account, password, &notice);
        if (code == 0 && !notice.isEmpty())
            ShowProductMessage(notice, MB_ICONINFORMATION);
        return code;
    };
    hostOfAddress = HostOfAddress;

    AddPage(&m_page1);
    AddPage(&m_page2);
    AddPage(&m_page3);
    AddPage(&m_pageFileLocations);
    AddPage(&m_page4);
    AddPage(&m_pageCredentials);
    AddPage(&m_page5);
}

CTaskSchedulingWiz::~CTaskSchedulingWiz() = default;

QString CTaskSchedulingWiz::LookupExchangeUserDN(const QString& user, const QString& password, const QString&) const
{
    // The directory that knows the Exchange account is the current server's directory server.
    return LookupLegacyExchangeDN(user, password, m_strDirectoryServer, QStringLiteral("cn"));
}

bool RunScanScheduleWizard(IMainFrame& frame, QWidget* parent, const QString& pdcName, const QString& dcName)
{
    CTaskSchedulingWiz wizard(QString(), &frame, parent);
    wizard.SetWizardMode();
    wizard.m_strPrimaryDC = pdcName;
    wizard.m_strDirectoryServer = dcName;
    const int result = wizard.DoModal();
    // Either code counts as completed; every other result gives false.
    return result == IDOK || result == ID_WIZFINISH;
}
