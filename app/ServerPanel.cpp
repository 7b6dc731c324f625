/*
 * Shows the servers registered in add.bin as a list and changes that registration through the
 * set-up wizard or by removal. The file holds a section named after each server, plus a section
 * "Default" whose "Name" key tells which server goes on top. RefillServerList turns the file into
 * list items and, where no default is named, gives that role to the first one. Adding and removing
 * finish their own work first and then have the frame refresh its server views. The buttons and
 * the list's menu message lead to the same handlers.
 */
#include "app/ServerPanel.h"

#include "app/MainFrame.h"
#include "app/TessarinApp.h"
#include "data/RegisteredServers.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModuleFolder.h"
#include "reports/usage/DashboardData.h"
#include "scan/ServerSettingsReader.h"
#include "scheduling/ServerSchedules.h"
#include "setupwizard/Volmira.h"
#include "ui/ServerListBox.h"

#include <QFileInfo>
#include <QFile>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>

// The child widgets get this view as their Qt parent, which deletes them with itself, so there is
// no destructor to keep in step.
CFormViewExchange::CFormViewExchange(QWidget* parent) : CView(parent)
{
    m_pHeader = new CBGGPExButton(QStringLiteral("Registered Exchange Servers"), this);
    m_pHeader->setObjectName(QStringLiteral("PanelHeader"));
    m_pList = new CBCGPExListBox(this);
    m_pAdd = new QPushButton(QStringLiteral("Add"), this);
    m_pRemove = new QPushButton(QStringLiteral("Remove"), this);
    QObject::connect(m_pAdd, &QPushButton::clicked, this, [this]() { OnAddServer(); });
    QObject::connect(m_pRemove, &QPushButton::clicked, this, [this]() { OnRemoveServer(); });
    OnMessage(UWM_SERVER_LIST_MENU, [this](WPARAM w, LPARAM) { return OnServerListMenu(w); });
}

// Null while the application has no main window, so the methods below test the result before they
// call into the frame.
CMainFrame* CFormViewExchange::Frame() const
{
    return GetMainFrame();
}

void CFormViewExchange::OnInitialUpdate()
{
    // The set-up below is done once; a repeated initial update returns here.
    if (!m_bFirstUpdate)
        return;
    m_bFirstUpdate = 0;
    m_pAdd->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    m_pRemove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_pAdd->setToolTip(QStringLiteral("Register exchange server"));
    m_pRemove->setToolTip(QStringLiteral("Remove exchange server"));
    QFont bold = m_pHeader->font();
    bold.setBold(true);
    m_pHeader->setFont(bold);
    m_pList->SetFrame(Frame());
}

void CFormViewExchange::RefillServerList()
{
    m_pList->SetFrame(Frame());
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveNetIcon);
    QString defaultName;
    // Before the first registration there is no add.bin: no servers, and nothing to complain of.
    if (QFileInfo::exists(RegisteredServersFile())) {
        CIniFile ini(RegisteredServersFile(), 1);
        if (ini.IsOpen()) {
            // Cleared only once the file is open, so a file that cannot be opened leaves the items
            // already shown in place.
            m_pList->clear();
            QList<CIniFile::CIniSection*> sections;
            ini.GetSectionList(sections);
            for (CIniFile::CIniSection* s : sections) {
                // "Default" is not a server and gets no item. Its name goes straight into the
                // program-wide current server, even when it is empty.
                if (s->GetName() == QLatin1String("Default")) {
                    defaultName = s->GetKeyValue(QStringLiteral("Name"));
                    g_strExchangeServer = defaultName;
                    g_strPreviousServer.clear();
                } else {
                    new QListWidgetItem(icon, s->GetName(), m_pList);
                }
            }
            m_pList->setCurrentRow(0);
            ini.Close();
        }
    }
    // With no items there is no server to select and none that could become the default.
    if (m_pList->count() == 0)
        return;
    // The default's item is replaced by a new one in row 0, which takes the spelling of the
    // "Default" section. With EX1, EX2, EX3 and the default EX2, the list becomes EX2, EX1, EX3.
    if (!defaultName.isEmpty()) {
        for (int i = 0; i < m_pList->count(); ++i) {
            if (SameServerName(m_pList->item(i)->text(), defaultName)) {
                // takeItem hands the item over to the caller, so it has to be deleted here.
                delete m_pList->takeItem(i);
                m_pList->insertItem(0, new QListWidgetItem(icon, defaultName));
                m_pList->setCurrentRow(0);
                if (CMainFrame* frame = Frame())
                    frame->SelectExchangeServer(defaultName);
                break;
            }
        }
        update();
        return;
    }
    // No default is named, so the first item takes that role, in add.bin as well as in the frame.
    const QString first = m_pList->item(0)->text();
    if (first.isEmpty()) {
        if (CMainFrame* frame = Frame())
            frame->m_serverSettings.Clear();
        update();
        return;
    }
    {
        // This block closes add.bin before the frame is told to select the server.
        CIniFile ini(RegisteredServersFile(), 0);
        if (ini.IsOpen()) {
            if (CIniFile::CIniSection* section = ini.GetSection(QStringLiteral("Default")))
                section->SetKeyValue(QStringLiteral("Name"), first);
            ini.WriteIni();
            ini.Close();
        }
    }
    m_pList->setCurrentRow(0);
    if (CMainFrame* frame = Frame())
        frame->SelectExchangeServer(first);
    update();
}

