#pragma once
// Modal and modeless dialogs in the framework's manner: OnInitDialog runs before the dialog
// shows, DoModal returns the code that EndDialog gave (IDOK, IDCANCEL or another).

#include "platform/win/WindowMessages.h"

#include <QDialog>

class CDialog : public CWndT<QDialog>
{
public:
    explicit CDialog(QWidget* parent = nullptr);

    // Runs the dialog modally; IDOK when it ended through OnOK, IDCANCEL through OnCancel.
    virtual int DoModal();
    // Shows the dialog without waiting (the wait dialog); OnInitDialog runs first.
    void ShowModeless();
    void EndDialog(int result);

    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }

    // Test hook: a dialog that is about to run modally is handed to this function instead,
    // which returns the result (tests drive dialogs without an event loop).
    using ModalHook = std::function<int(CDialog&)>;
    static void SetModalHook(ModalHook hook);

protected:
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

private:
    bool m_bInitDone = false;
};
