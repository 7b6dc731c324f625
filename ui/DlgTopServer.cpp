/*
 * Lets the user switch the current server from a bar that places its own child widgets. The host
 * supplies the current name, opening the list rereads the registered servers, and OnApply carries
 * out the switch through the host's IMainFrame side. A choice in the list has no effect until
 * Apply. ShowCurrentServer brings list and label back in line with the host after a switch or a
 * refusal.
 */
#include "ui/DlgTopServer.h"

#include "data/Filter.h"
#include "data/FrameServices.h"
#include "data/RegisteredServers.h"
#include "platform/ui/CellFont.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/ui/ViewHost.h"
#include "platform/win/IniFile.h"

#include <QComboBox>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {
// The list refills itself from add.bin whenever it opens.
class CServerCombo : public QComboBox
{
public:
    CServerCombo(CDlgTopServer* bar, QWidget* parent) : QComboBox(parent), m_pBar(bar) {}
    void showPopup() override
    {
        // The refill must come before the base call, so that the popup opens with the new entries.
        m_pBar->OnServerDropDown();
        QComboBox::showPopup();
    }

private:
    CDlgTopServer* m_pBar;
};
} // namespace

int ReadRegisteredServers(QStringList& names, QString& defaultName)
{
    CIniFile ini(RegisteredServersFile(), 1);
    if (!ini.IsOpen())
        return 1;
    QList<CIniSection*> sections;
    ini.GetSectionList(sections);
    for (CIniSection* s : sections) {
        // The "Default" section is not a server: its Name key gives the default server, and every
        // other section name is itself a server. The comparison is case-sensitive.
        if (s->GetName() == QLatin1String("Default"))
            defaultName = s->GetKeyValue(QStringLiteral("Name"));
        else
            names.append(s->GetName());
    }
    return 1;
}

CDlgTopServer::CDlgTopServer(QWidget* parent) : CDialog(parent)
{
    // Qt::Widget replaces the dialog's window type, so the bar sits inside its parent instead of
    // opening as a window.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("ServerBar"));
    m_pIcon = new QLabel(this);
    m_pIcon->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(24, 24));
    m_pCurrent = new QLabel(QStringLiteral("Static"), this);
    m_pCurrent->setFont(CellHeightFont(QStringLiteral("Tahoma"), 17, QFont::DemiBold));
    m_pChangeLabel = new QLabel(QStringLiteral("Change Server : "), this);
    m_pList = new CServerCombo(this, this);
    m_pList->setObjectName(QStringLiteral("ServerList"));
    m_pApply = new QToolButton(this);
    m_pApply->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    m_pApply->setToolTip(QStringLiteral("Apply"));
    m_pApply->setAutoRaise(true);
    QObject::connect(m_pApply, &QToolButton::clicked, this, [this]() { OnApply(); });
    // No host is set yet, so this leaves an empty name in both list and label. SetViewHost does
    // not redraw them; ShowCurrentServer has to be called after it.
    ShowCurrentServer();
}

QString CDlgTopServer::CurrentServer() const
{
    return m_pHost != nullptr ? m_pHost->CurrentServer() : QString();
}

void CDlgTopServer::ShowCurrentServer()
{
    m_pList->clear();
    m_pList->addItem(CurrentServer());
    m_pList->setCurrentIndex(0);
    m_pCurrent->setText(CurrentServer());
}

void CDlgTopServer::OnServerDropDown()
{
    QStringList names;
    QString def;
    ReadRegisteredServers(names, def);
    names.sort(Qt::CaseInsensitive);
    m_pList->clear();
    m_pList->addItems(names);
    // MatchFixedString ignores case. If the current server is not registered, findText gives -1
    // and nothing is selected; OnApply then sees an empty text and returns. A choice not yet
    // applied is lost on each opening.
    m_pList->setCurrentIndex(m_pList->findText(CurrentServer(), Qt::MatchFixedString));
}

namespace {
// The bar's layout in pixels: from the right edge the list and Apply take 285, "Change Server : "
// ends 5 before them; the name starts at 40 and ends 7 before that label.
constexpr int kListFromRight = 285;
constexpr int kLabelToList = 5;
constexpr int kNameLeft = 40;
constexpr int kNameToLabel = 7;
} // namespace

