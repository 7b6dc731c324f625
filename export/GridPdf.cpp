// Grid reports and the size-chart reports as PDF through our own writer: the first-page
// block with the report's facts and filters, then the grid as ruled tables. The marker rows
// of the built-in grids become headings, bold lines and table headers.

#include "export/ExportTitles.h"
#include "export/ExportWriters.h"
#include "export/ZentrikPdf.h"

#include "gridctrl/GridCtrl.h"
#include "platform/win/WinTypes.h"

namespace {

// Only cells with this tag have their item data read as a row code; the data of other cells is
// ignored.
const QString kMarkerTag = QStringLiteral("Set");
constexpr int kLongFilterLimit = 4300;

// A filter value longer than the limit is cut before its last comma within the limit (at the
// limit when it holds none there) and marked as cut.
QString ShortenFilterValue(const QString& value)
{
    // A value of exactly 4300 characters still passes unchanged. The cut mark is added on top of
    // the limit, so a shortened value can reach 4305 characters.
    if (value.size() <= kLongFilterLimit)
        return value;
    QString cut = value.left(kLongFilterLimit);
    // Cutting at the last comma keeps a list entry from being split. With that comma at index 4290
    // the result holds 4290 characters, without the comma itself, plus the mark.
    const qsizetype comma = cut.lastIndexOf(u',');
    if (comma >= 0)
        cut.truncate(comma);
    return cut + QStringLiteral("  ...");
}

void FilterLists(const ReportHeader& h, bool builtin, QStringList& labels, QStringList& values)
{
    // Labels and values are paired by position, so each branch has to add one entry to both lists.
    if (!h.m_strPeriod.isEmpty()) {
        labels << QStringLiteral("Date");
        // Works on a copy because remove() changes the string in place and the header is const.
        values << QString(h.m_strPeriod).remove(u',');
    }
    if (!h.m_strUsers.isEmpty()) {
        labels << QStringLiteral("User");
        values << (builtin ? ShortenFilterValue(h.m_strUsers) : h.m_strUsers);
    }
    // Looks at period and users only, so a built-in report with nothing but a query filter lists
    // "Not available" and then the filter.
    if (h.m_strPeriod.isEmpty() && h.m_strUsers.isEmpty()) {
        labels << QStringLiteral("Filters:");
        values << QStringLiteral("Not available");
    }
    if (builtin && !h.m_strFilterDetail.isEmpty()) {
        labels << QStringLiteral("Query Filter");
        // The label already names the filter, so the same words are taken out of the value before
        // its length is measured.
        values << ShortenFilterValue(QString(h.m_strFilterDetail).remove(QStringLiteral("Query Filter: ")));
    }
}

// The common opening of both grid writers: the file, the first page and the filter details.
bool OpenGridDocument(CZentrikPdfParser& pdf, const QString& path, bool builtin, const ExportContext& ctx)
{
    pdf.m_pMeasurer = ctx.measurer;
    if (!pdf.Create(path))
        return false;
    QString date;
    QString time;
    GetCreationDateTime(ctx.CreationTime(), date, time);
    const ReportHeader& h = ctx.header;
    // Grid reports have no picture, hence the empty path and zero sizes. Their filters follow
    // through WriteFilterDetails, while the size charts pass theirs into this call.
    pdf.WriteFirstPageHeader(h.m_strTitle, h.m_strGeneratedOn, h.m_strGeneratedBy, h.m_strServer, h.m_strDomain,
                             date + QStringLiteral("  ") + time, QString(), 0, 0);
    QStringList labels;
    QStringList values;
    FilterLists(h, builtin, labels, values);
    pdf.WriteFilterDetails(labels, values);
    return true;
}

// ---- built-in grid bodies -------------------------------------------------------------------

enum class Body { DirectoryObjects, Grouped, Detail, FolderPermissions };

// Chooses the set of marker rules for a report. For an id without a body the returned value is
// only a filler, so the caller must look at known before using it.
Body BodyOfReport(int reportId, bool* known)
{
    *known = true;
    switch (reportId) {
    case 1: return Body::DirectoryObjects;
    case 2: case 5: case 23: case 30: case 32: case 44: case 45: return Body::Grouped;
    case 9: return Body::FolderPermissions;
    case 4: case 7: case 10: case 14: case 15: case 16: case 17: case 19: case 22: case 26: case 31: case 74:
    case 76: case 77: case 81: return Body::Detail;
    default: *known = false; return Body::Grouped;
    }
}

// What the marker cells of one row asked for.
struct RowFlags
{
    // The flags are collected over all cells of a row, so more than one can be set. The order of
    // the tests in WriteBuiltinBody then decides, and there bold comes before heading, section and
    // header.
    bool bold = false;
    bool heading = false; // Directory Objects: the heading that starts its table
    bool section = false;
    bool header = false;
    bool skip = false;
};

constexpr COLORREF kPermissionHeaderColour = RGB(224, 224, 224);

// Applies the body's rule for a marker code; returns whether the cell's text is collected.
bool ApplyMarker(Body body, int reportId, int code, const QString& text, COLORREF back, RowFlags& f)
{
    // The same code means different things in different bodies; only code 4 is a table header in
    // all of them. A code not listed sets no flag and its cell counts as ordinary text.
    switch (code) {
    // The marker's own text is dropped in each body. A Grouped row is skipped whole; Directory
    // Objects prints the row's first remaining cell in bold; the Detail and Folder Permissions
    // bodies write nothing for the row.
    case 1:
        if (body == Body::Grouped) {
            f.skip = true;
            return false;
        }
        f.bold = true;
        return false;
    case 2:
        // "Mailboxes" is the one text that opens the table part of Directory Objects; other
        // headings with this code become bold lines. The caller has already removed line breaks,
        // so the comparison sees the joined text.
        if (body == Body::DirectoryObjects)
            (text == QLatin1String("Mailboxes") ? f.heading : f.bold) = true;
        else if (body == Body::Grouped)
            f.header = true;
        else
            f.section = true;
        return true;
    case 3:
        if (body == Body::DirectoryObjects)
            f.bold = true;
        else if (body == Body::Grouped)
            f.header = true;
        else if (body == Body::FolderPermissions && back == kPermissionHeaderColour)
            f.header = true;
        else
            f.section = true;
        return true;
    case 4: f.header = true; return true;
    default: return true;
    }
}

// Makes two steps of each grid row: the cells are gathered into texts and flags, and then the
// body's own branch writes one line, heading, header or table row. The closing sentence is held
// back and written after the last row, wherever it stood in the grid.
void WriteBuiltinBody(CZentrikPdfParser& pdf, Body body, int reportId, const CGridCtrl& grid)
{
    if (body == Body::Detail || body == Body::FolderPermissions)
        pdf.m_nReportKind = reportId;
    // Set by the "Mailboxes" heading and not cleared again, so plain rows before that heading
    // become text lines and those after it table rows.
    bool tableMode = false;
    QString closing;
    for (int r = 0; r < grid.GetRowCount(); ++r) {
        RowFlags f;
        QStringList row;
        bool empty = true;
        for (int c = 0; c < grid.GetColumnCount(); ++c) {
            const CGridCellBase* cell = grid.PeekCell(r, c);
            if (!cell)
                continue;
            // Line breaks are removed without a blank in their place, so "A", a break and "B" give
            // "AB". The marker and closing tests below work on this joined text.
            const QString text = QString(cell->GetText()).remove(QStringLiteral("\r\n"));
            // A rejected marker cell is left out before the emptiness test, so a row that holds
            // nothing else counts as empty.
            if (cell->GetTag() == kMarkerTag &&
                !ApplyMarker(body, reportId, static_cast<int>(cell->GetData()), text, cell->GetBackClr(), f))
                continue;
            row << text;
            if (!text.isEmpty())
                empty = false;
            // Clearing the row keeps the sentence and the cells before it out of the table. Should
            // a second closing text turn up, it replaces the first.
            if (IsClosingText(text)) {
                closing = text;
                row.clear();
            }
        }
        // value(0) gives an empty string for a row without cells, where indexing would be out of
        // range.
        const QString first = row.value(0);
        // Because closing outlives the row, plain rows after the closing text are suppressed too;
        // rows with a heading or header flag are still written.
        const bool quiet = empty || !closing.isEmpty(); // no table rows or text lines
        switch (body) {
        case Body::DirectoryObjects:
            if (f.bold) {
                pdf.WriteBoldLine(first);
            } else if (f.heading) {
                // Lowers the writing position first, since PDF heights count upwards from the
                // bottom of the page; without this the heading would sit closer to the text above
                // it.
                pdf.m_nY -= 17;
                pdf.WriteSectionHeading(first);
                tableMode = true;
            } else if (f.header) {
                pdf.WriteTableHeader(row);
            } else if (quiet) {
            } else if (tableMode) {
                pdf.WriteTableRow(row, true);
            } else {
                // Before the table starts, a row is shown as one line made of its first two cells.
                // An empty first cell is replaced by 27 blanks, and 35 blanks separate it from the
                // second.
                pdf.WriteTextLine((first.isEmpty() ? QString(27, u' ') : first) +
                                  (row.size() > 1 ? QString(35, u' ') + row[1] : QString()));
            }
            break;
        case Body::Grouped:
            if (f.skip) {
            } else if (f.header) {
                pdf.WriteTableHeader(row);
            } else if (!quiet) {
                pdf.WriteTableRow(row, true);
            }
            break;
        case Body::Detail:
        case Body::FolderPermissions:
            // A bold marker takes the row out of these bodies altogether, so this test has to come
            // before the section and header tests.
            if (f.bold) {
            } else if (f.section) {
                pdf.m_nY -= 17;
                pdf.WriteSectionHeading(first);
            } else if (f.header) {
                pdf.WriteTableHeader(row);
            } else if (!quiet) {
                pdf.WriteTableRow(row, true);
            }
            break;
        }
    }
    // Written once all rows are done, so the closing sentence follows the last table even when
    // rows come after it in the grid.
    if (!closing.isEmpty()) {
        pdf.m_nY -= 17;
        pdf.WriteSectionHeading(closing);
    }
}

struct SizeChartPicture
{
    int id;
    const char* name;
    int width;
    int height;
};

// The file names are looked up in the context's picture folder and do not follow the ids: report
// 34 uses 14.jpg, while 41 uses 41.jpg. IsSizeChartReport searches the same table, so a new row is
// recognised there as well.
const SizeChartPicture kSizeChartPictures[] = {
    {34, "14.jpg", 650, 300}, {35, "15.jpg", 580, 250}, {36, "16.jpg", 550, 250},
    {41, "41.jpg", 550, 250}, {42, "42.jpg", 550, 250}, {43, "43.jpg", 550, 250},
};

} // namespace

