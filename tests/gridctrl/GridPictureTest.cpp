// Picture cells: files come only from the program's own picture folder, and bitmaps are
// fitted into their rectangle without being enlarged.

#include "GridTestSupport.h"

#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Writes small one-colour PNG files under a TestHome folder, then checks which names resolve to a
// picture and what a cell draws from them. Resolving is tested first by itself and then through a
// cell's Draw, where counting red pixels proves the result. The last test checks the fitting
// arithmetic before the drawing that relies on it. WritePng creates the folder first, since saving
// an image does not, and returns void because ASSERT_TRUE needs that.
void WritePng(const QString& path, QSize size, QColor colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(path));
}

} // namespace

TEST(GridPictures, LoadOnlyFromTheProgramsPictureFolder)
{
    TestHome home;
    WritePng(home.Path() + QStringLiteral("Images/logo.png"), QSize(40, 20), Qt::red);
    WritePng(home.Path() + QStringLiteral("Images/sub/badge.png"), QSize(10, 10), Qt::blue);
    WritePng(home.Path() + QStringLiteral("secret.png"), QSize(10, 10), Qt::green);
    // The link's own path lies inside Images and only its target lies outside, so comparing path
    // text would not catch it.
    QFile::link(home.Path() + QStringLiteral("secret.png"), home.Path() + QStringLiteral("Images/link.png"));
    QDir().mkpath(home.Path() + QStringLiteral("Images/folder.png"));

    // The expected paths are built from the canonical folder, because the home folder's own path
    // may contain links that the resolved name no longer has.
    const QString inside = QDir(home.Path() + QStringLiteral("Images")).canonicalPath();
    EXPECT_EQ(ResolveGridPictureFile(QStringLiteral("logo.png")), inside + QStringLiteral("/logo.png"));
    EXPECT_EQ(ResolveGridPictureFile(QStringLiteral("sub\\badge.png")), inside + QStringLiteral("/sub/badge.png"));
    const QString refused[] = {
        QString(),
        QStringLiteral("../secret.png"),
        QStringLiteral("sub/../../secret.png"),
        home.Path() + QStringLiteral("secret.png"),
        QStringLiteral("C:\\Windows\\secret.png"),
        QStringLiteral("\\\\host\\share\\secret.png"),
        QStringLiteral(":/images/secret.png"),
        QStringLiteral("link.png"),   // a link that leads out of the folder
        QStringLiteral("folder.png"), // not a file
        QStringLiteral("missing.png"),
    };
    for (const QString& name : refused)
        EXPECT_EQ(ResolveGridPictureFile(name), QString()) << name.toStdString();

    // A cell draws its picture when the file is one of the program's, and nothing otherwise.
    CGridCtrl grid;
    grid.SetColumnCount(1);
    grid.SetRowCount(1);
    CGridCellBase* cell = grid.GetCell(0, 0);
    // The drawing size equals the size of the file, so no scaling blends the edges and the red
    // pixels can be counted exactly.
    cell->SetImageWidth(40);
    cell->SetImageHeight(20);
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    CGridDC dc(&p);
    // This file exists and is a valid picture, so the null bitmap below is due to where it lies.
    cell->SetImageFile(home.Path() + QStringLiteral("secret.png"));
    cell->Draw(&dc, 0, 0, CGridRect(100, 40, 199, 99));
    EXPECT_TRUE(cell->GetPictureBitmap().isNull());
    cell->SetImageFile(QStringLiteral("logo.png"));
    cell->Draw(&dc, 0, 0, CGridRect(100, 40, 199, 99));
    p.end();
    ASSERT_FALSE(cell->GetPictureBitmap().isNull());
    EXPECT_EQ(cell->GetPictureBitmap().size(), QSize(40, 20));
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            red += QColor(img.pixel(x, y)) == QColor(Qt::red) ? 1 : 0;
    // The count of 800 means the whole picture was drawn, neither clipped nor scaled.
    EXPECT_EQ(red, 40 * 20);
}

TEST(GridPictures, FittedBitmapsShrinkButNeverGrow)
{
    // The smaller of 150/300 and 60/100 is 0.5, giving 150 x 50. The 10 spare rows are split
    // evenly, so it spans 5 to 55.
    EXPECT_EQ(FitBitmapRect(300, 100, CGridRect(0, 0, 150, 60)), CGridRect(0, 5, 150, 55));
    EXPECT_EQ(FitBitmapRect(300, 100, CGridRect(10, 10, 160, 200)), CGridRect(10, 80, 160, 130));
    // Here the height decides: 60/300 = 0.2 gives 20 x 60, and (150 - 20) / 2 = 65 is the left
    // edge.
    EXPECT_EQ(FitBitmapRect(100, 300, CGridRect(0, 0, 150, 60)), CGridRect(65, 0, 85, 60));
    // The bitmap is smaller than the rectangle, so it keeps its 20 x 10 and is only centred.
    EXPECT_EQ(FitBitmapRect(20, 10, CGridRect(0, 0, 100, 50)), CGridRect(40, 20, 60, 30));

    QPixmap bitmap(300, 100);
    bitmap.fill(Qt::black);
    QImage img(150, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    CGridDC dc(&p);
    const CGridRect used = DrawBitmapFitted(&dc, bitmap, CGridRect(0, 0, 150, 60));
    p.end();
    EXPECT_EQ(used, CGridRect(0, 5, 150, 55));
    // Row 30 lies within the fitted band from 5 to 55, while row 2 lies above it and must keep the
    // background.
    EXPECT_EQ(QColor(img.pixel(75, 30)), QColor(Qt::black));
    EXPECT_EQ(QColor(img.pixel(75, 2)), QColor(Qt::white));

    // An empty image gives a null bitmap, not a blank one of 10 x 10.
    const QPixmap rendered = PictureToBitmap(QImage(), 10, 10);
    EXPECT_TRUE(rendered.isNull());
}
