#pragma once

#include "paper/Types.h"

#include <QColor>
#include <QRadioButton>

// A colour swatch: a radio button without a caption whose box, beside the
// radio mark, is painted in the ink colour it selects.
class ColorSwatch : public QRadioButton {
    Q_OBJECT
    Q_PROPERTY(QColor swatchColor READ swatchColor WRITE setSwatchColor)

public:
    explicit ColorSwatch(QWidget* parent = nullptr);

    QColor swatchColor() const { return m_color; }
    void setSwatchColor(const QColor& color);

    // The colour as the brush takes it.
    TColor Color() const
    {
        return rgb(std::uint8_t(m_color.red()), std::uint8_t(m_color.green()), std::uint8_t(m_color.blue()));
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A click anywhere in the box selects the swatch, not only on its mark.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    // The next swatch of the group in tab order, wrapping at the ends; null
    // when this one is alone.
    ColorSwatch* neighbour(bool forward) const;

    QColor m_color = Qt::black;
};
