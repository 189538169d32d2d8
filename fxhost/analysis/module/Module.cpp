#include "analysis/module/Module.h"

#include <cairo.h>
#include <fftw3.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "analysis/Plot.h"

namespace {

constexpr int kWidth = 1000, kHeight = 600;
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
    double raw = span / count, mag = std::pow(10.0, std::floor(std::log10(raw)));
    double n = raw / mag;
    return (n < 1.5 ? 1 : n < 3.5 ? 2 : n < 7.5 ? 5 : 10) * mag;
}

void text(cairo_t* cr, double x, double y, const std::string& s, double alignX, double alignY) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_move_to(cr, x - e.width * alignX - e.x_bearing, y - e.height * alignY - e.y_bearing);
    cairo_show_text(cr, s.c_str());
}

// On, off, ... lengths in pixels; short enough to show in a legend swatch.
const std::vector<double> kDashes[] = {
    {}, {7, 3}, {1.5, 3}, {7, 3, 1.5, 3}, {12, 4}, {7, 3, 1.5, 3, 1.5, 3}, {3, 3},
};
static_assert(sizeof kDashes / sizeof kDashes[0] == Plot::kDashStyles);

void setPen(cairo_t* cr, const Plot::Pen& pen) {
    cairo_set_source_rgb(cr, pen.r, pen.g, pen.b);
    const std::vector<double>& d = kDashes[static_cast<size_t>(pen.dash) % Plot::kDashStyles];
    cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), 0);
}

constexpr double kLegendRow = 19, kSwatch = 30;

}  // namespace

class PlotPainter {
public:
    static cairo_status_t write(const Plot& plot, const char* path);
};

cairo_status_t PlotPainter::write(const Plot& plot, const char* path) {
    const double xMin = plot.xMin_, xMax = plot.xMax_, yMin = plot.yMin_, yMax = plot.yMax_;
    const bool xLog = plot.xLog_;
    // The legend's grid: as many columns of the widest label as fit.
    std::vector<const Plot::Series*> entries;
    for (const Plot::Series& s : plot.series_)
        if (!s.label.empty())
            entries.push_back(&s);
    double columnWidth = 0;
    {
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cairo_t* measure = cairo_create(scratch);
        cairo_select_font_face(measure, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(measure, 13);
        for (const Plot::Series* s : entries) {
            cairo_text_extents_t e;
            cairo_text_extents(measure, s->label.c_str(), &e);
            columnWidth = std::max(columnWidth, kSwatch + 8 + e.x_advance + 20);
        }
        cairo_destroy(measure);
        cairo_surface_destroy(scratch);
    }
    const double legendWidth = kWidth - kLeft - kRight;
    const size_t columns = std::max<size_t>(1, static_cast<size_t>(legendWidth / std::max(columnWidth, 1.0)));
    const size_t rows = (entries.size() + columns - 1) / columns;
    const int height = kHeight + static_cast<int>(std::ceil(kLegendRow * (rows + (plot.note_.empty() ? 0 : 1)))) +
                       (rows || !plot.note_.empty() ? 10 : 0);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, height);
    cairo_t* cr = cairo_create(surface);
    const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
    auto mapX = [&](double x) {
        double t = xLog ? std::log10(x / xMin) / std::log10(xMax / xMin) : (x - xMin) / (xMax - xMin);
        return kLeft + t * plotW;
    };
    auto mapY = [&](double y) { return kTop + (1 - (y - yMin) / (yMax - yMin)) * plotH; };

    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);

    // Grid and tick labels.
    cairo_set_line_width(cr, 1);
    auto vline = [&](double x, double shade, const std::string& label) {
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
    if (xLog) {
        for (double decade = std::pow(10.0, std::floor(std::log10(xMin))); decade <= xMax; decade *= 10)
            for (int m = 1; m <= 9; ++m) {
                double x = decade * m;
                if (x < xMin * 0.999 || x > xMax * 1.001)
                    continue;
                bool labelled = m == 1 || m == 2 || m == 5;
                vline(x, m == 1 ? 0.7 : 0.88, labelled ? frequencyText(x) : "");
            }
    } else {
        double step = niceStep(xMax - xMin, 8);
        for (double x = std::ceil(xMin / step) * step; x <= xMax + step * 1e-6; x += step) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", std::fabs(x) < step * 1e-6 ? 0.0 : x);
            vline(x, 0.8, buf);
        }
    }
    double yStep = niceStep(yMax - yMin, 8);
    for (double y = std::ceil(yMin / yStep) * yStep; y <= yMax + yStep * 1e-6; y += yStep) {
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
    for (const Plot::Series& s : plot.series_) {
        setPen(cr, s.pen);
        if (s.markers) {
            for (size_t i = 0; i < s.x.size(); ++i)
                if (std::isfinite(s.y[i]) && !(xLog && s.x[i] <= 0)) {
                    cairo_arc(cr, mapX(s.x[i]), mapY(s.y[i]), 4, 0, 2 * M_PI);
                    cairo_fill(cr);
                }
            continue;
        }
        cairo_set_line_width(cr, 1.8);
        std::vector<Plot::Point> run;
        auto draw = [&] {
            const std::vector<Plot::Point> points = Plot::columnExtremes(run);
            for (size_t i = 0; i < points.size(); ++i)
                (i ? cairo_line_to : cairo_move_to)(cr, points[i].x, points[i].y);
            run.clear();
        };
        for (size_t i = 0; i < s.x.size(); ++i) {
            if ((xLog && s.x[i] <= 0) || !std::isfinite(s.y[i]))
                draw();
            else
                run.push_back({mapX(s.x[i]), mapY(std::fmax(yMin - 1e3, std::fmin(yMax + 1e3, s.y[i])))});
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
    cairo_set_dash(cr, nullptr, 0, 0);
    if (!plot.note_.empty()) {
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        text(cr, kLeft, legendTop + kLegendRow * static_cast<double>(rows) + kLegendRow / 2, plot.note_, 0, 0.5);
    }

    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_font_size(cr, 17);
    text(cr, kWidth / 2.0, 12, plot.title_, 0.5, 0);
    if (!plot.subtitle_.empty()) {
        cairo_set_font_size(cr, 13);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        text(cr, kWidth / 2.0, 36, plot.subtitle_, 0.5, 0);
        cairo_set_source_rgb(cr, 0, 0, 0);
    }
    cairo_set_font_size(cr, 14);
    text(cr, kLeft + plotW / 2, kHeight - 22, plot.xLabel_, 0.5, 0);
    cairo_save(cr);
    cairo_translate(cr, 22, kTop + plotH / 2);
    cairo_rotate(cr, -M_PI / 2);
    text(cr, 0, 0, plot.yLabel_, 0.5, 0.5);
    cairo_restore(cr);

    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path);
    cairo_surface_destroy(surface);
    return status;
}


namespace {

const char* writePng(const Plot& plot, const char* path) {
    try {
        const cairo_status_t status = PlotPainter::write(plot, path);
        return status == CAIRO_STATUS_SUCCESS ? nullptr : cairo_status_to_string(status);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    }
}

void releaseFontCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}

void realFft(double* in, int n, std::complex<double>* out) {
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, reinterpret_cast<fftw_complex*>(out), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
}

const AnalysisModule kModule{kAnalysisModuleVersion, sizeof(Plot), writePng, releaseFontCaches, realFft};

}  // namespace

extern "C" __attribute__((visibility("default"))) const AnalysisModule* fxhostAnalysis() { return &kModule; }
