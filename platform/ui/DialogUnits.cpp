#include "platform/ui/DialogUnits.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Dynamic properties: the dialog-unit rectangle of a placed control, the dialog-unit size of a
// dialog, and the horizontal base a fit settled on.
const char* const kPlacedRect = "tsnDialogRect";
const char* const kDialogSize = "tsnDialogSize";
const char* const kBaseX = "tsnDialogBaseX";

double FontBaseX(const QFont& font)
{
    const QFontMetricsF fm(font);
    return std::max(1.0, fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0);
}

int FontBaseY(const QFont& font)
{
    return std::max(1, QFontMetrics(font).height());
}

// The widget whose base applies: the nearest one, the widget itself first, that a fit settled.
const QWidget* BaseOwner(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->property(kBaseX).isValid())
            return w;
    return widget;
}

double BaseX(const QWidget* widget)
{
    const QWidget* owner = BaseOwner(widget);
    const QVariant fitted = owner->property(kBaseX);
    return fitted.isValid() ? fitted.toDouble() : FontBaseX(owner->font());
}

QRect Map(double baseX, int baseY, const QRect& du)
{
    const int left = static_cast<int>(std::lround(du.x() * baseX / 4));
    const int right = static_cast<int>(std::lround((du.x() + du.width()) * baseX / 4));
    const int top = du.y() * baseY / 8;
    const int bottom = (du.y() + du.height()) * baseY / 8;
    return QRect(left, top, right - left, bottom - top);
}

// The text as a button or group box shows it, without the mnemonic marks.
QString Shown(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    shown.remove(QLatin1Char('&'));
    shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return shown;
}

// A push button's caption, icon and the style's margins around them.
int PushButtonWidth(const QPushButton* b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    opt.rect = QRect(0, 0, 1000, std::max(b->height(), 20));
    if (b->isFlat())
        opt.features |= QStyleOptionButton::Flat;
    if (b->autoDefault() || b->isDefault())
        opt.features |= QStyleOptionButton::AutoDefaultButton;
    const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    return b->fontMetrics().horizontalAdvance(Shown(b->text())) + icon + (opt.rect.width() - contents.width());
}

// A group box's title with the style's offset before it, and as much after it.
int GroupBoxWidth(const QGroupBox* g)
{
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.textAlignment = g->alignment();
    opt.lineWidth = 1;
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    opt.rect = QRect(0, 0, 1000, 100);
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    return g->fontMetrics().horizontalAdvance(Shown(g->title())) + 2 * std::max(0, label.left());
}

// The smallest width at which a wrapping label's text takes no more than its height.
int WrappedWidth(const QLabel* l, int height)
{
    int low = 1;
    int high = std::max(1, l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->margin() + 2 * l->frameWidth());
    if (l->heightForWidth(high) > height)
        return 0; // too many words for the height at any width: the width does not decide
    while (low < high) {
        const int mid = (low + high) / 2;
        if (l->heightForWidth(mid) <= height)
            high = mid;
        else
            low = mid + 1;
    }
    return high;
}

// The pixels a control needs across for its caption; 0 when it has none to fit.
int CaptionWidth(const QWidget* control, int height)
{
    if (const auto* l = qobject_cast<const QLabel*>(control)) {
        if (l->text().isEmpty() || !l->pixmap().isNull() || l->textFormat() == Qt::RichText)
            return 0;
        return l->wordWrap() ? WrappedWidth(l, height) : l->minimumSizeHint().width();
    }
    if (const auto* p = qobject_cast<const QPushButton*>(control))
        return p->text().isEmpty() ? 0 : PushButtonWidth(p);
    if (const auto* b = qobject_cast<const QAbstractButton*>(control))
        return b->text().isEmpty() ? 0 : b->sizeHint().width();
    if (const auto* g = qobject_cast<const QGroupBox*>(control))
        return g->title().isEmpty() ? 0 : GroupBoxWidth(g);
    return 0;
}

// The controls placed on the dialog, panels and their controls included, nested dialogs not.
void CollectPlaced(QWidget* parent, QList<QWidget*>& placed)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w == nullptr || w->isWindow() || w->property(kDialogSize).isValid())
            continue;
        if (w->property(kPlacedRect).isValid())
            placed << w;
        CollectPlaced(w, placed);
    }
}

} // namespace

QRect MapDialogRect(const QWidget* widget, int x, int y, int cx, int cy)
{
    return Map(BaseX(widget), FontBaseY(BaseOwner(widget)->font()), QRect(x, y, cx, cy));
}

void PlaceControl(QWidget* control, int x, int y, int cx, int cy)
{
    control->setProperty(kPlacedRect, QRect(x, y, cx, cy));
    const QWidget* parent = control->parentWidget() ? control->parentWidget() : control;
    control->setGeometry(MapDialogRect(parent, x, y, cx, cy));
}

void SetDialogSize(QWidget* dialog, int cx, int cy)
{
    dialog->setProperty(kDialogSize, QSize(cx, cy));
    dialog->resize(MapDialogRect(dialog, 0, 0, cx, cy).size());
}

void FitDialogUnits(QWidget* dialog)
{
    QList<QWidget*> placed;
    CollectPlaced(dialog, placed);
    const int baseY = FontBaseY(dialog->font());
    double baseX = FontBaseX(dialog->font());
    for (const QWidget* control : placed) {
        const QRect du = control->property(kPlacedRect).toRect();
        if (du.width() <= 0)
            continue;
        const int height = Map(baseX, baseY, du).height();
        const int needed = CaptionWidth(control, height);
        // The base that makes the control as wide as its caption, and half a pixel more for
        // the rounding of its two edges.
        if (needed > 0)
            baseX = std::max(baseX, (needed + 0.5) * 4.0 / du.width());
    }
    dialog->setProperty(kBaseX, baseX);
    for (QWidget* control : placed) {
        const QRect du = control->property(kPlacedRect).toRect();
        control->setGeometry(Map(baseX, baseY, du));
    }
    const QVariant size = dialog->property(kDialogSize);
    if (size.isValid())
        dialog->resize(Map(baseX, baseY, QRect(QPoint(0, 0), size.toSize())).size());
}

void SetDesignColumnWidth(QHeaderView* header, int section, int width)
{
    const QAbstractItemModel* model = header->model();
    const QString title = model ? model->headerData(section, header->orientation()).toString() : QString();
    QStyleOptionHeader opt;
    opt.initFrom(header);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, &opt, header);
    const int needed = title.isEmpty() ? 0 : header->fontMetrics().horizontalAdvance(title) + 2 * margin;
    header->resizeSection(section, std::max(width, needed));
}
