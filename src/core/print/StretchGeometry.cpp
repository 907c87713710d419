/*
 * Maps each destination pixel to its source pixel and merges neighbours that share one into a run.
 */
#include "print/StretchGeometry.h"

std::int32_t stretchSource(std::int32_t dest, std::int32_t srcLength, std::int32_t dstLength)
{
    // 64-bit product: a 16384-pixel picture over a 1200 dpi page overflows 32 bits.
    return std::int32_t(std::int64_t(dest) * srcLength / dstLength);
}

std::vector<StretchRun> stretchRuns(std::int32_t srcLength, std::int32_t dstLength)
{
    std::vector<StretchRun> runs;
    if (srcLength <= 0 || dstLength <= 0)
        return runs;

    for (std::int32_t d = 0; d < dstLength; ++d) {
        const std::int32_t source = stretchSource(d, srcLength, dstLength);
        // The source never decreases as d grows, so checking the last run is enough: 2 pixels onto
        // 5 give sources 0,0,0,1,1, hence runs [0,3) and [3,5).
        if (!runs.empty() && runs.back().source == source) {
            runs.back().destEnd = d + 1;
            continue;
        }
        runs.push_back(StretchRun{source, d, d + 1});
    }
    return runs;
}
