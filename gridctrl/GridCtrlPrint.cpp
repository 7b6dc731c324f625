// The report's printed form: pages of the grid's own logical size, a cover page with the
// report's facts, filters and sign-off lines, then the rows page by page, each page with a
// header line and a "Page %d of %d" footer.

#include "gridctrl/GridCtrl.h"

#include <QDate>
#include <QLocale>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace {

constexpr UINT kLabelFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
// OnBeginPrinting measures the first 52 characters of this string, so the string must keep at
// least that many for its division by 52 to give a true average.
const QString kCharWidthSample = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ");

LOGFONTW PrinterLogFont()
{
    LOGFONTW lf;
    lf.lfHeight = -10;
    lf.lfWeight = FW_NORMAL;
    SetFaceName(lf, QStringLiteral("Arial"));
    return lf;
}

// Starts from the PrinterLogFont face and replaces height and weight, so the cover page, header
// and footer share one typeface with the grid body.
QFont PrinterFontWith(int height, int weight)
{
    LOGFONTW lf = PrinterLogFont();
    lf.lfHeight = height;
    lf.lfWeight = weight;
    return LogFontToQFont(lf);
}

// Computes a * b / c rounded to the nearest integer, with halves going away from zero: 7 * 1 / 2
// gives 4 and -7 * 1 / 2 gives -4. A zero divisor returns -1.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is formed in 64 bits because two large int factors can overflow an int before
    // the division brings the value back into range.
    const long long product = static_cast<long long>(a) * b;
    // Integer division truncates toward zero, so half the divisor is added with the sign of the
    // product. For -7 / 2 this gives (-7 - 1) / 2 = -4.
    const long long half = (product >= 0) == (c >= 0) ? c / 2 : -c / 2;
    return static_cast<int>((product + half) / c);
}

} // namespace

// The printing code takes its column widths from here, so that headings, fixed columns and body
// cells line up. A negative stored width counts as 0.
int CGridCtrl::GetPrintColumnWidth(int nCol) const
{
    const int width = GetColumnWidth(nCol);
    if (width < 0)
        return 0;
    // The replacement widths apply once OnBeginPrinting has set the cap, and just to columns wider
    // than it. With a cap of 125, column 6 at 130 becomes 70, while at 120 it stays 120.
    if (GridReportType == GRIDREPORT_WIDE_TABLE && m_nMaxWidthCap > 0 && width > m_nMaxWidthCap) {
        switch (nCol) {
        case 0:
        case 2:
        case 3:
        case 4: return 125;
        case 1:
        case 5:
        case 7: return 110;
        default: return 70;
        }
    }
    return width;
}

int CGridCtrl::PrintRowHeight(int nRow)
{
    if (GridReportType == GRIDREPORT_WIDE_TABLE) {
        int longest = 0;
        for (int col = 0; col <= 7 && col < m_nCols; ++col)
            longest = std::max<int>(longest, static_cast<int>(GetItemText(nRow, col).size()));
        // The length is counted in characters over the first eight columns, and 17 still counts as
        // short. The height is read after this call, so whatever the call does to the row is
        // included in the page total.
        if (longest > 17)
            EnsureTwoLineRowHeight(nRow, 0, longest, 17, 16);
    }
    return std::max(0, GetRowHeight(nRow));
}

void CGridCtrl::PaginateRows()
{
    // One rule for counting and for printing: a row goes on the page where the running
    // height puts it, so a row at a page boundary is printed once. A page always takes its
    // first row, even one taller than the page.
    m_PageFirstRows.clear();
    // The list has one entry per page and its size equals m_nNumPages. The first entry exists even
    // when there are no body rows; OnPrint then finds it at or past m_nRows and prints just the
    // page header.
    m_PageFirstRows.push_back(m_nFixedRows);
    m_nNumPages = 1;
    int sum = 0;
    bool pageHasRows = false;
    for (int row = m_nFixedRows; row < m_nRows; ++row) {
        const int height = PrintRowHeight(row);
        sum += height;
        // A sum equal to the page height still fits. With a page height of 100 and rows of 40, 40
        // and 40, the third brings the sum to 120, so it opens page two and the sum restarts at
        // 40. The flag keeps an oversized first row from leaving an empty page before it.
        if (sum > m_nPageHeight && pageHasRows) {
            ++m_nNumPages;
            m_PageFirstRows.push_back(row);
            sum = height;
        }
        pageHasRows = true;
    }
}

