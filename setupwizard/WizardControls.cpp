#include "setupwizard/WizardControls.h"

#include <QLineEdit>

namespace volmira {

CDropDownCombo::CDropDownCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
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

} // namespace volmira
