/*
 * A tree widget shown as a flat list, whose item delegate restyles the link cells. The delegate
 * asks the list for its underlined font each time it styles a link cell, so a later
 * CreateUnderlineFont takes effect without a new delegate.
 */
#include "platform/ui/ListCtrlCustDraw.h"

#include <QStyledItemDelegate>

namespace {
class LinkCellDelegate : public QStyledItemDelegate
{
public:
    explicit LinkCellDelegate(CListCtrlCustDraw* list) : QStyledItemDelegate(list), m_list(list) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!CListCtrlCustDraw::IsLinkCell(index.row(), index.column()))
            return;
        option->font = m_list->UnderlineFont();
        // Both text roles are set so that a link stays blue when its row is selected.
        option->palette.setColor(QPalette::Text, QColor(0, 0, 255));
        option->palette.setColor(QPalette::HighlightedText, QColor(0, 0, 255));
    }

private:
    CListCtrlCustDraw* m_list;
};
} // namespace

CListCtrlCustDraw::CListCtrlCustDraw(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemDelegate(new LinkCellDelegate(this));
    CreateUnderlineFont();
}

void CListCtrlCustDraw::CreateUnderlineFont()
{
    m_underline = font();
    m_underline.setUnderline(true);
}
