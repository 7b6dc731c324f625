#pragma once
// A rich edit box with the three formatting steps a progress log needs: toggle bold on the
// selection, append text at the selection, set the selection's face name.

#include <QTextEdit>

class CRichEditCtrlFS : public QTextEdit
{
public:
    explicit CRichEditCtrlFS(QWidget* parent = nullptr);

    // Bold is inverted when the whole selection agrees on it, else switched on; with no
    // selection it applies to what is typed (appended) next.
    void ToggleSelectionBold();
    // Replaces the selection with the text (not undoable), then scrolls down one line.
    void AppendText(const QString& text);
    // At most the first 31 characters of the name become the selection's face name.
    void SetSelectionFontName(const QString& faceName);
};
