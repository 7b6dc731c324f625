/*
 * A text edit with calls that format the selection or insert text at the caret, replacing any
 * selection. Formats are merged, so attributes other than the one set survive, and they also go to
 * the editor's current format so that text typed next follows them.
 */
#include "platform/ui/RichEditCtrlFS.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {
constexpr int kFaceNameLength = 31; // a face name holds 32 characters with its terminator

// Whether every character of the selection is bold (the caret's format without a selection).
bool SelectionAllBold(const QTextCursor& cursor)
{
    if (!cursor.hasSelection())
        return cursor.charFormat().fontWeight() >= QFont::Bold;
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    QTextCursor probe(cursor.document());
    for (int pos = start; pos < end; ++pos) {
        // A selection from 3 to 5 probes positions 4 and 5, which give the formats of characters 3
        // and 4.
        probe.setPosition(pos + 1); // the format of the character before the position
        if (probe.charFormat().fontWeight() < QFont::Bold)
            return false;
    }
    return true;
}
} // namespace

CRichEditCtrlFS::CRichEditCtrlFS(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
}

void CRichEditCtrlFS::ToggleSelectionBold()
{
    QTextCursor cursor = textCursor();
    // One lighter character is enough to turn the whole selection bold.
    const bool bold = !SelectionAllBold(cursor);
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    cursor.mergeCharFormat(format);
    mergeCurrentCharFormat(format);
}

void CRichEditCtrlFS::AppendText(const QString& text)
{
    const bool undo = isUndoRedoEnabled();
    // Switching undo off keeps the insertion out of the history; Qt also clears the earlier undo
    // steps.
    setUndoRedoEnabled(false);
    QTextCursor cursor = textCursor();
    cursor.insertText(text, currentCharFormat());
    setTextCursor(cursor);
    setUndoRedoEnabled(undo);
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void CRichEditCtrlFS::SetSelectionFontName(const QString& faceName)
{
    QTextCharFormat format;
    format.setFontFamilies({faceName.left(kFaceNameLength)});
    QTextCursor cursor = textCursor();
    cursor.mergeCharFormat(format);
    mergeCurrentCharFormat(format);
}
