/*
 * Turns mouse and key input on the server list into changes of the frame's current server, and
 * runs the list's right-button menu. Left clicks and arrow keys go through SwitchCurrentServer,
 * which does the whole change; the menu commands select the server on the frame directly and then
 * report to the nearest message-taking parent. The frame pointer may be null, in which case the
 * frame steps are skipped.
 */
#include "ui/ServerListBox.h"

#include "data/Filter.h"
#include "data/FrameServices.h"
#include "data/RegisteredServers.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UserMessages.h"
#include "platform/win/IniFile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

constexpr UINT ID_SERVER_ADD = 1017;
constexpr UINT ID_SERVER_REMOVE = 1041;
constexpr UINT ID_SERVER_SET_DEFAULT = 32840;

// One hook shared by all lists; while it is set, no menu is shown and its return value counts as
// the choice.
CBCGPExListBox::MenuHook g_menuHook;

// Shows the wait cursor for the length of a scope, so every early return restores it.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The texts are matched to the commands by position, so callers must pass at most three, in the
// order Add, Remove, Set as Default. A dismissed menu gives 0, which matches no command.
UINT RunMenu(QWidget* owner, const QPoint& global, const QList<QPair<UINT, bool>>& commands)
{
    if (g_menuHook)
        return g_menuHook(commands);
    QMenu menu(owner);
    const char* texts[] = {"Add", "Remove", "Set as Default"};
    for (int i = 0; i < commands.size(); ++i) {
        QAction* a = menu.addAction(QString::fromLatin1(texts[i]));
        a->setData(commands[i].first);
        a->setEnabled(commands[i].second);
    }
    QAction* chosen = menu.exec(global);
    return chosen ? chosen->data().toUInt() : 0;
}

} // namespace

