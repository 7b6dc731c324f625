/*
 * Walks the visible widgets below a window and reports, in pixels, texts that need more room than
 * the style gives them, and controls that run out of their parent or lie over each other. Check
 * picks the text check by widget class, then has CheckChildren compare the places of the direct
 * children, then goes down into each child. All checks append to one list of readable lines, which
 * LayoutFaults returns. Sizes come from the live fonts, styles and geometry, so the window must be
 * shown and laid out first.
 */
#include "support/TextFit.h"

#include <QAbstractItemView>
#include <functional>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTableView>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

namespace {

// The style options of a widget are filled by its own protected routine.
struct TabBarAccess : QTabBar
{
    using QTabBar::initStyleOption;
};
struct GroupBoxAccess : QGroupBox
{
    using QGroupBox::initStyleOption;
};
struct PushButtonAccess : QPushButton
{
    using QPushButton::initStyleOption;
};
struct CheckBoxAccess : QCheckBox
{
    using QCheckBox::initStyleOption;
};
struct RadioButtonAccess : QRadioButton
{
    using QRadioButton::initStyleOption;
};
struct TreeViewAccess : QTreeView
{
    using QTreeView::initViewItemOption;
};
struct TableViewAccess : QTableView
{
    using QTableView::initViewItemOption;
};

// Tells a reader of the fault which widget is meant, for example: QPushButton#save "Save". A
// button without a text is known by its tooltip, and long texts are cut to 60 characters.
QString Name(const QWidget* w)
{
    QString text;
    if (const auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text().isEmpty() ? b->toolTip() : b->text();
    else if (const auto* g = qobject_cast<const QGroupBox*>(w))
        text = g->title();
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char('#') + w->objectName();
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text.left(60));
    return name;
}

// The text as a button shows it: "&&" is an ampersand, a lone "&" marks the mnemonic.
QString ShownText(const QString& text)
{
    // An ampersand is skipped and the character after it taken as it is, so "R&&D" gives "R&D" and
    // "&Open" gives "Open". One at the very end has nothing to mark and stays.
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

QString Fault(const QWidget* w, const QString& what, int need, int room)
{
    return QStringLiteral("%1: %2 needs %3 px, has %4").arg(Name(w), what).arg(need).arg(room);
}

// A plain caption in a room: every line as wide as the room at most, the ink as high.
void CheckText(const QWidget* w, const QFont& font, const QString& text, const QRect& room, bool wrap, QStringList& faults)
{
    const QFontMetrics fm(font);
    if (wrap) {
        // The height of 100000 leaves the text free to grow downwards. The width can still come
        // out larger than the room, when a single word is too long to be broken.
        const QRect needed = fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text);
        if (needed.width() > room.width())
            faults << Fault(w, QStringLiteral("a wrapped word"), needed.width(), room.width());
        if (needed.height() > room.height())
            faults << Fault(w, QStringLiteral("the wrapped text's height"), needed.height(), room.height());
        return;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    if (width > room.width())
        faults << Fault(w, QStringLiteral("the text's width"), width, room.width());
    // One line is measured by its ink, so a label lower than the font's line height passes as long
    // as the glyphs fit. Several lines need the full spacing each: three lines at 15 px need 45.
    const int ink = lines.size() == 1 ? fm.tightBoundingRect(text).height() : fm.lineSpacing() * static_cast<int>(lines.size());
    if (ink > room.height())
        faults << Fault(w, QStringLiteral("the text's height"), ink, room.height());
}

bool IsRich(const QLabel* l)
{
    // With AutoText the label decides by this same Qt test whether it shows markup, so the
    // measuring follows what is drawn.
    return l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
}

// A rich caption laid out as the label lays it out.
void LayOutRich(const QLabel* l, QTextDocument& doc)
{
    doc.setDefaultFont(l->font());
    // A document has a margin of its own by default, which would make the text seem wider and
    // higher than the label draws it.
    doc.setDocumentMargin(0);
    doc.setHtml(l->text());
}

void CheckLabel(const QLabel* l, QStringList& faults)
{
    if (l->text().isEmpty() || !l->pixmap().isNull())
        return;
    QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    int indent = l->indent();
    // A negative indent leaves the choice to the label: half the width of an "x" when it has a
    // frame, otherwise nothing. With an "x" of 8 px a framed label loses 4 px.
    if (indent < 0)
        indent = l->frameWidth() > 0 ? QFontMetrics(l->font()).horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    // The indent moves the text away from the edge it is aligned to, so a centred text keeps the
    // whole width.
    if (l->alignment() & (Qt::AlignLeft | Qt::AlignRight))
        room.setWidth(room.width() - indent);
    if (!IsRich(l)) {
        CheckText(l, l->font(), l->text(), room, l->wordWrap(), faults);
        return;
    }
    QTextDocument doc;
    LayOutRich(l, doc);
    // Wrapped markup is laid out at the label's width, and the height that results is compared.
    // Without wrapping, the ideal width is what the longest line takes, and only that is compared.
    if (l->wordWrap()) {
        doc.setTextWidth(room.width());
        if (doc.size().height() > room.height())
            faults << Fault(l, QStringLiteral("the wrapped text's height"), qCeil(doc.size().height()), room.height());
    } else if (doc.idealWidth() > room.width()) {
        faults << Fault(l, QStringLiteral("the text's width"), qCeil(doc.idealWidth()), room.width());
    }
}

int IconRoom(const QAbstractButton* b)
{
    // The width that the icon takes from the caption: an icon 16 px wide takes 20.
    return b->icon().isNull() ? 0 : b->iconSize().width() + 4;
}

// Where a button draws its caption; an empty rectangle when the style gives none.
QRect ButtonTextRoom(const QAbstractButton* b)
{
    QStyleOptionButton opt;
    if (const auto* p = qobject_cast<const QPushButton*>(b)) {
        static_cast<const PushButtonAccess*>(p)->initStyleOption(&opt);
        return b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    }
    if (const auto* c = qobject_cast<const QCheckBox*>(b)) {
        static_cast<const CheckBoxAccess*>(c)->initStyleOption(&opt);
        return b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
    }
    if (const auto* r = qobject_cast<const QRadioButton*>(b)) {
        static_cast<const RadioButtonAccess*>(r)->initStyleOption(&opt);
        return b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b);
    }
    // Tool buttons and other button classes end here. CheckButton measures tool buttons in another
    // way and passes over the rest; MustShow falls back to the whole widget.
    return QRect();
}

void CheckButton(const QAbstractButton* b, QStringList& faults)
{
    const QString text = ShownText(b->text());
    if (text.isEmpty())
        return;
    if (const auto* t = qobject_cast<const QToolButton*>(b)) {
        // Such a button draws only its icon, so its text cannot be cut. Without an icon it is
        // measured like the others.
        if (t->toolButtonStyle() == Qt::ToolButtonIconOnly && !t->icon().isNull())
            return;
        // The size hint covers text, icon and borders together, so it is compared with the full
        // width of the button.
        if (t->sizeHint().width() > t->width())
            faults << Fault(b, QStringLiteral("the button's text"), t->sizeHint().width(), t->width());
        return;
    }
    QRect room = ButtonTextRoom(b);
    if (room.isNull())
        return;
    room.setWidth(room.width() - IconRoom(b));
    CheckText(b, b->font(), text, room, false, faults);
}

void CheckGroupBox(const QGroupBox* g, QStringList& faults)
{
    if (g->title().isEmpty())
        return;
    QStyleOptionGroupBox opt;
    static_cast<const GroupBoxAccess*>(g)->initStyleOption(&opt);
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    const int width = QFontMetrics(g->font()).horizontalAdvance(ShownText(g->title()));
    // The title ends at the style's label rectangle or at the edge of the box, whichever comes
    // first. QRect::right() is the last pixel inside, hence the 1: from 8 to 57 there are 50 px.
    const int room = std::min(label.right(), g->rect().right()) - label.left() + 1;
    if (width > room)
        faults << Fault(g, QStringLiteral("the title"), width, room);
}

// A selected tab is drawn bold where the look says so.
QFont TabFont(const QTabBar* bar, int index)
{
    QFont font = bar->font();
    if (index == bar->currentIndex()) {
        // The application's sheet and the bar's own are searched as one text, and the first rule
        // for the selected tab decides. A sheet set on a widget in between is not looked at.
        const QString sheet = qApp->styleSheet() + bar->styleSheet();
        const int rule = sheet.indexOf(QLatin1String("QTabBar::tab:selected"));
        const int end = sheet.indexOf(QLatin1Char('}'), rule);
        // "bold" counts only between the selector and the brace that closes its rule, so a bold
        // font in a later rule does not change the result.
        if (rule >= 0 && sheet.mid(rule, end - rule).contains(QLatin1String("bold")))
            font.setBold(true);
    }
    return font;
}

void CheckTabBar(const QTabBar* bar, QStringList& faults)
{
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QRect tab = bar->tabRect(i);
        const QString what = QStringLiteral("tab \"%1\"").arg(bar->tabText(i));
        // A strip 200 px wide shows 0 to 199, so a tab at 150 to 210 is reported. Its text is then
        // not measured, which keeps it to one fault for each tab.
        if (tab.left() < 0 || tab.right() > bar->width() - 1) {
            faults << QStringLiteral("%1: %2 lies at %3..%4, the strip shows 0..%5")
                          .arg(Name(bar), what)
                          .arg(tab.left())
                          .arg(tab.right())
                          .arg(bar->width() - 1);
            continue;
        }
        QStyleOptionTab opt;
        static_cast<const TabBarAccess*>(bar)->initStyleOption(&opt, i);
        // The style's text rectangle leaves out what else the tab holds, such as an icon or a
        // close button.
        const QRect room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, bar);
        const int width = QFontMetrics(TabFont(bar, i)).horizontalAdvance(ShownText(bar->tabText(i)));
        if (width > room.width())
            faults << Fault(bar, what, width, room.width());
    }
}

