/*
 * Supplies the export tests with fixed input and turns the written files back into plain values
 * that can be compared. The fixtures build a context, grids and pictures from constants, so output
 * can be compared byte for byte with the golden files. The readers for RTF, HTML, CSV and PDF
 * understand just as much of each format as the tests ask about, and they report trouble through
 * their results instead of failing a test themselves. Output that differs from its golden file is
 * kept in a folder beside the test program for a person to look at.
 */
#include "ExportTestSupport.h"

#include "platform/win/Dib.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstring>

// Each value here can end up in the exported bytes, so changing one means renewing the golden
// files. The folder is stored as tempFolder and is the only part that varies between tests.
ExportContext FixtureContext(const QString& pictureFolder)
{
    ExportContext ctx;
    ctx.header.m_strTitle = QStringLiteral("E-Mail Flow by Users - Sent emails");
    ctx.header.m_strGeneratedOn = QStringLiteral("PC1");
    ctx.header.m_strGeneratedBy = QStringLiteral("admin");
    // The comma separates the two dates, and the CSV header is expected to show them with a space
    // instead. The comma in the users text likewise separates names, each of which gets its own
    // line there.
    ctx.header.m_strPeriod = QStringLiteral("6-1-2012, 6-30-2012");
    ctx.header.m_strUsers = QStringLiteral("Ann,Bob");
    ctx.header.m_strServer = QStringLiteral("EX1");
    ctx.header.m_strDomain = QStringLiteral("CORP");
    ctx.selection.viewTag = 1;
    ctx.selection.item = QStringLiteral("ann@corp.test");
    ctx.exchangeServer = QStringLiteral("ex1");
    ctx.domainName = QStringLiteral("corp");
    ctx.computerName = QStringLiteral("pc1");
    ctx.userName = QStringLiteral("admin");
    ctx.tempFolder = pictureFolder;
    // A fixed time with one-digit month, day, hour, minute and second keeps the output repeatable
    // and makes any zero padding visible.
    ctx.creationTime = QDateTime(QDate(2012, 6, 5), QTime(9, 7, 3));
    return ctx;
}

VariantTable FixtureAnalysisGrid()
{
    VariantTable t({QStringLiteral("Recipient"), QStringLiteral("Subject"), QStringLiteral("Size"), QStringLiteral("Avg"),
                    QStringLiteral("Sent"), QStringLiteral("Flag")});
    // The columns carry different variant types, since the writers format by type: the CSV test
    // expects 1.5f as 1.50 and the date with time as 6/5/2012 2:07:03 PM. It expects no cell for
    // the bool, nor for the empty variant in the next row.
    t.rows.append({QStringLiteral("bob@corp.test"), QStringLiteral("Hi, <b>you</b> & me"), QVariant(2048),
                   QVariant(1.5f), QVariant(QDateTime(QDate(2012, 6, 5), QTime(14, 7, 3))), QVariant(true)});
    t.rows.append({QStringLiteral("tab\there"), QStringLiteral("line\r\nbreak \"quoted\""), QVariant(7), QVariant(2.5f),
                   QVariant(QDate(2013, 6, 4)), QVariant()});
    // A row without any items, shorter than the column list, which the CSV writer is expected to
    // skip.
    t.rows.append(QList<QVariant>());
    return t;
}

// Builds a grid as wide as the longest row. A null string means that the cell does not exist,
// while an empty string makes a cell with empty text, and the writers treat the two differently.
std::unique_ptr<CGridCtrl> MakeGrid(const QList<QStringList>& rows)
{
    auto grid = std::make_unique<CGridCtrl>();
    int columns = 0;
    for (const QStringList& r : rows)
        columns = std::max(columns, static_cast<int>(r.size()));
    grid->SetColumnCount(columns);
    grid->SetRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns; ++c) {
            // value() returns a null string past the end of the row, so shorter rows get missing
            // cells at their right and not empty ones.
            const QString text = rows[r].value(c);
            if (text.isNull())
                grid->DestroyCell(r, c);
            else
                grid->SetItemText(r, c, text);
        }
    }
    return grid;
}

