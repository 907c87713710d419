#include "print/StretchGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Runs = std::vector<StretchRun>;

struct GeometryCase {
    std::string name;
    std::int32_t src;
    std::int32_t dst;
    Runs expected;
};

std::ostream& operator<<(std::ostream& os, const GeometryCase& c)
{
    return os << c.name;
}

class StretchRunsTable : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(StretchRunsTable, GivesTheRunsOfPlainPixelSelection)
{
    const GeometryCase& c = GetParam();
    EXPECT_EQ(stretchRuns(c.src, c.dst), c.expected);
}

// Destination pixel d takes floor(d * src / dst); the tables are worked out by
// hand from that rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, StretchRunsTable,
    ::testing::Values(
        GeometryCase{"OneToOne", 1, 1, Runs{{0, 0, 1}}}, GeometryCase{"OnePixelOverAPage", 1, 9317, Runs{{0, 0, 9317}}},
        GeometryCase{"SameSize", 3, 3, Runs{{0, 0, 1}, {1, 1, 2}, {2, 2, 3}}},
        GeometryCase{"WholeFactor", 2, 6, Runs{{0, 0, 3}, {1, 3, 6}}},
        // 0 0 1 | 1 2 2 2 ... : uneven blocks, the short one first.
        GeometryCase{"OddEnlargement", 2, 3, Runs{{0, 0, 2}, {1, 2, 3}}},
        GeometryCase{"OddEnlargementThree", 3, 7, Runs{{0, 0, 3}, {1, 3, 5}, {2, 5, 7}}},
        // Reduction: 0 1 2 4 5 of 0..6, so pixels 3 and 6 are dropped.
        GeometryCase{"ReductionDropsPixels", 7, 5, Runs{{0, 0, 1}, {1, 1, 2}, {2, 2, 3}, {4, 3, 4}, {5, 4, 5}}},
        GeometryCase{"ReductionToOne", 9, 1, Runs{{0, 0, 1}}}, GeometryCase{"ZeroSource", 0, 4, Runs{}},
        GeometryCase{"ZeroDestination", 4, 0, Runs{}}, GeometryCase{"NegativeDestination", 4, -3, Runs{}}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return info.param.name; });

// Larger sizes, checked against the rule itself: the runs tile the destination
// without gaps, every source pixel appears in order, and each run's pixels are
// exactly those the rule sends to its source.
TEST(StretchRuns, TileTheDestinationByTheRule)
{
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{640, 9317},    {480, 12833}, {12833, 480},
                                                           {16384, 12833}, {1023, 1024}, {1024, 1023}};
    for (const auto& [src, dst] : sizes) {
        SCOPED_TRACE(std::to_string(src) + " -> " + std::to_string(dst));
        const Runs runs = stretchRuns(src, dst);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.front().destBegin, 0);
        EXPECT_EQ(runs.back().destEnd, dst);
        EXPECT_EQ(runs.front().source, 0);
        EXPECT_EQ(runs.back().source, src > dst ? stretchSource(dst - 1, src, dst) : src - 1);
        const std::size_t expectedRuns = std::size_t(src < dst ? src : dst);
        EXPECT_EQ(runs.size(), expectedRuns);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const StretchRun& r = runs[i];
            ASSERT_LT(r.destBegin, r.destEnd);
            if (i > 0) {
                ASSERT_EQ(r.destBegin, runs[i - 1].destEnd);
                ASSERT_GT(r.source, runs[i - 1].source);
            }
            ASSERT_EQ(stretchSource(r.destBegin, src, dst), r.source);
            ASSERT_EQ(stretchSource(r.destEnd - 1, src, dst), r.source);
        }
    }
}

TEST(StretchSource, StaysExactWhereThirtyTwoBitsWouldOverflow)
{
    // 12832 * 16384 is above 2^31.
    EXPECT_EQ(stretchSource(12832, 16384, 12833), 16382);
    EXPECT_EQ(stretchSource(9316, 16384, 9317), 16382);
}

} // namespace
