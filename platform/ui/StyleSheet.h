#pragma once
// The looks of the program are Qt style sheets made from one template and a palette of
// colours per look, standing in for the kit's visual managers.

#include <QColor>
#include <QString>

struct LookPalette
{
    QColor window;     // frame and bar background
    QColor panel;      // view background
    QColor text;
    QColor accent;     // selected tab, highlights
    QColor accentText;
    QColor border;
    QColor tabInactive;
    QColor menuBar;
};

// The style sheet text of a palette (from the template in the program's resources).
QString BuildStyleSheet(const LookPalette& palette);
// Applies the style sheet to the whole application.
void ApplyStyleSheet(const LookPalette& palette);
