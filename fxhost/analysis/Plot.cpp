/*
 * Holds the plot's ten-colour palette and two static helpers: columnExtremes thins points to each
 * pixel column's extremes, and linePen maps a series index to a colour and dash.
 */
#include "analysis/Plot.h"

#include <algorithm>
#include <cmath>

namespace {

const double kPalette[][3] = {
    {0.12, 0.47, 0.71}, {0.84, 0.15, 0.16}, {0.17, 0.63, 0.17}, {1.00, 0.50, 0.05}, {0.58, 0.40, 0.74},
    {0.55, 0.34, 0.29}, {0.89, 0.47, 0.76}, {0.09, 0.75, 0.81}, {0.25, 0.25, 0.25}, {0.74, 0.74, 0.13},
};
constexpr size_t kColours = sizeof kPalette / sizeof kPalette[0];

}  // namespace

std::vector<Plot::Point> Plot::columnExtremes(const std::vector<Point>& points) {
    std::vector<Point> kept;
    size_t begin = 0;
    while (begin < points.size()) {
        const double column = std::floor(points[begin].x);
        size_t low = begin, high = begin, end = begin;
        // A column is a run of consecutive points flooring to one x, so unsorted points split a
        // column into several runs.
        for (; end < points.size() && std::floor(points[end].x) == column; ++end) {
            if (points[end].y < points[low].y)
                low = end;
            if (points[end].y > points[high].y)
                high = end;
        }
        kept.push_back(points[std::min(low, high)]);
        if (low != high)
            kept.push_back(points[std::max(low, high)]);
        begin = end;
    }
    return kept;
}

Plot::Pen Plot::linePen(size_t index) {
    const double* rgb = kPalette[index % kColours];
    // Index 23 gives colour 3 with dash (23/10)%7 = 2; index 70 wraps to the first pen.
    return {rgb[0], rgb[1], rgb[2], static_cast<int>((index / kColours) % kDashStyles)};
}