// Writes the first page and filters, then the title line, then the table. The title is made from
// the tree selection, so it differs from the report title in the first-page block.
int WriteAnalysisGridPdf(const ExportOptions& options, const QString& path, const IReportTable& grid, int viewTag,
                         const ExportContext& ctx)
{
    CZentrikPdfParser pdf;
    if (!OpenGridDocument(pdf, path, false, ctx))
        return 0;
    QString title;
    int width = 0;
    BuildAnalysisReportTitle(viewTag, ctx.selection, title, width);
    // The font is chosen after the filter block, which comes from other calls, and before
    // DrawText; the position is lowered on both sides to set the title apart from the filters and
    // the table.
    pdf.m_nY -= 17;
    pdf.SetFont(CZentrikPdfParser::GetFontResource(QStringLiteral("Helvetica")), 10);
    pdf.DrawText(title, 80);
    pdf.m_nY -= 17;

    const int columns = AnalysisColumnCount(grid, viewTag);
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << grid.GetColumnName(c);
    pdf.WriteTableHeader(names);
    for (int r = 0; r < grid.GetRowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c) {
            QVariant value;
            if (grid.GetItem(r, c, &value))
                if (std::optional<QString> text = ValueText(value))
                    row << *text;
        }
        // A row of nothing but values without a text form has no cells to lay out.
        if (!row.isEmpty())
            pdf.WriteTableRow(row, true);
    }
    return pdf.Close() ? 1 : 0;
}

