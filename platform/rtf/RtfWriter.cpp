/*
 * Turns the caller's current paragraph, row and cell formats into RTF control words and appends
 * them to a file that gets its name only on success. Open comes first and Close last. A table row
 * is written as StartRow, a WriteCellDefinition for each cell, then each cell's runs with inTable
 * set and an EndCell, and finally EndRow. All output passes through Write, which remembers the
 * first failure and refuses everything after it, so a caller may ignore single results and rely on
 * Close.
 */
#include "platform/rtf/RtfWriter.h"

#include "platform/win/CodePage.h"
#include "platform/win/ModuleFolder.h"

#include <QStringList>

namespace {

QByteArray Num(int v)
{
    return QByteArray::number(v);
}

// Backslash and braces are the three bytes RTF reserves.
QByteArray EscapeReserved(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Works on encoded bytes, so it must run after the text has been brought into a
        // single-byte form.
        if (c == '\\' || c == '{' || c == '}')
            out += '\\';
        out += c;
    }
    return out;
}

QByteArray FamilyWord(const QString& name)
{
    if (name.startsWith(QLatin1String("Times")))
        return "\\froman";
    if (name.startsWith(QLatin1String("Arial")))
        return "\\fswiss";
    return "\\fnil";
}

// A font's index is its place in the list, with empty names skipped: "Arial;Times New Roman" makes
// Arial \f0 and Times New Roman \f1. The default paragraph font, 1, is therefore the second name.
QByteArray FontTable(const QString& fontList)
{
    QByteArray out;
    int index = 0;
    for (const QString& name : fontList.split(u';', Qt::SkipEmptyParts)) {
        out += "{\\f" + Num(index++) + FamilyWord(name) + "\\fcharset0\\cpg1252 " + RtfAnsiText(name) + ";}";
    }
    return out;
}

QByteArray ColourTable(const QString& colourList)
{
    const QStringList parts = colourList.split(u';', Qt::SkipEmptyParts);
    QByteArray out;
    // Three numbers make one entry: "0;0;0;255;0;0" gives black as colour 0 and red as colour 1.
    // One or two numbers left over at the end are ignored. Empty parts are dropped before the
    // grouping, so an omitted number shifts those after it.
    for (qsizetype i = 0; i + 2 < parts.size(); i += 3)
        out += "\\red" + parts[i].trimmed().toLatin1() + "\\green" + parts[i + 1].trimmed().toLatin1() + "\\blue" +
               parts[i + 2].trimmed().toLatin1() + ";";
    return out;
}

const char* const kAlignment[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
const char* const kRowAlignment[] = {"\\trql", "\\trqc", "\\trqr"};
const char* const kVerticalAlignment[] = {"\\clvertalt", "\\clvertalc", "\\clvertalb"};

// An index outside the table falls back to the first word, so Pick(kAlignment, 7) gives "\ql".
template <size_t N>
const char* Pick(const char* const (&words)[N], int index)
{
    return words[(index >= 0 && static_cast<size_t>(index) < N) ? index : 0];
}

// A border that is off adds no words at all; the cell then has none on that side because \tcelld
// has reset it.
QByteArray BorderWords(const char* side, const RtfBorder& b)
{
    if (!b.on)
        return {};
    return QByteArray(side) + "\\brdrs\\brdrw" + Num(b.width) + "\\brsp" + Num(b.space) + "\\brdrcf" + Num(b.colour);
}

QByteArray Hex(const QByteArray& bytes)
{
    return bytes.toHex();
}

} // namespace

QByteArray RtfEscapedText(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // A line break (CR LF, CR or LF) is a line break of the paragraph: a CR written as a
        // character ends the cell's paragraph for readers and takes the table apart.
        if (u == u'\r' || u == u'\n') {
            if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += "\\line ";
            continue;
        }
        out += "\\u";
        out += QByteArray::number(u);
        out += "  ";
    }
    return out;
}

// Masking comes before escaping because it can produce a reserved byte: U+015C becomes 5C, a
// backslash, which then has to be escaped.
QByteArray RtfNarrowText(const QString& text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(text[i].unicode() & 0xFF);
    return EscapeReserved(bytes);
}

