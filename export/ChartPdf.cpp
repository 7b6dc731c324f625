// Chart reports (but the six size reports) and the dashboard as PDF through the PDF library:
// a first page with the report's facts, then one page per group of charts, each chart placed
// as the JPEG picture that the report view wrote beforehand. The traffic comparison adds a
// small table of the pie view's list.
//
// The library reports its errors to a handler that records them for the one document being
// written; the writer stops at the first error and writes no file. A chart picture that is
// missing or cannot be read fails the document too, unless the report is marked as having no
// data (its charts were not drawn); the dashboard shows a missing tile as "(No Data Found)".
//
// Texts go out in Windows-1252 with the standard Helvetica where the code page holds them,
// otherwise with embedded Unicode fonts, run by run. Pictures keep their proportions and are
// made as small as they must be to fit the page.

#include "export/ChartCatalogue.h"
#include "export/ExportTitles.h"
#include "export/ExportWriters.h"

#include "export/PdfFonts.h"
#include "platform/win/CodePage.h"
#include "platform/win/ModuleFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>

#include <hpdf.h>

namespace {

struct PdfErrorState
{
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS detail = 0;
};

extern "C" void HandlePdfLibraryError(HPDF_STATUS errorNo, HPDF_STATUS detailNo, void* userData)
{
    std::printf("ERROR: error_no=%04X, detail_no=%u\n", static_cast<unsigned>(errorNo), static_cast<unsigned>(detailNo));
    std::fflush(stdout);
    auto* state = static_cast<PdfErrorState*>(userData);
    if (state && state->error == HPDF_OK) {
        state->error = errorNo;
        state->detail = detailNo;
    }
}

const QString kNoData = QStringLiteral("(No Data Found)");
constexpr HPDF_REAL kPageHeight = 792; // a letter page, portrait
constexpr HPDF_REAL kPictureWidth = 550;
constexpr HPDF_REAL kPictureLeft = 15;
constexpr HPDF_REAL kPictureTop = kPageHeight - 50; // below the chart page's title
constexpr HPDF_REAL kBottomMargin = 36;
constexpr HPDF_REAL kPictureGap = 25;

// The pictures of one chart page, one below the other from the top down to `bottom`.
struct PictureColumn
{
    QStringList numbers;
    HPDF_REAL bottom;

    // The height each picture may take: an equal share of the column.
    HPDF_REAL Share() const
    {
        const auto n = static_cast<HPDF_REAL>(numbers.size());
        return n > 0 ? (kPictureTop - bottom - kPictureGap * (n - 1)) / n : 0;
    }
};

// A chart report's pages of pictures. The traffic comparison puts two on each of two pages,
// with the table of its totals (a heading and `tableRows` rows) below the second page's.
QList<PictureColumn> PictureColumns(const ChartReportEntry& chart, qsizetype tableRows)
{
    const QStringList pictures = chart.Pictures();
    if (chart.data != ChartDataKind::List)
        return {{pictures, kBottomMargin}};
    const HPDF_REAL table = 55 + 20 * static_cast<HPDF_REAL>(tableRows);
    return {{pictures.mid(0, 2), kBottomMargin}, {pictures.mid(2), kBottomMargin + table}};
}

class ChartPdfDocument
{
public:
    explicit ChartPdfDocument(const ExportContext& ctx) : m_ctx(ctx)
    {
        m_doc = HPDF_New(HandlePdfLibraryError, &m_state);
    }
    ~ChartPdfDocument()
    {
        if (m_doc)
            HPDF_Free(m_doc);
    }
    ChartPdfDocument(const ChartPdfDocument&) = delete;
    ChartPdfDocument& operator=(const ChartPdfDocument&) = delete;

    bool Valid() const { return m_doc && m_state.error == HPDF_OK; }

