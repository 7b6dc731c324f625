#pragma once
// Small controls the wizard pages share: an editable drop-down list that is refilled each
// time it is about to open, and a page's way to place its controls by dialog units.

#include <QComboBox>
#include <functional>

namespace volmira {

class CDropDownCombo : public QComboBox
{
public:
    explicit CDropDownCombo(QWidget* parent = nullptr);
    // Runs before the list drops down.
    std::function<void()> onDropDown;
    // Adds the names and keeps the list sorted, as the sorted list box does.
    void AddSorted(const QStringList& names);
    // Empties the list and its text.
    void ClearAll();

    void showPopup() override;
    // The text is selected once the list closes, however it closed, as a drop-down list box
    // does: what is typed next replaces it.
    void hidePopup() override;

private:
    void SelectText();
};

} // namespace volmira
