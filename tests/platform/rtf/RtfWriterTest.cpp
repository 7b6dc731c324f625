// Our RTF writer: the three text forms, the RTF of each operation, the document's frame and
// line ends, pictures as PNG, and failures that leave no file.

#include "platform/rtf/RtfWriter.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the bytes that the RTF writer produces, first for its text conversions alone and then for
// whole documents read back from disk. A document test opens a writer, sets the public paragraph,
// row and cell fields, calls the write operations, closes, and only then reads the file. ReadFile
// gives an empty array when the file cannot be opened, so the searches for expected text then
// fail.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(RtfText, ThreeFormsOfText)
{
    // Each UTF-16 unit becomes its decimal number and two spaces: the first ends the control word,
    // the second is the substitute for readers without Unicode. U+1F600 is therefore written as
    // its two surrogates, 0xD83D = 55357 and 0xDE00 = 56832.
    EXPECT_EQ(RtfEscapedText(QStringLiteral("A b")), QByteArray("\\u65  \\u32  \\u98  "));
    EXPECT_EQ(RtfEscapedText(QString::fromUtf16(u"\U0001F600")), QByteArray("\\u55357  \\u56832  "));
    EXPECT_EQ(RtfEscapedText(QString()), QByteArray());
    // CR LF makes one line break, and so does either character alone.
    EXPECT_EQ(RtfEscapedText(QStringLiteral("a\r\nb\nc\rd")), QByteArray("\\u97  \\line \\u98  \\line \\u99  \\line \\u100  "));

    // Only the low byte of a unit is kept: 0x00E9 gives E9 and 0x0416 gives 16.
    EXPECT_EQ(RtfNarrowText(QString::fromUtf16(u"\u00E9\u0416")), QByteArray("\xE9\x16"));
    EXPECT_EQ(RtfNarrowText(QStringLiteral("a\\b{c}")), QByteArray("a\\\\b\\{c\\}"));
    // A unit whose low byte is a reserved byte is escaped like the byte itself.
    EXPECT_EQ(RtfNarrowText(QString::fromUtf16(u"\u015C\u017B")), QByteArray("\\\\\\{"));

    EXPECT_EQ(RtfAnsiText(QStringLiteral("a{b}")), QByteArray("a\\{b\\}"));
    // This form uses code page 1252, where the euro sign is 0x80. A character outside it becomes
    // "?", and a surrogate pair gives one "?", not two.
    EXPECT_EQ(RtfAnsiText(QString::fromUtf16(u"\u20AC\u00E9\u0416\U0001F600")), QByteArray("\x80\xE9??"));
}

TEST(RtfWriter, DocumentFrameRunsAndRowsAsTheWordsOfEachOperation)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.doc"));
    CRTFWriter w;
    ASSERT_TRUE(w.Open(path, QStringLiteral("Times New Roman;Arial Unicode MS;"),
                       QStringLiteral("0;0;0;255;0;0;192;192;192;255;255;255;")));
    // True puts \par in front of the paragraph. This one is written before the fields are changed,
    // so it shows the defaults, such as \ql and \fs24.
    EXPECT_TRUE(w.WriteParagraph({}, true)); // an empty text still gives a full run
    w.paragraph.bold = true;
    w.paragraph.alignment = 1;
    w.paragraph.tabStopOn = true;
    w.paragraph.tabStop = 400;
    w.paragraph.size = 28;
    EXPECT_TRUE(w.WriteParagraph("Title", false));
    // Row and cell fields have to be set before StartRow and WriteCellDefinition, which write them
    // out.
    w.row.leftEdge = -500;
    w.row.paddingLeft = 5;
    w.cell.textFlow = 3;
    w.cell.bottom.on = true;
    // In the output below, 30 is the border's width and 3 its colour. The bottom border, only
    // switched on, keeps the default width of 5.
    w.cell.right = {true, 0, 30, 0, 3};
    w.cell.shadingOn = true;
    w.cell.background = 2;
    EXPECT_TRUE(w.StartRow());
    // \cellx takes the position of the cell's right edge, not its width.
    EXPECT_TRUE(w.WriteCellDefinition(1500));
    EXPECT_TRUE(w.EndCell());
    EXPECT_TRUE(w.EndRow());
    EXPECT_TRUE(w.Close());
    EXPECT_TRUE(w.Close()); // a second close writes nothing

    const QByteArray rtf = ReadFile(path);
    // The twelve numbers make four colours counted from 0, so the cell's background 2 is the grey
    // of 192 and its border colour 3 is white.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0\\cpg1252 Times New "
                               "Roman;}{\\f1\\fswiss\\fcharset0\\cpg1252 Arial Unicode MS;}}{\\colortbl\\red0\\green0\\blue0;"
                               "\\red255\\green0\\blue0;\\red192\\green192\\blue192;\\red255\\green255\\blue255;}"));
    EXPECT_TRUE(rtf.contains("\\viewkind1\\viewscale100\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440"
                             "\\margb1440\\gutter0\r\n\\sectd\\sbknone\\pgwsxn12240\\pghsxn15840\\marglsxn1800"
                             "\\margrsxn1800\\margtsxn1440\\margbsxn1440\\guttersxn0\\headery720\\footery720\r\n"));
    const QByteArray words = "\\fi0\\li0\\ri0\\sb0\\sa0\\sl0\\animtext0\\expndtw0\\kerning0\\charscalex100";
    EXPECT_TRUE(rtf.contains("\r\n\\par\\pard\\plain\\ql" + words +
                             "\\f1\\fs24\\cf0\\b0\\caps0\\striked0\\i0\\outl0\\shad0\\scaps0\\strike0\\ulnone \r\n"));
    EXPECT_TRUE(rtf.contains("\r\n\\pard\\plain\\qc\\tx400" + words +
                             "\\f1\\fs28\\cf0\\b\\caps0\\striked0\\i0\\outl0\\shad0\\scaps0\\strike0\\ulnone Title"));
    EXPECT_TRUE(rtf.contains("\r\n\\trowd\\trgaph115\\trql\\trleft-500\\trrh0\\trpaddb0\\trpaddfb3\\trpaddl5\\trpaddfl3"
                             "\\trpaddr0\\trpaddfr3\\trpaddt0\\trpaddft3\r\n\\tcelld\\clvertalc\\cltxlrtbv\\clbrdrb\\brdrs"
                             "\\brdrw5\\brsp0\\brdrcf0\\clbrdrr\\brdrs\\brdrw30\\brsp0\\brdrcf3\\clshdgn0\\clcfpat0"
                             "\\clcbpat2\\cellx1500\r\n\\cell \r\n\\trgaph115\\row\\pard"));
    EXPECT_TRUE(rtf.endsWith("\r\n\\par}"));
    // Exactly one closing shows that the second Close added nothing.
    EXPECT_EQ(rtf.count("\\par}"), 1);
    EXPECT_EQ(rtf.count('\n'), rtf.count("\r\n")); // every line ends with CR LF
}

