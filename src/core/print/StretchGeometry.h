#pragma once

#include <cstdint>
#include <vector>

// Plain pixel selection when a picture is stretched onto a rectangle, each
// axis on its own: destination pixel d of a run of dstLength pixels takes
// source pixel floor(d * srcLength / dstLength). Enlarging makes every source
// pixel a solid run of destination pixels; reducing drops whole pixels. This
// is the rule of a COLORONCOLOR StretchBlt, exact in integers.

// A run of destination pixels that all take one source pixel.
struct StretchRun {
    std::int32_t source = 0;    // index of the source pixel
    std::int32_t destBegin = 0; // first destination pixel of the run
    std::int32_t destEnd = 0;   // one past its last
    friend bool operator==(const StretchRun& a, const StretchRun& b)
    {
        return a.source == b.source && a.destBegin == b.destBegin && a.destEnd == b.destEnd;
    }
};

// The source pixel that destination pixel dest takes; both lengths
// must be positive and dest inside [0, dstLength).
std::int32_t stretchSource(std::int32_t dest, std::int32_t srcLength, std::int32_t dstLength);

// The runs covering destination pixels 0 .. dstLength - 1 in destination
// order; empty when either length is not positive.
std::vector<StretchRun> stretchRuns(std::int32_t srcLength, std::int32_t dstLength);
