/*
 * Draws line and marker series onto a 1000×600 PNG with cairo, with a legend grid and an optional
 * note added below that area. writePng first measures the labels on a scratch surface to choose
 * the legend columns and the image height. It then draws the grid and ticks, the data clipped to
 * the frame, the legend and the titles. The file is written through AtomicFile and committed only
 * after cairo reports success. columnExtremes thins each line to at most two points per pixel
 * column, and linePen turns a series index into a colour and dash pair.
 */
#include "Plot.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "AtomicFile.h"
#include "HostError.h"

namespace {

constexpr int kWidth = 1000, kHeight = 600;
// Margins in pixels around the data frame, which is therefore 890 by 478.
constexpr double kLeft = 80, kRight = 30, kTop = 62, kBottom = 60;

std::string frequencyText(double hz) {
    char buf[32];
    if (hz >= 1000)
        std::snprintf(buf, sizeof buf, "%gk", hz / 1000);
    else
        std::snprintf(buf, sizeof buf, "%g", hz);
    return buf;
}

// A step of 1, 2 or 5 times a power of ten giving about `count` ticks.
double niceStep(double span, int count) {
    // For example, span 78 with count 8 gives raw 9.75 and mag 1, which rounds to a step of 10.
    // Span 156 gives 19.5, so mag is 10 and n is 1.95, giving a step of 20.
    double raw = span / count, mag = std::pow(10.0, std::floor(std::log10(raw)));
    double n = raw / mag;
    return (n < 1.5 ? 1 : n < 3.5 ? 2 : n < 7.5 ? 5 : 10) * mag;
}

void text(cairo_t* cr, double x, double y, const std::string& s, double alignX, double alignY) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    // alignX and alignY are fractions of the ink box (0 = left or top, 0.5 = centre, 1 = right or
    // bottom). Subtracting the bearings places that box, not the text origin, at the requested
    // point.
    cairo_move_to(cr, x - e.width * alignX - e.x_bearing, y - e.height * alignY - e.y_bearing);
    cairo_show_text(cr, s.c_str());
}

const double kPalette[][3] = {
    {0.12, 0.47, 0.71}, {0.84, 0.15, 0.16}, {0.17, 0.63, 0.17}, {1.00, 0.50, 0.05}, {0.58, 0.40, 0.74},
    {0.55, 0.34, 0.29}, {0.89, 0.47, 0.76}, {0.09, 0.75, 0.81}, {0.25, 0.25, 0.25}, {0.74, 0.74, 0.13},
};
constexpr size_t kColours = sizeof kPalette / sizeof kPalette[0];
// On, off, ... lengths in pixels; short enough to show in a legend swatch.
const std::vector<double> kDashes[] = {
    {}, {7, 3}, {1.5, 3}, {7, 3, 1.5, 3}, {12, 4}, {7, 3, 1.5, 3, 1.5, 3}, {3, 3},
};
constexpr size_t kDashCount = sizeof kDashes / sizeof kDashes[0];

void setPen(cairo_t* cr, const Plot::Pen& pen) {
    cairo_set_source_rgb(cr, pen.r, pen.g, pen.b);
    const std::vector<double>& d = kDashes[static_cast<size_t>(pen.dash) % kDashCount];
    cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), 0);
}

constexpr double kLegendRow = 19, kSwatch = 30;

}  // namespace

