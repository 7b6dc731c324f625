// The file, objects and drawing primitives of our own PDF writer.

#include "export/ZentrikPdf.h"

#include "export/PdfFonts.h"
#include "export/TrueTypeFont.h"
#include "platform/win/CodePage.h"
#include "platform/win/ModuleFolder.h"

#include <QFile>
#include <QHash>

#include <algorithm>

namespace {

// Matches the MediaBox height. PDF counts y from the bottom, so positions given from the top are
// subtracted from this.
constexpr int kPageHeight = 792;
// A fixed number, because pages name their parent long before the page tree is written.
constexpr int kPageTreeObject = 3;

// The order sets the resource names: entry 0 is /F1, entry 13 is /F14. WriteFontObjects and
// DrawUnicodeText also depend on these positions.
const char* const kFonts[14] = {
    "Times-Roman",    "Helvetica",      "Courier",           "Symbol",           "Times-Bold",
    "Helvetica-Bold", "Courier-Bold",   "ZapfDingbats",      "Times-Italic",     "Helvetica-Oblique",
    "Courier-Oblique", "Times-BoldItalic", "Helvetica-BoldOblique", "Courier-BoldOblique"};

QByteArray Num(qint64 v)
{
    return QByteArray::number(v);
}

// A colour component as "%f" of its share of 255, computed in single precision.
QByteArray Component(int v)
{
    return QByteArray::number(static_cast<double>(static_cast<float>(v) / 255.0f), 'f', 6);
}

// Gives the three numbers without an operator, so callers add rg for fill or RG for stroke.
// Components should be 0 to 255, as the key keeps just their low bytes; 205, 205, 205 has the key
// 0xCDCDCD.
QByteArray Rgb(int r, int g, int b)
{
    // The few colours of the layout, each formatted once (per thread: exports may run on
    // more than one).
    thread_local QHash<int, QByteArray> formatted;
    const int key = (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
    auto it = formatted.constFind(key);
    if (it == formatted.constEnd())
        it = formatted.insert(key, Component(r) + ' ' + Component(g) + ' ' + Component(b));
    return *it;
}

const QByteArray kIndent = "\r\n\t\t\t\t\t\t  ";

} // namespace

// Walks the segments from the start marker to the first frame header, without decoding the
// picture. Width and height are written just when such a header is found, so a caller should use
// them on true alone.
bool JpegPixelSize(const QByteArray& data, int* width, int* height)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xFF)
            return false;
        const unsigned char marker = p[i + 1];
        // A marker may be preceded by extra FF fill bytes; step over one and look again.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const int length = (p[i + 2] << 8) | p[i + 3];
        // Start-of-frame markers carry the size: C0 to CF except C4, C8 and CC.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (i + 9 > n)
                return false;
            *height = (p[i + 5] << 8) | p[i + 6];
            *width = (p[i + 7] << 8) | p[i + 8];
            return *width > 0 && *height > 0;
        }
        if (length < 2)
            return false;
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // leads to the next at 20. That is also why a length below 2 is refused.
        i += 2 + length;
    }
    return false;
}

CZentrikPdfParser::CZentrikPdfParser() = default;
CZentrikPdfParser::~CZentrikPdfParser() = default; // an unclosed document is discarded

// The result includes the slash and can go straight to SetFont. An unknown name falls back to
// Helvetica, /F2.
QString CZentrikPdfParser::GetFontResource(const QString& baseFont)
{
    for (int i = 0; i < 14; ++i)
        if (baseFont == QLatin1String(kFonts[i]))
            return QStringLiteral("/F%1").arg(i + 1);
    return QStringLiteral("/F2");
}

// Starts the output and writes the standard fonts at once, so their resource list is ready for the
// pages. On failure m_file is reset, which makes later writes do nothing and Close return false.
bool CZentrikPdfParser::Create(const QString& path)
{
    // Numbers are taken by incrementing first, so the fonts get 5 to 18 and the first page 19.
    // Below that, 1 is the catalog and 3 the page tree.
    m_nNextObject = 4;
    m_bFailed = false;
    m_file = std::make_unique<QSaveFile>(path);
    if (path.isEmpty() || !m_file->open(QIODevice::WriteOnly)) {
        m_file.reset();
        return false;
    }
    WriteRaw("%PDF-1.4\n");
    WriteFontObjects();
    return !m_bFailed;
}

