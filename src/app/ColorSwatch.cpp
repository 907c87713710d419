/*
 * Paints a radio button as a box filled with its colour, with the style's own radio mark drawn
 * over it; setColor stores the colour and schedules the repaint.
 */
#include "app/ColorSwatch.h"

#include <QStyleOptionButton>
#include <QStylePainter>

ColorSwatch::ColorSwatch(QWidget* parent) : QRadioButton(parent) {}

void ColorSwatch::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.fillRect(rect(), m_color);

    // The radio mark on the left; the rest of the box shows the colour.
    const QRect mark = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    option.rect = mark;
    painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, option);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // right() is the mark's last pixel column, so the frame starts one past it and encloses
        // only the colour area.
        focus.rect = rect().adjusted(mark.right() + 1, 0, 0, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
