/*
 * Lets the user pick mailbox properties and their order by moving titles between two lists.
 * OnInitDialog splits the known titles into chosen and available ones and records the attribute of
 * each title. The two buttons share MoveSelectedRows, OnApply refuses an empty choice, and OnOK
 * passes the chosen titles, in list order, to the sheet together with the title-to-attribute map.
 */
#include "filters/PageMailboxProp.h"

#include "filters/FilterPropertySheet.h"
#include "platform/ui/MessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Moves the selected rows of one list to the other: every selected text, top to bottom, is
// inserted at the target's row count before the move, so one move lands in reverse order after
// the earlier rows; then every source row with one of those texts (case ignored) goes.
void MoveSelectedRows(QListWidget* from, QListWidget* to)
{
    // The position is fixed before the first insertion: with X in the target and A and B selected,
    // A gives X, A and then B gives X, B, A.
    const int position = to->count();
    QStringList moved;
    for (int i = 0; i < from->count(); ++i)
        if (from->item(i)->isSelected())
            moved << from->item(i)->text();
    for (const QString& text : moved)
        to->insertItem(position, text);
    // Rows are walked from the bottom so that taking one out does not shift those still to be
    // visited. takeItem hands the item to the caller, so it must be deleted here.
    for (const QString& text : moved)
        for (int i = from->count() - 1; i >= 0; --i)
            if (from->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
                delete from->takeItem(i);
}

} // namespace

CPageMailboxProp::CPageMailboxProp() : CPropertyPage(QStringLiteral("Select mailbox property"), 358, 175)
{
}

CFilterPropertySheet* CPageMailboxProp::Sheet() const
{
    return dynamic_cast<CFilterPropertySheet*>(GetParentSheet());
}

QStringList CPageMailboxProp::DefaultTitles()
{
    return {QStringLiteral("First Name"), QStringLiteral("E-mail"), QStringLiteral("Display Name"),
            QStringLiteral("Mailbox Store")};
}

void CPageMailboxProp::CreateControls()
{
    m_pAvailable = new QListWidget(this);
    m_pChosen = new QListWidget(this);
    for (QListWidget* list : {m_pAvailable, m_pChosen})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pAdd = new QPushButton(QStringLiteral("Add >>"), this);
    m_pRemove = new QPushButton(QStringLiteral("Remove <<"), this);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pAdd);
    buttons->addWidget(m_pRemove);
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Available Attributes :"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Selected Attributes :"), this), 0, 2);
    grid->addWidget(m_pAvailable, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(m_pChosen, 1, 2);
    QObject::connect(m_pAdd, &QPushButton::clicked, m_pAdd, [this]() { OnAdd(); });
    QObject::connect(m_pRemove, &QPushButton::clicked, m_pRemove, [this]() { OnRemove(); });
}

BOOL CPageMailboxProp::OnInitDialog()
{
    const CFilterPropertySheet* sheet = Sheet();
    // The defaults stand in when there is no sheet, no stored list or an empty one, so the page
    // does not open with nothing chosen.
    QStringList chosen = DefaultTitles();
    if (sheet != nullptr && sheet->m_pFilterPropertyTitles != nullptr && !sheet->m_pFilterPropertyTitles->isEmpty())
        chosen = *sheet->m_pFilterPropertyTitles;
    m_pChosen->addItems(chosen);
    for (const auto& [title, attribute] : MailboxPropertyTable()) {
        // The comparison is exact, case included: a chosen title spelt differently from the table
        // would also appear among the available ones.
        if (!chosen.contains(title))
            m_pAvailable->addItem(title);
        // Recorded for chosen and available titles alike, so a title moved later already has its
        // attribute when OnOK hands the map over.
        m_mapPropertyAttributes.insert(title, attribute);
    }
    return TRUE;
}

void CPageMailboxProp::OnAdd()
{
    MoveSelectedRows(m_pAvailable, m_pChosen);
}

void CPageMailboxProp::OnRemove()
{
    MoveSelectedRows(m_pChosen, m_pAvailable);
}

BOOL CPageMailboxProp::OnApply()
{
    // Only the count is tested here; OnOK additionally leaves out rows with an empty text.
    if (m_pChosen->count() == 0) {
        ShowProductMessage(QStringLiteral("Please select attribute which you want to view"), MB_ICONINFORMATION);
        return FALSE;
    }
    return CPropertyPage::OnApply();
}

void CPageMailboxProp::OnOK()
{
    m_arrPropertyTitles.clear();
    for (int i = 0; i < m_pChosen->count(); ++i)
        if (!m_pChosen->item(i)->text().isEmpty())
            m_arrPropertyTitles << m_pChosen->item(i)->text();
    if (CFilterPropertySheet* sheet = Sheet())
        sheet->SetMailboxProperties(m_arrPropertyTitles, m_mapPropertyAttributes);
}