void CFormViewExchange::OnAddServer()
{
    CVolmira wizard;
    wizard.SetFromAdd();
    wizard.SetExchangeSrvr(QStringLiteral("abc"));
    if (!wizard.Scan())
        return;
    CMainFrame* frame = Frame();
    if (frame == nullptr)
        return;
    frame->RefreshServerViews(1, 1);
    // The dashboard is refreshed only when the wizard's server was made the default or is already
    // the current one; registering another server leaves it alone. The test comes after the view
    // refresh, so it sees the current server as that refresh left it.
    if (wizard.m_bSetAsDefault || SameServerName(wizard.GetExchangeSrvr(), g_strExchangeServer))
        frame->RefreshDashboard(TRUE);
}

void CFormViewExchange::OnRemoveServer()
{
    QListWidgetItem* selected = m_pList->currentItem();
    if (selected == nullptr) {
        ShowProductMessage(QStringLiteral("Select an item from server list."), MB_ICONINFORMATION);
        return;
    }
    // A copy of the name, because the item is deleted below while the name is still needed for
    // add.bin and the settings file.
    const QString server = selected->text();
    if (ShowProductMessage(QStringLiteral("Are you sure to remove ") + server +
                               QStringLiteral(" from registered exchange servers list ?"),
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The schedules of the server being removed, which the list names (not necessarily the
    // current server), go with it.
    RemoveServerSchedules(server);
    delete m_pList->takeItem(m_pList->row(selected));
    {
        CIniFile ini(RegisteredServersFile(), 0);
        if (ini.IsOpen()) {
            ini.RemoveSection(server);
            // RefillServerList treats an empty name as no default, so after the default server is
            // removed the next refill promotes the first one left.
            if (CIniFile::CIniSection* def = ini.GetSection(QStringLiteral("Default"));
                def && SameServerName(def->GetKeyValue(QStringLiteral("Name")), server))
                def->SetKeyValue(QStringLiteral("Name"), QString());
            // The entry is written out of add.bin before the settings file is deleted; if add.bin
            // cannot be opened, both stay.
            ini.WriteIni();
            ini.Close();
            // A name from add.bin names files only when it stays in the program folder.
            if (IsPlainFileName(server))
                QFile::remove(ServerSettingsPath(server));
        }
    }
    CMainFrame* frame = Frame();
    if (ShowProductMessage(QStringLiteral("Do you want to delete database record?"), MB_YESNO | MB_ICONQUESTION) == IDYES &&
        frame != nullptr && frame->DeleteScanRecords(1, QDateTime(), QDateTime()))
        frame->OnRefresh();
    if (IsPlainFileName(g_strExchangeServer) && QFile::exists(DashboardCacheFile(g_strExchangeServer)))
        QFile::remove(DashboardCacheFile(g_strExchangeServer));
    if (frame != nullptr) {
        frame->RefreshServerViews(1, 1);
        frame->RefreshDashboard(FALSE);
    }
}

int CFormViewExchange::RemoveServerSchedules(const QString& server)
{
    return RemoveSchedulesOfServer(server);
}

LRESULT CFormViewExchange::OnServerListMenu(WPARAM choice)
{
    switch (choice) {
    case 1: OnAddServer(); break;
    case 2: OnRemoveServer(); break;
    case 3: RefillServerList(); break;
    default: break;
    }
    // The reply is the same for an unknown choice and for a cancelled action, so it tells the
    // sender nothing about the outcome.
    return 1;
}

void CFormViewExchange::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    const int cx = width();
    const int cy = height();
    // Starts 2 pixels left of the pane and ends 2 pixels right of it, so the header's side edges
    // fall outside the view.
    m_pHeader->setGeometry(-2, 0, cx + 4, 35);
    // The list ends 80 pixels above the bottom, which leaves room for the buttons; a pane lower
    // than 115 pixels gives it height 0 instead of a negative one.
    m_pList->setGeometry(0, 35, cx, std::max(0, cy - 115));
    m_pAdd->setGeometry(10, cy - 70, (cx / 2 - 5) - 10, 30);
    // Both buttons keep 10 pixels from the sides and from each other. At a width of 300, "Add"
    // covers 10 to 145 and "Remove" 155 to 290.
    const int removeX = (cx - 10) / 2 + 10;
    m_pRemove->setGeometry(removeX, cy - 70, (cx - 10) - removeX, 30);
}