// Sets up what OnPrint relies on: font, character size, logical page size, page breaks and page
// count. The steps build on each other: margins need the character size, the page height needs the
// paper size, and pagination needs the page height. The early return leaves all of this state as
// it was.
void CGridCtrl::OnBeginPrinting(CGridDC* pDC, CPrintInfo* pInfo)
{
    if (pDC == nullptr || pInfo == nullptr || pDC->Device() == nullptr)
        return;

    m_PrinterFont = LogFontToQFont(PrinterLogFont());
    m_bHasPrinterFont = true;
    const QFont oldFont = pDC->SelectFont(m_PrinterFont);

    const QFontMetrics fm(m_PrinterFont, pDC->Device());
    const int sampleWidth = fm.horizontalAdvance(kCharWidthSample.left(52));
    m_CharSize = QSize(sampleWidth / 52, fm.height());

    const int marginsWidth = (m_nLeftMargin + m_nRightMargin) * m_CharSize.width();
    m_PaperSize = QSize(pDC->Device()->width(), pDC->Device()->height());

    // The page is measured in grid units, as wide as the grid plus margins, and the height follows
    // the device's proportions. A width of 800 on a device of 4000 by 5000 gives a height of 1000.
    // OnPrint then scales this page to the device.
    m_nPaperWidth = GetVirtualWidth() + marginsWidth;
    m_nPaperHeight = MulDiv(m_nPaperWidth, m_PaperSize.height(), m_PaperSize.width());
    // A wide table is held to a fixed logical page, which keeps a very wide grid from being scaled
    // down further. The height is then 1147 whatever the device's proportions.
    if (GridReportType == GRIDREPORT_WIDE_TABLE && m_nPaperWidth > 956) {
        m_nPaperWidth = 956;
        m_nPaperHeight = 1147;
    }

    // What remains for body rows after the header, the footer, a gap on both sides and the heading
    // rows. With a paper height of 1000, a header and footer of 2 lines, a gap of 1, 12 units per
    // line and headings of 20, it is 1000 - 72 - 20 = 908.
    m_nPageHeight = m_nPaperHeight - (m_nHeaderHeight + 2 * m_nGap + m_nFooterHeight) * m_CharSize.height() -
        GetFixedRowHeight();

    PaginateRows();

    // The cap must be set before the widths below are summed, because GetPrintColumnWidth ignores
    // a cap of 0.
    if (GridReportType == GRIDREPORT_WIDE_TABLE)
        m_nMaxWidthCap = 125;

    int fixedPrintWidth = 0;
    for (int col = 0; col < m_nFixedCols; ++col)
        fixedPrintWidth += GetPrintColumnWidth(col);
    // This is the width for the non-fixed columns alone. PrintColumnHeadings has to add the fixed
    // columns back, as it draws both kinds from one origin.
    m_nPageWidth = m_nPaperWidth - fixedPrintWidth - marginsWidth;

    pInfo->SetMaxPage(static_cast<UINT>(m_nNumPages + 1)); // the cover page comes first
    pInfo->m_nCurPage = 1;
    pDC->SelectFont(oldFont);
}

void CGridCtrl::OnEndPrinting(CGridDC*, CPrintInfo*)
{
    m_PrinterFont = QFont();
    m_bHasPrinterFont = false;
}

