#include "Plot.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>

#include "AtomicFile.h"
#include "HostError.h"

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

}  // namespace

void Plot::writePng(const std::string& path) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
    auto mapX = [&](double x) {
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
    for (const Series& s : series_) {
        cairo_set_source_rgb(cr, s.r, s.g, s.b);
        cairo_set_line_width(cr, 1.8);
        bool pen = false;
        for (size_t i = 0; i < s.x.size(); ++i) {
            if ((xLog_ && s.x[i] <= 0) || !std::isfinite(s.y[i])) {
                pen = false;
                continue;
            }
            double px = mapX(s.x[i]), py = mapY(std::fmax(yMin_ - 1e3, std::fmin(yMax_ + 1e3, s.y[i])));
            if (s.markers) {
                cairo_arc(cr, px, py, 4, 0, 2 * M_PI);
                cairo_fill(cr);
            } else if (pen) {
                cairo_line_to(cr, px, py);
            } else {
                cairo_move_to(cr, px, py);
                pen = true;
            }
        }
        if (!s.markers)
            cairo_stroke(cr);
    }
    cairo_restore(cr);

    // Legend in the top right corner.
    double ly = kTop + 20;
    for (const Series& s : series_) {
        if (s.label.empty())
            continue;
        cairo_text_extents_t e;
        cairo_text_extents(cr, s.label.c_str(), &e);
        double lx = kLeft + plotW - e.x_advance - 40;
        cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
        cairo_rectangle(cr, lx - 6, ly - 12, e.x_advance + 42, 18);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, s.r, s.g, s.b);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, lx, ly - 3);
        cairo_line_to(cr, lx + 24, ly - 3);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_move_to(cr, lx + 30, ly + 2);
        cairo_show_text(cr, s.label.c_str());
        ly += 20;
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
    if (status != CAIRO_STATUS_SUCCESS)
        throw HostError(path, std::string("cannot write PNG: ") + cairo_status_to_string(status));
    file.commit();
}

void Plot::releaseFontCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}
