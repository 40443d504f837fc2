// Magnification of a stretch of samples, and the channel sum and difference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotdraw.h"

namespace vireo::test {

namespace {

// Entries graph_copy, graph_add and graph_sub are expected to fill; the interpolating copy may run
// past them.
constexpr int32_t POINTS = 500;
// Larger than POINTS so that an interpolated copy running past entry 499 (up to 598 in the cases
// below) stays inside the vector and can be seen.
constexpr int32_t BUFFER = 1200;
// Marks entries no call has written. No expected result equals it, so a surviving marker means the
// entry was left alone.
constexpr int32_t UNTOUCHED = 0x5A5A5A5A;

// The magnification is given in tenths, so 25 stands for a factor of 2.5; the other fields stay
// zero.
GraphRecord Zoom(int32_t tenths, int32_t interpolate) {
    GraphRecord r{};
    r.zoomTenths = tenths;
    r.interpolate = interpolate;
    return r;
}

// Every value names its source index (value / step). The largest, 1199 * 10 = 11990, fits in 16
// bits, so the interpolating copy's narrowing leaves ramps unchanged.
std::vector<int32_t> Ramp(int32_t step) {
    std::vector<int32_t> v(BUFFER);
    for (int32_t i = 0; i < BUFFER; ++i) v[i] = i * step;
    return v;
}

// Starts from a fully marked destination, so callers can check both the values and how far the
// copy wrote. The return value must be 1 even when nothing is copied.
std::vector<int32_t> Copy(const GraphRecord& r, const std::vector<int32_t>& source) {
    std::vector<int32_t> destination(BUFFER, UNTOUCHED);
    EXPECT_EQ(graph_copy(&r, destination.data(), source.data()), 1);
    return destination;
}

// Searches from the end and gives the highest written index, or -1 if there is none. Gaps below
// that index go unnoticed.
int32_t LastWritten(const std::vector<int32_t>& destination) {
    for (int32_t i = BUFFER - 1; i >= 0; --i) {
        if (destination[i] != UNTOUCHED) return i;
    }
    return -1;
}

TEST(PlotdrawCopy, OneToOneCopiesTheSamples) {
    std::vector<int32_t> source(BUFFER);
    // 37 is odd, so values repeat only after 256 entries, and a copy shifted by one entry would
    // fail.
    for (int32_t i = 0; i < BUFFER; ++i) source[i] = (i * 37 + 11) % 256;
    for (const int32_t interpolate : {0, 1}) {
        SCOPED_TRACE("interpolate " + std::to_string(interpolate));
        const std::vector<int32_t> out = Copy(Zoom(10, interpolate), source);
        EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + POINTS),
                  std::vector<int32_t>(source.begin(), source.begin() + POINTS));
        EXPECT_EQ(LastWritten(out), POINTS - 1);
    }
}

TEST(PlotdrawCopy, Examples) {
    struct Case {
        const char* name;
        int32_t tenths, interpolate, sourceStep;
        std::vector<int32_t> expectedStart;
    };
    const Case cases[] = {
        {"2.5 repeated", 25, 0, 10, {0, 0, 0, 10, 10, 20, 20, 20, 30, 30}},
        {"2.0 interpolated halves the steps", 20, 1, 10, {0, 5, 10, 15, 20, 25, 30, 35}},
        // Intervals start at 0, 2, 5, 7: each writes three entries and the later one's first
        // value stands on the shared entry.
        {"2.5 interpolated shares entries", 25, 1, 10, {0, 4, 10, 14, 18, 20, 24, 30, 34, 38}},
        // 33 tenths is 3.2999999523 in single precision: entry 33 maps to source 10, not 9.
        {"single-precision factor", 33, 0, 1, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int32_t> out = Copy(Zoom(c.tenths, c.interpolate), Ramp(c.sourceStep));
        EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + c.expectedStart.size()), c.expectedStart);
    }
    // Entry 499 is 2495, halfway between source entries 249 and 250, so the whole output range is
    // checked, not just its start.
    const std::vector<int32_t> interpolated = Copy(Zoom(20, 1), Ramp(10));
    for (int32_t i = 0; i < POINTS; ++i) ASSERT_EQ(interpolated[i], 5 * i) << "entry " << i;

    const std::vector<int32_t> held = Copy(Zoom(33, 0), Ramp(1));
    EXPECT_EQ(held[32], 9);
    EXPECT_EQ(held[33], 10);
    // The interval starts are placed in double precision: interval 10 starts at
    // trunc(10 x 3.2999999523) = 32 and overwrites the end of interval 9 there.
    const std::vector<int32_t> smooth = Copy(Zoom(33, 1), Ramp(10));
    // Interval 9 starts at entry 29 with value 90; two entries on, 90 + 2 * 10 / 3.3 is about
    // 96.06, truncated to 96.
    EXPECT_EQ(smooth[31], 96);
    EXPECT_EQ(smooth[32], 100);
}

