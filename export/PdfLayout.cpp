// The table layout of our own PDF writer: measuring and cutting texts, the first-page block,
// filter details, headings, bold lines, table headers and table rows with page breaks.
//
// Widths are counted in screen pixels of the measuring font; the thresholds (860 pixels per
// row, 640 per filter value, the wrap widths) are in those pixels, layout positions in points.

#include "export/ZentrikPdf.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>

namespace {

constexpr int kPageWidth = 715;
constexpr int kPageTop = 792;
constexpr int kFirstPageMargin = 80;
constexpr int kRowMeasure = 860;
constexpr int kFilterValueWidth = 640;
constexpr int kImagePlacedBelowFilters = 750; // first filter values longer than this go after it

const QString kHelvetica = QStringLiteral("Helvetica");
const QString kHelveticaBold = QStringLiteral("Helvetica-Bold");

// Widths of a bold sans-serif font whose advances come close to the screen's system font that
// the thresholds were made for (about 7 pixels a lowercase letter, 8 a digit); without a GUI,
// an average advance per character.
class ScreenFontMeasurer : public IPdfTextMeasurer
{
public:
    int TextWidth(const QString& text) const override
    {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return static_cast<int>(text.size()) * 7;
        // One set of metrics per thread: exports may run on more than one.
        thread_local const QFontMetrics metrics = [] {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(11);
            font.setBold(true);
            return QFontMetrics(font);
        }();
        return metrics.horizontalAdvance(text);
    }
};

} // namespace

const IPdfTextMeasurer& DefaultPdfTextMeasurer()
{
    static const ScreenFontMeasurer measurer;
    return measurer;
}

int CZentrikPdfParser::MeasureText(const QString& text) const
{
    if (const auto it = m_widths.constFind(text); it != m_widths.constEnd())
        return *it;
    if (m_widths.size() > 4096)
        m_widths.clear();
    const int width = (m_pMeasurer ? *m_pMeasurer : DefaultPdfTextMeasurer()).TextWidth(text);
    m_widths.insert(text, width);
    return width;
}

// The face and size are kept for the record; widths come from the measurer whatever is set.
void CZentrikPdfParser::SetMeasureFont(const QString& face)
{
    if (face == m_strMeasureFace && m_nMeasureFontSize == 8)
        return;
    m_nMeasureFontSize = 8;
    m_strMeasureFace = face;
}

int CZentrikPdfParser::ColumnWidth(int count) const
{
    return (kPageWidth - 2 * m_nMargin) / std::max(count, 1);
}

int CZentrikPdfParser::WrapWidth(int count) const
{
    int k = 1020;
    switch (m_nReportKind) {
    case 35: k = 940; break;
    case 43: k = 960; break;
    case 34: k = 760; break;
    default: break;
    }
    return (k - 160) / std::max(count, 1);
}

// The lines of a text cut so that each fits the width. A line ends at the last blank that
// lets it fit; the blanks where it ends belong to neither line. Only a word wider than the
// width is cut between characters, each piece the longest run that fits (found by halving, as
// widths grow with the characters); a character wider than the width stands on a line of its
// own, so that no text is lost.
QStringList CZentrikPdfParser::SplitToWidth(const QString& text, int width) const
{
    const QPair<QString, int> key(text, width);
    if (const auto it = m_cuts.constFind(key); it != m_cuts.constEnd())
        return *it;
    QStringList lines;
    if (MeasureText(text) <= width) {
        lines << text;
    } else {
        const auto blank = [&text](qsizetype i) { return text[i] == u' '; };
        // Where [from, to) ends without the blanks at its end.
        const auto trimmedEnd = [&blank](qsizetype from, qsizetype to) {
            while (to > from && blank(to - 1))
                --to;
            return to;
        };
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype fits = 1; // at least one character per line
            qsizetype tooLong = text.size() - start + 1;
            while (tooLong - fits > 1) {
                const qsizetype mid = (fits + tooLong) / 2;
                if (MeasureText(text.mid(start, mid)) <= width)
                    fits = mid;
                else
                    tooLong = mid;
            }
            qsizetype end = start + fits;
            if (end < text.size() && !blank(end)) {
                // The line would end inside a word: it ends before the word instead, unless
                // the word begins the line.
                qsizetype word = end;
                while (word > start && !blank(word - 1))
                    --word;
                if (trimmedEnd(start, word) > start)
                    end = word;
            }
            lines << text.mid(start, trimmedEnd(start, end) - start);
            start = end;
            while (start < text.size() && blank(start))
                ++start;
        }
    }
    if (m_cuts.size() > 1024)
        m_cuts.clear();
    m_cuts.insert(key, lines);
    return lines;
}

