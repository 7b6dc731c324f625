// The dispatchers: each format code reaches its writer, and the result says whether the file
// was written.

#include "ExportTestSupport.h"

#include "export/ExportDispatch.h"
#include "export/JpegWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What kind of file the bytes are.
QByteArray Kind(const QByteArray& bytes)
{
    // Only the leading bytes decide, so a file cut short after its signature still counts as its
    // kind.
    if (bytes.startsWith("{\\rtf1"))
        return "rtf";
    if (bytes.startsWith("<head>"))
        return "html";
    if (bytes.startsWith("\xFF\xFE"))
        return "csv";
    if (bytes.startsWith("%PDF-1."))
        return "pdf";
    // ReadAll gives no bytes for a file that cannot be opened, so "none" covers both a missing and
    // an empty file, while "other" means something was written with an unexpected start.
    return bytes.isEmpty() ? "none" : "other";
}

} // namespace

TEST(ExportDispatch, FormatCodesPickTheWriters)
{
    QTemporaryDir dir;
    // The folder that receives the output is also the context's tempFolder, and the pictures 1.jpg
    // and 2.jpg are put there further down.
    const ExportContext ctx = FixtureContext(dir.path());
    const VariantTable analysis = FixtureAnalysisGrid();
    const auto builtin = FixtureBuiltinGrid();
    const struct { int format; const char* kind; } grids[] = {{1, "rtf"}, {2, "html"}, {3, "csv"}, {4, "pdf"}};
    for (const auto& g : grids) {
        // Paths are taken whole, characters beyond Latin-1 included.
        const QString a = dir.filePath(QString::fromUtf16(u"анализ-%1.csv")).arg(g.format);
        // Both names end in .csv for each format, so the kind found later follows from the format
        // code and not from the extension. Reading back under the same name also shows that no
        // suffix was added.
        const QString b = dir.filePath(QStringLiteral("builtin-%1.csv")).arg(g.format);
        EXPECT_EQ(ExportAnalysisGrid(nullptr, a, g.format, analysis, 1, ctx), 1) << g.format;
        EXPECT_EQ(ExportBuiltinGrid(nullptr, b, g.format, *builtin, 16, ctx), 1) << g.format;
        EXPECT_EQ(Kind(ReadAll(a)), QByteArray(g.kind)) << g.format;
        EXPECT_EQ(Kind(ReadAll(b)), QByteArray(g.kind)) << g.format;
    }
    // Report 6's pictures as its view writes them for a PDF.
    for (const char* number : {"1", "2"}) {
        const QByteArray dib = MakeDib(FixturePicture(550, 250), 24);
        QString error;
        // This has to succeed before the chart loop runs, because report 6 is exported there with
        // these pictures in its folder.
        ASSERT_EQ(WriteBitmapAsJpeg(&dib, 100, dir.filePath(QString::fromLatin1(number) + QStringLiteral(".jpg")), &error),
                  kJpegWritten);
    }
    // Chart codes stop at 3 and have no CSV. Code 3 is tried with three report ids, because the
    // PDF writer is chosen by the id as well.
    const struct { int format; int id; const char* kind; } charts[] = {
        {1, 6, "rtf"}, {2, 6, "html"}, {3, 6, "pdf"}, {3, 35, "pdf"}, {3, 57, "pdf"}};
    for (const auto& c : charts) {
        const QString path = dir.filePath(QStringLiteral("chart-%1-%2")).arg(c.format).arg(c.id);
        EXPECT_EQ(ExportChartReport(nullptr, path, c.format, c.id, nullptr, nullptr, ctx), 1) << c.id;
        EXPECT_EQ(Kind(ReadAll(path)), QByteArray(c.kind)) << c.format << "/" << c.id;
    }
    // The size reports go to our own writer (its page width), the others to the library's.
    EXPECT_TRUE(ReadAll(dir.filePath(QStringLiteral("chart-3-35"))).contains("/MediaBox [ 0 0 715 792 ]"));
    EXPECT_FALSE(ReadAll(dir.filePath(QStringLiteral("chart-3-6"))).contains("/MediaBox [ 0 0 715 792 ]"));
}

TEST(ExportDispatch, UnknownCodesAndFailuresReturnZeroAndLeaveNoFile)
{
    QTemporaryDir dir;
    const ExportContext ctx = FixtureContext(dir.path());
    const QString path = dir.filePath(QStringLiteral("x"));
    // Codes 5 and 0 lie just outside the grids' range of 1 to 4, and 4 lies just outside the
    // charts' range of 1 to 3. All three calls share one path, so a single existence check covers
    // them.
    EXPECT_EQ(ExportAnalysisGrid(nullptr, path, 5, FixtureAnalysisGrid(), 1, ctx), 0);
    EXPECT_EQ(ExportBuiltinGrid(nullptr, path, 0, *FixtureBuiltinGrid(), 16, ctx), 0);
    EXPECT_EQ(ExportChartReport(nullptr, path, 4, 6, nullptr, nullptr, ctx), 0);
    EXPECT_FALSE(QFile::exists(path));
    // The parent folders do not exist, so the valid codes below fail on the path and not on the
    // code.
    const QString missing = dir.filePath(QStringLiteral("no/such/x"));
    for (int format = 1; format <= 4; ++format) {
        EXPECT_EQ(ExportAnalysisGrid(nullptr, missing, format, FixtureAnalysisGrid(), 1, ctx), 0) << format;
        EXPECT_EQ(ExportBuiltinGrid(nullptr, missing, format, *FixtureBuiltinGrid(), 16, ctx), 0) << format;
    }
    for (const int id : {6, 35, 57})
        for (int format = 1; format <= 3; ++format)
            EXPECT_EQ(ExportChartReport(nullptr, missing, format, id, nullptr, nullptr, ctx), 0) << format << "/" << id;
}

TEST(ExportDispatch, TypeListsExtensionsAndScheduleWords)
{
    EXPECT_EQ(ExportTypeList(false), (QStringList{QStringLiteral("*.doc"), QStringLiteral("*.html"),
                                                  QStringLiteral("*.csv"), QStringLiteral("*.pdf")}));
    // A format's code is its place in the list counted from 1. Without *.csv the PDF entry moves
    // from fourth to third, which is why the chart flag matters in the calls below.
    EXPECT_EQ(ExportTypeList(true), (QStringList{QStringLiteral("*.doc"), QStringLiteral("*.html"), QStringLiteral("*.pdf")}));
    EXPECT_EQ(ExportFormatExtension(3, false), QStringLiteral(".csv"));
    EXPECT_EQ(ExportFormatExtension(3, true), QStringLiteral(".pdf")); // a chart's code 3 is PDF
    EXPECT_EQ(ExportFormatExtension(4, true), QString());
    EXPECT_EQ(ExportScheduleWord(4, false), QStringLiteral("Pdf"));
    EXPECT_EQ(ExportFormatOfScheduleWord(QStringLiteral("Pdf"), true), 3);
    // A word that charts do not offer gives 0, which is not a place in the list.
    EXPECT_EQ(ExportFormatOfScheduleWord(QStringLiteral("Csv"), true), 0);
    EXPECT_EQ(ExportFormatOfScheduleWord(QStringLiteral("Html"), false), 2);
}