    bool BeginFirstPage()
    {
        m_page = HPDF_AddPage(m_doc);
        HPDF_Page_SetSize(m_page, HPDF_PAGE_SIZE_LETTER, HPDF_PAGE_PORTRAIT);
        m_width = HPDF_Page_GetWidth(m_page);
        m_height = HPDF_Page_GetHeight(m_page);
        m_font = HPDF_GetFont(m_doc, "Helvetica", "WinAnsiEncoding");
        return m_page && m_font && Valid();
    }

    void DrawHeader(int chartId)
    {
        HPDF_Page_BeginText(m_page);
        m_textX = 0;
        m_textY = 0;
        HPDF_Page_SetGrayFill(m_page, 0.5);
        HPDF_Page_SetGrayStroke(m_page, 0.8);
        Show(50, m_height - 40, 8, kPdfProductLine);
        if (chartId == kDashboardChartId)
            DrawDashboardHeader();
        else
            DrawChartReportHeader();
        HPDF_Page_EndText(m_page);
        HPDF_Page_SetRGBStroke(m_page, 0, 0, 1);
        HPDF_Page_SetLineWidth(m_page, 1.5);
        HPDF_Page_MoveTo(m_page, 50, m_height - 80);
        HPDF_Page_LineTo(m_page, m_width - 50, m_height - 80);
        HPDF_Page_Stroke(m_page);
    }

    // False when a picture the report needs is missing.
    bool DrawChartPages(const ChartReportEntry& chart, const ExportOptions& options, const ChartDataList* list)
    {
        const QList<PictureColumn> columns = PictureColumns(chart, list ? list->rows.size() : 0);
        // Without data the charts were not drawn; their places stay empty.
        const bool noData = options.markEmpty && !options.hasData;

        NewPage();
        QString title = chart.Title();
        if (noData)
            title += kNoData;
        ShowCentred(m_height - 40, 12, title);
        bool complete = DrawPictureColumn(columns.first(), nullptr);
        if (columns.size() == 1)
            return complete || noData;

        NewPage();
        HPDF_REAL bottom = kPictureTop;
        complete = DrawPictureColumn(columns[1], &bottom) && complete;
        DrawComparisonTable(bottom - 35, list);
        return complete || noData;
    }

    void DrawDashboardPages()
    {
        for (int page = 0; page < 3; ++page) {
            NewPage();
            const DashboardTile& first = kDashboardTiles[2 * page];
            const DashboardTile& second = kDashboardTiles[2 * page + 1];
            HPDF_REAL y = m_height - 35;
            const QString firstPicture = PicturePath(QString::fromLatin1(first.picture));
            const bool firstThere = QFileInfo(firstPicture).isReadable();
            ShowCentred(m_height - 30, 8, QString::fromLatin1(first.title) + (firstThere ? QString() : kNoData));
            const HPDF_REAL half = (m_height - 35 - kBottomMargin - 40) / 2;
            if (firstThere)
                DrawJpegImagePdf(firstPicture, m_height - 35, half, &y);
            const QString secondPicture = PicturePath(QString::fromLatin1(second.picture));
            const bool secondThere = QFileInfo(secondPicture).isReadable();
            ShowCentred(y - 35, 8, QString::fromLatin1(second.title) + (secondThere ? QString() : kNoData));
            HPDF_REAL ignored = 0;
            if (secondThere)
                DrawJpegImagePdf(secondPicture, (y - 35) - 5, half, &ignored);
        }
    }

    // The document's bytes, written through a file that takes its name only when complete.
    bool Save(const QString& path)
    {
        if (!Valid() || HPDF_SaveToStream(m_doc) != HPDF_OK || !Valid())
            return false;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        HPDF_ResetStream(m_doc);
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        for (;;) {
            HPDF_UINT32 size = static_cast<HPDF_UINT32>(buffer.size());
            const HPDF_STATUS status = HPDF_ReadFromStream(m_doc, reinterpret_cast<HPDF_BYTE*>(buffer.data()), &size);
            if (size > 0 && file.write(buffer.constData(), size) != qint64(size))
                return false;
            if (status == HPDF_STREAM_EOF)
                break;
            if (status != HPDF_OK)
                return false;
        }
        return CommitWhole(file);
    }

private:
    QString PicturePath(const QString& number) const
    {
        return m_ctx.PictureFolder() + number + QStringLiteral(".jpg");
    }

