#include "paper/EllipseRows.h"

#include <algorithm>
#include <cmath>

namespace {

using i64 = std::int64_t;

i64 floorDiv2(i64 v)
{
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}
i64 ceilDiv2(i64 v)
{
    return -floorDiv2(-v);
}

std::uint64_t isqrt(std::uint64_t n)
{
    auto r = std::uint64_t(std::sqrt(double(n)));
    while (r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

// The columns of a row whose half-width reaches s half-pixels from the
// centre line, on a box whose left and right columns sum to sumX.
Span centredSpan(i64 sumX, i64 s)
{
    return Span{ceilDiv2(sumX - 1 - s), floorDiv2(sumX - 1 + s) + 1};
}

} // namespace

Span EllipseRows::row(i64 y) const
{
    if (m_w <= 0 || m_h <= 0 || y < m_y1 || y >= m_y1 + m_h)
        return {};
    const i64 dy = 2 * y + 1 - m_sumY;
    const i64 h2 = m_h * m_h;
    if (dy * dy > h2)
        return {};
    // w^2 * (h^2 - dy^2) / h^2 without overflow for sizes up to 2^30.
    const long double reach = (long double)(m_w)*m_w * (long double)(h2 - dy * dy) / h2;
    constexpr long double FarBeyondAnyPaper = 4.0e18L;
    const auto bound = std::uint64_t(std::min(reach, FarBeyondAnyPaper));
    return centredSpan(m_sumX, i64(isqrt(bound)));
}

void DiscRows::setSize(i64 size)
{
    if (size == m_size)
        return;
    // Row i lies dy = size - 1 - 2i half-pixels above the centre, and the rule
    // reduces to s = floor(sqrt(size^2 - dy^2)). Going down the upper half,
    // dy shrinks and s only grows, so it is found by stepping it up: at most
    // size steps for the whole table.
    m_insets.assign(std::size_t((size + 1) / 2), 0);
    i64 s = 0;
    for (i64 i = 0; i < i64(m_insets.size()); ++i) {
        const i64 dy = size - 1 - 2 * i;
        const i64 reach = size * size - dy * dy;
        while ((s + 1) * (s + 1) <= reach)
            ++s;
        m_insets[std::size_t(i)] = std::int32_t(centredSpan(size, s).left);
    }
    m_size = size;
}
