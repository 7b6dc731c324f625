/*
 * Keeps each item's tick as the check-state role of a QStandardItem in a model the combo box owns.
 * Mouse presses and the space bar in the open list reach eventFilter, which consumes them and
 * calls Toggle; Toggle flips the stored state through SetCheck and then emits currentIndexChanged.
 * SetCheck also asks for a repaint, and paintEvent draws the face from GetWindowText, which
 * gathers the ticked texts anew.
 */
#include "platform/ui/CheckComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

CCheckComboBox::CCheckComboBox(QWidget* parent) : QComboBox(parent)
{
    // The static_casts to QStandardItemModel in the methods below hold only while this model stays
    // in place.
    setModel(new QStandardItemModel(this));
    // The viewport receives the mouse events and the view the keys, so both are watched. Filters
    // added last run first, ahead of those by which the combo box would close its list.
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
}

int CCheckComboBox::AddString(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(Qt::Unchecked, Qt::CheckStateRole);
    static_cast<QStandardItemModel*>(model())->appendRow(item);
    return count() - 1;
}

void CCheckComboBox::SetCheck(int index, bool check)
{
    if (QStandardItem* item = static_cast<QStandardItemModel*>(model())->item(index))
        item->setData(check ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    update();
}

bool CCheckComboBox::GetCheck(int index) const
{
    const QStandardItem* item = static_cast<QStandardItemModel*>(model())->item(index);
    return item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

QString CCheckComboBox::GetWindowText() const
{
    QStringList ticked;
    for (int i = 0; i < count(); ++i)
        if (GetCheck(i) && !itemText(i).isEmpty())
            ticked << itemText(i);
    return ticked.join(QStringLiteral(", "));
}

void CCheckComboBox::Toggle(int index)
{
    if (index < 0 || index >= count())
        return;
    SetCheck(index, !GetCheck(index));
    // Announces a changed tick with the index of the toggled item; the current index itself is not
    // moved.
    emit currentIndexChanged(index);
}

bool CCheckComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // Only a press inside the open list toggles: the release of the click that opened
            // the list lands on whatever item lies under the pointer, and must change nothing.
            const QModelIndex index = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (index.isValid())
                Toggle(index.row());
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true; // the list stays open, and a quick second click is a press of its own
        default:
            break;
        }
    }
    if (watched == view() && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // With no current item the row is -1, which Toggle ignores.
        Toggle(view()->currentIndex().row());
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void CCheckComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = GetWindowText();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
