#pragma once

#include <cstdint>
#include <vector>

// Columns [left, right) of one row of an ellipse, or an empty span.
struct Span {
    std::int64_t left = 0;
    std::int64_t right = 0;
    bool empty() const { return right <= left; }
};

// The ellipse inscribed in the box (x1, y1) - (x2, y2), column x2 and row y2
// left out: a pixel belongs to it when its centre lies inside. In the row
// whose centre lies dy half-pixels from the box's centre it covers the
// pixels whose centres lie within |dx| half-pixels, where
// dx^2 * h^2 <= w^2 * (h^2 - dy^2).
class EllipseRows {
public:
    EllipseRows(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
        : m_y1(y1), m_sumX(x1 + x2), m_sumY(y1 + y2), m_w(x2 - x1), m_h(y2 - y1)
    {
    }

    // Row y of the ellipse, empty outside the box.
    Span row(std::int64_t y) const;

private:
    std::int64_t m_y1, m_sumX, m_sumY, m_w, m_h;
};

// The rows of the disc inscribed in a size x size box, by the same rule, kept
// as a table: the brush stamps the same few sizes over and over, so each row
// is worked out once per size (with integer steps, no square root per row)
// and every stamp after that only looks its rows up. The disc is symmetric,
// so the table holds the upper half, and each row's inset from the box's
// left column, which is also the inset from its right.
class DiscRows {
public:
    // The largest disc kept as a table; larger ones (far beyond any paper a
    // brush paints on) go by the general rule.
    static constexpr std::int64_t LargestSize = std::int64_t(1) << 16;

    // Makes the table for discs of this size (0 to LargestSize), unless it
    // holds that size already.
    void setSize(std::int64_t size);
    std::int64_t size() const { return m_size; }

    // Row i (0 <= i < size) as columns counted from the box's left column.
    Span row(std::int64_t i) const
    {
        const std::int64_t half = i < m_size - 1 - i ? i : m_size - 1 - i;
        const std::int64_t inset = m_insets[std::size_t(half)];
        return Span{inset, m_size - inset};
    }

private:
    std::int64_t m_size = -1;
    std::vector<std::int32_t> m_insets;
};
