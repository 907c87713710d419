#pragma once

#include "paper/Bitmap.h"
#include "paper/EllipseRows.h"
#include "paper/Types.h"

// The drawing surface of one bitmap: a pen for outlines and a brush for
// fills, both one solid colour. Everything drawn is clipped to the bitmap,
// and each drawing call returns the rectangle it changed, for its caller to
// show.
class Canvas {
public:
    explicit Canvas(Bitmap& bitmap) : m_bitmap(&bitmap) {}

    // The bitmap's extent: (0, 0) to (width, height), the right column and
    // bottom row lying just outside it.
    TRect ClipRect() const { return TRect{0, 0, m_bitmap->width(), m_bitmap->height()}; }

    TColor brushColor() const { return m_brushColor; }
    void setBrushColor(TColor color) { m_brushColor = color; }
    TColor penColor() const { return m_penColor; }
    void setPenColor(TColor color) { m_penColor = color; }

    // Fills the rectangle, its right column and bottom row left out, with
    // the brush. Returns the rectangle of pixels changed.
    TRect FillRect(const TRect& rect);

    // The ellipse inscribed in (x1, y1) - (x2, y2), column x2 and row y2 not
    // painted: a pixel belongs to it when its centre lies inside. Outlined
    // one pixel wide with the pen and filled with the brush. Returns the
    // rectangle of pixels changed.
    TRect Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

private:
    // Paints the rows of an ellipse that fall in the box, already clipped
    // to the bitmap.
    template <class Rows>
    TRect paintRows(const Rows& rows, const TRect& box);
    void paintRow(std::int32_t y, const Span& visible, const Span& interior, std::uint32_t pen, std::uint32_t brush);

    Bitmap* m_bitmap;
    TColor m_penColor = clBlack;
    TColor m_brushColor = clWhite;
    DiscRows m_disc; // the rows of the last disc drawn, kept for the next
};
