#include "paper/Canvas.h"

#include <algorithm>
#include <cstdint>

namespace {

using i64 = std::int64_t;

Span clip(Span s, i64 left, i64 right)
{
    return Span{std::max(s.left, left), std::min(s.right, right)};
}

// Interior pixels have all four neighbours inside the ellipse; the rest of a
// row forms the one-pixel outline drawn with the pen.
Span interiorOf(const Span& above, const Span& span, const Span& below, const TRect& box)
{
    return clip(
        Span{std::max({span.left + 1, above.left, below.left}), std::min({span.right - 1, above.right, below.right})},
        box.Left, box.Right);
}

// A disc from the table, placed with its box's top-left corner at (x1, y1).
class PlacedDisc {
public:
    PlacedDisc(const DiscRows& rows, i64 x1, i64 y1) : m_rows(&rows), m_x1(x1), m_y1(y1) {}

    Span row(i64 y) const
    {
        const i64 i = y - m_y1;
        if (i < 0 || i >= m_rows->size())
            return {};
        const Span s = m_rows->row(i);
        return Span{m_x1 + s.left, m_x1 + s.right};
    }

private:
    const DiscRows* m_rows;
    i64 m_x1, m_y1;
};

} // namespace

TRect Canvas::FillRect(const TRect& rect)
{
    const TRect area = intersected(rect, ClipRect());
    if (area.isEmpty())
        return TRect{};
    const std::uint32_t value = m_bitmap->encode(m_brushColor);
    for (std::int32_t y = area.Top; y < area.Bottom; ++y)
        m_bitmap->fillSpan(y, area.Left, area.Right, value);
    return area;
}

TRect Canvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    const TRect box = intersected(TRect{x1, y1, x2, y2}, ClipRect());
    if (box.isEmpty())
        return TRect{};

    // The brush's disc is a circle: its rows come from the table.
    const i64 w = i64(x2) - x1;
    if (w == i64(y2) - y1 && w <= DiscRows::LargestSize) {
        m_disc.setSize(w);
        return paintRows(PlacedDisc(m_disc, x1, y1), box);
    }
    return paintRows(EllipseRows(x1, y1, x2, y2), box);
}

template <class Rows>
TRect Canvas::paintRows(const Rows& rows, const TRect& box)
{
    const std::uint32_t pen = m_bitmap->encode(m_penColor);
    const std::uint32_t brush = m_bitmap->encode(m_brushColor);

    TRect touched{box.Right, box.Bottom, box.Left, box.Top};
    // Each row is worked out once: it is the row below, then the row, then
    // the row above as the loop goes down.
    Span above = rows.row(i64(box.Top) - 1);
    Span span = rows.row(box.Top);
    for (std::int32_t y = box.Top; y < box.Bottom; ++y) {
        const Span below = rows.row(i64(y) + 1);
        const Span visible = clip(span, box.Left, box.Right);
        if (!visible.empty()) {
            paintRow(y, visible, interiorOf(above, span, below, box), pen, brush);
            touched.Left = std::min<std::int32_t>(touched.Left, std::int32_t(visible.left));
            touched.Right = std::max<std::int32_t>(touched.Right, std::int32_t(visible.right));
            touched.Top = std::min(touched.Top, y);
            touched.Bottom = std::max(touched.Bottom, y + 1);
        }
        above = span;
        span = below;
    }
    if (touched.isEmpty())
        return TRect{};
    return touched;
}

void Canvas::paintRow(std::int32_t y, const Span& visible, const Span& interior, std::uint32_t pen, std::uint32_t brush)
{
    if (interior.empty() || pen == brush) {
        m_bitmap->fillSpan(y, std::int32_t(visible.left), std::int32_t(visible.right), interior.empty() ? pen : brush);
        return;
    }
    m_bitmap->fillSpan(y, std::int32_t(visible.left), std::int32_t(interior.left), pen);
    m_bitmap->fillSpan(y, std::int32_t(interior.left), std::int32_t(interior.right), brush);
    m_bitmap->fillSpan(y, std::int32_t(interior.right), std::int32_t(visible.right), pen);
}
