// Mail text in every script through both PDF writers, read back as a reader reads it
// (pdftotext), and the files checked by pdfinfo and qpdf; how chart pictures sit on the page.

#include "ExportTestSupport.h"

#include "export/ExportWriters.h"
#include "export/JpegWriter.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Names and subjects as mail carries them: Windows-1252 punctuation, and scripts beyond it.
const QStringList kTexts = {
    QString::fromUtf8("Don’t forget – €5"),
    QString::fromUtf8("Zażółć gęślą jaźń"),
    QString::fromUtf8("Привет, мир"),
    QString::fromUtf8("Καλημέρα κόσμε"),
    QString::fromUtf8("季度报告"),
};

bool CjkFontInstalled()
{
    return QFileInfo::exists(QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc")) ||
           QFileInfo::exists(QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"));
}

// pdftotext's reading of the file, and whether pdfinfo and qpdf take it as sound.
struct ReadBack
{
    QString text;
    bool info = false;
    bool qpdf = false;
};

ReadBack Read(const QString& path)
{
    ReadBack r;
    r.text = RunTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    r.info = PdfPageCount(path) > 0;
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    r.qpdf = qpdf.waitForFinished() && qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
    return r;
}

void ExpectEveryText(const ReadBack& r, const char* writer)
{
    EXPECT_TRUE(r.info) << writer;
    EXPECT_TRUE(r.qpdf) << writer;
    for (const QString& t : kTexts) {
        if (t == kTexts.last() && !CjkFontInstalled())
            continue; // no font on this machine has the glyphs
        EXPECT_TRUE(r.text.contains(t)) << writer << ": " << t.toStdString() << "\n" << r.text.toStdString();
    }
}

void WriteJpeg(const QString& path, const QImage& image)
{
    const QByteArray dib = MakeDib(image, 24);
    QString error;
    ASSERT_EQ(WriteBitmapAsJpeg(&dib, 100, path, &error), kJpegWritten);
}

// The box of the pixels of one colour on a rendered page, in points (the page rendered at 72
// dots an inch).
QRect ColourBox(const QImage& page, QRgb colour)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 40 && std::abs(qGreen(p) - qGreen(colour)) < 40 &&
                std::abs(qBlue(p) - qBlue(colour)) < 40)
                box = box.united(QRect(x, y, 1, 1));
        }
    return box;
}

} // namespace

TEST(PdfText, GridRowsInEveryScriptThroughOurWriter)
{
    QTemporaryDir dir;
    VariantTable grid({QStringLiteral("Sender"), QStringLiteral("Subject")});
    for (const QString& t : kTexts)
        grid.rows.append({t, t + QStringLiteral(" (1)")});
    ExportContext ctx = FixtureContext();
    ctx.header.m_strUsers = kTexts[3];
    const QString path = dir.filePath(QStringLiteral("scripts.pdf"));
    ASSERT_EQ(WriteAnalysisGridPdf({}, path, grid, 1, ctx), 1);
    EXPECT_EQ(CheckPdfStructure(ReadAll(path)), QString());
    ExpectEveryText(Read(path), "own writer");
    KeepForPerson(path, QStringLiteral("scripts.pdf"));
}

TEST(PdfText, ChartReportFactsInEveryScriptThroughTheLibrary)
{
    QTemporaryDir dir;
    WriteJpeg(dir.filePath(QStringLiteral("11.jpg")), FixturePicture(550, 250));
    ExportContext ctx = FixtureContext(dir.path());
    ctx.header.m_strGeneratedBy = kTexts[0];
    ctx.header.m_strServer = kTexts[1];
    ctx.header.m_strDomain = kTexts[2];
    ctx.header.m_strPeriod = kTexts[3];
    ctx.header.m_strUsers = kTexts[4];
    const QString path = dir.filePath(QStringLiteral("chart.pdf"));
    ASSERT_EQ(WriteChartReportPdf({0, 1}, path, 27, nullptr, ctx), 1);
    ExpectEveryText(Read(path), "library");
    // Plain Windows-1252 text needs no embedded font.
    ctx.header = FixtureContext().header;
    ASSERT_EQ(WriteChartReportPdf({0, 1}, path, 27, nullptr, ctx), 1);
    EXPECT_FALSE(ReadAll(path).contains("/FontFile2"));
    EXPECT_TRUE(Read(path).qpdf);
}

// Report 6 saved from a maximised window: two wide pictures keep their proportions and both
// lie wholly on the page.
TEST(PdfText, TwoWidePicturesKeepTheirShapeAndFitThePage)
{
    QTemporaryDir dir;
    const QRgb colours[2] = {qRgb(220, 30, 30), qRgb(30, 160, 40)};
    for (int i = 0; i < 2; ++i) {
        QImage picture(1200, 443, QImage::Format_RGB32);
        picture.fill(colours[i]);
        WriteJpeg(dir.filePath(QStringLiteral("%1.jpg").arg(i + 1)), picture);
    }
    const QString path = dir.filePath(QStringLiteral("six.pdf"));
    ASSERT_EQ(WriteChartReportPdf({0, 1}, path, 6, nullptr, FixtureContext(dir.path())), 1);
    const QString png = dir.filePath(QStringLiteral("six"));
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                        QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-singlefile"), path, png});
    const QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    for (int i = 0; i < 2; ++i) {
        const QRect box = ColourBox(page, colours[i]);
        ASSERT_FALSE(box.isEmpty()) << i;
        EXPECT_NEAR(double(box.width()) / box.height(), 1200.0 / 443.0, 0.05) << i;
        EXPECT_TRUE(page.rect().contains(box)) << i;
        EXPECT_LT(box.bottom(), page.height() - 20) << i; // clear of the page's bottom edge
    }
    KeepForPerson(path, QStringLiteral("two-wide-pictures.pdf"));
}

TEST(PdfText, AChartWithoutItsPicturesIsNotWritten)
{
    QTemporaryDir dir;
    WriteJpeg(dir.filePath(QStringLiteral("1.jpg")), FixturePicture(550, 250));
    const ExportContext ctx = FixtureContext(dir.path());
    const QString path = dir.filePath(QStringLiteral("six.pdf"));
    // Picture 2 is missing: the save fails and leaves no file.
    EXPECT_EQ(WriteChartReportPdf({0, 1}, path, 6, nullptr, ctx), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
    // A scheduled report without data has no pictures to show: its page says so.
    EXPECT_EQ(WriteChartReportPdf({1, 0}, path, 6, nullptr, ctx), 1);
}
