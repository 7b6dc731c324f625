/*
 * Turns the bytes of a script into text by its byte-order mark, then cuts that text line by line
 * into batches.
 */
#include "data/SchemaScript.h"

#include <QStringDecoder>

QString DecodeSchemaScript(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return decoder.decode(bytes.mid(2));
    }
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    return QString::fromUtf8(text);
}

QStringList SplitSqlBatches(const QString& script)
{
    QStringList batches;
    QString current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        QString line = raw;
        // Line ends are unified: batches hold plain line feeds whichever form the file uses.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The comparison is exact, so "go" and "GO 5" remain batch text.
        if (line.trimmed() == QLatin1String("GO")) {
            // Two separators in a row, or one at the top, produce no empty batch.
            if (!current.trimmed().isEmpty())
                batches.append(current);
            current.clear();
            continue;
        }
        current += line;
        current += QLatin1Char('\n');
    }
    if (!current.trimmed().isEmpty())
        batches.append(current);
    return batches;
}
