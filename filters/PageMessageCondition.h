#pragma once
// The sheet page of the message search on which the user lists conditions on the message size
// or the subject: an attribute, an operator and a value per row.

#include "data/Filter.h"
#include "platform/ui/PropertySheet.h"

#include <QComboBox>
#include <functional>

class CFilterPropertySheet;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// A drop-down list that tells its owner when its list is about to open.
class CDropDownCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> m_onDropDown;
    void showPopup() override
    {
        if (m_onDropDown)
            m_onDropDown();
        QComboBox::showPopup();
    }
};

class CPageFilterSpecificMessage : public CPropertyPage
{
public:
    CPageFilterSpecificMessage();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnAdd();
    void OnRemove();
    void OnAttributeDropDown();
    void OnOperatorDropDown();

    // The attribute titles of the two columns.
    static QString AttributeTitle(const QString& column);
    static QString AttributeColumn(const QString& title);

    CDropDownCombo* m_pAttribute = nullptr; // 1033
    CDropDownCombo* m_pOperator = nullptr;  // 1034
    QLineEdit* m_pValue = nullptr;          // 1049
    QList<MessageCondition> m_arrConditions;
    QTreeWidget* m_pList = nullptr;         // 1007
    QPushButton* m_pAdd = nullptr;          // 1040
    QPushButton* m_pRemove = nullptr;       // 1041

protected:
    void CreateControls() override;

private:
    CFilterPropertySheet* Sheet() const;
};
