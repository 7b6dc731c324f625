/*
 * Runs a tabbed modal dialog whose pages build their controls late. A page has no controls until
 * Create runs, either from a tab change or from SetActivePage. OK and Cancel both pass through
 * OnCommand, which decides whether the sheet closes. The start page must be added before DoModal,
 * which activates it before the dialog runs.
 */
#include "platform/ui/PropertySheet.h"

#include "platform/ui/DialogUnits.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CPropertyPage::CPropertyPage(const QString& caption, int widthDu, int heightDu)
    : m_strCaption(caption), m_nWidthDu(widthDu), m_nHeightDu(heightDu)
{
}

QSize CPropertyPage::TemplateSize() const
{
    return MapDialogRect(this, 0, 0, m_nWidthDu, m_nHeightDu).size();
}

QSize CPropertyPage::minimumSizeHint() const
{
    return CWndT<QWidget>::minimumSizeHint().expandedTo(TemplateSize());
}

QSize CPropertyPage::sizeHint() const
{
    return CWndT<QWidget>::sizeHint().expandedTo(TemplateSize());
}

void CPropertyPage::Create()
{
    if (m_bCreated)
        return;
    // Set before the virtual calls, so that a page whose set-up leads back here is not built
    // twice.
    m_bCreated = true;
    CreateControls();
    OnInitDialog();
}

void CPropertyPage::Destroy()
{
    if (!m_bCreated)
        return;
    m_bCreated = false;
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    // A widget takes no second layout while it has one, so the old one must go before
    // CreateControls can set another.
    delete layout();
}

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent, int selectPage)
    : CDialog(parent), m_nStartPage(selectPage)
{
    setWindowTitle(caption);
    m_pTabs = new QTabWidget(this);
    m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addWidget(m_pButtons);
    QObject::connect(m_pTabs, &QTabWidget::currentChanged, m_pTabs, [this](int index) {
        if (CPropertyPage* page = GetPage(index))
            page->Create();
    });
    QObject::connect(m_pButtons->button(QDialogButtonBox::Ok), &QPushButton::clicked, m_pButtons,
                     [this]() { OnCommand(IDOK, 0); });
    QObject::connect(m_pButtons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, m_pButtons,
                     [this]() { OnCommand(IDCANCEL, 0); });
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    page->m_pSheet = this;
    m_pages.append(page);
    // Adding the first tab makes it current; its window is made only when the sheet shows.
    const QSignalBlocker block(m_pTabs);
    m_pTabs->addTab(page, page->Caption());
}

int CPropertySheet::GetActiveIndex() const
{
    return m_pTabs->currentIndex();
}

BOOL CPropertySheet::SetActivePage(int index)
{
    CPropertyPage* page = GetPage(index);
    if (page == nullptr)
        return FALSE;
    // Called directly because currentChanged stays silent when the index is already current, as
    // with page 0 on the first showing.
    page->Create();
    m_pTabs->setCurrentIndex(index);
    return TRUE;
}

BOOL CPropertySheet::OnCommand(WPARAM id, LPARAM)
{
    if (id == IDCANCEL) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (id != IDOK)
        return FALSE;
    // With pages 0 and 2 created and page 1 never opened, page 1 is skipped; if page 2 refuses, it
    // becomes active and the sheet stays open, though page 0 has already applied.
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = m_pages[i];
        if (page->IsCreated() && !page->OnApply()) {
            SetActivePage(i);
            return TRUE;
        }
    }
    EndDialog(IDOK);
    return TRUE;
}

int CPropertySheet::DoModal()
{
    // Pages are emptied at the next showing, not on closing, so their controls can still be read
    // after DoModal returns.
    if (m_bShownBefore)
        for (CPropertyPage* page : m_pages)
            page->Destroy();
    m_bShownBefore = true;
    SetActivePage(m_nStartPage);
    return CDialog::DoModal();
}