// A header's titles against their sections: the style's label room in a section of its width.
void CheckHeader(const QHeaderView* h, QStringList& faults)
{
    const QAbstractItemModel* model = h->model();
    if (model == nullptr)
        return;
    for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i) || h->sectionSize(i) <= 0)
            continue;
        const QString title = model->headerData(i, h->orientation(), Qt::DisplayRole).toString();
        if (title.isEmpty())
            continue;
        QStyleOptionHeader opt;
        opt.initFrom(h);
        opt.text = title;
        opt.section = i;
        // Only the width matters here, so the section is placed at the origin instead of at its
        // real position.
        opt.rect = QRect(0, 0, h->sectionSize(i), h->height());
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, &opt, h);
        // A model can give a title a font of its own, for instance a bold one, which is wider than
        // the header's.
        const QVariant font = model->headerData(i, h->orientation(), Qt::FontRole);
        const QFontMetrics fm(font.isValid() ? font.value<QFont>() : h->font());
        // The margin stands on both sides: a title of 50 px with a margin of 4 needs a section of
        // 58.
        const int width = fm.horizontalAdvance(title) + 2 * margin;
        if (width > h->sectionSize(i))
            faults << Fault(h, QStringLiteral("column \"%1\"").arg(title), width, h->sectionSize(i));
    }
}

