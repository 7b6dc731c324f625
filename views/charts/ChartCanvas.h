#pragma once
// The scrolled area of the chart report views, on which the views paint what lies between
// their charts (the no-data title, the title line of the traffic comparison), and the users
// block under a chart: a heading, a label and the names, one a line.

#include <QPainter>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class CChartCanvas : public QWidget
{
public:
    explicit CChartCanvas(QWidget* parent = nullptr);
    // Called on every repaint after the white background.
    std::function<void(QPainter&)> paint;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class QScrollArea;

// The canvas inside a new scroll area of the owner (no frame, no horizontal scroll bar: the
// owner sizes the canvas to the area's width).
CChartCanvas* CreateChartCanvas(QWidget* owner, QScrollArea*& scroll, std::function<void(QPainter&)> paint);

// The line height of the block's headings (the text cell of their 20-pixel Arial bold).
int UsersBlockLineHeight();
// Draws the block with its heading's top at headingTop: the heading at x 10, the label (when
// not empty) one line and 20 pixels below it, then the names at x 20, each a line plus 5
// pixels below the one before. Without a painter it only measures. Returns the block's
// bottom.
int DrawUsersBlock(QPainter* painter, int headingTop, const QString& heading, const QString& label,
                   const QStringList& names);