int WriteBuiltinGridPdf(const ExportOptions& options, const QString& path, const CGridCtrl& grid, int reportId,
                        const ExportContext& ctx)
{
    CZentrikPdfParser pdf;
    if (!OpenGridDocument(pdf, path, true, ctx))
        return 0;
    // A report without a known body still gives a finished document with the first page and
    // filters, and the result then depends on Close() alone.
    bool known = false;
    const Body body = BodyOfReport(reportId, &known);
    if (known)
        WriteBuiltinBody(pdf, body, reportId, grid);
    return pdf.Close() ? 1 : 0;
}

bool IsSizeChartReport(int chartId)
{
    for (const SizeChartPicture& p : kSizeChartPictures)
        if (p.id == chartId)
            return true;
    return false;
}

bool WriteSizeChartPdf(const ExportOptions& options, const QString& path, int chartId, const IReportTable* dataGrid,
                       const ExportContext& ctx)
{
    // Stays null for an id outside the table; the first page then gets an empty picture path and
    // zero sizes, and the rest of the document is written as usual.
    const SizeChartPicture* picture = nullptr;
    for (const SizeChartPicture& p : kSizeChartPictures)
        if (p.id == chartId)
            picture = &p;
    CZentrikPdfParser pdf;
    pdf.m_nReportKind = chartId;
    pdf.m_pMeasurer = ctx.measurer;
    if (!pdf.Create(path))
        return false;
    QString date;
    QString time;
    GetCreationDateTime(ctx.CreationTime(), date, time);
    const ReportHeader& h = ctx.header;
    QStringList labels;
    QStringList values;
    // This case excludes the two below it, so the lists hold either the single "Not available"
    // entry or the date, the users or both. Users are passed at full length here.
    if (h.m_strPeriod.isEmpty() && h.m_strUsers.isEmpty()) {
        labels << QStringLiteral("Filters:");
        values << QStringLiteral("Not available");
    }
    if (!h.m_strPeriod.isEmpty()) {
        labels << QStringLiteral("Date");
        values << QString(h.m_strPeriod).remove(u',');
    }
    if (!h.m_strUsers.isEmpty()) {
        labels << QStringLiteral("User");
        values << h.m_strUsers;
    }
    pdf.WriteFirstPageHeader(h.m_strTitle, h.m_strGeneratedOn, h.m_strGeneratedBy, h.m_strServer, h.m_strDomain,
                             date + QStringLiteral("  ") + time,
                             picture ? ctx.PictureFolder() + QString::fromLatin1(picture->name) : QString(),
                             picture ? picture->width : 0, picture ? picture->height : 0, &labels, &values);
    // The grid is optional: with a null pointer the document ends after the first page.
    if (dataGrid) {
        QStringList names;
        for (int c = 0; c < dataGrid->GetColumnCount(); ++c)
            names << dataGrid->GetColumnName(c);
        pdf.WriteTableHeader(names);
        for (int r = 0; r < dataGrid->GetRowCount(); ++r) {
            QStringList row;
            bool present = false;
            // A row can hold fewer items than there are columns, or more; the smaller count keeps
            // the loop within both.
            const int items = std::min(dataGrid->GetColumnCount(), dataGrid->GetItemCount(r));
            for (int c = 0; c < items; ++c) {
                QVariant value;
                if (!dataGrid->GetItem(r, c, &value))
                    continue;
                // Set for an item that exists, whether or not it has a text form, so a row whose
                // items are all missing is left out of the table.
                present = true;
                if (std::optional<QString> text = ValueText(value))
                    row << *text;
            }
            if (present)
                pdf.WriteTableRow(row, true);
        }
    }
    return pdf.Close();
}