// Draws one page, chosen by m_nCurPage, by moving the logical origin for each band so that the
// helpers can draw from zero. It needs a completed OnBeginPrinting: without the printer font flag
// nothing is drawn.
void CGridCtrl::OnPrint(CGridDC* pDC, CPrintInfo* pInfo)
{
    if (pDC == nullptr || pInfo == nullptr || pDC->Painter() == nullptr || !m_bHasPrinterFont)
        return;
    QPainter* painter = pDC->Painter();
    painter->save();
    pDC->SaveDC();
    pDC->SelectFont(m_PrinterFont);

    // A negative window origin moves logical zero inward. With a character width of 6 and a left
    // margin of 4, the origin is -24, so x = 0 lies 24 units from the paper's left edge.
    const int originX = -(m_CharSize.width() * m_nLeftMargin);
    auto setOrigin = [&](int x, int y) {
        painter->setViewport(0, 0, m_PaperSize.width(), m_PaperSize.height());
        painter->setWindow(x, y, m_nPaperWidth, m_nPaperHeight);
    };
    setOrigin(originX, 0);

    const int marginsWidth = (m_nLeftMargin + m_nRightMargin) * m_CharSize.width();
    pInfo->m_rectDraw = CGridRect(0, 0, m_nPaperWidth - marginsWidth, m_nHeaderHeight * m_CharSize.height());
    PrintHeader(pDC, pInfo);

    const int bodyTop = (m_nHeaderHeight + m_nGap) * m_CharSize.height();
    setOrigin(originX, -bodyTop);

    bool footer = true;
    if (pInfo->m_nCurPage == 1) {
        PrintCoverPage(pDC, pInfo);
    } else {
        const size_t gridPage = pInfo->m_nCurPage - 1; // page 2 holds the first grid page
        // The index is one less than gridPage because the list counts from zero: page 2 gives
        // gridPage 1 and reads entry 0. The size test comes first so that the lookup stays within
        // the list.
        if (gridPage > m_PageFirstRows.size() || m_PageFirstRows[gridPage - 1] >= m_nRows) {
            footer = false; // a page after the last row: only its header
        } else {
            m_nCurrPrintRow = m_PageFirstRows[gridPage - 1];
            m_nCurrPrintCol = m_nFixedCols;
            // The fixed columns and headings come before PrintRowPage because they read the
            // current row and column, and PrintRowPage moves m_nCurrPrintRow to the end of the
            // page.
            PrintFixedColumns(pDC, pInfo);
            PrintColumnHeadings(pDC, pInfo);
            int fixedPrintWidth = 0;
            for (int col = 0; col < m_nFixedCols; ++col)
                fixedPrintWidth += GetPrintColumnWidth(col);
            // Logical zero moves right past the fixed columns and down past the heading rows, so
            // PrintRowPage can start its first body cell at 0, 0.
            setOrigin(originX - fixedPrintWidth, -bodyTop - GetFixedRowHeight());
            PrintRowPage(pDC, pInfo);
        }
    }

    if (footer) {
        // Just top and bottom change; left and right still hold the width between the margins that
        // was set for the header.
        pInfo->m_rectDraw.top = 0;
        pInfo->m_rectDraw.bottom = m_nFooterHeight * m_CharSize.height();
        // With a paper height of 1000 and a footer of 24, the origin is -976, which puts y = 0 at
        // the top of a band ending at the paper's bottom edge.
        setOrigin(originX, m_nFooterHeight * m_CharSize.height() - m_nPaperHeight);
        PrintFooter(pDC, pInfo);
    }

    pDC->RestoreDC();
    painter->restore();
}

