/*
 * Draws a check box in the header section of column 0 and keeps it in step with the boxes of the
 * rows. A click on that section goes to OnHeaderClicked, which sets every row; a changed row comes
 * through itemChanged to OnRowChanged, which works out the header's state. m_bTickingAll keeps the
 * second path silent while the first runs, and neither acts until Init has been called. The
 * header's state lives in CCheckHeadCtrl::m_nImage and is changed through SetHeaderImage, so that
 * it is repainted.
 */
#include "platform/ui/CheckListCtrl.h"

#include <QPainter>
#include <QStyleOptionButton>

CCheckHeadCtrl::CCheckHeadCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // A QHeaderView's sections are not clickable by default, and without this sectionClicked would
    // not be emitted.
    setSectionsClickable(true);
}

void CCheckHeadCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The base may leave the painter changed, so its state is restored before the box is drawn
    // over the section.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != 0 || m_nImage == 0)
        return;
    QStyleOptionButton box;
    const int size = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    box.rect = QRect(rect.left() + 3, rect.center().y() - size / 2, size, size);
    box.state = QStyle::State_Enabled | (m_nImage == 2 ? QStyle::State_On : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
}

CCheckListCtrl::CCheckListCtrl(QWidget* parent) : QTreeWidget(parent), m_pHeader(new CCheckHeadCtrl(this))
{
    setHeader(m_pHeader);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    // A QTreeWidget begins with one column; it is dropped so that the headings given to
    // InsertColumn are the only ones.
    setColumnCount(0);
    connect(m_pHeader, &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderClicked(column); });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) { OnRowChanged(item, column); });
}

BOOL CCheckListCtrl::Init()
{
    if (m_bInitialised)
        return TRUE;
    SetHeaderImage(1);
    m_bInitialised = true;
    return TRUE;
}

int CCheckListCtrl::InsertColumn(int column, const QString& heading, int width)
{
    QStringList labels;
    for (int i = 0; i < columnCount(); ++i)
        labels << headerItem()->text(i);
    // An index past the end appends: with two columns, 5 becomes 2, which is also the value
    // returned.
    column = std::clamp(column, 0, int(labels.size()));
    labels.insert(column, heading);
    setColumnCount(int(labels.size()));
    setHeaderLabels(labels);
    setColumnWidth(column, width);
    return column;
}

int CCheckListCtrl::InsertItem(int row, const QString& text)
{
    auto* item = new QTreeWidgetItem;
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Set before the item joins the list, so that filling it raises no itemChanged.
    item->setCheckState(0, Qt::Unchecked);
    item->setText(0, text);
    if (row < 0 || row > topLevelItemCount())
        row = topLevelItemCount();
    insertTopLevelItem(row, item);
    return row;
}

void CCheckListCtrl::SetItemText(int row, int column, const QString& text)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setText(column, text);
}

QString CCheckListCtrl::GetItemText(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

bool CCheckListCtrl::GetCheck(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

void CCheckListCtrl::SetCheck(int row, bool ticked)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void CCheckListCtrl::SetHeaderImage(int image)
{
    m_pHeader->m_nImage = image;
    m_pHeader->viewport()->update();
}

void CCheckListCtrl::OnHeaderClicked(int column)
{
    if (column != 0 || !m_bInitialised)
        return;
    const int image = HeaderImage() == 1 ? 2 : 1;
    SetHeaderImage(image);
    // Without the flag each row changed here would scan the list again, and the box would jump
    // back to unticked while later rows were still clear.
    m_bTickingAll = true;
    for (int i = 0; i < GetItemCount(); ++i)
        SetCheck(i, image == 2);
    m_bTickingAll = false;
}

// Any change of a row's tick: the header box is ticked when every row is, else unticked.
void CCheckListCtrl::OnRowChanged(QTreeWidgetItem*, int column)
{
    if (!m_bInitialised || m_bTickingAll || column != 0)
        return;
    int image = 2;
    for (int i = 0; i < GetItemCount(); ++i)
        if (!GetCheck(i)) {
            image = 1;
            break;
        }
    SetHeaderImage(image);
}