// The first short write sets m_bFailed and later calls are skipped, so callers need not check each
// write; Close reports the failure.
void CZentrikPdfParser::WriteRaw(const QByteArray& bytes)
{
    if (!m_file || m_bFailed)
        return;
    if (m_file->write(bytes) != bytes.size())
        m_bFailed = true;
}

// Call it before writing the object, as the cross-reference table needs the position of the
// object's first byte.
void CZentrikPdfParser::RecordObjectOffset(int number, qint64 offset)
{
    m_objectOffsets[number] = offset;
}

void CZentrikPdfParser::WriteFontObjects()
{
    m_strFontResources.clear();
    for (int i = 1; i <= 14; ++i) {
        const int number = ++m_nNextObject;
        if (m_file)
            RecordObjectOffset(number, m_file->pos());
        // The text fonts read their bytes as Windows-1252, the code page of the texts drawn
        // (the fonts' own standard encoding would show every accented letter as another one).
        const bool symbolic = i == 4 || i == 8;
        WriteRaw(Num(number) + " 0 obj\r\n<< /Type /Font\r\n/Subtype /Type1\r\n/BaseFont /" + kFonts[i - 1] +
                 (symbolic ? "" : "\r\n/Encoding /WinAnsiEncoding") + "\r\n>>endobj\r\n");
        m_strFontResources += "/F" + Num(i) + ' ' + Num(number) + " 0 R ";
    }
}

// Takes two numbers in a row, the page and its content stream, and starts an empty drawing buffer.
// Nothing is written until EndPage, which must have finished the preceding page because the buffer
// is cleared here.
bool CZentrikPdfParser::NewPage()
{
    const int page = ++m_nNextObject;
    ++m_nPageCount;
    m_nY = kPageHeight;
    m_strContent.clear();
    m_nNextObject = page + 1;
    m_bPageOpen = true;

    // Whether the page carries the image is decided now; a picture that cannot be read, or
    // is no JPEG, leaves the page without one.
    m_imageData.clear();
    if (!m_strImagePath.isEmpty()) {
        QFile jpeg(m_strImagePath);
        if (jpeg.open(QIODevice::ReadOnly))
            m_imageData = jpeg.readAll();
        if (!JpegPixelSize(m_imageData, &m_nImagePixelWidth, &m_nImagePixelHeight)) {
            m_imageData.clear();
            m_strImagePath.clear();
        }
    }

    m_pageObjects.append(page);
    // Just the per-page mark is reset; the object number and collected glyphs stay, since a font
    // is embedded once for the whole document.
    for (UnicodeFontUse& u : m_unicode)
        u.onPage = false;
    return true;
}

void CZentrikPdfParser::SetFillColor(int r, int g, int b)
{
    m_strContent += Rgb(r, g, b) + "  rg \r\n0 w\r\n";
}

// Remembers the choice as well as writing it, because DrawUnicodeText switches fonts and has to
// return to this one.
void CZentrikPdfParser::SetFont(const QString& resource, int size)
{
    m_strFontResource = resource.toLatin1();
    m_nFontSize = size;
    m_strContent += m_strFontResource + ' ' + Num(size) + " Tf\r\n";
}

// The baseline is m_nY, counted from the bottom of the page, unlike the tops taken by DrawLine and
// FillRect. Text within Windows-1252 becomes one string in the selected font; other text goes to
// DrawUnicodeText inside the same BT and ET pair.
void CZentrikPdfParser::DrawText(const QString& text, int x, bool raised)
{
    const int y = m_nY + (raised ? 1 : 0);
    m_strContent += "BT\r\n" + Num(x) + ' ' + Num(y) + " Td\r\n";
    if (!FitsWindows1252(text)) {
        DrawUnicodeText(text);
        m_strContent += "ET\r\n";
        return;
    }
    QByteArray bytes;
    for (const char b : EncodeWindows1252(text)) {
        // These three would end or alter a PDF string, so a(b) is written as a\(b\).
        if (b == '\\' || b == '(' || b == ')')
            bytes += '\\';
        bytes += b;
    }
    m_strContent += '(' + bytes + ") Tj\r\nET\r\n";
}