// Labels are drawn first in the heavier font, then the values beside them at the same tops in the
// lighter one. Positions count from the top of the body, which OnPrint has made y = 0.
void CGridCtrl::PrintCoverPage(CGridDC* pDC, CPrintInfo* pInfo)
{
    const QFont oldFont = pDC->SelectFont(PrinterFontWith(15, 600));
    const CGridRect draw = pInfo->m_rectDraw;
    const int labelLeft = draw.left + 20;

    auto label = [&](const QString& text, int top) {
        CGridRect r(labelLeft, top, draw.right, top + 20);
        pDC->DrawText(text, r, kLabelFormat);
        return r.bottom;
    };
    // The sign-off lines are placed from the paper height rather than after the filters.
    // PrintFilterBlock therefore works with lower limits of its own, which stay above this point.
    int bottom = label(QStringLiteral("Reviewed by:"), m_nPaperHeight - 175);
    bottom = label(QStringLiteral("Reviewed date:"), bottom + 2);
    label(QStringLiteral("Signature:"), bottom + 2);

    const int titleTop = 0;
    const int onTop = 22;
    const int byTop = 44;
    const int serverTop = 66;
    const int domainTop = 88;
    label(QStringLiteral("Report title:"), titleTop);
    label(QStringLiteral("Generated on:"), onTop);
    label(QStringLiteral("Generated by:"), byTop);
    label(QStringLiteral("Server Name:"), serverTop);
    bottom = label(QStringLiteral("Domain Name:"), domainTop);
    // Domain Name spans 88 to 108, so the FILTERS heading starts at 133 and ends at 153, and the
    // filter block's first line runs from 163 to 183.
    const int filtersTop = bottom + 25;
    bottom = label(QStringLiteral("FILTERS"), filtersTop);

    const CGridRect filterRect(labelLeft + 15, bottom + 10, draw.right, bottom + 30);

    pDC->SelectFont(PrinterFontWith(14, FW_NORMAL));
    const int valueLeft = draw.left + 135;
    auto value = [&](const QString& text, int top, UINT format) {
        CGridRect r(valueLeft, top, draw.right, top + 20);
        pDC->DrawText(text, r, format);
    };
    value(m_ReportHeader.m_strTitle, titleTop, DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    value(m_ReportHeader.m_strGeneratedOn, onTop, DT_NOPREFIX | DT_WORDBREAK | DT_VCENTER);
    value(m_ReportHeader.m_strGeneratedBy, byTop, kLabelFormat);
    value(m_ReportHeader.m_strServer, serverTop, kLabelFormat);
    value(m_ReportHeader.m_strDomain, domainTop, kLabelFormat);

    PrintFilterBlock(pDC, filterRect);
    pDC->SelectFont(oldFont);
}

int CGridCtrl::DrawFilterValue(CGridDC* pDC, const CGridRect& rect, const QString& value, int nLowerLimit)
{
    // A long value is wrapped, but it reaches no lower than the limit. Returns the bottom of
    // what it drew, where the next line starts.
    CGridRect r = rect;
    if (value.size() <= 68) {
        pDC->DrawText(value, r, kLabelFormat);
        return rect.bottom;
    }
    CGridRect measured = rect;
    // This call measures instead of drawing: DT_CALCRECT changes the rectangle to the size the
    // wrapped text needs, and the branches below decide from its bottom edge.
    pDC->DrawText(value, measured, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK | DT_VCENTER | DT_CENTER);
    if (measured.bottom <= nLowerLimit) {
        pDC->DrawText(value, measured, DT_NOPREFIX | DT_WORDBREAK | DT_VCENTER);
        return measured.bottom;
    }
    r = measured;
    // Text too tall for the limit is cut 25 units above it. With a limit of 650 and a top of 163,
    // the box ends at 625 and is 462 high, enough to draw in.
    r.bottom = nLowerLimit - 25;
    if (r.Height() >= 20) {
        pDC->DrawText(value, r, DT_NOPREFIX | DT_WORDBREAK | DT_VCENTER);
        return r.bottom;
    }
    // Here fewer than 20 units were left, so the value becomes a 25 unit box with an ellipsis.
    // With a limit of 650 and a top of 620, the cut box would be 5 high, so it ends at 645
    // instead. The right edge is reset because measuring may have changed it.
    r.bottom = r.top + 25;
    r.right = rect.right;
    pDC->DrawText(value, r, DT_END_ELLIPSIS | DT_NOPREFIX | DT_VCENTER);
    return r.bottom;
}

// Lays out up to three entries downward, with line carrying the position from one to the next. The
// rectangle passed in gives the first line and the left and right bounds.
void CGridCtrl::PrintFilterBlock(CGridDC* pDC, CGridRect rect)
{
    if (pDC == nullptr)
        return;
    const ReportHeader& h = m_ReportHeader;
    const int valueLeft = rect.left + 75;
    // When a filter detail follows, the users text must stop 175 units higher, leaving that room
    // for it. On a paper height of 1000 the limit is 475 with a detail and 650 without.
    const int lowerLimit = m_nPaperHeight - (h.m_strFilterDetail.isEmpty() ? 350 : 525);

    // A filter detail is printed just when a period or a user list is present too; with both
    // empty, this text stands for the whole block.
    if (h.m_strPeriod.isEmpty() && h.m_strUsers.isEmpty()) {
        pDC->DrawText(QStringLiteral("Not available."), rect, kLabelFormat);
        return;
    }

    CGridRect line = rect;
    auto labelAt = [&](const QString& text, const CGridRect& at) {
        CGridRect r(at.left, at.top, valueLeft, at.bottom);
        pDC->DrawText(text, r, kLabelFormat);
    };
    if (!h.m_strPeriod.isEmpty()) {
        labelAt(QStringLiteral("Date/Time:"), line);
        CGridRect value(valueLeft, line.top, rect.right, line.bottom);
        pDC->DrawText(h.m_strPeriod, value, DT_END_ELLIPSIS | DT_NOPREFIX | DT_VCENTER);
        const int oldBottom = line.bottom;
        // The next line starts 5 units lower and is 20 high: 163 to 183 is followed by 188 to 208.
        // Without a period, Users takes the first line.
        line.top = oldBottom + 5;
        line.bottom = oldBottom + 25;
    }
    if (!h.m_strUsers.isEmpty()) {
        labelAt(QStringLiteral("Users:"), line);
        const CGridRect value(valueLeft, line.top, rect.right - 75, line.bottom);
        // The returned bottom replaces the line's own, so a user list that wraps pushes the filter
        // detail down.
        line.bottom = DrawFilterValue(pDC, value, h.m_strUsers, lowerLimit);
    }
    if (!h.m_strFilterDetail.isEmpty()) {
        line.top = line.bottom + 20;
        line.bottom = line.top + 20;
        // The split is at the first colon, which stays with the label: "Group: A:B" gives "Group:"
        // and " A:B". Text without a colon gets an empty label and is printed whole as the value.
        const int colon = static_cast<int>(h.m_strFilterDetail.indexOf(u':'));
        const QString labelText = colon >= 0 ? h.m_strFilterDetail.left(colon + 1) : QString();
        const QString valueText = colon >= 0 ? h.m_strFilterDetail.mid(colon + 1) : h.m_strFilterDetail;
        labelAt(labelText, line);
        const CGridRect value(valueLeft, line.top, rect.right - 75, line.bottom);
        DrawFilterValue(pDC, value, valueText, m_nPaperHeight - 350);
    }
}

// Draws the non-fixed cells from m_nCurrPrintRow up to the next page's first row, or to the last
// row on the final page. Row heights are read again here, so they must not change after
// PaginateRows or the rows no longer match the page breaks.
void CGridCtrl::PrintRowPage(CGridDC* pDC, CPrintInfo* pInfo)
{
    const size_t gridPage = pInfo->m_nCurPage - 1;
    const int endRow = gridPage < m_PageFirstRows.size() ? m_PageFirstRows[gridPage] : m_nRows;

    QPainter* painter = pDC->Painter();
    painter->save();
    // Nothing of the body reaches into the footer band.
    painter->setClipRect(QRect(-m_CharSize.width() * m_nLeftMargin, -1, m_nPaperWidth, m_nPageHeight + 2), Qt::IntersectClip);

    const COLORREF lineColour = RGB(0, 0, 0);
    const bool horzLines = m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ;
    const bool vertLines = m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT;
    CGridRect rect;
    // Edges are inclusive, so starting at -1 puts the first row at 0. A height of 20 covers 0 to
    // 19 and the next row begins at 20; a row of height 0 takes no space.
    rect.bottom = -1;
    for (int row = m_nCurrPrintRow; row < endRow; ++row) {
        const int height = std::max(0, GetRowHeight(row));
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + height - 1;
        rect.right = -1;
        for (int col = m_nCurrPrintCol; col < m_nCols; ++col) {
            rect.left = rect.right + 1;
            rect.right = rect.left + GetPrintColumnWidth(col) - 1;
            // A column is printed whole or not at all. With a page width of 250 and three columns
            // of 100, the right edges are 99, 199 and 299, so the third is left out. OnPrint
            // starts each grid page at the same column, so no later page picks it up.
            if (rect.right > m_nPageWidth)
                break;
            if (CGridCellBase* pCell = PeekCell(row, col))
                pCell->PrintCell(pDC, row, col, rect);
            if (height > 0 && rect.Width() >= 0) {
                if (horzLines) {
                    // Starting one unit to the left joins the line to the previous column's right
                    // edge; column 0 has nothing there to join.
                    const int from = col == 0 ? rect.left : rect.left - 1;
                    pDC->Line(from, rect.bottom, rect.right + 1, rect.bottom, lineColour);
                    // Body rows start after the heading rows, so row 0 appears here just when
                    // there are none, and the grid then needs its own top edge.
                    if (row == 0)
                        pDC->Line(from, rect.top - 1, rect.right + 1, rect.top - 1, lineColour);
                }
                if (vertLines) {
                    const int from = row == m_nCurrPrintRow ? rect.top : rect.top - 1;
                    pDC->Line(rect.right, from, rect.right, rect.bottom + 1, lineColour);
                    if (col == 0)
                        pDC->Line(rect.left - 1, from, rect.left - 1, rect.bottom + 1, lineColour);
                }
            }
        }
    }
    // Advanced after the loop, because the vertical lines compare against the page's first row
    // while the rows are drawn.
    m_nCurrPrintRow = endRow;
    painter->restore();
}

// Prints the columns from nFirstCol up to but excluding nEndCol. The caller sets top, bottom and
// the starting right edge; rect.right is carried back, so a second call continues where the first
// stopped.
void CGridCtrl::PrintRowCells(int nFirstCol, int nEndCol, int nRow, CGridRect& rect, CGridDC* pDC)
{
    for (int col = nFirstCol; col < nEndCol; ++col) {
        rect.left = rect.right + 1;
        rect.right = rect.left + GetPrintColumnWidth(col) - 1;
        if (rect.right > m_nPageWidth)
            break;
        CGridCellBase* pCell = PeekCell(nRow, col);
        if (pCell == nullptr)
            continue;
        if (pCell->IsMergeOwner()) {
            CGridRect range;
            if (GetCellRangeRect(pCell->GetMergeRange(), &range)) {
                // The merged range's rectangle is moved so that its top left corner meets the
                // current print position; its size is kept.
                range.OffsetRect(rect.left - range.left, rect.top - range.top);
                pCell->PrintCell(pDC, nRow, col, range);
            }
        } else if (!pCell->HasMergeParent()) {
            pCell->PrintCell(pDC, nRow, col, rect);
        }
    }
}

void CGridCtrl::PrintColumnHeadings(CGridDC* pDC, CPrintInfo*)
{
    if (m_nFixedRows == 0)
        return;
    const QFont oldFont = pDC->SelectFont(m_PrinterFont);
    CGridRect rect;
    rect.bottom = -1;
    for (int row = 0; row < m_nFixedRows; ++row) {
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + GetRowHeight(row) - 1;
        rect.right = -1;
        // The fixed columns' width is part of the heading row.
        const int savedWidth = m_nPageWidth;
        // The row starts at the fixed columns' left edge, so the limit grows by their width: 250
        // with 60 of fixed columns becomes 310. It is restored after each row, or the limit would
        // grow again with the next one.
        for (int col = 0; col < m_nFixedCols; ++col)
            m_nPageWidth += GetPrintColumnWidth(col);
        if (m_nCurrPrintCol >= m_nFixedCols)
            PrintRowCells(0, m_nFixedCols, row, rect, pDC);
        PrintRowCells(m_nCurrPrintCol, m_nCols, row, rect, pDC);
        m_nPageWidth = savedWidth;
    }
    pDC->SelectFont(oldFont);
}

// Draws column by column over the same row range as PrintRowPage. m_nCurrPrintRow is read but not
// moved, so the body starts on the same row.
void CGridCtrl::PrintFixedColumns(CGridDC* pDC, CPrintInfo* pInfo)
{
    if (m_nFixedCols == 0)
        return;
    const QFont oldFont = pDC->SelectFont(m_PrinterFont);
    const size_t gridPage = pInfo->m_nCurPage - 1;
    const int endRow = gridPage < m_PageFirstRows.size() ? m_PageFirstRows[gridPage] : m_nRows;
    const int fixedH = GetFixedRowHeight();
    CGridRect rect;
    rect.right = -1;
    for (int col = 0; col < m_nFixedCols; ++col) {
        rect.left = rect.right + 1;
        rect.right = rect.left + GetPrintColumnWidth(col) - 1;
        // The origin is still at the top of the headings, so each column starts below them,
        // leaving that space for PrintColumnHeadings.
        rect.bottom = fixedH - 1;
        for (int row = m_nCurrPrintRow; row < endRow; ++row) {
            rect.top = rect.bottom + 1;
            rect.bottom = rect.top + GetRowHeight(row) - 1;
            if (CGridCellBase* pCell = PeekCell(row, col))
                pCell->PrintCell(pDC, row, col, rect);
            if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_HORZ)
                pDC->Line(col == 0 ? rect.left : rect.left - 1, rect.bottom, rect.right + 1, rect.bottom, RGB(0, 0, 0));
            if (m_nGridLines == GVL_BOTH || m_nGridLines == GVL_VERT)
                pDC->Line(rect.right, rect.top - 1, rect.right, rect.bottom + 1, RGB(0, 0, 0));
        }
    }
    pDC->SelectFont(oldFont);
}

