#pragma once
// How the mailbox walks lay out what they write into the built-in report grid: data cells,
// wrapped texts, folder headings and column headings, marked the way the exporters recognise
// them. Also the texts the walks show for permission rights and rule actions.

#include <QDateTime>
#include <QString>
#include <QStringList>

class CGridCtrl;

namespace mailboxgrid {

// How a walk wraps a long text: from `threshold` characters on, the row's height is fitted
// for `charsPerLine` and `lineHeight`, and breaks go in after every `breakChars` characters.
struct Wrap
{
    int threshold = 0; // 0: never wrapped
    int charsPerLine = 0;
    int lineHeight = 0;
    int breakChars = 0;
};

// A plain data cell (font height 13, weight 400), wrapped as the walk says.
void DataCell(CGridCtrl& grid, int row, int col, const QString& text, const Wrap& wrap = {});
// A folder heading: columns 0 and 1 merged, bold, blue, tagged "Set" with item data 3.
void SectionHeadingRow(CGridCtrl& grid, int row, const QString& text, const Wrap& wrap);
// Column titles: bold and shaded, each tagged "Set" with item data 4.
void ColumnHeadingRow(CGridCtrl& grid, int row, const QStringList& titles);
// Grows the grid by `rows` rows and gives the index of the first one added.
int AddRows(CGridCtrl& grid, int rows = 1);

} // namespace mailboxgrid

// The texts of a permission entry's rights: the single rights in their order, then the roles
// whose bits are all set, "None" when nothing applies.
QStringList FolderRightsTexts(quint32 rights);
// The text of a rule action type, empty for a type without one.
QString RuleActionText(int type);
// A date and time as the user's locale writes them.
QString LocaleTimeText(const QDateTime& time);