// One run per font, each in glyph numbers; the text position moves on by each run's widths.
// The font selected before is selected again at the end.
void CZentrikPdfParser::DrawUnicodeText(const QString& text)
{
    // The bold entries of kFonts by position; both lists must change together.
    static const QByteArray kBold[] = {"/F5", "/F6", "/F7", "/F12", "/F13", "/F14"};
    const bool bold = std::find(std::begin(kBold), std::end(kBold), m_strFontResource) != std::end(kBold);
    const int size = m_nFontSize > 0 ? m_nFontSize : 10;
    for (const PdfFontRun& run : SplitIntoFontRuns(text, bold)) {
        const int k = static_cast<int>(run.font);
        const CTrueTypeFont* font = UnicodeFont(run.font);
        UnicodeFontUse& use = m_unicode[k];
        // Tells EndPage to list this font in the page's resources.
        use.onPage = true;
        QByteArray hex;
        for (const char32_t c : run.text.toUcs4()) {
            // Without a font the text is written as glyph 0, so the run keeps its length in
            // glyphs.
            const quint16 glyph = font ? font->GlyphOf(c) : 0;
            // The first character met for a glyph is kept, so a glyph shared by two characters
            // maps back to the earlier one. Glyph 0 is entered each time.
            if (!use.glyphs.contains(glyph) || glyph == 0)
                use.glyphs.insert(glyph, c);
            // Four hex digits, two bytes per glyph: glyph 36 becomes 0024.
            hex += QByteArray::number(glyph, 16).rightJustified(4, '0');
        }
        m_strContent += "/FU" + Num(k + 1) + ' ' + Num(size) + " Tf\r\n<" + hex + "> Tj\r\n";
    }
    if (!m_strFontResource.isEmpty())
        m_strContent += m_strFontResource + ' ' + Num(m_nFontSize) + " Tf\r\n";
}

// Takes distances from the top of the page: a top of 100 is drawn at y 692.
void CZentrikPdfParser::DrawLine(int x1, int top1, int x2, int top2)
{
    static const QByteArray stroke = "0 w\r\n" + Rgb(205, 205, 205) + " RG\r\n";
    m_strContent += stroke;
    m_strContent += Num(x1) + ' ' + Num(kPageHeight - top1) + " m\r\n" + Num(x2) + ' ' + Num(kPageHeight - top2) +
                    " l\r\nS\r\n";
}

// The re operator wants the lower left corner and a size, so 10, 20, 110, 50 becomes 10 742 100
// 30. The fill colour stays set afterwards and also colours later text. The operators are returned
// as well as added to the page.
QByteArray CZentrikPdfParser::FillRect(int left, int top, int right, int bottom, int r, int g, int b)
{
    const QByteArray ops = "0 w\r\n\r\n" + Rgb(r, g, b) + " rg\r\n" + Num(left) + ' ' + Num(kPageHeight - bottom) + ' ' +
                           Num(right - left) + ' ' + Num(bottom - top) + " re f\r\n";
    m_strContent += ops;
    return ops;
}