QByteArray RtfAnsiText(const QString& text)
{
    return EscapeReserved(EncodeWindows1252(text));
}

CRTFWriter::CRTFWriter() = default;
CRTFWriter::~CRTFWriter() = default; // an unclosed document is discarded with its file

// Can be called again for another document: replacing m_file discards one that was not closed, and
// the flags and formats start afresh. The formats are reset even when the file then cannot be
// created.
bool CRTFWriter::Open(const QString& path, const QString& fontList, const QString& colourList)
{
    paragraph = RtfParagraphFormat();
    row = RtfRowFormat();
    cell = RtfCellFormat();
    m_bFailed = false;
    m_bClosed = false;
    m_bCloseResult = false;
    m_paragraphWords.clear();
    m_cellWords.clear();
    m_file = std::make_unique<QSaveFile>(path);
    if (path.isEmpty() || !m_file->open(QIODevice::WriteOnly)) {
        // Without a file every later operation returns false, and so does Close.
        m_file.reset();
        return false;
    }
    QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl" + FontTable(fontList) + "}{\\colortbl" +
                      ColourTable(colourList) + "}";
    head += "{\\*\\generator Tolvane Tessarin;}{\\info}";
    head += "\\viewkind1\\viewscale100\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440\\margb1440\\gutter0";
    if (!Write(head))
        return false;
    // The result is not looked at here; a failure stays in m_bFailed and makes later writes and
    // Close return false.
    Write("\n\\sectd\\sbknone\\pgwsxn12240\\pghsxn15840\\marglsxn1800\\margrsxn1800\\margtsxn1440\\margbsxn1440"
          "\\guttersxn0\\headery720\\footery720");
    return true;
}

// Callers pass a bare LF as line break. A CR LF passed in would reach the file as CR CR LF.
bool CRTFWriter::Write(const QByteArray& rtf)
{
    if (!m_file || m_bFailed)
        return false;
    QByteArray bytes;
    bytes.reserve(rtf.size() + 16);
    for (const char c : rtf) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    // A short write counts as a failure too. The flag stays set until the next Open, since text
    // after a gap would make a broken document.
    if (m_file->write(bytes) != bytes.size()) {
        m_bFailed = true;
        return false;
    }
    return true;
}

bool CRTFWriter::WriteRun(const QByteArray& text)
{
    const RtfParagraphFormat& p = paragraph;
    RtfParagraphFormat key = p;
    // Left out of the comparison because "\par" is not part of the kept words; switching it alone
    // does not make them again.
    key.newParagraph = false;
    // The test for empty words is needed for the first run: a default format equals the default
    // m_wordsParagraph, although no words have been made yet.
    if (m_paragraphWords.isEmpty() || !(key == m_wordsParagraph)) {
        QByteArray words = "\\pard";
        words += p.inTable ? "\\intbl" : "\\plain";
        words += Pick(kAlignment, p.alignment);
        if (p.tabStopOn)
            words += "\\tx" + Num(p.tabStop);
        words += "\\fi0\\li" + Num(p.leftIndent) + "\\ri0\\sb0\\sa0\\sl0";
        words += "\\animtext0\\expndtw0\\kerning0\\charscalex100\\f" + Num(p.font) + "\\fs" + Num(p.size) + "\\cf" +
                 Num(p.colour);
        words += p.bold ? "\\b" : "\\b0";
        words += "\\caps0\\striked0";
        words += p.italic ? "\\i" : "\\i0";
        words += "\\outl0\\shad0\\scaps0";
        words += p.strikeThrough ? "\\strike" : "\\strike0";
        // The blank ends the last control word, so that text starting with a letter does not
        // become part of it.
        words += "\\ulnone ";
        m_wordsParagraph = key;
        m_paragraphWords = words;
    }
    // "\par" stands before the format words, so it ends the previous paragraph and the words apply
    // to the new one.
    return Write((p.newParagraph ? QByteArray("\n\\par") : QByteArray("\n")) + m_paragraphWords + text);
}

bool CRTFWriter::WriteParagraph(const QByteArray& text, bool newParagraph)
{
    paragraph.newParagraph = newParagraph;
    return WriteRun(text);
}

