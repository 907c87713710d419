#include "paper/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using i64 = std::int64_t;

i64 floorDiv2(i64 v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
i64 ceilDiv2(i64 v) { return -floorDiv2(-v); }

std::uint64_t isqrt(std::uint64_t n)
{
    auto r = std::uint64_t(std::sqrt(double(n)));
    while (r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

// Columns [left, right) of an ellipse row, or an empty span.
struct Span {
    i64 left = 0;
    i64 right = 0;
    bool empty() const { return right <= left; }
};

// The inscribed ellipse of a w x h box covers, in the row whose centre lies
// dy half-pixels from the box's centre, the pixels whose centres lie within
// |dx| half-pixels where dx^2 * h^2 <= w^2 * (h^2 - dy^2).
class EllipseRows {
public:
    EllipseRows(i64 x1, i64 y1, i64 x2, i64 y2)
        : m_y1(y1), m_sumX(x1 + x2), m_sumY(y1 + y2), m_w(x2 - x1), m_h(y2 - y1) {}

    Span row(i64 y) const
    {
        if (m_w <= 0 || m_h <= 0 || y < m_y1 || y >= m_y1 + m_h)
            return {};
        const i64 dy = 2 * y + 1 - m_sumY;
        const i64 h2 = m_h * m_h;
        if (dy * dy > h2)
            return {};
        // w^2 * (h^2 - dy^2) / h^2 without overflow for sizes up to 2^30.
        const long double reach = (long double)(m_w) * m_w * (long double)(h2 - dy * dy) / h2;
        constexpr long double kFarBeyondAnyPaper = 4.0e18L;
        const auto bound = std::uint64_t(std::min(reach, kFarBeyondAnyPaper));
        const std::uint64_t s = isqrt(bound);
        return Span{ceilDiv2(m_sumX - 1 - i64(s)), floorDiv2(m_sumX - 1 + i64(s)) + 1};
    }

private:
    i64 m_y1, m_sumX, m_sumY, m_w, m_h;
};

Span clip(Span s, i64 left, i64 right)
{
    return Span{std::max(s.left, left), std::min(s.right, right)};
}

} // namespace

void Canvas::changed(const TRect& rect)
{
    if (!rect.isEmpty())
        m_bitmap->markModified();
    if (OnChange && !rect.isEmpty())
        OnChange(rect);
}

TRect Canvas::FillRect(const TRect& rect)
{
    const TRect area = intersected(rect, ClipRect());
    if (area.isEmpty())
        return TRect{};
    const std::uint32_t value = m_bitmap->encode(m_brushColor);
    for (std::int32_t y = area.Top; y < area.Bottom; ++y)
        m_bitmap->fillSpan(y, area.Left, area.Right, value);
    changed(area);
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

    const EllipseRows rows(x1, y1, x2, y2);
    const std::uint32_t pen = m_bitmap->encode(m_penColor);
    const std::uint32_t brush = m_bitmap->encode(m_brushColor);
    const i64 clipLeft = box.Left;
    const i64 clipRight = box.Right;

    TRect touched{box.Right, box.Bottom, box.Left, box.Top};
    for (std::int32_t y = box.Top; y < box.Bottom; ++y) {
        const Span span = rows.row(y);
        const Span visible = clip(span, clipLeft, clipRight);
        if (visible.empty())
            continue;
        // Interior pixels have all four neighbours inside the ellipse; the
        // rest form the one-pixel outline drawn with the pen.
        const Span above = rows.row(y - 1);
        const Span below = rows.row(y + 1);
        const Span interior =
            clip(Span{std::max({span.left + 1, above.left, below.left}),
                      std::min({span.right - 1, above.right, below.right})},
                 clipLeft, clipRight);

        if (interior.empty() || pen == brush) {
            m_bitmap->fillSpan(y, std::int32_t(visible.left), std::int32_t(visible.right),
                               interior.empty() ? pen : brush);
        } else {
            m_bitmap->fillSpan(y, std::int32_t(visible.left), std::int32_t(interior.left), pen);
            m_bitmap->fillSpan(y, std::int32_t(interior.left), std::int32_t(interior.right), brush);
            m_bitmap->fillSpan(y, std::int32_t(interior.right), std::int32_t(visible.right), pen);
        }
        touched.Left = std::min<std::int32_t>(touched.Left, std::int32_t(visible.left));
        touched.Right = std::max<std::int32_t>(touched.Right, std::int32_t(visible.right));
        touched.Top = std::min(touched.Top, y);
        touched.Bottom = std::max(touched.Bottom, y + 1);
    }
    if (touched.isEmpty())
        return TRect{};
    changed(touched);
    return touched;
}