// The items of a tree, as a tree control shows them: an item's text is never cut with "...".
// A tree without a header too narrow for its deeper items scrolls sideways instead, but its top
// items and their children show whole. A tree with a header is a list of columns (the report
// grids, the message pane's properties): every cell shows its text whole in its column; a list
// wider than its view scrolls sideways, as a list control does.
void CheckTree(const QTreeView* t, QStringList& faults)
{
    const QAbstractItemModel* model = t->model();
    if (model == nullptr)
        return;
    const bool columns = !t->isHeaderHidden();
    // The walk calls itself for the children of a row, which needs a named std::function; a lambda
    // held in auto could not refer to itself.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            // Without a header only the first column is looked at, as the tree then counts as a
            // plain list of items.
            for (int column = 0; column < (columns ? model->columnCount(parent) : 1); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                const QRect shown = t->visualRect(index);
                // An item that the view does not lay out has no valid rectangle, and an empty cell
                // has no text to cut.
                if (t->isColumnHidden(column) || !shown.isValid() || index.data().toString().isEmpty())
                    continue;
                QStyleOptionViewItem opt;
                static_cast<const TreeViewAccess*>(t)->initViewItemOption(&opt);
                // The delegate's hint includes the margins and any icon beside the text, so it is
                // the full width that the cell needs.
                const int need = t->itemDelegateForIndex(index)->sizeHint(opt, index).width();
                const QString what = columns ? QStringLiteral("cell \"%1\" of column \"%2\"")
                                                   .arg(index.data().toString(), model->headerData(column, Qt::Horizontal).toString())
                                             : QStringLiteral("tree item \"%1\"").arg(index.data().toString());
                // The second test catches an item that fits its column but not the pane. At left
                // 40, needing 100 px in a rectangle of 110, it passes the first, but 140 is past a
                // viewport of 120. Only the top two levels are held to this.
                if (need > shown.width())
                    faults << Fault(t, what, need, shown.width());
                // The items at the top, and those shown right below them, show whole without
                // scrolling: a pane opens wide enough.
                else if (!columns && !parent.parent().isValid() && shown.left() + need > t->viewport()->width())
                    faults << Fault(t, QStringLiteral("item \"%1\" in the pane").arg(index.data().toString()),
                                    shown.left() + need, t->viewport()->width());
            }
            // Children hang on the first column's index. Collapsed branches are not entered, since
            // nothing of them is shown.
            const QModelIndex first = model->index(row, 0, parent);
            if (t->isExpanded(first))
                walk(first);
        }
    };
    walk(QModelIndex());
}

