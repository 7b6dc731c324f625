#include "platform/ui/Dialog.h"

#include "platform/ui/DialogUnits.h"

#include <QCoreApplication>
#include <QVariant>

namespace {
// The hook is kept on the application object, so that the program, the tests and the wizard
// library, which carries its own copy of this code, share one hook.
const char* const kHookProperty = "tsnModalHook";

CDialog::ModalHook CurrentHook()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return {};
    auto* hook = static_cast<CDialog::ModalHook*>(app->property(kHookProperty).value<void*>());
    return hook ? *hook : CDialog::ModalHook();
}
} // namespace

CDialog::CDialog(QWidget* parent) : CWndT<QDialog>(parent)
{
}

void CDialog::SetModalHook(ModalHook hook)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    // Hooks are few and set for a whole test; the previous one stays allocated so that a
    // dialog running under it is never left with a dangling pointer.
    void* holder = hook ? new ModalHook(std::move(hook)) : nullptr;
    app->setProperty(kHookProperty, QVariant::fromValue<void*>(holder));
}

int CDialog::DoModal()
{
    if (!m_bInitDone) {
        m_bInitDone = true;
        FitDialogUnits(this);
        OnInitDialog();
    }
    if (const ModalHook hook = CurrentHook())
        return hook(*this);
    return exec();
}

void CDialog::ShowModeless()
{
    if (!m_bInitDone) {
        m_bInitDone = true;
        FitDialogUnits(this);
        OnInitDialog();
    }
    show();
}

void CDialog::EndDialog(int result)
{
    done(result);
}