void MarkCell(CGridCtrl& grid, int row, int col, int code, COLORREF back)
{
    // The cell must exist, because the pointer is used unchecked: do not mark a position that
    // MakeGrid left without a cell.
    CGridCellBase* cell = grid.GetCell(row, col);
    cell->SetTag(QStringLiteral("Set"));
    cell->SetData(code);
    // Zero means that the background stays as it is, so black, whose COLORREF is 0, cannot be set
    // through this helper.
    if (back)
        cell->SetBackClr(back);
}

std::unique_ptr<CGridCtrl> FixtureBuiltinGrid()
{
    // A null string, which makes MakeGrid remove the Size cell of the b.doc row. The CSV test then
    // expects that row to have two fields.
    const QString missing;
    auto grid = MakeGrid({
        {QStringLiteral("Attachments Per Mailbox"), QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("Mailbox: Ann"), QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("Attachment"), QStringLiteral("Size (KB)"), QStringLiteral("Subject")},
        {QStringLiteral("a.txt"), QStringLiteral("12,5"), QStringLiteral("Hello\r\nworld")},
        {QStringLiteral("b.doc"), missing, QStringLiteral("x < y & {z}")},
        {QStringLiteral("Mailbox: Bob"), QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("Total Size per Mailbox"), QStringLiteral("17"), QStringLiteral("")},
        {QStringLiteral("Report completed at: 6/5/2012 09:07:03 AM"), QStringLiteral(""), QStringLiteral("")},
    });
    // Rows 0, 1, 2, 5 and 6 are marked with codes. The attachment rows 3 and 4 and the closing row
    // 7 stay unmarked, so the grid holds both sorts.
    MarkCell(*grid, 0, 0, 1);
    MarkCell(*grid, 1, 0, 2);
    for (int c = 0; c < 3; ++c)
        MarkCell(*grid, 2, c, 4);
    MarkCell(*grid, 5, 0, 3);
    MarkCell(*grid, 6, 0, 2);
    return grid;
}

namespace {

QString GoldenFolder()
{
    // The macro must be defined by the build as a string literal. The slash is added here so that
    // callers can append a bare file name.
    return QStringLiteral(TSN_EXPORT_GOLDEN_DIR) + u'/';
}

} // namespace

QString ExportOutputFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/export-output");
    // mkpath also succeeds when the folder is already there, so this can run on each call.
    QDir().mkpath(folder);
    return folder + u'/';
}

