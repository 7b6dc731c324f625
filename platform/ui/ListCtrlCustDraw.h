#pragma once
// A report list that draws the second column of its rows from the eighth row on as blue
// underlined text (the links among a message's properties); every other cell is drawn as usual.

#include <QFont>
#include <QTreeWidget>

class CListCtrlCustDraw : public QTreeWidget
{
public:
    explicit CListCtrlCustDraw(QWidget* parent = nullptr);
    // Makes the underlined copy of the list's current font; call after the font is set.
    void CreateUnderlineFont();
    // Whether a cell is drawn as a link.
    static bool IsLinkCell(int row, int column) { return column == 1 && row > 6; }
    const QFont& UnderlineFont() const { return m_underline; }

private:
    QFont m_underline;
};
