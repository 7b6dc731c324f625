#pragma once
// A group box that paints its own frame and caption: an etched (or, with the flat style, a black
// and white) frame whose top edge leaves a gap for the caption " text " in the bold GUI font,
// placed left, right or centred.

#include <QGroupBox>

class CTGroupBox : public QGroupBox
{
public:
    enum Style { Etched, Flat };
    explicit CTGroupBox(const QString& title = {}, QWidget* parent = nullptr);

    void SetFrameStyle(Style style) { m_style = style; update(); }
    // Left (also the default), right or centred caption.
    void SetCaptionAlignment(Qt::Alignment alignment) { m_align = alignment; update(); }

    // Where the caption goes: x from the left edge, end after it (end - 15 closes the gap),
    // given the rectangle's edges and the caption's width.
    static void CaptionSpan(Qt::Alignment align, int left, int right, int captionWidth, int& x, int& end);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Style m_style = Etched;
    Qt::Alignment m_align = Qt::AlignLeft;
};
