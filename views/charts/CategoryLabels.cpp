#include "views/charts/CategoryLabels.h"

#include <QFontMetricsF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSmallestPoints = 7.0;

// A label's own lines: breaks written into it stay.
QStringList OwnLines(const QString& label)
{
    QString text = label;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    text.remove(QChar(0x200B));
    return text.split(QLatin1Char('\n'));
}

// The word in pieces, each ending after one of the marks given (the last one where it may).
QStringList PiecesAfter(const QString& word, const QString& marks)
{
    QStringList pieces;
    QString piece;
    for (const QChar c : word) {
        piece += c;
        if (marks.contains(c)) {
            pieces << piece;
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    return pieces;
}

} // namespace

QStringList BreakIntoLines(const QString& text, const QFont& font, double width)
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    for (const QString& own : OwnLines(text)) {
        QString current;
        const auto add = [&](const QString& piece, const QString& joint) {
            const QString longer = current.isEmpty() ? piece : current + joint + piece;
            if (current.isEmpty() || metrics.horizontalAdvance(longer) <= width)
                current = longer;
            else {
                lines << current;
                current = piece;
            }
        };
        for (const QString& word : own.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (metrics.horizontalAdvance(word) <= width) {
                add(word, QStringLiteral(" "));
                continue;
            }
            // A word too long for a line of its own breaks after its at-sign or backslash (an
            // address, a domain user), and a part still too long after its hyphens, dots and
            // underscores.
            bool first = true;
            for (const QString& part : PiecesAfter(word, QStringLiteral("@\\"))) {
                const QStringList pieces = metrics.horizontalAdvance(part) <= width
                                               ? QStringList{part}
                                               : PiecesAfter(part, QStringLiteral("-._"));
                for (const QString& piece : pieces) {
                    add(piece, first ? QStringLiteral(" ") : QString());
                    first = false;
                }
            }
        }
        lines << current;
    }
    return lines;
}

double WidestLine(const QStringList& lines, const QFont& font)
{
    const QFontMetricsF metrics(font);
    double w = 0;
    for (const QString& line : lines)
        w = std::max(w, metrics.horizontalAdvance(line));
    return std::ceil(w);
}

namespace {

// The box a single-line label takes when turned by `angle` with its end at the anchor.
QRectF TurnedBox(double width, double height, int angle)
{
    return QTransform().rotate(-angle).mapRect(QRectF(-width, -height / 2, width, height));
}

// The plan of the labels at one angle and font, or none when they do not fit.
bool Fit(const QStringList& labels, const QFont& font, int angle, double slot, double band, CategoryLabelPlan& plan)
{
    const QFontMetricsF metrics(font);
    const double line = metrics.lineSpacing();
    plan = CategoryLabelPlan{angle, font.pointSizeF(), {}, 0, false};
    for (const QString& label : labels) {
        QStringList lines;
        double needed = 0;
        switch (angle) {
        case 0:
            lines = BreakIntoLines(label, font, slot - 4);
            if (WidestLine(lines, font) > slot - 4)
                return false;
            needed = static_cast<double>(lines.size()) * line;
            break;
        case 90:
            lines = BreakIntoLines(label, font, band);
            if (static_cast<double>(lines.size()) * line > slot - 2)
                return false;
            needed = WidestLine(lines, font);
            break;
        default: {
            // Slanted labels lie side by side: each must keep its neighbours' lines clear.
            lines = QStringList{OwnLines(label).join(QLatin1Char(' ')).simplified()};
            if (slot * std::sin(angle * M_PI / 180.0) < line + 1)
                return false;
            needed = TurnedBox(WidestLine(lines, font), line, angle).height();
            break;
        }
        }
        if (needed > band)
            return false;
        plan.band = std::max(plan.band, needed);
        plan.texts << lines.join(QLatin1Char('\n'));
    }
    return true;
}

// The labels cut to the room at the angle given (their whole texts become tooltips).
CategoryLabelPlan CutToRoom(const QStringList& labels, const QFont& font, int angle, double slot, double band)
{
    const QFontMetricsF metrics(font);
    CategoryLabelPlan plan{angle, font.pointSizeF(), {}, 0, true};
    const double room = angle == 0 ? slot - 4 : band;
    for (const QString& label : labels) {
        const QString text = OwnLines(label).join(QLatin1Char(' '));
        const QString cut = metrics.elidedText(text, Qt::ElideRight, room);
        plan.texts << cut;
        plan.band = std::max(plan.band, angle == 0 ? metrics.lineSpacing() : angle == 90 ? WidestLine({cut}, font)
                                                      : TurnedBox(WidestLine({cut}, font), metrics.lineSpacing(), angle).height());
    }
    return plan;
}

} // namespace

CategoryLabelPlan PlanCategoryLabels(const QStringList& labels, const QFont& font, int angle, double slot, double band)
{
    // First the angle given and the steeper ones, then, before a label is cut, the others
    // (dates meant to stand on end lie level under wide columns when a short chart has no
    // room for them upright).
    QList<int> angles{angle};
    QList<int> others;
    for (const int a : {0, 45, 90}) {
        if (a > angle)
            angles << a;
        else if (a < angle)
            others << a;
    }
    QFont f = font;
    const double largest = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
    for (const QList<int>& tried : {angles, others}) {
        // A smaller font before another angle: the chart keeps its look as long as it can.
        for (double size = largest; size >= kSmallestPoints - 0.01; size -= 0.5) {
            f.setPointSizeF(size);
            for (const int a : tried) {
                CategoryLabelPlan plan;
                if (Fit(labels, f, a, slot, band, plan))
                    return plan;
            }
        }
    }
    f.setPointSizeF(std::min(largest, kSmallestPoints));
    return CutToRoom(labels, f, angle, slot, band);
}