void KeepForPerson(const QString& path, const QString& name)
{
    const QString target = ExportOutputFolder() + name;
    // QFile::copy does not overwrite, so without this the copy from an earlier run would stay.
    QFile::remove(target);
    QFile::copy(path, target);
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened looks the same as an empty one; a caller that needs to tell
    // them apart must check for existence itself.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

::testing::AssertionResult MatchesGolden(const QByteArray& actual, const QString& name)
{
    const QString golden = GoldenFolder() + name;
    // With the variable set to exactly 1 the golden file is replaced by the actual bytes and
    // nothing is compared, so such a run says nothing about correctness.
    if (qEnvironmentVariable("TSN_UPDATE_GOLDEN") == QLatin1String("1")) {
        QFile f(golden);
        if (!f.open(QIODevice::WriteOnly) || f.write(actual) != actual.size())
            return ::testing::AssertionFailure() << "cannot write " << golden.toStdString();
        return ::testing::AssertionSuccess();
    }
    // A missing golden file reads as empty, so any output is then reported as differing at byte 0
    // with 0 bytes expected.
    const QByteArray expected = ReadAll(golden);
    if (expected == actual)
        return ::testing::AssertionSuccess();
    const QString out = ExportOutputFolder() + name;
    QFile f(out);
    if (f.open(QIODevice::WriteOnly))
        f.write(actual);
    qsizetype at = 0;
    // Stops at the first different byte or at the end of the shorter array: if one is the other
    // plus a tail, the position reported is the shorter length.
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    return ::testing::AssertionFailure() << name.toStdString() << " differs from its golden file at byte " << at
                                         << " (expected " << expected.size() << " bytes, got " << actual.size()
                                         << "); the output is in " << out.toStdString();
}

// Walks the bytes once, tracking group depth and the current row. Visible text goes to the whole
// text and to the open cell together, and picture data is skipped.
RtfReadBack ReadRtf(const QByteArray& rtf)
{
    RtfReadBack back;
    int depth = 0;
    bool everOpened = false;
    bool inPict = false;
    int pictDepth = 0;
    QString cell;
    QStringList rowCells;
    QList<int> rowEdges;
    const auto add = [&](QChar c) {
        back.text += c;
        cell += c;
    };
    qsizetype i = 0;
    const qsizetype n = rtf.size();
    while (i < n) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            everOpened = true;
            ++i;
        } else if (c == '}') {
            // pictDepth was taken inside the picture's group, so the comparison must come before
            // the depth is lowered. In {{\pict 00}} the word is met at depth 2 and the first
            // closing brace, still at depth 2, ends the picture.
            if (inPict && depth == pictDepth)
                inPict = false;
            // One closing brace too many ends the reading at once, before balanced is worked out.
            if (--depth < 0)
                return back;
            ++i;
        } else if (c == '\\') {
            // Escaped braces and backslashes are text and must not change the depth.
            if (i + 1 < n && (rtf[i + 1] == '\\' || rtf[i + 1] == '{' || rtf[i + 1] == '}')) {
                if (!inPict)
                    add(QChar(rtf[i + 1]));
                i += 2;
                continue;
            }
            // A control word is letters, then an optional number with an optional minus, then at
            // most one space that belongs to the word. For example, "\cellx1440 " gives the word
            // cellx and the argument 1440.
            qsizetype j = i + 1;
            while (j < n && std::isalpha(static_cast<unsigned char>(rtf[j])))
                ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k < n && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) {
                ++k;
                while (k < n && std::isdigit(static_cast<unsigned char>(rtf[k])))
                    ++k;
            }
            const QByteArray arg = rtf.mid(j, k - j);
            if (k < n && rtf[k] == ' ')
                ++k;
            if (word == "u") {
                // The argument is one UTF-16 unit and may be negative, as RTF numbers are signed
                // 16-bit: -10179 becomes 55357, the first half of a surrogate pair.
                if (!inPict)
                    add(QChar(static_cast<char16_t>(arg.toInt())));
                if (k < n && rtf[k] == ' ')
                    ++k; // the replacement character
            } else if (word == "trowd") {
                // Clearing the cell too keeps paragraph text that stands before the table out of
                // the row's first cell.
                rowCells.clear();
                rowEdges.clear();
                cell.clear();
            } else if (word == "cellx") {
                rowEdges.append(arg.toInt());
            } else if (word == "cell") {
                rowCells.append(cell.trimmed());
                cell.clear();
                back.text += u'\n';
            } else if (word == "row") {
                ++back.rows;
                // The edges are not cleared here but at the next \trowd.
                back.cells.append(rowCells);
                back.edges.append(rowEdges);
                rowCells.clear();
            } else if (word == "pict") {
                inPict = true;
                pictDepth = depth;
                ++back.pictures;
            } else if (word == "par" || word == "line") {
                if (!inPict)
                    add(u'\n');
            }
            // k is at least i + 1, so the loop moves on even when no letter follows the backslash.
            i = k;
        } else {
            // Bare line ends in the source are not text in RTF; breaks come from \par and \line.
            if (!inPict && c != '\r' && c != '\n' && depth >= 1)
                add(QChar(static_cast<unsigned char>(c)));
            ++i;
        }
    }
    // Input that never opens a group also ends at depth 0, so everOpened keeps it from counting as
    // balanced.
    back.balanced = everOpened && depth == 0;
    return back;
}

