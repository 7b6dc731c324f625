/*
 * Builds a list of message conditions, each made of an attribute, an operator and a value. The
 * operator box is filled when it is opened, from the attribute chosen at that moment, and OnAdd
 * checks the three inputs before it appends a row. The list is the page's working state:
 * OnInitDialog fills it from the stored conditions and OnOK reads it back into the sheet, so
 * inputs that were typed but not added are not stored. Rows show titles while the sheet holds
 * column names, and AttributeTitle and AttributeColumn convert between them.
 */
#include "filters/PageMessageCondition.h"

#include "data/FilterValues.h"
#include "filters/FilterPropertySheet.h"
#include "platform/ui/MessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// These texts are also keys: OnAdd and AttributeColumn compare the selected or listed title with
// them, so display and comparison must use the same constants.
const QString kSizeTitle = QStringLiteral("Message size(bytes)");
const QString kSubjectTitle = QStringLiteral("Subject");

// The box shows its items in sorted order, whatever the order of adding.
void FillSorted(QComboBox* box, const QStringList& items)
{
    QStringList sorted = items;
    sorted.sort();
    box->addItems(sorted);
}

// An empty result means that nothing is selected, which the callers treat as a missing choice.
QString SelectedText(const QComboBox* box)
{
    return box->currentIndex() >= 0 ? box->currentText() : QString();
}

} // namespace

CPageFilterSpecificMessage::CPageFilterSpecificMessage() : CPropertyPage(QStringLiteral("Filter"), 348, 154)
{
}

CFilterPropertySheet* CPageFilterSpecificMessage::Sheet() const
{
    return dynamic_cast<CFilterPropertySheet*>(GetParentSheet());
}

// Any column other than the subject is shown as the size, and AttributeColumn turns it back into
// the size column on OK.
QString CPageFilterSpecificMessage::AttributeTitle(const QString& column)
{
    return column == kConditionSubjectColumn ? kSubjectTitle : kSizeTitle;
}

QString CPageFilterSpecificMessage::AttributeColumn(const QString& title)
{
    return title == kSubjectTitle ? kConditionSubjectColumn : kConditionSizeColumn;
}

void CPageFilterSpecificMessage::CreateControls()
{
    m_pAttribute = new CDropDownCombo(this);
    m_pOperator = new CDropDownCombo(this);
    m_pValue = new QLineEdit(this);
    m_pList = new QTreeWidget(this);
    m_pList->setRootIsDecorated(false);
    m_pAdd = new QPushButton(QStringLiteral("Add"), this);
    m_pRemove = new QPushButton(QStringLiteral("Remove"), this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Attribute"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Operator"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Value"), this), 0, 2);
    grid->addWidget(m_pAttribute, 1, 0);
    grid->addWidget(m_pOperator, 1, 1);
    grid->addWidget(m_pValue, 1, 2);
    grid->addWidget(m_pAdd, 1, 3);
    grid->addWidget(m_pList, 2, 0, 1, 3);
    grid->addWidget(m_pRemove, 2, 3, Qt::AlignTop);
    // These hooks run when a box is opened, not when its selection changes, so opening the
    // attribute box clears the operator even if the same attribute is picked again.
    m_pAttribute->m_onDropDown = [this]() { OnAttributeDropDown(); };
    m_pOperator->m_onDropDown = [this]() { OnOperatorDropDown(); };
    QObject::connect(m_pAdd, &QPushButton::clicked, m_pAdd, [this]() { OnAdd(); });
    QObject::connect(m_pRemove, &QPushButton::clicked, m_pRemove, [this]() { OnRemove(); });
}

BOOL CPageFilterSpecificMessage::OnInitDialog()
{
    m_pList->setHeaderLabels({QStringLiteral("Attribute"), QStringLiteral("Operator"), QStringLiteral("Value")});
    for (int i = 0; i < 3; ++i)
        m_pList->setColumnWidth(i, 100);
    FillSorted(m_pAttribute, {kSizeTitle, kSubjectTitle});
    // A combo box selects its first item when it is filled; this undoes it, so OnAdd can insist on
    // a deliberate choice.
    m_pAttribute->setCurrentIndex(-1);
    if (const CFilterPropertySheet* sheet = Sheet(); sheet && sheet->m_pFilterConditions)
        for (const MessageCondition& c : *sheet->m_pFilterConditions)
            m_pList->addTopLevelItem(new QTreeWidgetItem({AttributeTitle(c.m_strColumn), c.m_strOperator, c.m_strValue}));
    return TRUE;
}

void CPageFilterSpecificMessage::OnAttributeDropDown()
{
    // After a change of attribute an operator must be chosen again.
    m_pOperator->clear();
}

void CPageFilterSpecificMessage::OnOperatorDropDown()
{
    // Cleared before the attribute is looked at, so without an attribute the box opens empty.
    // Opening it again also returns the choice to the first operator.
    m_pOperator->clear();
    const QString attribute = SelectedText(m_pAttribute);
    if (attribute.isEmpty())
        return;
    FillSorted(m_pOperator, ConditionOperators(AttributeColumn(attribute)));
    m_pOperator->setCurrentIndex(0);
}

void CPageFilterSpecificMessage::OnAdd()
{
    const QString attribute = SelectedText(m_pAttribute);
    if (attribute.isEmpty()) {
        ShowProductMessage(QStringLiteral("Please select an attribute name"), MB_ICONINFORMATION);
        return;
    }
    const QString op = SelectedText(m_pOperator);
    if (op.isEmpty()) {
        ShowProductMessage(QStringLiteral("Please select an operater"), MB_ICONINFORMATION);
        return;
    }
    // A size is a number: blanks around it are no part of it.
    const QString value = attribute == kSizeTitle ? m_pValue->text().trimmed() : m_pValue->text();
    // An empty value is refused for a size only; a subject condition may have one, and blanks in a
    // subject are kept as typed.
    if (value.isEmpty() && attribute == kSizeTitle) {
        ShowProductMessage(QStringLiteral("Please enter a value"), MB_ICONINFORMATION);
        return;
    }
    // A size that no query can read would be kept and then filter nothing.
    if (attribute == kSizeTitle && !ReadConditionBytes(value)) {
        // The text stays in the field and gets the focus, so the user can correct it instead of
        // typing it anew.
        ShowProductMessage(QStringLiteral("Please enter the message size as a whole number of bytes"), MB_ICONINFORMATION);
        m_pValue->setFocus();
        return;
    }
    m_pList->addTopLevelItem(new QTreeWidgetItem({attribute, op, value}));
}

void CPageFilterSpecificMessage::OnRemove()
{
    // With no current row there is nothing to do. Deleting the item also takes it out of the tree.
    if (QTreeWidgetItem* item = m_pList->currentItem())
        delete item;
}

void CPageFilterSpecificMessage::OnOK()
{
    // Rebuilt from the rows on each call. An empty list is stored too, so removing the last row
    // clears the sheet's conditions.
    m_arrConditions.clear();
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_pList->topLevelItem(i);
        m_arrConditions.append({AttributeColumn(row->text(0)), row->text(1), row->text(2)});
    }
    if (CFilterPropertySheet* sheet = Sheet())
        sheet->m_arrConditions = m_arrConditions;
}
