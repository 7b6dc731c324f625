/*
 * Builds OR-joined LIKE terms whose markers and bound values grow in step, and folds ASCII case
 * independently of the locale.
 */
#include "data/TrafficConditions.h"

QString EscapeLikePattern(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The escape character needs escaping itself: a_b becomes a\_b.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('[') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

void BuildOwaUserCondition(const QStringList& accountNames, QString& condition, SqlParams& params,
                           const QString& column)
{
    for (const QString& name : accountNames) {
        // No parentheses are added, so a caller combining this with AND must bracket it.
        if (!condition.isEmpty())
            condition += QStringLiteral(" OR ");
        condition += column + QStringLiteral(" LIKE ? ESCAPE '\\'");
        params.append(SqlParam(QLatin1Char('%') + EscapeLikePattern(name)));
    }
}

QString LowerAscii(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}