// The cells of a table: a text wider than its column is cut with "...", and columns wider
// than the table run past its edge, where a person reads them only by scrolling.
void CheckTable(const QTableView* t, QStringList& faults)
{
    const QAbstractItemModel* model = t->model();
    if (model == nullptr)
        return;
    // Hidden columns take no room, so they stay out of the sum. The sum gives one fault for the
    // table, separate from those of single cells.
    int columns = 0;
    for (int column = 0; column < model->columnCount(); ++column)
        if (!t->isColumnHidden(column))
            columns += t->columnWidth(column);
    if (columns > t->viewport()->width())
        faults << Fault(t, QStringLiteral("the columns"), columns, t->viewport()->width());
    for (int row = 0; row < model->rowCount(); ++row) {
        if (t->isRowHidden(row))
            continue;
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (t->isColumnHidden(column) || index.data().toString().isEmpty())
                continue;
            QStyleOptionViewItem opt;
            static_cast<const TableViewAccess*>(t)->initViewItemOption(&opt);
            // Rows are checked whether or not they are scrolled into view, because the comparison
            // uses the column's width and not a visible rectangle.
            const int need = t->itemDelegateForIndex(index)->sizeHint(opt, index).width();
            if (need > t->columnWidth(column))
                faults << Fault(t, QStringLiteral("cell \"%1\"").arg(index.data().toString()), need, t->columnWidth(column));
        }
    }
}

// A text box that does not wrap: a line wider than the box is cut at its edge.
void CheckPlainText(const QPlainTextEdit* e, QStringList& faults)
{
    if (e->lineWrapMode() != QPlainTextEdit::NoWrap)
        return;
    const QFontMetrics fm(e->font());
    // The document's margin stands on both sides: a viewport of 300 px with a margin of 4 leaves
    // 292 for a line.
    const int room = e->viewport()->width() - 2 * static_cast<int>(e->document()->documentMargin());
    for (const QString& line : e->toPlainText().split(QLatin1Char('\n')))
        if (fm.horizontalAdvance(line) > room)
            faults << Fault(e, QStringLiteral("line \"%1\"").arg(line.left(60)), fm.horizontalAdvance(line), room);
}

// Decides which children CheckChildren compares. Group boxes and plain containers are left out
// because they may surround or lie behind other widgets, and so are labels that show nothing.
bool IsControl(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return !l->text().isEmpty() || !l->pixmap().isNull();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QProgressBar*>(w) || qobject_cast<const QTabBar*>(w);
}

// Where a control shows in its parent: a tab strip only where its tabs are.
QRect Footprint(const QWidget* w)
{
    if (const auto* bar = qobject_cast<const QTabBar*>(w)) {
        // The strip can be wider than its tabs, and a control placed beside the last tab is no
        // overlap. With no visible tab the rectangle stays empty and meets nothing.
        QRect tabs;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i))
                tabs |= bar->tabRect(i).intersected(bar->rect());
        // Tab rectangles count from the bar's corner; the shift brings them into the parent's
        // coordinates, like geometry().
        return tabs.translated(bar->pos());
    }
    return w->geometry();
}

// What of a control must lie inside its parent: its caption where it is drawn (a control may
// reach past its parent's edge to hide its own border there), or all of it.
QRect MustShow(const QWidget* w)
{
    QRect room;
    int width = 0;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        // Only a caption without wrapping has a single width to place. Pictures and wrapped texts
        // leave the width at 0 and take the fallback below.
        if (l->pixmap().isNull() && !l->wordWrap() && !l->text().isEmpty()) {
            room = l->contentsRect();
            align = l->alignment();
            QTextDocument doc;
            LayOutRich(l, doc);
            width = IsRich(l) ? qCeil(doc.idealWidth()) : l->fontMetrics().horizontalAdvance(l->text());
        }
    } else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        room = ButtonTextRoom(b);
        width = b->fontMetrics().horizontalAdvance(ShownText(b->text()));
        if (qobject_cast<const QPushButton*>(b))
            align = Qt::AlignCenter;
    }
    // Controls without a measured caption, such as line edits, lists and tool buttons, must lie
    // inside the parent with their whole footprint.
    if (room.isNull() || width == 0)
        return Footprint(w);
    // The caption is placed in its room by its alignment: 40 px centred in a room of 100 that
    // starts at 0 lies at 30 to 69. A border outside that part may pass the parent's edge.
    return QStyle::alignedRect(w->layoutDirection(), align, QSize(width, w->fontMetrics().height()), room).translated(w->pos());
}

