#include "setupwizard/WizardControls.h"

#include <QLineEdit>

namespace volmira {

CDropDownCombo::CDropDownCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // An item chosen in the list is written into the box after the list has closed.
    connect(this, &QComboBox::activated, this, [this] { SelectText(); });
}

void CDropDownCombo::SelectText()
{
    // A box made read-only by its page has no text to select.
    if (QLineEdit* edit = lineEdit())
        edit->selectAll();
}

void CDropDownCombo::AddSorted(const QStringList& names)
{
    const QString text = currentText();
    QStringList all;
    for (int i = 0; i < count(); ++i)
        all << itemText(i);
    all << names;
    std::stable_sort(all.begin(), all.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    clear();
    addItems(all);
    setCurrentIndex(-1);
    setEditText(text);
}

void CDropDownCombo::ClearAll()
{
    clear();
    setCurrentIndex(-1);
    setEditText(QString());
}

void CDropDownCombo::showPopup()
{
    if (onDropDown)
        onDropDown();
    QComboBox::showPopup();
}

void CDropDownCombo::hidePopup()
{
    QComboBox::hidePopup();
    SelectText();
}

} // namespace volmira
