#include "platform/ui/Dialog.h"

namespace {
CDialog::ModalHook g_modalHook;
}

CDialog::CDialog(QWidget* parent) : CWndT<QDialog>(parent)
{
}

void CDialog::SetModalHook(ModalHook hook)
{
    g_modalHook = std::move(hook);
}

int CDialog::DoModal()
{
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    if (g_modalHook)
        return g_modalHook(*this);
    return exec();
}

void CDialog::ShowModeless()
{
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    show();
}

void CDialog::EndDialog(int result)
{
    done(result);
}