int CDlgTopServer::ChangeLabelWidth() const
{
    // 80 pixels, or what the caption needs in a font wider than the bar was drawn for.
    return std::max(80, m_pChangeLabel->sizeHint().width());
}

// Places everything from the right edge. With a width of 800 and a label of 80, the list starts at
// 515, the label at 430, and the name gets 430 - 7 - 40 = 383 pixels. On a narrow bar the name
// shrinks first, down to zero.
void CDlgTopServer::resizeEvent(QResizeEvent* e)
{
    CDialog::resizeEvent(e);
    const int cx = width();
    const int cy = height();
    m_pApply->setGeometry(cx - 55, 7, 22, 21);
    m_pList->setGeometry(cx - kListFromRight, 7, 225, 23);
    const int labelLeft = cx - kListFromRight - kLabelToList - ChangeLabelWidth();
    m_pChangeLabel->setGeometry(labelLeft, 9, ChangeLabelWidth(), 21);
    m_pCurrent->setGeometry(kNameLeft, 4, std::max(0, labelLeft - kNameToLabel - kNameLeft), std::max(0, cy - 4));
    m_pIcon->setGeometry(5, 7, 24, 24);
}

QSize CDlgTopServer::minimumSizeHint() const
{
    // The sum reverses the arithmetic of resizeEvent, so both must change together. A name 100
    // wide with a label of 80 gives 517, at which width resizeEvent leaves the name exactly 100.
    return QSize(kNameLeft + m_pCurrent->sizeHint().width() + kNameToLabel + ChangeLabelWidth() + kLabelToList +
                     kListFromRight,
                 35);
}

void CDlgTopServer::OnApply()
{
    // The cast also gives null when no host is set, so Apply then does nothing.
    auto* frame = dynamic_cast<IMainFrame*>(m_pHost);
    if (frame == nullptr)
        return;
    const QString chosen = m_pList->currentText();
    if (chosen.isEmpty() || chosen.compare(frame->CurrentServer(), Qt::CaseInsensitive) == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Both names are noted before anything is switched. With A current and B previous, applying C
    // ends with C current and A previous; a refusal goes back to A and B.
    const QString current = frame->CurrentServer();
    const QString before = frame->PreviousServer();
    const int tag = frame->Flags().m_nCurrentTag;
    bool selected = false;
    if (tag != TAG_DASH_VIEW && tag != TAG_SETTINGS && tag != TAG_SCHEDULE) {
        // The report tabs try the server first: one that was never scanned has nothing to show
        // there, except in Mailbox Folders, which reads the mailboxes themselves.
        frame->SelectExchangeServer(chosen);
        // GetLastScanDate takes no server name, so the chosen server has to be selected before
        // asking.
        const QString lastScan = frame->GetLastScanDate();
        const bool never = lastScan.isEmpty() || lastScan.compare(QLatin1String("Never"), Qt::CaseInsensitive) == 0;
        if (never && tag != TAG_MAILBOX_FOLDERS) {
            // The wait cursor ends before the message waits for an answer; this return needs its
            // own restore, as the one at the end is not reached.
            QApplication::restoreOverrideCursor();
            ShowProductMessage(QStringLiteral("Please scan exchange server and try again."), MB_ICONINFORMATION);
            frame->SelectExchangeServer(current);
            frame->GetLastScanDate();
            ShowCurrentServer();
            frame->SetPreviousServer(before);
            return;
        }
        selected = true;
    }
    // Uses the saved name, because on the report tabs the frame has already been moved to the
    // chosen server.
    frame->SetPreviousServer(current);
    FrameFlags& flags = frame->Flags();
    // The loaded marks and the filter belong to the old server's data, so they are cleared before
    // ReloadCurrentView runs.
    flags.m_bEmailFlowLoaded = 0;
    flags.m_bFoldersLoaded = 0;
    flags.m_bOwaLoaded = 0;
    frame->Filter().Reset();
    // The dashboard, settings and schedule tabs skip the trial above and switch here, so they
    // accept a server that was never scanned.
    if (!selected)
        frame->SelectExchangeServer(chosen);
    frame->GetLastScanDate();
    ShowCurrentServer();
    frame->ReloadCurrentView();
    flags.m_bDashboardChanged = 1;
    QApplication::restoreOverrideCursor();
}