// Row words are made anew each time. "\trowd" clears the previous row's definition, so the cell
// definitions have to follow this call.
bool CRTFWriter::StartRow()
{
    const RtfRowFormat& r = row;
    return Write("\n\\trowd\\trgaph115" + QByteArray(Pick(kRowAlignment, r.alignment)) + "\\trleft" + Num(r.leftEdge) +
                 "\\trrh" + Num(r.height) + "\\trpaddb" + Num(r.paddingBottom) + "\\trpaddfb3\\trpaddl" +
                 Num(r.paddingLeft) + "\\trpaddfl3\\trpaddr" + Num(r.paddingRight) + "\\trpaddfr3\\trpaddt" +
                 Num(r.paddingTop) + "\\trpaddft3");
}

bool CRTFWriter::WriteCellDefinition(int rightEdge)
{
    const RtfCellFormat& c = cell;
    // As with the paragraph, empty words mean that none have been made, even if the format equals
    // the default.
    if (m_cellWords.isEmpty() || !(c == m_wordsCell)) {
        QByteArray words = "\n\\tcelld";
        words += Pick(kVerticalAlignment, c.verticalAlignment);
        words += c.textFlow == 3 ? "\\cltxlrtbv" : "\\cltxlrtb";
        words += BorderWords("\\clbrdrb", c.bottom);
        words += BorderWords("\\clbrdrl", c.left);
        words += BorderWords("\\clbrdrr", c.right);
        words += BorderWords("\\clbrdrt", c.top);
        if (c.shadingOn)
            words += "\\clshdgn" + Num(c.shadingPattern) + "\\clcfpat" + Num(c.patternColour) + "\\clcbpat" +
                     Num(c.background);
        // "\cellx" closes a cell definition and so comes last. The kept words stop right before
        // its number, which lets cells of one format share them: a right edge of 2400 ends in
        // "\cellx2400".
        words += "\\cellx";
        m_wordsCell = c;
        m_cellWords = words;
    }
    return Write(m_cellWords + Num(rightEdge));
}

bool CRTFWriter::EndCell()
{
    return Write("\n\\cell ");
}

bool CRTFWriter::EndRow()
{
    // "\pard" takes the text that follows out of the table.
    return Write("\n\\trgaph115\\row\\pard");
}

bool CRTFWriter::InsertPicture(const QString& file, int scaleX, int scaleY)
{
    if (!m_file)
        return false;
    int widthPx = 0;
    int heightPx = 0;
    // Read before anything is changed or written, so a file that is no image leaves the document
    // and the paragraph format as they were.
    const QByteArray png = PngOfImageFile(file, &widthPx, &heightPx);
    if (png.isEmpty())
        return false;
    // The goal is the picture's size in twips, at the screen's 96 pixels an inch.
    const int w = widthPx * 1440 / 96;
    // A pixel is 15 twips (1440 / 96). Multiplying first keeps the result exact: 640 pixels give
    // 9600 twips.
    const int h = heightPx * 1440 / 96;
    paragraph.leftIndent = -1700;
    // The result can be ignored, because after a failure the next Write returns false as well.
    WriteRun({});
    // The line break before the data ends the number of "\picscaley". Without it the first hex
    // digits of the PNG, 8950, would be read as part of it, and 100 would become 1008950.
    return Write("\n{\\pict\\pngblip\\picw" + Num(widthPx) + "\\pich" + Num(heightPx) + "\\picwgoal" + Num(w) +
                 "\\pichgoal" + Num(h) + "\\picscalex" + Num(scaleX) + "\\picscaley" + Num(scaleY) + "\n" +
                 Hex(png) + "}");
}

bool CRTFWriter::Close()
{
    // A writer that was never opened ends up here too and answers false.
    if (m_bClosed || !m_file)
        return m_bCloseResult;
    m_bClosed = true;
    // The brace closes the group that "{\rtf1" opened in Open.
    const bool written = Write("\n\\par}");
    if (written && !m_bFailed)
        m_bCloseResult = CommitWhole(*m_file);
    else
        m_file->cancelWriting();
    m_file.reset();
    return m_bCloseResult;
}
