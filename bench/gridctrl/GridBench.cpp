// Figures for the report grid: filling rows as the report builders do, painting the visible
// cells at the top and deep in a large report, counting printed pages, and the memory the
// cells take.

#include "gridctrl/GridCtrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// Resident memory of this process in KiB, read from Linux's procfs; -1 when the file or the VmRSS
// line is absent. A line such as "VmRSS:   5120 kB" is cut after the colon, trimmed and split at
// the space, giving 5120.
long ResidentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void Fill(CGridCtrl& grid, int rows)
{
    grid.SetColumnCount(6);
    grid.SetRowCount(1);
    // Column 0 and row 0 are reduced to nothing, so the data starts at index 1 in both directions.
    grid.SetColumnWidth(0, 0);
    grid.SetRowHeight(0, 0);
    for (int c = 1; c < 6; ++c)
        grid.SetColumnWidth(c, 140);
    for (int i = 0; i < rows; ++i) {
        const int row = grid.GetRowCount();
        grid.SetRowCount(row + 1); // the builders add one row at a time
        for (int c = 1; c < 6; ++c)
            grid.SetItemTextFont(row, c, QStringLiteral("row %1 column %2 text").arg(row).arg(c), 13, 400, FALSE);
        // Every tenth row gets a 75-character text without spaces. The fitting comes first because
        // the line count it returns tells InsertLineBreaks how to split the text.
        if (i % 10 == 0) {
            const QString text(75, u'x');
            const int lines = grid.FitRowHeightToText(row, 1, static_cast<int>(text.size()), 30, 16);
            grid.SetItemText(row, 1, InsertLineBreaks(text, 30, lines));
        }
    }
}

// Average milliseconds for painting the whole viewport into an image: 40,000,000 ns over 20
// repeats gives 2 ms.
double PaintMs(CGridCtrl& grid, int repeats)
{
    QImage image(grid.viewport()->size(), QImage::Format_RGB32);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < repeats; ++i) {
        QPainter p(&image);
        CGridDC dc(&p);
        dc.SetClipBox(CGridRect(0, 0, image.width(), image.height()));
        grid.OnDraw(&dc);
    }
    return t.nsecsElapsed() / 1e6 / repeats;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must be set earlier.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("%-34s %12s %12s %12s %12s\n", "rows", "fill ms", "cells KiB", "paint top ms", "paint end ms");
    for (int rows : {1000, 10000, 50000}) {
        QWidget host;
        host.resize(800, 600);
        auto* grid = new CGridCtrl();
        grid->Create(QRect(0, 0, 800, 600), &host);
        host.show();
        QApplication::processEvents();

        // Taken once the grid is shown, so the difference leaves out the cost of creating the
        // widgets.
        const long before = ResidentKiB();
        QElapsedTimer t;
        t.start();
        Fill(*grid, rows);
        const double fillMs = t.nsecsElapsed() / 1e6;
        const long after = ResidentKiB();

        const double top = PaintMs(*grid, 20);
        // Moves to the last rows, so the second painting figure shows whether depth in the report
        // costs time.
        grid->OnVScroll(SB_BOTTOM);
        const double end = PaintMs(*grid, 20);
        std::printf("%-34d %12.1f %12ld %12.2f %12.2f\n", rows, fillMs, after - before, top, end);

        QImage page(1240, 1754, QImage::Format_RGB32);
        QPainter p(&page);
        CGridDC dc(&p, true);
        CPrintInfo info;
        t.restart();
        grid->OnBeginPrinting(&dc, &info);
        const double paginateMs = t.nsecsElapsed() / 1e6;
        // The page count is read only after OnBeginPrinting has paginated, and it selects the last
        // page for OnPrint.
        info.m_nCurPage = info.GetMaxPage();
        t.restart();
        grid->OnPrint(&dc, &info);
        const double lastPageMs = t.nsecsElapsed() / 1e6;
        grid->OnEndPrinting(&dc, &info);
        std::printf("  %-32s %12d pages, paginate %.1f ms, print last page %.2f ms\n", "print", info.GetMaxPage(),
                    paginateMs, lastPageMs);
    }
    return 0;
}
