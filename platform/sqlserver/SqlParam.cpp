/*
 * Turns a bound parameter into text by its kind; NULL and an empty text come out alike, and a
 * double keeps 15 significant digits.
 */
#include "platform/sqlserver/SqlParam.h"

QString SqlParam::toText() const
{
    switch (m_kind) {
    case Kind::Null:
        return QString();
    case Kind::Text:
    case Kind::AnsiText:
        return m_text;
    case Kind::Int:
    case Kind::BigInt:
        return QString::number(m_int);
    case Kind::Double:
        return QString::number(m_double, 'g', 15);
    case Kind::DateTime:
        return m_dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    return QString();
}
