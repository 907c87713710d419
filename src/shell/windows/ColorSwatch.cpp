#include "windows/ColorSwatch.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

ColorSwatch::ColorSwatch(QWidget* parent) : QRadioButton(parent) {}

void ColorSwatch::setSwatchColor(const QColor& color)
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
        focus.rect = rect().adjusted(mark.right() + 1, 0, 0, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// The swatches are one radio group: the arrow keys step through it in tab
// order, Right and Down forward, Left and Up back, wrapping at the ends and
// selecting as they go. Qt's own arrow keys pick the nearest button on the
// screen instead, and the toolbar shows black before white.
void ColorSwatch::keyPressEvent(QKeyEvent* event)
{
    bool forward = true;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        forward = false;
        break;
    default:
        QRadioButton::keyPressEvent(event);
        return;
    }
    ColorSwatch* next = neighbour(forward);
    if (!next) {
        event->ignore();
        return;
    }
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (!next->isChecked())
        next->click();
}

// The focus chain is a ring over the whole window, so following it from
// here comes back round to the group's other end.
ColorSwatch* ColorSwatch::neighbour(bool forward) const
{
    QWidget* w = const_cast<ColorSwatch*>(this);
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == this)
            return nullptr;
        auto* swatch = qobject_cast<ColorSwatch*>(w);
        if (swatch && swatch->parentWidget() == parentWidget() && swatch->autoExclusive() && swatch->isEnabled() &&
            !swatch->isHidden())
            return swatch;
    }
}
