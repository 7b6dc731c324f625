#pragma once
// What a printed or saved PDF holds, through the poppler tools: its page count, its text and
// its pictures; the pictures a saved Word document asks for and those a saved HTML page shows;
// and the texts of a chart as a picture of a given size shows them.

#include "views/charts/ChartControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QMap>
#include <QProcess>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <ostream>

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

// The text of one page as a reader searches it: in reading order, ligatures as their letters,
// a line break as a blank.
inline QString PageText(const QString& path, int page)
{
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                QString::number(page), path, QStringLiteral("-")})
        .normalized(QString::NormalizationForm_KC)
        .simplified();
}

// The words of a page as a reader lays them out: each word's text and its height in points.
struct PdfWord
{
    QString text;
    double height;
    QRectF box;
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
        const QPointF from(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF to(m.captured(3).toDouble(), m.captured(4).toDouble());
        words.append({m.captured(5), to.y() - from.y(), QRectF(from, to)});
    }
    return words;
}

// The pairs of words of a page that run into each other ("one/other"): their boxes overlap by
// more than a sliver. Meant for pages of level text: pdftotext cuts slanted text into pieces
// whose boxes overlap.
inline QStringList OverlappingWords(const QString& path, int page)
{
    const QList<PdfWord> words = PdfWords(path, page);
    QStringList pairs;
    for (qsizetype i = 0; i < words.size(); ++i)
        for (qsizetype k = i + 1; k < words.size(); ++k) {
            const QRectF common = words[i].box.intersected(words[k].box);
            if (common.width() > 0.5 && common.height() > 0.5)
                pairs << words[i].text + QStringLiteral("/") + words[k].text;
        }
    return pairs;
}

// The texts of a page smaller than a reader can read (under 6 points), as "text:size". The
// size is the one the reader draws the text at (pdftohtml's font size): it holds for slanted
// and upright axis labels too, whose boxes pdftotext measures along the page, not the line.
inline QStringList UnreadableWords(const QString& path, int page)
{
    const QString xml = RunTool(QStringLiteral("pdftohtml"),
                                {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-zoom"), QStringLiteral("1"),
                                 QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                                 QStringLiteral("-stdout"), path});
    QMap<QString, double> sizes;
    static const QRegularExpression fontspec(QStringLiteral("<fontspec id=\"(\\d+)\" size=\"(-?[\\d.]+)\""));
    for (auto it = fontspec.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sizes.insert(m.captured(1), m.captured(2).toDouble());
    }
    static const QRegularExpression text(QStringLiteral("<text [^>]*font=\"(\\d+)\"[^>]*>(.*)</text>"));
    QStringList small;
    for (auto it = text.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (sizes.value(m.captured(1)) < 6.0)
            small << m.captured(2) + QStringLiteral(":") + QString::number(sizes.value(m.captured(1)));
    }
    if (sizes.isEmpty() && !PdfWords(path, page).isEmpty())
        small << QStringLiteral("(no sizes read)");
    return small;
}

// The texts of a page drawn in no colour: a reader finds and copies them, but nobody sees them.
inline QStringList HiddenTexts(const QString& path, int page)
{
    const QString xml = RunTool(QStringLiteral("pdftohtml"),
                                {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-f"), QString::number(page),
                                 QStringLiteral("-l"), QString::number(page), QStringLiteral("-stdout"), path});
    QStringList unseen;
    static const QRegularExpression fontspec(QStringLiteral("<fontspec id=\"(\\d+)\"[^>]*opacity=\"0(\\.0*)?\""));
    for (auto spec = fontspec.globalMatch(xml); spec.hasNext();) {
        const QRegularExpression text(QStringLiteral("<text [^>]*font=\"%1\"[^>]*>(.*)</text>").arg(spec.next().captured(1)));
        for (auto it = text.globalMatch(xml); it.hasNext();)
            unseen << it.next().captured(1);
    }
    return unseen;
}

// Sizes in test messages as "835x400".
inline void PrintTo(const QSize& size, std::ostream* os)
{
    *os << size.width() << "x" << size.height();
}

// A picture of a PDF as pdfimages lists it: its page, its size in pixels and the dots per
// inch at which the page shows it.
struct PdfPicture
{
    int page;
    QSize pixels;
    double xppi, yppi;
    // Its size on the page in points.
    QSizeF Shown() const { return {pixels.width() / xppi * 72, pixels.height() / yppi * 72}; }
};
inline QList<PdfPicture> PdfPictures(const QString& path)
{
    // "page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio"
    QList<PdfPicture> pictures;
    const QStringList lines = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                                  .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines.mid(2)) {
        const QStringList f = line.simplified().split(u' ');
        if (f.size() >= 14)
            pictures.append({f[0].toInt(), QSize(f[3].toInt(), f[4].toInt()), f[12].toDouble(), f[13].toDouble()});
    }
    return pictures;
}

