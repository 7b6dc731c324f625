/*
 * Turns an ODBC connection string into an ordered list of attributes and back, and swaps the
 * generic driver name for the configured one. Parse scans the text once from left to right; Build
 * writes the list out again through QuoteValue, so a value that was in braces keeps its content on
 * the round trip. MapSqlServerDriver chains the two, with the registry setting between them.
 * Nothing here keeps state between calls.
 */
#include "platform/sqlserver/ConnectionString.h"

#include "platform/win/Registry.h"

namespace OdbcConnectionString {

QList<ConnectionAttribute> Parse(const QString& connectString)
{
    QList<ConnectionAttribute> out;
    QString s = connectString;
    if (s.startsWith(QLatin1String("ODBC;"), Qt::CaseInsensitive))
        s = s.mid(5);
    else if (s.compare(QLatin1String("ODBC"), Qt::CaseInsensitive) == 0)
        s.clear();

    int i = 0;
    const int n = s.size();
    while (i < n) {
        // Key up to "=" or ";".
        int start = i;
        while (i < n && s[i] != QLatin1Char('=') && s[i] != QLatin1Char(';'))
            ++i;
        const QString key = s.mid(start, i - start).trimmed();
        if (i >= n || s[i] == QLatin1Char(';')) {
            // A piece without "=" carries no attribute.
            ++i;
            continue;
        }
        ++i; // '='
        QString value;
        // Blanks before a brace do not count.
        int j = i;
        while (j < n && (s[j] == QLatin1Char(' ') || s[j] == QLatin1Char('\t')))
            ++j;
        if (j < n && s[j] == QLatin1Char('{')) {
            // A doubled "}" stands for one "}" of the value and a single one ends it, so {a;b}}c}
            // gives a;b}c. Without a closing brace the value runs to the end of the text.
            i = j + 1;
            while (i < n) {
                if (s[i] == QLatin1Char('}')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            // Anything after the closing brace up to the separator is not part of the value.
            while (i < n && s[i] != QLatin1Char(';'))
                ++i;
        } else {
            start = i;
            while (i < n && s[i] != QLatin1Char(';'))
                ++i;
            value = s.mid(start, i - start).trimmed();
        }
        // At the end of the text this moves i past n, which the loop condition tolerates.
        ++i; // ';'
        if (!key.isEmpty())
            out.append({key, value});
    }
    return out;
}

QString QuoteValue(const QString& value)
{
    const bool needsBraces = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
                             value.contains(QLatin1Char('}')) || value.contains(QLatin1Char('=')) ||
                             (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needsBraces)
        return value;
    // The reverse of the brace loop in Parse: a}b is written {a}}b}. An opening brace inside needs
    // no doubling, as Parse takes it literally there.
    QString quoted = value;
    quoted.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + quoted + QLatin1Char('}');
}

QString Build(const QList<ConnectionAttribute>& attributes)
{
    QString out;
    for (const ConnectionAttribute& a : attributes)
        out += a.key + QLatin1Char('=') + QuoteValue(a.value) + QLatin1Char(';');
    return out;
}

QString Value(const QList<ConnectionAttribute>& attributes, const QString& key)
{
    // Parse keeps repeated keys, and the first one wins here. A missing key and an empty value
    // look alike to the caller; Has tells them apart.
    for (const ConnectionAttribute& a : attributes) {
        if (a.key.compare(key, Qt::CaseInsensitive) == 0)
            return a.value;
    }
    return QString();
}

bool Has(const QList<ConnectionAttribute>& attributes, const QString& key)
{
    for (const ConnectionAttribute& a : attributes) {
        if (a.key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace OdbcConnectionString

QString ConfiguredSqlServerDriver()
{
    const QString driver = GetRegistryString(SettingsRegistryKey(), QStringLiteral("SqlServerOdbcDriver")).trimmed();
    return driver.isEmpty() ? QStringLiteral("FreeTDS") : driver;
}

QString MapSqlServerDriver(const QString& connectString)
{
    // The whole text is rewritten, not just the driver: with no setting, "ODBC;Driver={SQL
    // Server};Server=x" becomes "Driver=FreeTDS;Server=x;". The driver name must match as a whole,
    // so a longer name that contains it stays.
    QList<ConnectionAttribute> attributes = OdbcConnectionString::Parse(connectString);
    for (ConnectionAttribute& a : attributes) {
        if (a.key.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0 &&
            a.value.trimmed().compare(QLatin1String("SQL Server"), Qt::CaseInsensitive) == 0)
            a.value = ConfiguredSqlServerDriver();
    }
    return OdbcConnectionString::Build(attributes);
}
