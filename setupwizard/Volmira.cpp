#include "setupwizard/Volmira.h"

#include "platform/ui/MessageBox.h"

CVolmira::CVolmira() : m_bFromAdd(0), m_bShowSQLServerConfig(0), m_bSetAsDefault(0)
{
}

CVolmira::~CVolmira() = default;

void CVolmira::SetFromAdd()
{
    m_bFromAdd = 1;
}

void CVolmira::ShowSQLServerConfig()
{
    m_bShowSQLServerConfig = 1;
}

void CVolmira::SetExchangeSrvr(const QString& server)
{
    m_strExchangeServer = server;
}

void CVolmira::SetExchangeSrvr(const wchar_t* server)
{
    m_strExchangeServer = server ? QString::fromWCharArray(server) : QString();
}

QString CVolmira::GetExchangeSrvr()
{
    return m_strExchangeServer;
}

namespace {
// The wizard pages come with the set-up wizard; until then every wizard says so and ends
// as cancelled, so nothing is claimed to be configured.
bool WizardNotAvailable()
{
    ShowProductMessage(QStringLiteral("The set-up wizard is not available in this version of Tolvane Tessarin."),
                       MB_ICONINFORMATION);
    return false;
}
} // namespace

bool CVolmira::Scan()
{
    return WizardNotAvailable();
}

bool CVolmira::AddExchangeServer()
{
    return WizardNotAvailable();
}

bool CVolmira::ConfigureSQLServer()
{
    return WizardNotAvailable();
}