// A picture of a Word (RTF) document as a reader takes it: the pixels of its PNG, the size in
// pixels and the goal in twips it asks for, the scales in per cent and its bytes in the file.
struct RtfPicture
{
    QSize pixels;
    QSize declared; // \picw, \pich
    QSize goal;
    int scaleX = 100, scaleY = 100;
    qsizetype bytes = 0;
    // Its size on the page, in inches.
    QSizeF Shown() const { return {goal.width() * scaleX / 100.0 / 1440, goal.height() * scaleY / 100.0 / 1440}; }
};
inline QList<RtfPicture> RtfPictures(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression pict(
        QStringLiteral("\\{\\\\pict\\\\pngblip\\\\picw(\\d+)\\\\pich(\\d+)\\\\picwgoal(\\d+)\\\\pichgoal(\\d+)"
                       "\\\\picscalex(\\d+)\\\\picscaley(\\d+)\\s+([0-9a-f]+)\\}"));
    QList<RtfPicture> pictures;
    for (auto it = pict.globalMatch(QString::fromLatin1(file.readAll())); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        RtfPicture picture;
        picture.declared = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        picture.goal = QSize(m.captured(3).toInt(), m.captured(4).toInt());
        picture.scaleX = m.captured(5).toInt();
        picture.scaleY = m.captured(6).toInt();
        picture.bytes = m.capturedLength(0);
        picture.pixels = QImage::fromData(QByteArray::fromHex(m.captured(7).toLatin1()), "PNG").size();
        pictures << picture;
    }
    return pictures;
}

// A picture of a saved HTML page as a browser takes it: the file it refers to, the size the
// page shows it at, and the pixels of that file (empty when the file is not there).
struct HtmlPicture
{
    QString source;
    QSize shown;
    QSize pixels;
};
// folder: where the browser finds the pictures, the page's own folder when empty.
inline QList<HtmlPicture> HtmlPictures(const QString& pagePath, QString folder = QString())
{
    QFile file(pagePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (folder.isEmpty())
        folder = QFileInfo(pagePath).absolutePath();
    static const QRegularExpression img(
        QStringLiteral("<IMG style=\"WIDTH: (\\d+)px; HEIGHT: (\\d+)px\" src=\"([^\"]*)\""));
    QList<HtmlPicture> pictures;
    for (auto it = img.globalMatch(QString::fromLatin1(file.readAll())); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString source = m.captured(3);
        pictures.append({source, QSize(m.captured(1).toInt(), m.captured(2).toInt()),
                         QImage(QDir(folder).filePath(source)).size()});
    }
    return pictures;
}

// The file and its pages rendered as pictures into TSN_SCREENSHOT_DIR, when it is set, for a
// person to look at.
inline void KeepPdfPages(const QString& path, const QString& name)
{
    const QString dir = qEnvironmentVariable("TSN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QFile::remove(dir + QStringLiteral("/") + name + QStringLiteral(".pdf"));
    QFile::copy(path, dir + QStringLiteral("/") + name + QStringLiteral(".pdf"));
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), path,
                                        dir + QStringLiteral("/") + name});
}

// A chart laid out at a size, as a picture of that size shows it, drawn onto a PDF page of
// that size at the screen's pixels: texts as a reader reads them.
inline void WriteChartPdfAt(const CChartControl& chart, QSize size, const QString& path)
{
    QPdfWriter pdf(path);
    const double dpi = ScreenDotsPerInch();
    pdf.setResolution(static_cast<int>(dpi));
    pdf.setPageMargins(QMarginsF());
    pdf.setPageSize(QPageSize(QSizeF(size) * 72.0 / dpi, QPageSize::Point));
    QPainter painter(&pdf);
    chart.PrintInto(painter, QRectF(QPointF(0, 0), QSizeF(size)));
}

// The texts of that page, one blank between texts.
inline QString ChartTextsAt(const CChartControl& chart, QSize size)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.pdf"));
    WriteChartPdfAt(chart, size, path);
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")}).simplified();
}

// The box of a picture's pixels that are not (nearly) white: where something is drawn.
inline QRect InkedBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 200 || qGreen(p) < 200 || qBlue(p) < 200)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The pictures of a PDF as PNG images, in document order.
inline QList<QImage> PdfImages(const QString& path)
{
    QTemporaryDir dir;
    RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), path, dir.filePath(QStringLiteral("p"))});
    QList<QImage> images;
    for (int i = 0;; ++i) {
        const QImage image(dir.filePath(QStringLiteral("p-%1.png").arg(i, 3, 10, QLatin1Char('0'))));
        if (image.isNull())
            break;
        images << image;
    }
    return images;
}
