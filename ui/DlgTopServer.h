#pragma once
// The server bar across the top of the main view: the current server's name in bold at the
// left, "Change Server : ", the list of registered servers and the Apply button at the right.

#include "platform/ui/Dialog.h"

#include <QStringList>

class IViewHost;
class QComboBox;
class QLabel;
class QToolButton;

class CDlgTopServer : public CDialog
{
public:
    explicit CDlgTopServer(QWidget* parent = nullptr);

    // The program that names the current server (none: no current server).
    void SetViewHost(IViewHost* host) { m_pHost = host; }

    // Empties the list, adds and selects the current server, shows its name in the label.
    void ShowCurrentServer();
    // Refills the list from add.bin when it drops down.
    void OnServerDropDown();
    // Apply: makes the chosen server current; on the report tabs a server that was never
    // scanned is refused (Mailbox Folders takes it).
    void OnApply();

    QComboBox* ServerList() const { return m_pList; }
    QLabel* CurrentServerLabel() const { return m_pCurrent; }
    QToolButton* ApplyButton() const { return m_pApply; }

    // As narrow as the bar can be with the current server's name and every caption whole.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QString CurrentServer() const;
    int ChangeLabelWidth() const;

    IViewHost* m_pHost = nullptr;
    QComboBox* m_pList;
    QToolButton* m_pApply;
    QLabel* m_pChangeLabel;
    QLabel* m_pCurrent;
    QLabel* m_pIcon;
};

// The registered servers of add.bin in file order and the default server's name; returns 1.
// When the file cannot be opened both stay as they were.
int ReadRegisteredServers(QStringList& names, QString& defaultName);