    void NewPage()
    {
        m_page = HPDF_AddPage(m_doc);
        HPDF_Page_SetSize(m_page, HPDF_PAGE_SIZE_LETTER, HPDF_PAGE_PORTRAIT);
    }

    // Shows the text starting at (x, y) inside the open text object.
    void Show(HPDF_REAL x, HPDF_REAL y, HPDF_REAL size, const QString& text)
    {
        HPDF_Page_MoveTextPos(m_page, x - m_textX, y - m_textY);
        m_textX = x;
        m_textY = y;
        // Each run continues where the one before it ended.
        for (const auto& [font, bytes] : Runs(text)) {
            HPDF_Page_SetFontAndSize(m_page, font, size);
            HPDF_Page_ShowText(m_page, bytes.constData());
        }
    }

    void ShowCentred(HPDF_REAL y, HPDF_REAL size, const QString& text)
    {
        HPDF_Page_BeginText(m_page);
        m_textX = 0;
        m_textY = 0;
        HPDF_REAL width = 0;
        for (const auto& [font, bytes] : Runs(text)) {
            HPDF_Page_SetFontAndSize(m_page, font, size);
            width += HPDF_Page_TextWidth(m_page, bytes.constData());
        }
        const auto w = static_cast<HPDF_REAL>(static_cast<int>(width));
        Show((m_width - w) / 2, y, size, text);
        HPDF_Page_EndText(m_page);
    }

    // The text as runs of one font each: Windows-1252 bytes for Helvetica where the code page
    // holds the text, else UTF-8 for the embedded Unicode fonts.
    QList<QPair<HPDF_Font, QByteArray>> Runs(const QString& text)
    {
        if (FitsWindows1252(text))
            return {{m_font, EncodeWindows1252(text)}};
        QList<QPair<HPDF_Font, QByteArray>> runs;
        for (const PdfFontRun& run : SplitIntoFontRuns(text, false)) {
            HPDF_Font font = LibraryFont(run.font);
            runs.append({font ? font : m_font, font ? run.text.toUtf8() : EncodeWindows1252(run.text)});
        }
        return runs;
    }

    HPDF_Font LibraryFont(PdfUnicodeFont which)
    {
        HPDF_Font& font = m_unicode[static_cast<int>(which)];
        if (font != nullptr)
            return font;
        const PdfFontFile file = UnicodeFontFile(which);
        if (file.path.isEmpty())
            return nullptr;
        if (!m_utf) {
            HPDF_UseUTFEncodings(m_doc);
            // Font files are large: the library compresses them (and nothing else).
            HPDF_SetCompressionMode(m_doc, HPDF_COMP_METADATA);
            m_utf = true;
        }
        const QByteArray path = QFile::encodeName(file.path);
        const char* name = path.endsWith(".ttc") ? HPDF_LoadTTFontFromFile2(m_doc, path.constData(), file.index, HPDF_TRUE)
                                                 : HPDF_LoadTTFontFromFile(m_doc, path.constData(), HPDF_TRUE);
        if (name != nullptr)
            font = HPDF_GetFont(m_doc, name, "UTF-8");
        return font;
    }

    void DrawFacts(const QString& title, const QString& computer, const QString& user, const QString& server,
                   const QString& domain)
    {
        QString date;
        QString time;
        GetCreationDateTime(m_ctx.CreationTime(), date, time);
        Show(50, m_height - 52, 8, title + QStringLiteral(" Created on : ") + date + u' ' + time);
        HPDF_Page_SetGrayFill(m_page, 0);
        Show(50, m_height - 76, 18, title);
        const char* labels[4] = {"Generated on:         ", "Generated by:         ", "Server Name:         ",
                                 "Domain Name:         "};
        const QString values[4] = {computer, user, server, domain};
        for (int i = 0; i < 4; ++i) {
            const HPDF_REAL y = m_height - 126 - 20 * i;
            Show(50, y, 12, QString::fromLatin1(labels[i]));
            Show(150, y, 8, values[i]);
        }
    }