int CZentrikPdfParser::CountRowLines(const QStringList& row) const
{
    if (row.isEmpty())
        return 1;
    const int count = static_cast<int>(row.size());
    int widest = 0;
    for (const QString& cell : row)
        widest = std::max(widest, MeasureText(cell));
    const int share = std::max(kRowMeasure / count, 1);
    int lines = widest > share ? (widest + share - 1) / share : 1;
    // Where the row's wrap width is narrower than its share, or a cell's lines end at its
    // words, a cell can need more lines than the share counts: the row gets them, so that no
    // text is cut off.
    if (lines > 1 || widest > WrapWidth(count)) {
        for (const QString& cell : row)
            lines = std::max(lines, static_cast<int>(SplitToWidth(cell, WrapWidth(count)).size()));
    }
    return lines;
}

QString CZentrikPdfParser::FitTextToWidth(const QString& text, int line, int width) const
{
    return SplitToWidth(text, width).value(line);
}

void CZentrikPdfParser::GetRowLine(const QStringList& row, int line, QStringList& out, int width) const
{
    const int w = width == -1 ? WrapWidth(static_cast<int>(row.size())) : width;
    for (const QString& cell : row)
        out << FitTextToWidth(cell, line, w);
}

bool CZentrikPdfParser::BreakIfNeeded()
{
    if (m_nY >= m_nMargin)
        return false;
    EndPage();
    NewPage();
    m_nY = kPageTop - m_nMargin;
    return true;
}

void CZentrikPdfParser::WriteFirstPageHeader(const QString& title, const QString& generatedOn,
                                             const QString& generatedBy, const QString& serverName,
                                             const QString& domainName, const QString& creationText,
                                             const QString& imagePath, int imageWidth, int imageHeight,
                                             const QStringList* filterLabels, const QStringList* filterValues)
{
    m_strImagePath = imagePath;
    m_nImageWidth = imageWidth;
    m_nImageHeight = imageHeight;
    m_strTitle = title;
    m_strCreatedOn = creationText;
    m_nMargin = kFirstPageMargin;
    m_nPageCount = 0;
    NewPage();
    const bool hasImage = !m_imageData.isEmpty();

    SetFillColor(0, 0, 0);
    SetFont(GetFontResource(kHelveticaBold), 14);
    m_nY -= 68;
    DrawText(title, 80);
    FillRect(80, 72, 635, 73, 0, 0, 255);
    SetFont(GetFontResource(kHelveticaBold), 10);
    SetFillColor(0, 0, 0);
    m_nY -= 34;
    const QString labels[4] = {QStringLiteral("Generated on: "), QStringLiteral("Generated by: "),
                               QStringLiteral("Server Name: "), QStringLiteral("Domain Name: ")};
    const QString values[4] = {generatedOn, generatedBy, serverName, domainName};
    for (int i = 0; i < 4; ++i) {
        SetFont(GetFontResource(kHelveticaBold), 10);
        DrawText(labels[i], 80);
        SetFont(GetFontResource(kHelvetica), 8);
        DrawText(values[i], 160);
        m_nY -= 17;
    }

    const bool hasFilters = filterLabels && filterValues && !filterValues->isEmpty();
    const qsizetype firstValue = hasFilters ? filterValues->first().size() : 0;
    if (hasFilters && firstValue <= kImagePlacedBelowFilters)
        WriteFilterDetails(*filterLabels, *filterValues);
    if (hasImage) {
        m_strContent += "\n\tq\n\t\t\t\t\t " + QByteArray::number(imageWidth) + " 0 0 " +
                        QByteArray::number(imageHeight) + " 15 215 cm\n\t\t\t\t\t /Im0 Do\n\t\t\t\t\t Q\n";
        m_nY -= 867; // the next line goes to a new page
    }
    if (hasFilters && firstValue > kImagePlacedBelowFilters)
        WriteFilterDetails(*filterLabels, *filterValues);
}

void CZentrikPdfParser::WriteFilterDetails(const QStringList& labels, const QStringList& values)
{
    m_nY -= 17;
    BreakIfNeeded();
    SetFont(GetFontResource(kHelveticaBold), 10);
    DrawText(QStringLiteral("Filter details: "), 80);
    m_nY -= 17;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QString value = values.value(i);
        BreakIfNeeded();
        SetFont(GetFontResource(kHelveticaBold), 10);
        DrawText(labels[i], 80);
        SetFont(GetFontResource(kHelvetica), 8);
        const QStringList lines = SplitToWidth(value, kFilterValueWidth);
        if (lines.size() <= 1) {
            DrawText(value, 160);
        } else {
            for (const QString& line : lines) {
                BreakIfNeeded();
                DrawText(line, 160);
                m_nY -= 10;
            }
        }
        m_nY -= 17;
    }
}

void CZentrikPdfParser::WriteSectionHeading(const QString& text)
{
    BreakIfNeeded();
    m_nY -= 10;
    SetFont(GetFontResource(kHelveticaBold), 10);
    SetFillColor(3, 5, 69);
    const QStringList row = {text, QStringLiteral(" ")};
    if (CountRowLines(row) < 2)
        DrawText(text, 80);
    else
        WriteBoldHeaderRow(row);
    if (m_nReportKind == 9 || m_nReportKind == 1)
        m_nY -= 17;
}

