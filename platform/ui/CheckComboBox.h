#pragma once
// A drop-down list whose items carry check boxes. A press of the mouse button on an item of the
// open list (or the space bar) toggles the item and leaves the list open; the click that opens
// the list changes nothing; the face shows the ticked items' texts joined by
// ", " (a fixed separator, so that stored texts do not depend on the machine's locale).

#include <QComboBox>

class CCheckComboBox : public QComboBox
{
public:
    explicit CCheckComboBox(QWidget* parent = nullptr);

    // Adds an item, not ticked; returns its index.
    int AddString(const QString& text);
    void SetCheck(int index, bool check);
    bool GetCheck(int index) const;
    // The joined texts of the ticked items.
    QString GetWindowText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Toggle(int index);
};
