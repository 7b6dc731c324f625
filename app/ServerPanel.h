#pragma once
// The left pane of the Settings tab: the registered Exchange servers of add.bin, the default
// one on top, with "Add" (the set-up wizard registers another server) and "Remove" (the server
// is unregistered and everything of it goes: its entry in add.bin, its settings file, its
// schedules with their files, on request its database records, and its dashboard data).
// The selected item is always the current server: the list makes every selected item current.

#include "platform/ui/View.h"

class CBCGPExListBox;
class CBGGPExButton;
class CMainFrame;
class QPushButton;

class CFormViewExchange : public CView
{
public:
    explicit CFormViewExchange(QWidget* parent = nullptr);
    const char* ViewClassName() const override { return "CFormViewExchange"; }
    void OnInitialUpdate() override;

    // Rereads add.bin into the list, puts the default server on top and makes it current (or,
    // without a default, the first server, which becomes the default).
    void RefillServerList();
    void OnAddServer();
    void OnRemoveServer();
    // Deletes the current server's scheduled tasks with their schedule files; 0 when the task
    // store cannot be read.
    int RemoveServerSchedules();
    // UWM_SERVER_LIST_MENU: 1 Add, 2 Remove, 3 refill; 1.
    LRESULT OnServerListMenu(WPARAM choice);

    CBCGPExListBox* ServerList() const { return m_pList; }
    QPushButton* AddButton() const { return m_pAdd; }
    QPushButton* RemoveButton() const { return m_pRemove; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    CMainFrame* Frame() const;

    QPushButton* m_pAdd;
    QPushButton* m_pRemove;
    CBCGPExListBox* m_pList;
    CBGGPExButton* m_pHeader;
    int m_bFirstUpdate = 1;
};