// Returns an empty string when the offsets and lengths agree, otherwise the problems found, joined
// by semicolons.
QString CheckPdfStructure(const QByteArray& pdf)
{
    QStringList problems;
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return QStringLiteral("no startxref");
    const qsizetype numberStart = pdf.indexOf('\n', startxref) + 1;
    // The number is read from after a line feed up to the next carriage return. Text that is no
    // number becomes 0, where "xref" is not found, so it is reported as well.
    const qsizetype xref = pdf.mid(numberStart, pdf.indexOf('\r', numberStart) - numberStart).toLongLong();
    if (pdf.mid(xref, 4) != "xref")
        problems << QStringLiteral("startxref %1 does not point at xref").arg(xref);
    // The table: "xref\n0 N\n" then N entries of 20 bytes.
    const qsizetype sub = pdf.indexOf('\n', xref) + 1;
    const qsizetype subEnd = pdf.indexOf('\n', sub);
    const QList<QByteArray> counts = pdf.mid(sub, subEnd - sub).split(' ');
    // Only one section starting at object 0 is read, so an entry's index is also its object
    // number.
    const int entries = counts.value(1).toInt();
    for (int number = 0; number < entries; ++number) {
        const QByteArray entry = pdf.mid(subEnd + 1 + 20 * qsizetype(number), 20);
        if (entry.size() != 20) {
            problems << QStringLiteral("entry %1 is short").arg(number);
            break;
        }
        // An entry is ten offset digits, a space, five generation digits and a space, which puts
        // the type letter at index 17. Free entries have no object to look for.
        if (entry[17] == 'f')
            continue;
        const qsizetype offset = entry.left(10).toLongLong();
        const QByteArray head = QByteArray::number(number) + " 0 obj";
        if (pdf.mid(offset, head.size()) != head)
            problems << QStringLiteral("object %1's offset %2 points elsewhere").arg(number).arg(offset);
    }
    // Every stream's /Length.
    static const QRegularExpression lengthRe(QStringLiteral("/Length (\\d+)"));
    qsizetype from = 0;
    for (;;) {
        const qsizetype stream = pdf.indexOf("stream", from);
        if (stream < 0)
            break;
        // The search also hits the tail of "endstream", which starts no data.
        if (stream >= 3 && pdf.mid(stream - 3, 3) == "end") {
            from = stream + 6;
            continue;
        }
        const qsizetype dataStart = pdf.indexOf('\n', stream) + 1;
        // The nearest object start before the keyword limits the search to this stream's own
        // dictionary, so another object's /Length is not picked up.
        const qsizetype objStart = pdf.lastIndexOf(" 0 obj", stream);
        const auto m = lengthRe.match(QString::fromLatin1(pdf.mid(objStart, stream - objStart)));
        const qsizetype length = m.hasMatch() ? m.captured(1).toLongLong() : -1;
        const qsizetype end = pdf.indexOf("endstream", dataStart);
        // The data is measured right up to "endstream", so a line end before that word counts
        // towards the length. A missing /Length is -1 and shows up as a mismatch.
        if (length != end - dataStart)
            problems << QStringLiteral("stream at %1: /Length %2, %3 bytes").arg(stream).arg(length).arg(end - dataStart);
        from = end + 9;
    }
    return problems.join(QStringLiteral("; "));
}