// Bold and plain lines break the page like every other line, so that a run of them cannot
// leave the page at its foot.
void CZentrikPdfParser::WriteBoldLine(const QString& text)
{
    m_nY -= 17;
    BreakIfNeeded();
    SetFont(GetFontResource(kHelveticaBold), 10);
    DrawText(text, 80);
    m_nY -= 17;
}

void CZentrikPdfParser::WriteTextLine(const QString& text)
{
    BreakIfNeeded();
    SetFont(GetFontResource(kHelvetica), 10);
    DrawText(text, 80);
    m_nY -= 17;
}

void CZentrikPdfParser::WriteBoldHeaderRow(const QStringList& row)
{
    const int lines = CountRowLines(row);
    const int w = ColumnWidth(static_cast<int>(row.size()));
    for (int i = 0; i < lines; ++i) {
        QStringList line;
        if (lines == 1)
            line = row;
        else
            GetRowLine(row, i, line, -1);
        BreakIfNeeded();
        SetFont(GetFontResource(kHelveticaBold), 10);
        SetFillColor(3, 5, 69);
        for (qsizetype k = 0; k < line.size(); ++k)
            DrawText(line[k], m_nMargin + 1 + static_cast<int>(k) * w);
        m_nY -= 10;
    }
}

void CZentrikPdfParser::WriteTableHeader(const QStringList& row, bool more, bool last, bool middle)
{
    BreakIfNeeded();
    const int lines = CountRowLines(row);
    if (lines < 2) {
        DrawHeaderLine(row, more, last, middle);
        return;
    }
    for (int i = 0; i < lines; ++i) {
        QStringList line;
        GetRowLine(row, i, line, -1);
        BreakIfNeeded();
        DrawHeaderLine(line, i + 1 < lines, i + 1 == lines, i > 0 && i + 1 < lines);
    }
}

void CZentrikPdfParser::DrawHeaderLine(const QStringList& row, bool more, bool last, bool middle)
{
    if (!more && !last)
        m_nY -= 10;
    const int y = m_nY;
    const int left = m_nMargin;
    const int right = kPageWidth - m_nMargin;
    // A box 20 points high below the baseline with a one-point frame, open at the top on the
    // lines that continue a wrapped header.
    FillRect(left, (!last && !middle) ? kPageTop - y : kPageTop + 1 - y, right, kPageTop + 20 - y, 202, 218, 227);
    FillRect(left + 1, kPageTop + 1 - y, right - 1, kPageTop + 19 - y, 228, 237, 241);
    const int count = static_cast<int>(row.size());
    const int w = ColumnWidth(count);
    for (int k = 1; k < count; ++k)
        DrawLine(left + k * w, kPageTop - y, left + k * w, kPageTop + 20 - y);
    SetFillColor(3, 5, 69);
    m_nY -= 17;
    SetFont(GetFontResource(kHelveticaBold), 8);
    for (int k = 0; k < count; ++k)
        DrawText(row[k], left + 1 + k * w, true);
    if (!more)
        m_nY -= 17;
}

void CZentrikPdfParser::WriteTableRow(const QStringList& row, bool last)
{
    SetMeasureFont(QStringLiteral("Arial"));
    const int lines = CountRowLines(row);
    if (lines < 2) {
        DrawRowLine(row, last);
        return;
    }
    for (int i = 0; i < lines; ++i) {
        QStringList line;
        GetRowLine(row, i, line, -1);
        DrawRowLine(line, last && i + 1 == lines);
    }
}

void CZentrikPdfParser::DrawRowLine(const QStringList& row, bool last)
{
    const bool pageBegun = BreakIfNeeded();
    const int y = m_nY;
    const int left = m_nMargin;
    const int right = kPageWidth - m_nMargin;
    if (last) {
        if (pageBegun)
            DrawLine(left, kPageTop - 15 - y, right, kPageTop - 15 - y);
        DrawLine(left, kPageTop + 5 - y, right, kPageTop + 5 - y);
    }
    const int count = static_cast<int>(row.size());
    const int w = ColumnWidth(count);
    DrawLine(left, kPageTop - 15 - y, left, kPageTop + 5 - y);
    DrawLine(right, kPageTop - 15 - y, right, kPageTop + 5 - y);
    for (int k = 1; k < count; ++k)
        DrawLine(left + k * w, kPageTop - 15 - y, left + k * w, kPageTop + 5 - y);
    SetFillColor(0, 0, 0);
    SetFont(GetFontResource(kHelvetica), 8);
    for (int k = 0; k < count; ++k)
        DrawText(row[k], left + 1 + k * w);
    m_nY -= last ? 15 : 10;
}
