// The plot's own rules, without running fxhost: how many points a line
// costs and how many lines it tells apart.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "analysis/Plot.h"

namespace {

TEST(PlotTest, DrawsAtMostTwoPointsPerPixelColumnKeepingEachColumnsExtremes) {
    // 65536 bins of a spectrum squeezed into 890 columns, in a zig-zag so
    // every column has a distinct low and high.
    std::vector<Plot::Point> points;
    for (int i = 0; i < 65536; ++i)
        points.push_back({80.0 + 890.0 * i / 65536, 300.0 + (i % 7) * 10.0 + std::sin(i * 1e-3) * 100});
    const std::vector<Plot::Point> kept = Plot::columnExtremes(points);
    EXPECT_LE(kept.size(), 2u * 891);

    for (long column = 80; column < 970; ++column) {
        double low = INFINITY, high = -INFINITY, keptLow = INFINITY, keptHigh = -INFINITY;
        for (const Plot::Point& p : points)
            if (std::floor(p.x) == column)
                low = std::min(low, p.y), high = std::max(high, p.y);
        for (const Plot::Point& p : kept)
            if (std::floor(p.x) == column)
                keptLow = std::min(keptLow, p.y), keptHigh = std::max(keptHigh, p.y);
        ASSERT_EQ(keptLow, low) << column;
        ASSERT_EQ(keptHigh, high) << column;
    }
    for (size_t i = 1; i < kept.size(); ++i)
        ASSERT_LE(kept[i - 1].x, kept[i].x) << "order kept";

    // Sparse points (the low octaves) all stay.
    const std::vector<Plot::Point> sparse = {{10, 1}, {12.5, 2}, {20, 3}};
    EXPECT_EQ(Plot::columnExtremes(sparse).size(), 3u);
}

TEST(PlotTest, SixtyFourOutputsGetSixtyFourDifferentPens) {
    std::set<std::tuple<double, double, double, int>> pens;
    for (size_t i = 0; i < 64; ++i) {
        const Plot::Pen p = Plot::linePen(i);
        pens.insert({p.r, p.g, p.b, p.dash});
    }
    EXPECT_EQ(pens.size(), 64u);
}

TEST(PlotTest, MarkersHaveAColourNoLineHas) {
    const Plot::Pen m = Plot::kMarkerPen;
    for (size_t i = 0; i < 70; ++i) {
        const Plot::Pen p = Plot::linePen(i);
        // Far enough apart to tell at a glance, not merely unequal.
        EXPECT_GT(std::fabs(p.r - m.r) + std::fabs(p.g - m.g) + std::fabs(p.b - m.b), 0.5) << i;
    }
}

}  // namespace
