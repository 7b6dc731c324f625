#pragma once
// The edit box laid over a cell while its text is edited. It tells its owner (the grid) that
// the edit ended with WM_NOTIFY LVN_ENDLABELEDITW and a GridDispInfo holding the cell, the
// text and the key that ended the edit, then closes and deletes itself.

#include "gridctrl/GridTypes.h"

#include <QLineEdit>

class CGridCtrl;

class CInPlaceEdit : public CWndT<QLineEdit>
{
public:
    // Creates and shows the editor over the rectangle (the grid's client coordinates). The
    // first character decides how it starts: VK_LBUTTON or VK_RETURN put the caret after the
    // text, a typed character replaces the text.
    CInPlaceEdit(CGridCtrl* pParent, const CGridRect& rect, Qt::Alignment alignment, UINT nID, int nRow, int nCol,
                 const QString& initText, UINT nFirstChar);

    void EndEdit();
    // A character typed while the editor runs (the cell passes it on).
    void SendChar(UINT nChar);

    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nColumn; }
    UINT GetLastKey() const { return m_nLastChar; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void PostChar(UINT nChar);
    void GrowToText();

    CGridCtrl* m_pGrid;
    UINT m_nID;
    int m_nRow;
    int m_nColumn;
    QString m_sInitText;
    UINT m_nLastChar = 0;
    bool m_bExitOnArrows;
    CGridRect m_Rect;
    bool m_bEnded = false;
};
