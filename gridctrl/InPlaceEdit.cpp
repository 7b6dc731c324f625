/*
 * Runs the edit of one cell's text, from the key or click that starts it to the notice that hands
 * the text to the grid. The constructor shows the box, takes the focus and posts the first
 * character to itself where there is one. Keys then pass through keyPressEvent, which either lets
 * QLineEdit edit the text or records the ending key and calls EndEdit. Losing the focus ends the
 * edit too, so EndEdit can be reached twice for one edit and guards itself with two flags.
 */
#include "gridctrl/InPlaceEdit.h"

#include "gridctrl/GridCtrl.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

// One edit ends at a time: a second end while the first one's notice is handled does nothing.
bool g_bEndingEdit = false;

} // namespace

// An edit started by a mouse click keeps the arrow and page keys for the text; one started in
// another way ends on them, so the user can move on through the cells.
CInPlaceEdit::CInPlaceEdit(CGridCtrl* pParent, const CGridRect& rect, Qt::Alignment alignment, UINT nID, int nRow,
                           int nCol, const QString& initText, UINT nFirstChar)
    : CWndT<QLineEdit>(pParent ? pParent->viewport() : nullptr), m_pGrid(pParent), m_nID(nID), m_nRow(nRow),
      m_nColumn(nCol), m_sInitText(initText), m_bExitOnArrows(nFirstChar != VK_LBUTTON), m_Rect(rect)
{
    // The close at the end of EndEdit also deletes the object, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrame(true);
    setAlignment(alignment | Qt::AlignVCenter);
    setGeometry(rect.ToQRect());
    if (m_pGrid)
        setFont(m_pGrid->GetGridFont());
    setText(initText);
    show();
    setFocus(Qt::OtherFocusReason);

    switch (nFirstChar) {
    case VK_LBUTTON:
    case VK_RETURN:
        setCursorPosition(static_cast<int>(text().size()));
        deselect();
        break;
    case VK_BACK:
        setCursorPosition(static_cast<int>(text().size()));
        deselect();
        // Posted rather than handled here, so the key arrives through the event loop once
        // construction is over; Backspace on "abc" then leaves "ab".
        PostChar(nFirstChar);
        break;
    default:
        if (nFirstChar == VK_TAB || (nFirstChar >= VK_SPACE && nFirstChar <= VK_DOWN)) {
            selectAll();
        } else {
            selectAll();
            PostChar(nFirstChar); // typing replaces the text
        }
        break;
    }
}

void CInPlaceEdit::PostChar(UINT nChar)
{
    const QChar ch(static_cast<char16_t>(nChar));
    const int key = nChar == VK_BACK ? Qt::Key_Backspace : 0;
    QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, nChar == VK_BACK ? QString(QChar(u'\b')) : QString(ch)));
}

// Handled at once, unlike PostChar: the text has already changed when this returns.
void CInPlaceEdit::SendChar(UINT nChar)
{
    const QChar ch(static_cast<char16_t>(nChar));
    QKeyEvent e(QEvent::KeyPress, nChar == VK_BACK ? Qt::Key_Backspace : 0, Qt::NoModifier, QString(ch));
    keyPressEvent(&e);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* e)
{
    // Alt with a key belongs to the window's menu, not to the text.
    if ((e->modifiers() & Qt::AltModifier) && !e->text().isEmpty())
        return;
    const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
    UINT vk = 0;
    switch (e->key()) {
    case Qt::Key_PageUp: vk = VK_PRIOR; break;
    case Qt::Key_PageDown: vk = VK_NEXT; break;
    case Qt::Key_Left: vk = VK_LEFT; break;
    case Qt::Key_Up: vk = VK_UP; break;
    case Qt::Key_Right: vk = VK_RIGHT; break;
    case Qt::Key_Down: vk = VK_DOWN; break;
    default: break;
    }
    // Ctrl makes these keys end the edit even when it was started by a click.
    if (vk != 0 && (m_bExitOnArrows || ctrl)) {
        // The key has to be recorded before the focus moves: setFocus makes this box lose the
        // focus, and focusOutEvent then sends the notice with m_nLastChar in it. The EndEdit call
        // below covers the case where the focus did not move, and otherwise returns at once.
        m_nLastChar = vk;
        if (m_pGrid)
            m_pGrid->setFocus(Qt::OtherFocusReason);
        EndEdit();
        return;
    }
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        m_nLastChar = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ? VK_RETURN : VK_TAB;
        if (m_pGrid)
            m_pGrid->setFocus(Qt::OtherFocusReason);
        EndEdit();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // The first text is put back before the edit ends, so the notice carries the unchanged
        // text together with VK_ESCAPE.
        setText(m_sInitText);
        m_nLastChar = VK_ESCAPE;
        if (m_pGrid)
            m_pGrid->setFocus(Qt::OtherFocusReason);
        EndEdit();
        return;
    }
    QLineEdit::keyPressEvent(e);
    if (!e->text().isEmpty())
        GrowToText();
}

void CInPlaceEdit::GrowToText()
{
    // The editor widens while typing, but never past the grid's client area.
    const int width = fontMetrics().horizontalAdvance(text() + QStringLiteral("  "));
    if (width <= m_Rect.Width())
        return;
    const int parentRight = parentWidget() ? parentWidget()->width() : m_Rect.right;
    // With the left edge at 100 and a text needing 120 pixels, the right edge becomes 220, or 200
    // in a viewport 200 wide. The wider rectangle is remembered, so the box does not shrink again
    // when text is deleted.
    m_Rect.right = std::min(m_Rect.left + width, parentRight);
    setGeometry(m_Rect.ToQRect());
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    EndEdit();
}

void CInPlaceEdit::EndEdit()
{
    if (g_bEndingEdit || m_bEnded)
        return;
    // Both flags are set before the notice goes out, because the owner's handler may move the
    // focus and come back here. m_bEnded stays set for this editor, while the shared flag is
    // cleared at the end for the next one.
    g_bEndingEdit = true;
    m_bEnded = true;

    GridDispInfo dispinfo;
    dispinfo.hdr.hwndFrom = this;
    dispinfo.hdr.idFrom = m_nID;
    dispinfo.hdr.code = LVN_ENDLABELEDITW;
    dispinfo.item.mask = GVIF_TEXT | GVIF_PARAM;
    dispinfo.item.row = m_nRow;
    dispinfo.item.col = m_nColumn;
    dispinfo.item.strText = text();
    dispinfo.item.lParam = static_cast<LPARAM>(m_nLastChar);
    HWND owner = m_pGrid;
    if (IsWindow(owner))
        SendMessage(owner, WM_NOTIFY, m_nID, ToLParam(&dispinfo));
    // Asked again because the owner's code has just run and may have removed the editor. After the
    // close only the shared flag is touched, no member.
    if (IsWindow(this))
        SendMessage(this, WM_CLOSE);
    g_bEndingEdit = false;
}