    void DrawDashboardHeader()
    {
        DrawFacts(QStringLiteral("Dash View"), m_ctx.ComputerName().toUpper(), m_ctx.UserName(),
                  m_ctx.exchangeServer.toUpper(), m_ctx.domainName.toUpper());
    }

    void DrawChartReportHeader()
    {
        const ReportHeader& h = m_ctx.header;
        DrawFacts(h.m_strTitle, h.m_strGeneratedOn, h.m_strGeneratedBy, h.m_strServer, h.m_strDomain);
        HPDF_REAL y = m_height - 226;
        Show(50, y, 12, QStringLiteral("FILTERS:"));
        if (h.m_strPeriod.isEmpty() && h.m_strUsers.isEmpty())
            Show(150, y, 8, QStringLiteral("Not available."));
        if (!h.m_strPeriod.isEmpty()) {
            y -= 20;
            Show(50, y, 12, QStringLiteral("Date Time:         "));
            Show(150, y, 8, h.m_strPeriod);
        }
        HPDF_REAL next = y - 20;
        if (!h.m_strUsers.isEmpty()) {
            y -= 20;
            Show(50, y, 12, QStringLiteral("Users:         "));
            const QStringList lines = SplitTextForPdf(h.m_strUsers);
            for (qsizetype i = 0; i < lines.size(); ++i)
                Show(150, y - 10 * static_cast<HPDF_REAL>(i), 8, lines[i]);
            // The block ends one line step below its last line.
            next = y - 10 * static_cast<HPDF_REAL>(lines.size() - 1) - 30;
        }
        if (!h.m_strFilterDetail.isEmpty())
            Show(50, next, 12, h.m_strFilterDetail);
    }

    // Places the column's pictures one below the other, each as large as its share allows;
    // false when one could not be placed. `end` gets the bottom of the last.
    bool DrawPictureColumn(const PictureColumn& column, HPDF_REAL* end)
    {
        const HPDF_REAL share = column.Share();
        HPDF_REAL top = kPictureTop;
        bool all = true;
        for (const QString& number : column.numbers) {
            HPDF_REAL below = top;
            all = DrawJpegImagePdf(PicturePath(number), top, share, &below) && all;
            if (end)
                *end = below;
            top = below - kPictureGap;
        }
        return all;
    }

    // Places the picture with its top at `top`, at most 550 points wide and `maxHeight` high,
    // in its own proportions and centred on the picture column; `bottom` gets its bottom.
    // False when the picture is missing or no JPEG.
    bool DrawJpegImagePdf(const QString& path, HPDF_REAL top, HPDF_REAL maxHeight, HPDF_REAL* bottom)
    {
        *bottom = top;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray data = file.readAll();
        const PdfErrorState before = m_state;
        const HPDF_Image image =
            HPDF_LoadJpegImageFromMem(m_doc, reinterpret_cast<const HPDF_BYTE*>(data.constData()),
                                      static_cast<HPDF_UINT>(data.size()));
        if (!image) {
            HPDF_ResetError(m_doc);
            m_state = before;
            return false;
        }
        const HPDF_Point size = HPDF_Image_GetSize(image);
        if (size.x <= 0 || size.y <= 0)
            return false;
        const HPDF_REAL scale = std::min(kPictureWidth / size.x, std::max<HPDF_REAL>(1, maxHeight) / size.y);
        const HPDF_REAL w = size.x * scale;
        const HPDF_REAL h = size.y * scale;
        HPDF_Page_GSave(m_page);
        HPDF_Page_Concat(m_page, w, 0, 0, h, kPictureLeft + (kPictureWidth - w) / 2, top - h);
        HPDF_Page_ExecuteXObject(m_page, image);
        HPDF_Page_GRestore(m_page);
        *bottom = top - h;
        return true;
    }