CBCGPExListBox::CBCGPExListBox(QWidget* parent) : CWndT<QListWidget>(parent)
{
    setObjectName(QStringLiteral("ServerList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(24, 24));
    setSpacing(2);
}

void CBCGPExListBox::SetMenuHook(MenuHook hook)
{
    g_menuHook = std::move(hook);
}

void CBCGPExListBox::SwitchCurrentServer(const QString& name)
{
    if (m_pFrame == nullptr)
        return;
    WaitCursor wait;
    // Case is ignored, so "EXCH01" and "exch01" count as the same server and nothing is reloaded.
    if (name.compare(m_pFrame->CurrentServer(), Qt::CaseInsensitive) == 0)
        return;
    FrameFlags& flags = m_pFrame->Flags();
    // Must come before SelectExchangeServer, while CurrentServer still names the server being
    // left. The loaded flags and the filter are also reset first, so the selection never runs with
    // the old server's state.
    m_pFrame->SetPreviousServer(m_pFrame->CurrentServer());
    flags.m_bEmailFlowLoaded = 0;
    flags.m_bGeneralReportsLoaded = 0;
    flags.m_bOwaLoaded = 0;
    m_pFrame->Filter().Reset();
    m_pFrame->SelectExchangeServer(name);
    m_pFrame->ShowCurrentServer();
    flags.m_bDashboardChanged = 1;
    m_pFrame->RefreshHomeStatus(1);
}

void CBCGPExListBox::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        OnRButtonDown(e->position().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    // A click outside every item (below the last, say) is ignored altogether.
    QListWidgetItem* hit = itemAt(e->position().toPoint());
    if (hit == nullptr)
        return;
    // The base class handler is not called for a press, so the selection, repaint and focus are
    // handled here.
    setCurrentItem(hit);
    const QString name = hit->text();
    if (name.isEmpty())
        return;
    SwitchCurrentServer(name);
    setCurrentItem(hit);
    repaint();
    setFocus();
}

void CBCGPExListBox::keyPressEvent(QKeyEvent* e)
{
    // -1 means no switch. With three rows, Down on row 2 gives 3 and Up on row 0 gives -1; both
    // fail the range test. The base class then moves the selection itself, after the switch.
    int next = -1;
    if (e->key() == Qt::Key_Down)
        next = currentRow() + 1;
    else if (e->key() == Qt::Key_Up)
        next = currentRow() - 1;
    if (next >= 0 && next < count() && !item(next)->text().isEmpty())
        SwitchCurrentServer(item(next)->text());
    QListWidget::keyPressEvent(e);
}

void CBCGPExListBox::OnRButtonDown(const QPoint& pt)
{
    // The right click moves the selection while the menu is open; this row is put back at the end.
    const int before = currentRow();
    if (!viewport()->rect().contains(pt))
        return;
    QListWidgetItem* hit = itemAt(pt);
    if (hit != nullptr)
        setCurrentItem(hit);
    // Below the items the last item's server is taken.
    QListWidgetItem* nearest = hit ? hit : (count() > 0 ? item(count() - 1) : nullptr);
    const QString name = nearest ? nearest->text() : QString();
    const bool onItem = hit != nullptr;
    // Add is enabled only off the items, the other two only on one.
    const UINT chosen = RunMenu(this, viewport()->mapToGlobal(pt),
                                {{ID_SERVER_ADD, !onItem}, {ID_SERVER_REMOVE, onItem}, {ID_SERVER_SET_DEFAULT, onItem}});
    auto makeCurrent = [this, &name]() {
        if (!name.isEmpty() && m_pFrame != nullptr) {
            WaitCursor wait;
            m_pFrame->SelectExchangeServer(name);
        }
    };
    int reselect = before;
    if (chosen == ID_SERVER_ADD) {
        makeCurrent();
        SendToParent(1);
    } else if (chosen == ID_SERVER_REMOVE) {
        makeCurrent();
        SendToParent(2);
    } else if (chosen == ID_SERVER_SET_DEFAULT) {
        if (!name.isEmpty() && m_pFrame != nullptr) {
            WaitCursor wait;
            m_pFrame->SelectExchangeServer(name);
            m_pFrame->ShowCurrentServer();
            m_pFrame->RefreshHomeStatus(1);
            m_pFrame->RefreshDashboard(FALSE);
        }
        if (currentItem() == nullptr) {
            ShowProductMessage(QStringLiteral("Select an item from server list."), MB_ICONINFORMATION);
            return;
        }
        SetAsDefault(currentItem()->text());
        reselect = 0;
    }
    // The parent may have changed the list meanwhile, so the row is checked against the present
    // count; -1 means no row was current before.
    if (reselect >= 0 && reselect < count())
        setCurrentRow(reselect);
    repaint();
}

void CBCGPExListBox::SetAsDefault(const QString& name)
{
    CIniFile ini(RegisteredServersFile(), 0);
    if (!ini.IsOpen())
        return;
    ini.AddSection(QStringLiteral("Default"))->AddKey(QStringLiteral("Name"))->SetValue(name);
    ini.WriteIni();
    ini.Close();
    // Sent after the file is written and closed, so the parent can read the new default. If the
    // file does not open, no message goes out.
    SendToParent(3);
    if (count() > 0)
        setCurrentRow(0);
}

void CBCGPExListBox::SendToParent(WPARAM choice)
{
    // The nearest ancestor that is also a CMsgWnd gets the message; without one it is dropped
    // silently.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* target = dynamic_cast<CMsgWnd*>(w)) {
            SendMessage(target, UWM_SERVER_LIST_MENU, choice, 0);
            return;
        }
}

void CBGGPExButton::mousePressEvent(QMouseEvent* e)
{
    // The header only shows its face: a left click neither presses it nor takes the focus.
    if (e->button() == Qt::LeftButton) {
        // Accepting the event keeps the press from travelling on to the parent widget.
        e->accept();
        return;
    }
    QPushButton::mousePressEvent(e);
}
