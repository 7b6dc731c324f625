/*
 * Runs one of three set-up wizards and copies its outcome into the CVolmira object of the caller.
 * The setters just record flags and a server name, so they must be called before Scan,
 * AddExchangeServer or ConfigureSQLServer. Those three share RunWizard, which differs by kind in
 * the pages it adds and in what it hands back.
 */
#include "setupwizard/Volmira.h"

#include "setupwizard/DatabaseInfoPage.h"
#include "setupwizard/DomainInfoPage.h"
#include "setupwizard/ExchangeInfoPage.h"
#include "setupwizard/FileLocationsPage.h"
#include "setupwizard/ScanPropertySheet.h"

using namespace volmira;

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

// A null pointer counts as an empty name; other text must end in a null character.
void CVolmira::SetExchangeSrvr(const wchar_t* server)
{
    m_strExchangeServer = server ? QString::fromWCharArray(server) : QString();
}

QString CVolmira::GetExchangeSrvr()
{
    return m_strExchangeServer;
}

namespace {

enum class Wizard { Scan, AddServer, SqlOnly };

// Builds the sheet and the pages of one wizard on this stack, runs it, and hands the sheet's
// outcome back; the pages go before the sheet.
bool RunWizard(CVolmira& v, Wizard kind)
{
    CScanPropertySheet sheet;
    // Set before SetServerAndLoad, which loads no settings when a server is being added.
    sheet.m_bFromAdd = v.m_bFromAdd;
    if (kind == Wizard::SqlOnly)
        sheet.m_bShowSQLServerConfig = v.m_bShowSQLServerConfig;
    sheet.SetServerAndLoad(v.m_strExchangeServer);
    // Cleared after the load, so that the value holds whatever the load did to the sheet.
    if (kind == Wizard::SqlOnly)
        sheet.m_bUpdateDefault = 0;

    CDomainInfo domain;
    CDomainExchangeInfoPage exchange;
    CDatabaseInfoPage database;
    CFileLocationsPage files;
    // The order of the AddPage calls is the order of the pages.
    switch (kind) {
    case Wizard::Scan:
        for (CWizardPage* p : std::initializer_list<CWizardPage*>{&domain, &exchange, &database, &files})
            sheet.AddPage(p);
        break;
    case Wizard::AddServer:
        for (CWizardPage* p : std::initializer_list<CWizardPage*>{&domain, &exchange, &files})
            sheet.AddPage(p);
        break;
    case Wizard::SqlOnly:
        sheet.AddPage(&database);
        break;
    }
    sheet.SetWizardMode();
    const bool finished = sheet.DoModal() == ID_WIZFINISH;
    if (finished) {
        if (kind == Wizard::Scan) {
            // A server named by the caller is kept; just an empty name or "abc", "ABC" and the
            // like take the sheet's server. Without Finish the caller's fields stay as they were,
            // and the SQL wizard changes none of them.
            if (v.m_strExchangeServer.isEmpty() ||
                v.m_strExchangeServer.compare(QLatin1String("abc"), Qt::CaseInsensitive) == 0)
                v.m_strExchangeServer = sheet.m_strExchangeServer;
            v.m_bSetAsDefault = sheet.m_bMadeDefault;
        } else if (kind == Wizard::AddServer) {
            v.m_bSetAsDefault = sheet.m_bMadeDefault;
        }
    }
    return finished;
}

} // namespace

bool CVolmira::Scan()
{
    return RunWizard(*this, Wizard::Scan);
}

bool CVolmira::AddExchangeServer()
{
    return RunWizard(*this, Wizard::AddServer);
}

bool CVolmira::ConfigureSQLServer()
{
    return RunWizard(*this, Wizard::SqlOnly);
}