// Adds the footer and heading, then writes the page, its content and its image. The texts must
// come first: they belong in the stream whose length is written, and a title outside Windows-1252
// can bring in another Unicode font that the resources must name.
void CZentrikPdfParser::EndPage()
{
    if (!m_bPageOpen)
        return;
    SetFillColor(0, 0, 0);
    m_nY = 40;
    SetFont(GetFontResource(QStringLiteral("Helvetica")), 8);
    DrawText(QStringLiteral("Page - %1").arg(m_nPageCount), 351);
    m_nY = 772;
    SetFillColor(193, 193, 193);
    DrawText(kPdfProductLine, 80);
    m_nY = 752;
    DrawText(QStringLiteral("Report : ") + m_strTitle + QStringLiteral(" Created on : ") + m_strCreatedOn, 80);

    // The page object goes first; written now, it names the Unicode fonts the page used.
    const int page = m_pageObjects.last();
    // Still page + 1, as drawing takes no object numbers. An image must claim the next one before
    // the fonts do, because it is written as content + 1.
    const int content = m_nNextObject;
    if (!m_imageData.isEmpty())
        ++m_nNextObject;
    QByteArray resources = m_strFontResources;
    for (UnicodeFontUse& u : m_unicode) {
        if (!u.onPage)
            continue;
        // First use in the document reserves five numbers in a row; later pages reuse them. With
        // page 19, content 20 and no image, the font gets 21 to 25 and the next page 26.
        if (u.object == 0) {
            u.object = m_nNextObject + 1;
            m_nNextObject += 5;
        }
        resources += "/FU" + Num(&u - m_unicode + 1) + ' ' + Num(u.object) + " 0 R ";
    }
    if (m_file)
        RecordObjectOffset(page, m_file->pos());
    QByteArray object = Num(page) + " 0 obj" + kIndent + "<< " + kIndent + "/Type /Page" + kIndent + "/Parent " +
                        Num(kPageTreeObject) + " 0 R" + kIndent + "/MediaBox [ 0 0 715 792 ]" + kIndent + "/Contents " +
                        Num(content) + " 0 R" + kIndent + "/Resources<</Font<<" + resources + ">>";
    if (!m_imageData.isEmpty())
        object += kIndent + "/XObject << /Im0 " + Num(content + 1) + " 0 R >>";
    object += ">>" + kIndent + ">>" + kIndent + "endobj\r\n";
    WriteRaw(object);

    if (m_file)
        RecordObjectOffset(content, m_file->pos());
    WriteRaw(Num(content) + " 0 obj\r\n<< /ColorSpace /DeviceRGB\r\n/Length " + Num(m_strContent.size()) +
             " >>stream\r\n" + m_strContent + "endstream\r\n\nendobj\r\n");
    if (!m_imageData.isEmpty()) {
        WriteImageObject(content + 1);
        m_imageData.clear();
        // An image serves one page; the next page has none unless a path is set again.
        m_strImagePath.clear();
    }
    m_strContent.clear();
    m_nY = kPageHeight;
    m_bPageOpen = false;
}

// The JPEG bytes go in unchanged, as DCTDecode is the JPEG filter. The size comes from
// JpegPixelSize in NewPage. The mask gives a lowest and highest value per component, so pixels
// decoded as pure white are not painted.
void CZentrikPdfParser::WriteImageObject(int number)
{
    if (m_file)
        RecordObjectOffset(number, m_file->pos());
    WriteRaw(Num(number) + " 0 obj\r\n<<\r\n/Length " + Num(m_imageData.size()) +
             "\r\n/Type /XObject\r\n/Subtype /Image\r\n/Width " + Num(m_nImagePixelWidth) + "\r\n/Height " +
             Num(m_nImagePixelHeight) +
             "\r\n/ColorSpace /DeviceRGB\r\n/BitsPerComponent 8\r\n/Filter /DCTDecode\r\n/Mask [ 255 255 255 255 255 255 ]"
             "\r\n>>\r\nstream\n");
    WriteRaw(m_imageData);
    WriteRaw("endstream\r\nendobj\r\n");
}

