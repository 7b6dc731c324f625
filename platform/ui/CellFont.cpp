#include "platform/ui/CellFont.h"

#include <QFontMetrics>
#include <QHash>

#include <algorithm>

namespace {
// The em's pixels per pixel of line, measured once per family on the font that stands in for it.
double PixelsPerLineUnit(const QString& family)
{
    static QHash<QString, double> cache;
    auto it = cache.constFind(family);
    if (it != cache.constEnd())
        return *it;
    QFont probe(family);
    probe.setPixelSize(100);
    const int h = QFontMetrics(probe).height();
    const double ratio = h > 0 ? 100.0 / h : 1.0;
    cache.insert(family, ratio);
    return ratio;
}
} // namespace

QFont CellHeightFont(const QString& family, int cellHeight, QFont::Weight weight)
{
    QFont font(family);
    font.setPixelSize(std::max(1, static_cast<int>(cellHeight * PixelsPerLineUnit(family) + 0.5)));
    font.setWeight(weight);
    return font;
}