// Expects points already in pixel coordinates and ordered by x, so each column's points are
// contiguous. For each column it keeps the lowest and highest y in their original order. For
// example, ys 5, 2, 9 keep 2 then 9. A column whose points share one y keeps a single point.
std::vector<Plot::Point> Plot::columnExtremes(const std::vector<Point>& points) {
    std::vector<Point> kept;
    size_t begin = 0;
    while (begin < points.size()) {
        const double column = std::floor(points[begin].x);
        size_t low = begin, high = begin, end = begin;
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
    // Colours cycle first, and the dash changes after every full cycle. For example, index 10
    // gives colour 0 with dash 1, and index 70 wraps back to a solid line.
    return {rgb[0], rgb[1], rgb[2], static_cast<int>((index / kColours) % kDashCount)};
}

void Plot::writePng(const std::string& path) const {
    // The legend's grid: as many columns of the widest label as fit.
    std::vector<const Series*> entries;
    for (const Series& s : series_)
        if (!s.label.empty())
            entries.push_back(&s);
    double columnWidth = 0;
    {
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cairo_t* measure = cairo_create(scratch);
        cairo_select_font_face(measure, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(measure, 13);
        for (const Series* s : entries) {
            cairo_text_extents_t e;
            cairo_text_extents(measure, s->label.c_str(), &e);
            // Column width is swatch plus gap plus label advance plus 20 pixels of padding, taken
            // from the widest label.
            columnWidth = std::max(columnWidth, kSwatch + 8 + e.x_advance + 20);
        }
        cairo_destroy(measure);
        cairo_surface_destroy(scratch);
    }
    const double legendWidth = kWidth - kLeft - kRight;
    // For example, with a widest column of 120 pixels, 890 / 120 gives 7 columns, and 10 labelled
    // series then need 2 rows.
    const size_t columns = std::max<size_t>(1, static_cast<size_t>(legendWidth / std::max(columnWidth, 1.0)));
    const size_t rows = (entries.size() + columns - 1) / columns;
    // The image grows by 19 pixels per legend row, plus one row for the note, plus 10 pixels of
    // padding if either exists. Two rows with no note gives 600 + 38 + 10 = 648.
    const int height = kHeight + static_cast<int>(std::ceil(kLegendRow * (rows + (note_.empty() ? 0 : 1)))) +
                       (rows || !note_.empty() ? 10 : 0);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, height);
    cairo_t* cr = cairo_create(surface);
    const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
    auto mapX = [&](double x) {
        // On a log axis, xMin and xMax must both be positive for the mapping to be defined.
        double t = xLog_ ? std::log10(x / xMin_) / std::log10(xMax_ / xMin_) : (x - xMin_) / (xMax_ - xMin_);
        return kLeft + t * plotW;
    };
    auto mapY = [&](double y) { return kTop + (1 - (y - yMin_) / (yMax_ - yMin_)) * plotH; };

    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);

    // Grid and tick labels.
    cairo_set_line_width(cr, 1);
    auto vline = [&](double x, double shade, const std::string& label) {
        // Rounding and adding 0.5 puts a 1-pixel line on pixel centres, so it stays sharp.
        double px = std::round(mapX(x)) + 0.5;
        cairo_set_source_rgb(cr, shade, shade, shade);
        cairo_move_to(cr, px, kTop);
        cairo_line_to(cr, px, kTop + plotH);
        cairo_stroke(cr);
        if (!label.empty()) {
            cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
            text(cr, px, kTop + plotH + 8, label, 0.5, 0);
        }
    };
    if (xLog_) {
        // Draws lines at every 1..9 multiple of each decade within range, with a small tolerance
        // at the ends. Only 1, 2 and 5 get labels, and whole decades get a darker line.
        for (double decade = std::pow(10.0, std::floor(std::log10(xMin_))); decade <= xMax_; decade *= 10)
            for (int m = 1; m <= 9; ++m) {
                double x = decade * m;
                if (x < xMin_ * 0.999 || x > xMax_ * 1.001)
                    continue;
                bool labelled = m == 1 || m == 2 || m == 5;
                vline(x, m == 1 ? 0.7 : 0.88, labelled ? frequencyText(x) : "");
            }
    } else {
        double step = niceStep(xMax_ - xMin_, 8);
        for (double x = std::ceil(xMin_ / step) * step; x <= xMax_ + step * 1e-6; x += step) {
            char buf[32];
            // Prints values within a millionth of a step as 0, so accumulated floating error does
            // not print as something like -1.4e-17.
            std::snprintf(buf, sizeof buf, "%g", std::fabs(x) < step * 1e-6 ? 0.0 : x);
            vline(x, 0.8, buf);
        }
    }
    double yStep = niceStep(yMax_ - yMin_, 8);
    for (double y = std::ceil(yMin_ / yStep) * yStep; y <= yMax_ + yStep * 1e-6; y += yStep) {
        double py = std::round(mapY(y)) + 0.5;
        cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
        cairo_move_to(cr, kLeft, py);
        cairo_line_to(cr, kLeft + plotW, py);
        cairo_stroke(cr);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", std::fabs(y) < yStep * 1e-6 ? 0.0 : y);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        text(cr, kLeft - 8, py, buf, 1, 0.5);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, kLeft + 0.5, kTop + 0.5, plotW, plotH);
    cairo_stroke(cr);

    // Data, clipped to the frame.
    cairo_save(cr);
    cairo_rectangle(cr, kLeft, kTop, plotW, plotH);
    cairo_clip(cr);
    // The cheaper antialiasing halves the time for dozens of lines and
    // looks the same at this width.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
    for (const Series& s : series_) {
        setPen(cr, s.pen);
        if (s.markers) {
            for (size_t i = 0; i < s.x.size(); ++i)
                if (std::isfinite(s.y[i]) && !(xLog_ && s.x[i] <= 0)) {
                    cairo_arc(cr, mapX(s.x[i]), mapY(s.y[i]), 4, 0, 2 * M_PI);
                    cairo_fill(cr);
                }
            continue;
        }
        cairo_set_line_width(cr, 1.8);
        std::vector<Point> run;
        auto draw = [&] {
            const std::vector<Point> points = columnExtremes(run);
            for (size_t i = 0; i < points.size(); ++i)
                (i ? cairo_line_to : cairo_move_to)(cr, points[i].x, points[i].y);
            run.clear();
        };
        for (size_t i = 0; i < s.x.size(); ++i) {
            // An unplottable point ends the current run, so the line breaks there instead of
            // joining across the gap.
            if ((xLog_ && s.x[i] <= 0) || !std::isfinite(s.y[i]))
                draw();
            else
                run.push_back({mapX(s.x[i]), mapY(std::fmax(yMin_ - 1e3, std::fmin(yMax_ + 1e3, s.y[i])))});
        }
        draw();
        cairo_stroke(cr);
    }
    cairo_restore(cr);

    // Legend below the axis label, row by row.
    cairo_set_font_size(cr, 13);
    cairo_set_line_width(cr, 2.5);
    const double legendTop = kHeight + 4;
    for (size_t i = 0; i < entries.size(); ++i) {
        const double lx = kLeft + static_cast<double>(i % columns) * columnWidth;
        const double ly = legendTop + kLegendRow * static_cast<double>(i / columns) + kLegendRow / 2;
        setPen(cr, entries[i]->pen);
        if (entries[i]->markers) {
            cairo_arc(cr, lx + kSwatch / 2, ly, 4, 0, 2 * M_PI);
            cairo_fill(cr);
        } else {
            cairo_move_to(cr, lx, ly);
            cairo_line_to(cr, lx + kSwatch, ly);
            cairo_stroke(cr);
        }
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        text(cr, lx + kSwatch + 8, ly, entries[i]->label, 0, 0.5);
    }
    // Clears the dash pattern left by the last legend pen.
    cairo_set_dash(cr, nullptr, 0, 0);
    if (!note_.empty()) {
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        text(cr, kLeft, legendTop + kLegendRow * static_cast<double>(rows) + kLegendRow / 2, note_, 0, 0.5);
    }

    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_font_size(cr, 17);
    text(cr, kWidth / 2.0, 12, title_, 0.5, 0);
    if (!subtitle_.empty()) {
        cairo_set_font_size(cr, 13);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        text(cr, kWidth / 2.0, 36, subtitle_, 0.5, 0);
        cairo_set_source_rgb(cr, 0, 0, 0);
    }
    cairo_set_font_size(cr, 14);
    text(cr, kLeft + plotW / 2, kHeight - 22, xLabel_, 0.5, 0);
    cairo_save(cr);
    cairo_translate(cr, 22, kTop + plotH / 2);
    cairo_rotate(cr, -M_PI / 2);
    text(cr, 0, 0, yLabel_, 0.5, 0.5);
    cairo_restore(cr);

    cairo_destroy(cr);
    AtomicFile file(path);
    cairo_status_t status = cairo_surface_write_to_png(surface, file.tempPath().c_str());
    cairo_surface_destroy(surface);
    // The surface is destroyed before the status is checked, so it is freed on failure too. The
    // PNG replaces path only on success.
    if (status != CAIRO_STATUS_SUCCESS)
        throw HostError(path, std::string("cannot write PNG: ") + cairo_status_to_string(status));
    file.commit();
}

// Frees the static caches of cairo and fontconfig. No cairo text may be drawn after this call.
void Plot::releaseFontCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}