void CGridCtrl::PrintHeader(CGridDC* pDC, CPrintInfo* pInfo)
{
    QString header;
    // The nearest ancestor with a non-empty window title supplies the header text. If none has
    // one, the text is left out but the rule below the band is still drawn.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (!w->windowTitle().isEmpty()) {
            header = w->windowTitle();
            break;
        }
    }
    const QFont oldFont = pDC->SelectFont(PrinterFontWith(PrinterLogFont().lfHeight, FW_BOLD));
    const COLORREF oldColour = pDC->SetTextColor(RGB(0, 0, 0));
    CGridRect rect = pInfo->m_rectDraw;
    if (!header.isEmpty())
        pDC->DrawText(header, rect, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    pDC->Line(rect.left, rect.bottom, rect.right, rect.bottom, RGB(0, 0, 0));
    pDC->SetTextColor(oldColour);
    pDC->SelectFont(oldFont);
}

void CGridCtrl::PrintFooter(CGridDC* pDC, CPrintInfo* pInfo)
{
    // The total includes the cover page and is the whole report's count, even when a smaller page
    // range is printed.
    const QString left = QStringLiteral("Page %1 of %2").arg(pInfo->m_nCurPage).arg(pInfo->GetMaxPage());
    const QString right = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    m_strPrintDate = right;

    CGridRect rect = pInfo->m_rectDraw;
    pDC->Line(rect.left, rect.top, rect.right, rect.top, RGB(0, 0, 0));
    const QFont oldFont = pDC->SelectFont(PrinterFontWith(PrinterLogFont().lfHeight, FW_BOLD));
    const COLORREF oldColour = pDC->SetTextColor(RGB(0, 0, 0));
    if (!left.isEmpty()) {
        CGridRect r = rect;
        pDC->DrawText(left, r, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (!right.isEmpty()) {
        CGridRect r = rect;
        pDC->DrawText(right, r, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    pDC->SetTextColor(oldColour);
    pDC->SelectFont(oldFont);
}

// ---- the print loop ----------------------------------------------------------------------------

int CGridCtrl::PrintReport(QPrinter* printer, const std::function<void()>& beforePage)
{
    if (printer == nullptr)
        return 0;
    QPainter painter;
    if (!painter.begin(printer))
        return 0;
    CGridDC dc(&painter, true, printer->colorMode() == QPrinter::GrayScale ? 2 : -1);
    CPrintInfo info;
    // This must come before the range is worked out, because the page count is known once the rows
    // have been paginated.
    OnBeginPrinting(&dc, &info);

    int first = 1;
    int last = static_cast<int>(info.GetMaxPage());
    // Range numbers count the cover as page 1. A range of 3 to 5 in a report of 4 pages prints 3
    // and 4; a missing end prints to the last page, and a start past the end prints nothing.
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = std::max(1, printer->fromPage());
        if (printer->toPage() > 0)
            last = std::min(last, printer->toPage());
    }
    int printed = 0;
    for (int page = first; page <= last; ++page) {
        // Beginning the painter already opens the first sheet, so a new one is requested just
        // between pages; otherwise the output would start with a blank page.
        if (printed > 0)
            printer->newPage();
        info.m_nCurPage = static_cast<UINT>(page);
        // The callback runs before anything of the page is drawn, so changes it makes to the
        // report's data can still show on that page.
        if (beforePage)
            beforePage();
        OnPrint(&dc, &info);
        ++printed;
    }
    OnEndPrinting(&dc, &info);
    painter.end();
    return printed;
}

int CGridCtrl::PrintPreview(QWidget* parent, const std::function<void()>& beforePage)
{
    QPrintPreviewDialog dialog(parent);
    // The dialog asks for painting whenever it needs the pages, so the report may be laid out and
    // beforePage called several times. Capturing beforePage by reference works because exec blocks
    // until the dialog closes, while the argument is still alive.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [this, &beforePage](QPrinter* printer) { PrintReport(printer, beforePage); });
    return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