// The picture as a reader takes it: a PNG blip of the image's pixels, its size in pixels and
// its goal at 96 pixels an inch, and one scale across and down.
TEST(RtfWriter, PictureIsAPngOfTheImageAtItsPixelSize)
{
    QTemporaryDir dir;
    // Unequal sides and one odd pixel away from the centre make swapped sizes or a mirrored
    // picture show up.
    QImage image(10, 4, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    image.setPixel(3, 1, qRgb(250, 0, 0));
    const QString bmp = dir.filePath(QStringLiteral("1.bmp"));
    ASSERT_TRUE(image.save(bmp, "BMP"));

    const QString path = dir.filePath(QStringLiteral("p.doc"));
    CRTFWriter writer;
    ASSERT_TRUE(writer.Open(path, QStringLiteral("Arial;"), QStringLiteral("0;0;0;")));
    EXPECT_TRUE(writer.InsertPicture(bmp, 39, 39));
    // A picture that cannot be read returns false but leaves the document usable: Close still
    // succeeds, and the count at the end finds a single \pict.
    EXPECT_FALSE(writer.InsertPicture(dir.filePath(QStringLiteral("missing.bmp")), 39, 39));
    // InsertPicture changes the shared paragraph settings, and the indent stays there after the
    // call.
    EXPECT_EQ(writer.paragraph.leftIndent, -1700);
    ASSERT_TRUE(writer.Close());
    const QByteArray rtf = ReadFile(path);
    EXPECT_TRUE(rtf.contains("\\li-1700"));
    // The goal is in twips, 1440 to the inch: at 96 pixels an inch a pixel is 15, so 10 x 4 pixels
    // give 150 x 60.
    const QByteArray head = "\r\n{\\pict\\pngblip\\picw10\\pich4\\picwgoal150\\pichgoal60\\picscalex39\\picscaley39\r\n";
    const qsizetype at = rtf.indexOf(head);
    ASSERT_GE(at, 0);
    const qsizetype data = at + head.size();
    // The hex digits run up to the group's closing brace; fromHex skips line breaks between them.
    const QByteArray png = QByteArray::fromHex(rtf.mid(data, rtf.indexOf('}', data) - data));
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    // QImage equality also compares the pixel format, so the decoded picture is first brought to
    // the original's.
    EXPECT_EQ(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32), image);
    EXPECT_EQ(rtf.count("\\pict"), 1);
}

TEST(RtfWriter, FailuresLeaveNoFile)
{
    QTemporaryDir dir;
    CRTFWriter w;
    // The folder does not exist, so Open fails, and the later calls must return false on a writer
    // that has no document.
    EXPECT_FALSE(w.Open(dir.filePath(QStringLiteral("missing/report.doc")), QStringLiteral("Arial;"), QString()));
    EXPECT_FALSE(w.WriteParagraph("x", true));
    EXPECT_FALSE(w.Close());

    // A document that is given up before its close leaves nothing behind.
    const QString path = dir.filePath(QStringLiteral("abandoned.doc"));
    {
        CRTFWriter abandoned;
        ASSERT_TRUE(abandoned.Open(path, QStringLiteral("Arial;"), QString()));
        abandoned.WriteParagraph("x", true);
    }
    EXPECT_FALSE(QFile::exists(path));
}