    void DrawComparisonTable(HPDF_REAL y, const ChartDataList* list)
    {
        HPDF_Page_SetRGBStroke(m_page, 0, 0, 1);
        HPDF_Page_SetLineWidth(m_page, 1);
        for (const HPDF_REAL lineY : {y, y - 20}) {
            HPDF_Page_MoveTo(m_page, 25, lineY);
            HPDF_Page_LineTo(m_page, m_width - 10, lineY);
            HPDF_Page_Stroke(m_page);
        }
        HPDF_Page_BeginText(m_page);
        m_textX = 0;
        m_textY = 0;
        HPDF_REAL rowY = y - 15;
        Show(35, rowY, 10, QStringLiteral("Action"));
        Show(135, rowY, 10, QStringLiteral("Number of messages"));
        Show(335, rowY, 10, QStringLiteral("Size in MB"));
        if (list) {
            for (int item = 0; item < list->rows.size(); ++item) {
                rowY -= 20;
                const HPDF_REAL xs[3] = {35, 135, 335};
                for (int c = 0; c < 3 && c < list->columnCount; ++c)
                    Show(xs[c], rowY, 8, list->Text(item, c));
            }
        }
        HPDF_Page_EndText(m_page);
    }

    const ExportContext& m_ctx;
    PdfErrorState m_state;
    HPDF_Doc m_doc = nullptr;
    HPDF_Page m_page = nullptr;
    HPDF_Font m_font = nullptr;
    HPDF_Font m_unicode[kPdfUnicodeFontCount] = {};
    bool m_utf = false;
    HPDF_REAL m_width = 612;
    HPDF_REAL m_height = 792;
    HPDF_REAL m_textX = 0;
    HPDF_REAL m_textY = 0;
};

} // namespace

QStringList SplitTextForPdf(const QString& text)
{
    constexpr int kFirst = 105;
    constexpr int kNext = 106;
    constexpr int kMaxLines = 50;
    if (text.size() <= kFirst)
        return {text};
    QStringList lines{text.left(kFirst)};
    qsizetype pos = kFirst;
    const qsizetype needed = 1 + (text.size() - kFirst + kNext - 1) / kNext;
    if (needed <= kMaxLines) {
        for (; pos < text.size(); pos += kNext)
            lines << text.mid(pos, kNext);
        return lines;
    }
    for (int i = 1; i < kMaxLines - 2; ++i, pos += kNext)
        lines << text.mid(pos, kNext);
    const QString last = text.mid(pos, kNext);
    const qsizetype comma = last.lastIndexOf(u',');
    lines << (comma >= 0 ? last.left(comma) : QString());
    lines << QStringLiteral("...");
    return lines;
}

QSizeF ChartPdfPictureRoom(int chartId, int index, qsizetype tableRows)
{
    const ChartReportEntry* chart = FindChartReport(chartId);
    if (chart == nullptr || index < 0)
        return {};
    for (const PictureColumn& column : PictureColumns(*chart, tableRows)) {
        if (index < column.numbers.size())
            return {kPictureWidth, column.Share()};
        index -= static_cast<int>(column.numbers.size());
    }
    return {};
}

int WriteChartReportPdf(const ExportOptions& options, const QString& path, int chartId, const ChartDataList* list,
                        const ExportContext& ctx)
{
    ChartPdfDocument doc(ctx);
    if (!doc.Valid() || !doc.BeginFirstPage())
        return 0;
    doc.DrawHeader(chartId);
    if (chartId == kDashboardChartId)
        doc.DrawDashboardPages();
    else if (const ChartReportEntry* chart = FindChartReport(chartId); chart && !doc.DrawChartPages(*chart, options, list))
        return 0;
    return doc.Save(path) ? 1 : 0;
}