void CheckChildren(const QWidget* parent, QStringList& faults)
{
    QList<const QWidget*> controls;
    for (const QObject* o : parent->children()) {
        // Windows with this parent float on their own, and hidden widgets take no place, so
        // neither can collide with the controls.
        const auto* w = qobject_cast<const QWidget*>(o);
        if (w == nullptr || w->isWindow() || !w->isVisible() || !IsControl(w))
            continue;
        controls << w;
    }
    // Scrolled contents may run past their viewport; anything else stays inside its parent.
    const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
    // The children of a scroll area's contents have the viewport as parent only when they sit
    // directly on it; deeper ones are compared with the contents widget.
    const bool scrolled = area != nullptr && area->viewport() == parent;
    for (int i = 0; i < controls.size(); ++i) {
        const QRect a = Footprint(controls[i]);
        const QRect shown = MustShow(controls[i]);
        if (!scrolled && !shown.isEmpty() && !parent->rect().contains(shown))
            faults << QStringLiteral("%1: runs out of its parent %2 (%3,%4 %5x%6 in %7x%8)")
                          .arg(Name(controls[i]), Name(parent))
                          .arg(shown.x())
                          .arg(shown.y())
                          .arg(shown.width())
                          .arg(shown.height())
                          .arg(parent->width())
                          .arg(parent->height());
        // Starting behind i compares each pair once, so an overlap gives one line and not two.
        for (int j = i + 1; j < controls.size(); ++j)
            if (a.intersects(Footprint(controls[j])))
                faults << QStringLiteral("%1 and %2 lie over each other").arg(Name(controls[i]), Name(controls[j]));
    }
    // A group box frames its controls; only its title must stay clear of them.
    for (const QObject* o : parent->children()) {
        const auto* g = qobject_cast<const QGroupBox*>(o);
        if (g == nullptr || !g->isVisible() || g->title().isEmpty())
            continue;
        QStyleOptionGroupBox opt;
        static_cast<const GroupBoxAccess*>(g)->initStyleOption(&opt);
        // The style gives the title's place within the box, so it is shifted to the parent's
        // coordinates, where the footprints of the box's siblings are.
        const QRect title =
            g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g).translated(g->pos());
        for (const QWidget* c : controls)
            if (title.intersects(Footprint(c)))
                faults << QStringLiteral("%1 lies over the title of %2").arg(Name(c), Name(g));
    }
}

// The first class that matches picks the text check. Kinds without a branch, such as line edits
// and combo boxes, are checked only for their place among their siblings.
void Check(const QWidget* w, QStringList& faults)
{
    if (const auto* l = qobject_cast<const QLabel*>(w))
        CheckLabel(l, faults);
    else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        CheckButton(b, faults);
    else if (const auto* g = qobject_cast<const QGroupBox*>(w))
        CheckGroupBox(g, faults);
    else if (const auto* bar = qobject_cast<const QTabBar*>(w))
        CheckTabBar(bar, faults);
    else if (const auto* h = qobject_cast<const QHeaderView*>(w))
        CheckHeader(h, faults);
    else if (const auto* t = qobject_cast<const QTreeView*>(w))
        CheckTree(t, faults);
    else if (const auto* table = qobject_cast<const QTableView*>(w))
        CheckTable(table, faults);
    else if (const auto* text = qobject_cast<const QPlainTextEdit*>(w))
        CheckPlainText(text, faults);
    // Runs for every kind of widget, since any of them can hold controls.
    CheckChildren(w, faults);
    // Headers of trees and tables are reached here too, as child widgets of their view. A hidden
    // child is passed over with everything below it.
    for (const QObject* o : w->children()) {
        const auto* child = qobject_cast<const QWidget*>(o);
        if (child != nullptr && !child->isWindow() && child->isVisible())
            Check(child, faults);
    }
}

} // namespace

// The window itself is not tested for being visible, but its children are: for one that was never
// shown they all count as hidden, and the list comes back without their faults.
QStringList LayoutFaults(const QWidget* window)
{
    QStringList faults;
    Check(window, faults);
    return faults;
}
