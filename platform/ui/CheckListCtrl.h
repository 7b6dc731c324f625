#pragma once
// The report list whose rows carry check boxes and whose first column header carries a box that
// ticks or clears every row and follows their state (CCheckListCtrl with its header
// CCheckHeadCtrl). Rows are addressed by index, as a list control's items are.

#include "platform/win/WinTypes.h"

#include <QHeaderView>
#include <QTreeWidget>

class CCheckHeadCtrl : public QHeaderView
{
public:
    explicit CCheckHeadCtrl(QWidget* parent);
    // The box's image: 1 unticked, 2 ticked; 0 while no box is shown.
    int m_nImage = 0;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

class CCheckListCtrl : public QTreeWidget
{
public:
    explicit CCheckListCtrl(QWidget* parent = nullptr);

    // Shows the header box (unticked) and lets it and the rows follow each other from now on.
    BOOL Init();

    int InsertColumn(int column, const QString& heading, int width);
    // Inserts a row with the text of column 0 (at the end when row is out of range); its index.
    int InsertItem(int row, const QString& text);
    void SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    int GetItemCount() const { return topLevelItemCount(); }
    void DeleteAllItems() { clear(); }
    bool GetCheck(int row) const;
    void SetCheck(int row, bool ticked);

    int HeaderImage() const { return m_pHeader->m_nImage; }
    void SetHeaderImage(int image);

private:
    void OnHeaderClicked(int column);
    void OnRowChanged(QTreeWidgetItem* item, int column);

    CCheckHeadCtrl* m_pHeader;
    bool m_bInitialised = false;
    bool m_bTickingAll = false;
};