// An empty result stands for a tool that is not installed, did not finish within 60 seconds,
// crashed or returned an error, and also for one that printed nothing.
QString RunTool(const QString& program, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return {};
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int PdfPageCount(const QString& path)
{
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = pages.match(RunTool(QStringLiteral("pdfinfo"), {path}));
    // -1 means that no page count could be had, be it for want of pdfinfo or because of the file.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QImage FixturePicture(int width, int height, QRgb bars)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(0, 0, 0));
    // A one-pixel pen draws an outline one pixel larger than the given size, so the size is
    // reduced to keep the right and bottom edges inside the image.
    p.drawRect(0, 0, width - 1, height - 1);
    const int n = 5;
    for (int i = 0; i < n; ++i) {
        // Multiplying before dividing keeps the steps even. At 550 by 250 the bars are 46, 92,
        // 138, 184 and 230 high, 100 wide and 106 apart, all standing 10 pixels above the bottom.
        const int h = (height - 20) * (i + 1) / n;
        p.fillRect(10 + i * (width - 20) / n, height - 10 - h, (width - 20) / n - 6, h, QColor(bars));
    }
    return image;
}

// Packs an image as header, colour table and pixels in one block. The 24-bit form comes from the
// platform code; the other depths are built by hand here, the ones up to 8 bits in grey.
QByteArray MakeDib(const QImage& image, int bitCount)
{
    if (bitCount == 24)
        return PackedDibOfImage(image);
    const int w = image.width();
    const int h = image.height();
    const int entries = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    const int stride = DibRowBytes(w, bitCount);
    BITMAPINFOHEADER header;
    header.biWidth = w;
    header.biHeight = h;
    header.biBitCount = static_cast<std::uint16_t>(bitCount);
    header.biClrUsed = bitCount == 8 ? 16 : 0; // a short count: the table still has 256 entries
    // The zero fill matters: the 1-bit and 4-bit cases only OR bits in, and the row padding and
    // the table's fourth bytes are never written.
    QByteArray dib(40 + 4 * entries + qsizetype(stride) * h, '\0');
    std::memcpy(dib.data(), &header, sizeof header);
    auto* table = reinterpret_cast<unsigned char*>(dib.data()) + 40;
    for (int e = 0; e < entries; ++e) {
        // An even grey ramp, so an index follows directly from a grey value: steps of 17 with 16
        // entries, the value itself with 256, and just black and white with 2.
        const int grey = entries > 1 ? e * 255 / (entries - 1) : 0;
        table[4 * e] = table[4 * e + 1] = table[4 * e + 2] = static_cast<unsigned char>(grey);
    }
    auto* pixels = reinterpret_cast<unsigned char*>(dib.data()) + 40 + 4 * entries;
    for (int y = 0; y < h; ++y) {
        // A positive biHeight means that the bottom row is stored first, so image row 0 goes to
        // the last stored row.
        unsigned char* row = pixels + qsizetype(stride) * (h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            const int grey = qGray(c);
            switch (bitCount) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                if (grey >= 128)
                    row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
                break;
            case 4: row[x / 2] |= static_cast<unsigned char>(x % 2 == 0 ? (grey / 17) << 4 : grey / 17); break;
            case 8: row[x] = static_cast<unsigned char>(grey); break;
            case 16: {
                // Five bits a channel with red on top, low byte first: white is 0x7FFF, stored as
                // FF 7F.
                const unsigned v = ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3);
                row[2 * x] = static_cast<unsigned char>(v & 0xFF);
                row[2 * x + 1] = static_cast<unsigned char>(v >> 8);
                break;
            }
            case 32:
                row[4 * x] = static_cast<unsigned char>(qBlue(c));
                row[4 * x + 1] = static_cast<unsigned char>(qGreen(c));
                row[4 * x + 2] = static_cast<unsigned char>(qRed(c));
                // Not a full alpha value: a reader that took this byte for alpha would show the
                // picture half transparent.
                row[4 * x + 3] = 0x7F;
                break;
            default: break;
            }
        }
    }
    return dib;
}

namespace {

// The text of a piece of HTML as shown: markup dropped, entities decoded, white space joined.
QString ShownText(const QString& html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression entity(QStringLiteral("&(#(\\d+)|nbsp|amp|lt|gt|quot);"));
    // Markup goes before entities are decoded, so an escaped &lt;b&gt; stays as visible text. The
    // space put in for each tag keeps texts on either side of a <br> apart.
    QString text = QString(html).replace(tag, QStringLiteral(" "));
    QString out;
    qsizetype at = 0;
    // One pass over the text, so decoded output is not decoded again: &amp;lt; becomes &lt; and
    // not a bare bracket.
    for (auto it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        const QString name = m.captured(1);
        out += !m.captured(2).isEmpty() ? QString(QChar(char16_t(m.captured(2).toInt())))
               : name == QLatin1String("nbsp") ? QStringLiteral(" ")
               : name == QLatin1String("amp")  ? QStringLiteral("&")
               : name == QLatin1String("lt")   ? QStringLiteral("<")
               : name == QLatin1String("gt")   ? QStringLiteral(">")
                                               : QStringLiteral("\"");
        at = m.capturedEnd();
    }
    out += text.mid(at);
    return out.simplified();
}

} // namespace

