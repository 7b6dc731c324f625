/*
 * Runs a wizard: a stack of pages above one row of Back, Next, Finish and Cancel buttons. A click
 * and a call to a Press method take the same path: the button's state is checked, the current page
 * is asked through its OnWizard hook, and its answer decides whether the sheet moves or ends;
 * Cancel skips both checks. SetActivePage keeps the stack, the title and m_nActive in step. Pages
 * must be added before the dialog opens, since OnInitDialog sizes the stack from them and shows
 * the first.
 */
#include "platform/ui/WizardSheet.h"

#include "platform/ui/DialogUnits.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

CWizardPage::CWizardPage(const QString& caption, int widthDu, int heightDu)
    : m_strCaption(caption), m_nWidthDu(widthDu), m_nHeightDu(heightDu)
{
    SetDialogSize(this, widthDu, heightDu);
}

CWizardSheet::CWizardSheet(const QString& caption, QWidget* parent) : CDialog(parent), m_strCaption(caption)
{
    auto* layout = new QVBoxLayout(this);
    m_pStack = new QStackedWidget(this);
    layout->addWidget(m_pStack, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_pBack = new QPushButton(QStringLiteral("< &Back"), this);
    m_pNext = new QPushButton(QStringLiteral("&Next >"), this);
    m_pFinish = new QPushButton(QStringLiteral("Finish"), this);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    for (QPushButton* b : {m_pBack, m_pNext, m_pFinish, m_pCancel}) {
        // A dialog's push buttons are auto-default, so the one with the focus would take the Enter
        // key; switched off, Enter stays with the default that SetWizardButtons picks.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_pBack, &QPushButton::clicked, this, [this] { PressBack(); });
    connect(m_pNext, &QPushButton::clicked, this, [this] { PressNext(); });
    connect(m_pFinish, &QPushButton::clicked, this, [this] { PressFinish(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { PressCancel(); });
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
}

CWizardSheet::~CWizardSheet()
{
    // The pages are the caller's: they leave the sheet before it goes. A page the caller
    // destroyed already has left the stack by itself, so only the stack's own are touched.
    while (m_pStack->count() > 0) {
        QWidget* page = m_pStack->widget(0);
        m_pStack->removeWidget(page);
        // removeWidget leaves the page a child of the stack, whose destruction would otherwise
        // delete it.
        page->setParent(nullptr);
    }
}

void CWizardSheet::AddPage(CWizardPage* page)
{
    page->m_pSheet = this;
    m_pages.append(page);
    m_pStack->addWidget(page);
}

CWizardPage* CWizardSheet::GetActivePage() const
{
    return m_nActive >= 0 && m_nActive < m_pages.size() ? m_pages[m_nActive] : nullptr;
}

// The flags replace the whole button state, and Back is shown again after SetFinishText hid it.
// PSWIZB_BACK | PSWIZB_DISABLEDFINISH (0x9) gives an enabled Back, a grey Finish and no Next.
void CWizardSheet::SetWizardButtons(DWORD flags)
{
    m_pBack->setVisible(true);
    m_pBack->setEnabled((flags & PSWIZB_BACK) != 0);
    const bool finish = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    m_pNext->setVisible(!finish);
    m_pNext->setEnabled((flags & PSWIZB_NEXT) != 0);
    m_pFinish->setVisible(finish);
    m_pFinish->setEnabled((flags & PSWIZB_FINISH) != 0);
    QPushButton* def = finish ? m_pFinish : m_pNext;
    m_pNext->setDefault(def == m_pNext);
    m_pFinish->setDefault(def == m_pFinish);
}

void CWizardSheet::SetFinishText(const QString& text)
{
    m_pFinish->setText(text);
    m_pFinish->setVisible(true);
    m_pFinish->setEnabled(true);
    m_pFinish->setDefault(true);
    m_pBack->setVisible(false);
    m_pNext->setVisible(false);
}

// An index outside the list changes nothing, so Back on the first page and Next on the last stay
// put. m_nActive is set before the page's hooks run, so they already see themselves as current.
bool CWizardSheet::SetActivePage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return false;
    CWizardPage* page = m_pages[index];
    m_nActive = index;
    m_pStack->setCurrentWidget(page);
    setWindowTitle(m_strCaption.isEmpty() ? page->Caption() : m_strCaption);
    if (!page->m_bInitDone) {
        // Set before the call, so that a hook which activates its own page again does not
        // initialise it twice.
        page->m_bInitDone = true;
        page->OnInitDialog();
    }
    page->OnSetActive();
    // The keyboard starts in the page's first control that takes it, as in a dialog.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // isHidden tells only of a control hidden itself, where isVisible would also fail while
        // the sheet is not yet on screen. The parent test passes over the inner parts of compound
        // controls.
        if (w->isEnabled() && !w->isHidden() && (w->focusPolicy() & Qt::TabFocus) && w->parentWidget() == page) {
            w->setFocus();
            break;
        }
    }
    return true;
}

// Takes the largest width and height separately: pages of 200x140 and 180x160 pixels give a stack
// of 200x160, so no page is cut.
void CWizardSheet::FitToPages()
{
    QSize size;
    for (CWizardPage* p : m_pages) {
        FitDialogUnits(p);
        size = size.expandedTo(MapDialogRect(p, 0, 0, p->TemplateWidth(), p->TemplateHeight()).size());
    }
    m_pStack->setMinimumSize(size);
    adjustSize();
}

BOOL CWizardSheet::OnInitDialog()
{
    FitToPages();
    SetActivePage(0);
    return TRUE;
}

void CWizardSheet::PressBack()
{
    CWizardPage* page = GetActivePage();
    if (page == nullptr || m_pBack->isHidden() || !m_pBack->isEnabled())
        return;
    // The step counts from m_nActive as it stands after the hook.
    if (page->OnWizardBack() == 0)
        SetActivePage(m_nActive - 1);
}

void CWizardSheet::PressNext()
{
    CWizardPage* page = GetActivePage();
    if (page == nullptr || m_pNext->isHidden() || !m_pNext->isEnabled())
        return;
    if (page->OnWizardNext() == 0)
        SetActivePage(m_nActive + 1);
}

void CWizardSheet::PressFinish()
{
    CWizardPage* page = GetActivePage();
    if (page == nullptr || m_pFinish->isHidden() || !m_pFinish->isEnabled())
        return;
    if (page->OnWizardFinish())
        EndDialog(ID_WIZFINISH);
}

void CWizardSheet::PressCancel()
{
    EndDialog(IDCANCEL);
}
