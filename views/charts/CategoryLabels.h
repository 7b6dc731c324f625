#pragma once
// How the texts around a chart fit their room: lines broken where a reader expects a break,
// and the plan of the labels under a category axis (their angle, their font, their lines),
// chosen so that every label reads whole.

#include <QFont>
#include <QString>
#include <QStringList>

// The text broken into lines of at most `width` pixels in the font: at blanks, and a word
// too long for a line of its own after its at-sign or backslash, then after its hyphens,
// dots and underscores. Its own line breaks ("\r\n", "\n" or "<br>") stay; a piece wider
// than the width stays whole on its line.
QStringList BreakIntoLines(const QString& text, const QFont& font, double width);
// The width of the widest line, rounded up.
double WidestLine(const QStringList& lines, const QFont& font);

struct CategoryLabelPlan
{
    int angle = 0;          // 0 level, 45 slanted, 90 upright
    double pointSize = 0;   // of the labels' font
    QStringList texts;      // each label's lines, joined by "\n"
    double band = 0;        // the height the labels take below the axis
    bool cut = false;       // no way fitted: the labels were cut to the room
};

// How labels fit categories of `slot` pixels in at most `band` pixels below the axis, in the
// font given or smaller (down to 7 points, a smaller font before another angle): at the angle
// given (0, 45 or 90) where they can, else steeper (level labels slanted or upright, slanted
// ones upright), else at a flatter angle. Where no way fits, the labels are cut to the room at
// the angle given.
CategoryLabelPlan PlanCategoryLabels(const QStringList& labels, const QFont& font, int angle, double slot, double band);