TEST(PlotdrawCopy, InterpolationMayWritePastEntry499) {
    struct Case {
        int32_t tenths, lastWritten;
    };
    // ceil(a) entries from the last interval start trunc(i x a).
    const Case cases[] = {{10, 499}, {25, 499}, {30, 500}, {70, 503}, {999, 598}, {1000, 499}};
    for (const Case& c : cases) {
        SCOPED_TRACE("zoom " + std::to_string(c.tenths));
        EXPECT_EQ(LastWritten(Copy(Zoom(c.tenths, 1), Ramp(1))), c.lastWritten);
        // Without interpolation the copy stops at entry 499 whatever the zoom.
        EXPECT_EQ(LastWritten(Copy(Zoom(c.tenths, 0), Ramp(1))), POINTS - 1);
    }
}

TEST(PlotdrawCopy, InterpolatedValuesKeepTheirLow16Bits) {
    std::vector<int32_t> source(BUFFER, 70000);
    source[1] = -5;  // unsigned 4294967291
    // At factor 1 each interval writes just its first value, so the narrowing shows without any
    // blending between neighbours.
    const std::vector<int32_t> smooth = Copy(Zoom(10, 1), source);
    EXPECT_EQ(smooth[0], 70000 - 65536);
    EXPECT_EQ(smooth[1], 65531);
    const std::vector<int32_t> held = Copy(Zoom(10, 0), source);
    EXPECT_EQ(held[0], 70000);
    EXPECT_EQ(held[1], -5);
}

TEST(PlotdrawCopy, NoMagnificationWritesNothing) {
    // INT32_MIN covers the far end of the negative range.
    for (const int32_t tenths : {0, -10, INT32_MIN}) {
        for (const int32_t interpolate : {0, 1}) {
            SCOPED_TRACE("zoom " + std::to_string(tenths) + " interpolate " + std::to_string(interpolate));
            EXPECT_EQ(LastWritten(Copy(Zoom(tenths, interpolate), Ramp(1))), -1);
        }
    }
}

TEST(PlotdrawArithmetic, SumAndDifference) {
    struct Case {
        const char* name;
        // Destination first, then the two operands; both functions share this signature.
        int32_t (*combine)(int32_t*, const int32_t*, const int32_t*);
        int32_t first, second, result;
    };
    // Results are re-centred on 128: the sum is first + second - 128 (127 + 127 gives 126), the
    // difference first - second + 128 (0 - 255 gives -127).
    const Case cases[] = {
        {"127 + 127", graph_add, 127, 127, 126}, {"255 + 255 is not limited", graph_add, 255, 255, 382},
        {"0 + 0", graph_add, 0, 0, -128},        {"equal difference", graph_sub, 200, 200, 128},
        {"0 - 255", graph_sub, 0, 255, -127},    {"wraps at 32 bits", graph_add, INT32_MAX, 128, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The one extra entry catches a write past entry 499.
        std::vector<int32_t> first(POINTS + 1, c.first), second(POINTS + 1, c.second),
            out(POINTS + 1, UNTOUCHED);
        EXPECT_EQ(c.combine(out.data(), first.data(), second.data()), 1);
        EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + POINTS),
                  std::vector<int32_t>(POINTS, c.result));
        EXPECT_EQ(out[POINTS], UNTOUCHED);
    }
}

TEST(PlotdrawArithmetic, DestinationMayBeAnOperand) {
    std::vector<int32_t> a = Ramp(1), b(BUFFER, 28);
    graph_add(a.data(), a.data(), b.data());  // in place on the first operand
    for (int32_t i = 0; i < POINTS; ++i) ASSERT_EQ(a[i], i - 100);
    graph_sub(b.data(), a.data(), b.data());  // in place on the second operand
    // (i - 100) - 28 + 128 = i, so the difference undoes the sum.
    for (int32_t i = 0; i < POINTS; ++i) ASSERT_EQ(b[i], i);

    // The dual-window sum: main segments of A and B into the overview segment of A.
    std::vector<int32_t> displayA(1011), displayB(1011);
    for (int32_t i = 0; i < 1011; ++i) {
        displayA[i] = i % 256;
        displayB[i] = 255 - i % 256;
    }
    // The operands start where the destination ends, so nothing overlaps. Each pair adds up to
    // 255, and 255 - 128 = 127.
    graph_add(displayA.data(), displayA.data() + 500, displayB.data() + 500);
    for (int32_t i = 0; i < POINTS; ++i) ASSERT_EQ(displayA[i], 127) << "entry " << i;
    // The first entry of A's main segment must survive the write to the entries just before it.
    EXPECT_EQ(displayA[500], 500 % 256);
}

}  // namespace

}  // namespace vireo::test