HtmlReadBack ReadHtml(const QByteArray& html)
{
    HtmlReadBack back;
    // Each byte becomes one character, so text beyond Latin-1 is read correctly only where the
    // page writes it as numeric entities.
    const QString page = QString::fromLatin1(html);
    const QRegularExpression::PatternOptions options =
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption;
    const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"), options);
    back.title = ShownText(title.match(page).captured(1));

    // The grid pages leave their table open to the end, as browsers allow.
    const QRegularExpression table(QStringLiteral("<table.*?(?:</table>|\\z)"), options);
    const QRegularExpression row(QStringLiteral("<tr[^>]*>(.*?)</tr>"), options);
    const QRegularExpression cell(QStringLiteral("<td([^>]*)>(.*?)</td>"), options);
    const QRegularExpression width(QStringLiteral("width=\"?(\\d+)"), options);
    for (auto t = table.globalMatch(page); t.hasNext();) {
        for (auto r = row.globalMatch(t.next().captured(0)); r.hasNext();) {
            QStringList texts;
            QList<int> widths;
            for (auto c = cell.globalMatch(r.next().captured(1)); c.hasNext();) {
                const QRegularExpressionMatch m = c.next();
                texts << ShownText(m.captured(2));
                // A cell without a width adds 0, which keeps the widths in step with the texts.
                widths << width.match(m.captured(1)).captured(1).toInt();
            }
            back.cells << texts;
            back.widths << widths;
        }
    }

    const QRegularExpression paragraph(QStringLiteral("<p[ >].*?</p>"), options);
    // The tables are cut out first so that paragraphs inside cells are not listed again. With a
    // table left open, everything after its start goes too.
    for (auto p = paragraph.globalMatch(QString(page).remove(table)); p.hasNext();) {
        const QString text = ShownText(p.next().captured(0));
        if (!text.isEmpty())
            back.paragraphs << text;
    }
    // Matches only when the width comes before the height and both before src. An entry then reads
    // like "1.jpg 550x250".
    const QRegularExpression picture(
        QStringLiteral("<img[^>]*WIDTH: *(\\d+)px; *HEIGHT: *(\\d+)px[^>]*src=\"([^\"]*)\""), options);
    for (auto m = picture.globalMatch(page); m.hasNext();) {
        const QRegularExpressionMatch p = m.next();
        back.pictures << QStringLiteral("%1 %2x%3").arg(p.captured(3), p.captured(1), p.captured(2));
    }
    return back;
}

// Splits the file into records of trimmed fields, with TAB as the separator. A file that does not
// start with the UTF-16 little-endian mark gives no records.
QList<QStringList> CsvRecords(const QByteArray& file)
{
    QString text;
    if (file.startsWith("\xFF\xFE"))
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(file.constData() + 2), (file.size() - 2) / 2);
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    const auto endRecord = [&] {
        fields << field;
        field.clear();
        bool blank = true;
        for (QString& f : fields) {
            f = f.trimmed();
            blank = blank && f.isEmpty();
        }
        // Records whose fields are all blank are dropped, so the header's runs of line feeds leave
        // no trace in the result.
        if (!blank)
            records << fields;
        fields.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote is one quote character, and TABs and line ends are
            // plain text until the closing quote.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            quoted = true;
        } else if (c == u'\t') {
            fields << field.trimmed();
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            // CR LF is one line end, and a lone CR or LF is one too, since the header block mixes
            // them.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            endRecord();
        } else {
            field += c;
        }
    }
    // Takes in a last record that has no line end after it.
    if (!field.isEmpty() || !fields.isEmpty())
        endRecord();
    return records;
}
