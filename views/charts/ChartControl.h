#pragma once
// One chart as the program draws it: a chart of the Qt Charts module in a view that fills
// the control, or a pyramid, which that module has not, painted here. Every draw builds a
// new chart (SetChart / SetPyramid replace what was shown). The control writes its chart as
// a picture file (BMP, or JPEG of quality 100 for the PDF exports) at a size its owner
// chooses, and prints it into a rectangle of a page.

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QChart;
class QChartView;
class QPainter;

// The pyramid: one segment per value, largest share at the bottom, each labelled with its
// label and its share of the total ("12.5%"), with a gap between segments.
struct PyramidData
{
    QString title;
    QStringList labels;
    QList<double> values;
    double gapPercent = 5.0;
};

class CChartControl : public QWidget
{
public:
    explicit CChartControl(QWidget* parent = nullptr);
    ~CChartControl() override;

    // Shows the chart (the control takes it); null shows nothing.
    void SetChart(QChart* chart);
    void SetPyramid(const PyramidData& data);
    QChart* Chart() const { return m_pChart; }
    bool IsPyramid() const { return m_bPyramid; }
    const PyramidData& Pyramid() const { return m_pyramid; }

    // The chart laid out at a size (the control's own size when the size is empty) and drawn
    // at density picture pixels for each pixel of that size: a picture that a document shows
    // smaller than its pixels keeps its texts at a size one reads.
    QImage Render(QSize size = {}, double density = 1.0) const;
    // Writes the picture: BMP data, or with jpeg a JPEG file re-encoded from it. False when
    // the file cannot be written.
    bool WritePicture(const QString& path, bool jpeg, QSize size = {}, double density = 1.0) const;
    // Draws the chart into the rectangle of a page (printing).
    void PrintInto(QPainter& painter, const QRectF& target) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintPyramid(QPainter& painter, const QRectF& area) const;
    // Lays the chart out at the target's size divided by scale and draws it into the target.
    void Draw(QPainter& painter, const QRectF& target, double scale) const;

    QChartView* m_pView = nullptr;
    QChart* m_pChart = nullptr;
    bool m_bPyramid = false;
    PyramidData m_pyramid;
};

// The screen's dots per inch, at which the charts lay out their texts.
double ScreenDotsPerInch();

// Series colours of the charts that give one (the growth lines).
QColor GrowthSeriesColour(int index);
