/*
 * Scales by nearest lower source pixel, then merges neighbouring destination pixels that share a
 * source into half-open runs covering the destination without gaps.
 */
#include "print/StretchGeometry.h"

std::int32_t stretchSource(std::int32_t dest, std::int32_t srcLength, std::int32_t dstLength)
{
    // 64-bit product: a 16384-pixel picture over a 1200 dpi page overflows 32 bits.
    return std::int32_t(std::int64_t(dest) * srcLength / dstLength);
}

std::vector<StretchRun> stretchRuns(std::int32_t srcLength, std::int32_t dstLength, RowOrder order)
{
    std::vector<StretchRun> runs;
    // Also keeps the division in stretchSource from meeting a zero dstLength.
    if (srcLength <= 0 || dstLength <= 0)
        return runs;

    for (std::int32_t d = 0; d < dstLength; ++d) {
        const std::int32_t upright = stretchSource(d, srcLength, dstLength);
        const std::int32_t stored = order == RowOrder::BottomUp ? srcLength - 1 - upright : upright;
        // Source 2 over destination 5 maps to 0,0,0,1,1: runs [0,3) and [3,5), stored rows 1 and 0
        // when BottomUp.
        if (!runs.empty() && runs.back().source == stored) {
            runs.back().destEnd = d + 1;
            continue;
        }
        runs.push_back(StretchRun{stored, d, d + 1});
    }
    return runs;
}