// Runs after the last page, when the glyph sets are complete and pages already refer to the
// reserved numbers. It uses m_file directly, so the file must be open.
void CZentrikPdfParser::WriteUnicodeFonts()
{
    static const char* const kTags[] = {"TSNAAA", "TSNAAB", "TSNAAC"};
    for (int k = 0; k < 3; ++k) {
        const UnicodeFontUse& use = m_unicode[k];
        const CTrueTypeFont* font = UnicodeFont(static_cast<PdfUnicodeFont>(k));
        if (use.object == 0)
            continue;
        if (font == nullptr) {
            // No font installed: the resource still names a font (a standard one), so that
            // the file stays whole; its glyph numbers then show as nothing useful.
            RecordObjectOffset(use.object, m_file->pos());
            WriteRaw(Num(use.object) + " 0 obj\r\n<< /Type /Font\r\n/Subtype /Type1\r\n/BaseFont /Helvetica\r\n>>endobj\r\n");
            continue;
        }
        // The objects take consecutive numbers from use.object on, in list order, and must not
        // exceed the five reserved in EndPage.
        const QList<QByteArray> objects = EmbeddedFontObjects(*font, use.glyphs, use.object, kTags[k]);
        for (int i = 0; i < objects.size(); ++i) {
            RecordObjectOffset(use.object + i, m_file->pos());
            WriteRaw(Num(use.object + i) + " 0 obj\r\n" + objects[i] + "\r\nendobj\r\n");
        }
    }
}

// Written at the end because the page list and count are known just then.
void CZentrikPdfParser::WritePagesTree()
{
    if (m_file)
        RecordObjectOffset(kPageTreeObject, m_file->pos());
    QByteArray tree = Num(kPageTreeObject) + " 0 obj\r\n<< \r\n/Type /Pages \r\n/Kids [ ";
    for (const int page : m_pageObjects)
        tree += Num(page) + " 0 R ";
    tree += "]\r\n/Count " + Num(m_pageObjects.size()) + " \r\n>>\r\nendobj\r\n";
    WriteRaw(tree);
}

void CZentrikPdfParser::WriteCatalog()
{
    if (m_file)
        RecordObjectOffset(m_nCatalogObject, m_file->pos());
    WriteRaw(Num(m_nCatalogObject) + " 0 obj\r\n<< \r\n/Type /Catalog \r\n/Pages " + Num(kPageTreeObject) +
             " 0 R\r\n>> \r\nendobj\r\n");
}

// The position is taken before the table is written, as startxref must point at its first byte.
// Numbers without a recorded offset, such as 0, 2 and 4, are listed as free.
void CZentrikPdfParser::WriteXref()
{
    m_nXrefOffset = m_file ? m_file->pos() : 0;
    const int highest = m_objectOffsets.empty() ? 0 : m_objectOffsets.rbegin()->first;
    m_nXrefSize = highest + 1;
    QByteArray xref = "xref\n0 " + Num(m_nXrefSize) + "\n";
    for (int number = 0; number <= highest; ++number) {
        const auto it = m_objectOffsets.find(number);
        if (it == m_objectOffsets.end())
            xref += "0000000000 65535 f \n";
        else
            xref += Num(it->second).rightJustified(10, '0') + " 00000 n\r\n";
    }
    WriteRaw(xref);
}

// Uses the size and position left by WriteXref and the root number set in Close, so both must come
// before it.
void CZentrikPdfParser::WriteTrailer()
{
    WriteRaw("trailer\r\n<<\r\n/Size " + Num(m_nXrefSize) + "\r\n/Root " + m_strRootRef + " 0 R \r\n>>\r\nstartxref\r\n" +
             Num(m_nXrefOffset) + "\r\n%%EOF\n");
}

// The order is fixed: the open page may add glyphs to the fonts, and the cross-reference table
// needs the offsets of the objects before it. Returns false when no file is open, so a second call
// fails too.
bool CZentrikPdfParser::Close()
{
    if (!m_file)
        return false;
    EndPage();
    WriteUnicodeFonts();
    m_nCatalogObject = 1;
    WritePagesTree();
    WriteCatalog();
    WriteXref();
    // Must name the same object as m_nCatalogObject above.
    m_strRootRef = "1";
    WriteTrailer();
    // After a failed write the commit is skipped, and destroying the QSaveFile then drops the new
    // data and leaves an existing file at the path as it was.
    const bool ok = !m_bFailed && CommitWhole(*m_file);
    m_file.reset();
    return ok;
}
