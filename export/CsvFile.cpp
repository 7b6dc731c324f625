#include "export/CsvFile.h"

#include "platform/win/ModuleFolder.h"
#include "platform/win/Utf16Text.h"

#include <QRegularExpression>

CMakeCsvFile::CMakeCsvFile() = default;
CMakeCsvFile::~CMakeCsvFile() = default; // an unclosed file is discarded

int CMakeCsvFile::OpenFile(QString path)
{
    if (!path.contains(QLatin1String(".csv")))
        path += QLatin1String(".csv");
    m_strPath = path;
    m_bFailed = false;
    m_file = std::make_unique<QSaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_file.reset();
        m_strError = QStringLiteral("Unable to open this file");
        return 0;
    }
    const char bom[2] = {'\xFF', '\xFE'};
    if (m_file->write(bom, 2) != 2)
        m_bFailed = true;
    return 1;
}

int CMakeCsvFile::Write(const QString& text)
{
    if (!m_file || m_bFailed) {
        m_strError = QStringLiteral("Unable to write to this file");
        return 0;
    }
    const QByteArray bytes = EncodeUtf16Le(text);
    if (m_file->write(bytes) != bytes.size()) {
        m_bFailed = true;
        m_strError = QStringLiteral("Unable to write to this file");
        return 0;
    }
    return 1;
}

int CMakeCsvFile::WriteHeader(const QString& productText, const QString& dateText, const QString& timeText)
{
    return Write(productText + QStringLiteral("\r\n\r\n\r\nCreation Date/Time   :") + dateText + QStringLiteral("  ") +
                 timeText + QStringLiteral("\r\n"));
}

int CMakeCsvFile::WriteLine(const QString& text)
{
    return Write(text) && Write(QStringLiteral("\r\n"));
}

int CMakeCsvFile::WriteCells(const QStringList& cells, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i >= cells.size()) {
            m_bFailed = true;
            m_strError = QStringLiteral("Unable to write to this file");
            return 0;
        }
        if (!Write(cells[i] + (i + 1 < count ? QStringLiteral("\t") : QStringLiteral("\r\n"))))
            return 0;
    }
    return 1;
}

int CMakeCsvFile::WriteColumnNames(const QStringList& names)
{
    return WriteCells(names, static_cast<int>(names.size()));
}

int CMakeCsvFile::WriteRow(const QStringList& cells, int count)
{
    m_nColumns = count;
    return WriteCells(cells, count);
}

int CMakeCsvFile::Close()
{
    if (!m_file)
        return 0;
    const bool ok = !m_bFailed && CommitWhole(*m_file);
    m_file.reset();
    if (!ok) {
        m_strError = QStringLiteral("Unable to close this file");
        return 0;
    }
    return 4096;
}

bool IsPlainNumberText(const QString& text)
{
    static const QRegularExpression number(
        QRegularExpression::anchoredPattern(QStringLiteral("[-+]?([0-9]+|[0-9]{1,3}(,[0-9]{3})+)(\\.[0-9]+)?")));
    return number.match(text).hasMatch();
}

QString InertCsvText(const QString& text, bool isNumber)
{
    // A lone "-" is the reports' "none" (no limit, no value), and no formula.
    if (text.isEmpty() || isNumber || text == QLatin1String("-"))
        return text;
    const QChar first = text.front();
    const bool formulaStart = first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
                              first == u'\r';
    return formulaStart ? u'\'' + text : text;
}

QString CsvField(const QString& text, bool isNumber)
{
    const QString inert = InertCsvText(text, isNumber);
    for (const QChar c : inert) {
        if (c == u'\t' || c == u',' || c == u'\r' || c == u'\n' || c == u'"') {
            QString quoted = inert;
            quoted.replace(u'"', QStringLiteral("\"\""));
            return u'"' + quoted + u'"';
        }
    }
    return inert;
}
