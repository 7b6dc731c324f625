#pragma once
// What a printed or saved PDF holds, through the poppler tools: its page count and its text.

#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// -1 when the file is no PDF.
inline int PdfPages(const QString& path)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(RunTool(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The words of a page as a reader lays them out: each word's text and its height in points.
struct PdfWord
{
    QString text;
    double height;
};
inline QList<PdfWord> PdfWords(const QString& path, int page)
{
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                              QString::number(page), QStringLiteral("-l"),
                                                              QString::number(page), path, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append({m.captured(5), m.captured(4).toDouble() - m.captured(2).toDouble()});
    }
    return words;
}

// The words of a page smaller than a reader can read (under 6 points), as "text:height".
inline QStringList UnreadableWords(const QString& path, int page)
{
    QStringList small;
    for (const PdfWord& w : PdfWords(path, page))
        if (w.height < 6.0)
            small << w.text + QStringLiteral(":") + QString::number(w.height, 'f', 1);
    return small;
}

// The pages rendered as pictures into TSN_SCREENSHOT_DIR, when it is set, for a person to look at.
inline void KeepPdfPages(const QString& path, const QString& name)
{
    const QString dir = qEnvironmentVariable("TSN_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), path,
                                            dir + QStringLiteral("/") + name});
}
