/*
 * Renders a Plot into a PNG with cairo and exports that renderer, a font-cache release and an FFTW
 * real transform through one function table. PlotPainter::write builds a painter, whose
 * constructor first measures the legend, because the image height depends on how many legend rows
 * there are. It then paints the background, grid, clipped series, legend and titles in that order
 * on one shared cairo context, each step setting its own colour, width and font size. Finally it
 * destroys the context and writes the surface to the file.
 */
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

// The plot frame is 890 by 478 pixels inside these margins; legend rows extend the image below the
// 600-pixel base.
constexpr int kWidth = 1000, kHeight = 600;
constexpr double kLeft = 80, kRight = 30, kTop = 62, kBottom = 60;

// Values from 1000 up are shown in thousands: 2000 gives "2k", 1500 gives "1.5k", 500 gives "500".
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
    // `span` must be positive for the logarithm. For example, span 70 and count 8 give raw 8.75,
    // mag 1 and a step of 10; span 0.3 gives raw 0.0375, mag 0.01, n 3.75 and a step of 0.05.
    double raw = span / count, mag = std::pow(10.0, std::floor(std::log10(raw)));
    double n = raw / mag;
    return (n < 1.5 ? 1 : n < 3.5 ? 2 : n < 7.5 ? 5 : 10) * mag;
}

// alignX 0, 0.5 or 1 puts the ink's left edge, centre or right edge at x; alignY does the same
// vertically. Subtracting the bearings aligns the inked box rather than the text origin.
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
// Keeps the dash table and Plot's count of styles the same length.
static_assert(sizeof kDashes / sizeof kDashes[0] == Plot::kDashStyles);

void setPen(cairo_t* cr, const Plot::Pen& pen) {
    cairo_set_source_rgb(cr, pen.r, pen.g, pen.b);
    // The modulo maps any dash index onto the table.
    const std::vector<double>& d = kDashes[static_cast<size_t>(pen.dash) % Plot::kDashStyles];
    cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), 0);
}

// Height of one legend row and length of a line swatch, in pixels.
constexpr double kLegendRow = 19, kSwatch = 30;

}  // namespace

// Draws one plot; each step paints one part of it.
class PlotPainter {
public:
    static cairo_status_t write(const Plot& plot, const char* path);

private:
    explicit PlotPainter(const Plot& plot);
    ~PlotPainter();
    PlotPainter(const PlotPainter&) = delete;
    PlotPainter& operator=(const PlotPainter&) = delete;

    void measureLegend();
    // On a log axis the position is the fraction of decades. With xMin 20 and xMax 20000, x = 200
    // gives 1/3, so about 376.7 pixels.
    double mapX(double x) const {
        const double t = plot_.xLog_ ? std::log10(x / plot_.xMin_) / std::log10(plot_.xMax_ / plot_.xMin_)
                                     : (x - plot_.xMin_) / (plot_.xMax_ - plot_.xMin_);
        return kLeft + t * kPlotW;
    }
    // Flipped because pixel y grows downward: yMin maps to the frame's bottom at 540.
    double mapY(double y) const { return kTop + (1 - (y - plot_.yMin_) / (plot_.yMax_ - plot_.yMin_)) * kPlotH; }
    void verticalLine(double x, double shade, const std::string& label);
    void drawGrid();
    void drawSeries(const Plot::Series& s);
    void drawLegend();
    void drawTitles();

    static constexpr double kPlotW = kWidth - kLeft - kRight, kPlotH = kHeight - kTop - kBottom;
    const Plot& plot_;
    // The legend's grid: as many columns of the widest label as fit.
    std::vector<const Plot::Series*> entries_;
    // Set by measureLegend before the surface exists.
    double columnWidth_ = 0;
    size_t columns_ = 1, rows_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// Example: five labelled series in three columns give two rows; with a note, the height is 600 +
// ceil(19 × 3) + 10 = 667.
PlotPainter::PlotPainter(const Plot& plot) : plot_(plot) {
    measureLegend();
    const int height = kHeight + static_cast<int>(std::ceil(kLegendRow * (rows_ + (plot.note_.empty() ? 0 : 1)))) +
                       (rows_ || !plot.note_.empty() ? 10 : 0);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, height);
    cr_ = cairo_create(surface_);
}

// cr_ is already null after write has finished drawing.
PlotPainter::~PlotPainter() {
    if (cr_)
        cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

// A 1×1 scratch surface is used because the real one cannot be sized until the legend is measured.
// Each column holds the swatch, an 8-pixel gap, the widest label and 20 pixels of spacing. A
// 60-pixel label gives 118, so 890 / 118 fits 7 columns. With no labels, columns is 1 and rows is
// 0.
void PlotPainter::measureLegend() {
    for (const Plot::Series& s : plot_.series_)
        if (!s.label.empty())
            entries_.push_back(&s);
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* measure = cairo_create(scratch);
    cairo_select_font_face(measure, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(measure, 13);
    for (const Plot::Series* s : entries_) {
        cairo_text_extents_t e;
        cairo_text_extents(measure, s->label.c_str(), &e);
        columnWidth_ = std::max(columnWidth_, kSwatch + 8 + e.x_advance + 20);
    }
    cairo_destroy(measure);
    cairo_surface_destroy(scratch);
    const double legendWidth = kWidth - kLeft - kRight;
    columns_ = std::max<size_t>(1, static_cast<size_t>(legendWidth / std::max(columnWidth_, 1.0)));
    rows_ = (entries_.size() + columns_ - 1) / columns_;
}

void PlotPainter::verticalLine(double x, double shade, const std::string& label) {
    // Rounding and then adding 0.5 puts a 1-pixel line on a pixel centre so it stays sharp.
    const double px = std::round(mapX(x)) + 0.5;
    cairo_set_source_rgb(cr_, shade, shade, shade);
    cairo_move_to(cr_, px, kTop);
    cairo_line_to(cr_, px, kTop + kPlotH);
    cairo_stroke(cr_);
    if (!label.empty()) {
        cairo_set_source_rgb(cr_, 0.2, 0.2, 0.2);
        text(cr_, px, kTop + kPlotH + 8, label, 0.5, 0);
    }
}

// Grid, tick labels and the frame.
void PlotPainter::drawGrid() {
    const double xMin = plot_.xMin_, xMax = plot_.xMax_, yMin = plot_.yMin_, yMax = plot_.yMax_;
    cairo_set_line_width(cr_, 1);
    if (plot_.xLog_) {
        // Lines fall at 1 to 9 times each decade. The 0.1% tolerance keeps ends equal to xMin or
        // xMax despite rounding. Decade lines are darker, and only 1, 2 and 5 are labelled.
        for (double decade = std::pow(10.0, std::floor(std::log10(xMin))); decade <= xMax; decade *= 10)
            for (int m = 1; m <= 9; ++m) {
                double x = decade * m;
                if (x < xMin * 0.999 || x > xMax * 1.001)
                    continue;
                bool labelled = m == 1 || m == 2 || m == 5;
                verticalLine(x, m == 1 ? 0.7 : 0.88, labelled ? frequencyText(x) : "");
            }
    } else {
        double step = niceStep(xMax - xMin, 8);
        // The tiny tolerance keeps the last tick despite accumulated error, and a value within it
        // of zero is printed as 0 rather than a tiny residue.
        for (double x = std::ceil(xMin / step) * step; x <= xMax + step * 1e-6; x += step) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", std::fabs(x) < step * 1e-6 ? 0.0 : x);
            verticalLine(x, 0.8, buf);
        }
    }
    double yStep = niceStep(yMax - yMin, 8);
    for (double y = std::ceil(yMin / yStep) * yStep; y <= yMax + yStep * 1e-6; y += yStep) {
        double py = std::round(mapY(y)) + 0.5;
        cairo_set_source_rgb(cr_, 0.8, 0.8, 0.8);
        cairo_move_to(cr_, kLeft, py);
        cairo_line_to(cr_, kLeft + kPlotW, py);
        cairo_stroke(cr_);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", std::fabs(y) < yStep * 1e-6 ? 0.0 : y);
        cairo_set_source_rgb(cr_, 0.2, 0.2, 0.2);
        text(cr_, kLeft - 8, py, buf, 1, 0.5);
    }
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_rectangle(cr_, kLeft + 0.5, kTop + 0.5, kPlotW, kPlotH);
    cairo_stroke(cr_);
}

// One series, inside the frame's clip.
void PlotPainter::drawSeries(const Plot::Series& s) {
    const bool xLog = plot_.xLog_;
    setPen(cr_, s.pen);
    // Markers are 4-pixel dots with no connecting line. Points with non-finite y, or with x ≤ 0 on
    // a log axis, are skipped.
    if (s.markers) {
        for (size_t i = 0; i < s.x.size(); ++i)
            if (std::isfinite(s.y[i]) && !(xLog && s.x[i] <= 0)) {
                cairo_arc(cr_, mapX(s.x[i]), mapY(s.y[i]), 4, 0, 2 * M_PI);
                cairo_fill(cr_);
            }
        return;
    }
    cairo_set_line_width(cr_, 1.8);
    std::vector<Plot::Point> run;
    // Each run of consecutive valid points is passed through Plot::columnExtremes and becomes one
    // subpath, so an invalid point breaks the line.
    auto draw = [&] {
        const std::vector<Plot::Point> points = Plot::columnExtremes(run);
        for (size_t i = 0; i < points.size(); ++i)
            (i ? cairo_line_to : cairo_move_to)(cr_, points[i].x, points[i].y);
        run.clear();
    };
    for (size_t i = 0; i < s.x.size(); ++i) {
        if ((xLog && s.x[i] <= 0) || !std::isfinite(s.y[i]))
            draw();
        else
            run.push_back({mapX(s.x[i]), mapY(std::fmax(plot_.yMin_ - 1e3, std::fmin(plot_.yMax_ + 1e3, s.y[i])))});
    }
    // Flushes the last run; all subpaths are then stroked at once.
    draw();
    cairo_stroke(cr_);
}

// Below the axis label, row by row, then the note.
void PlotPainter::drawLegend() {
    cairo_set_font_size(cr_, 13);
    cairo_set_line_width(cr_, 2.5);
    // Entry i goes to column i % columns and row i / columns: with three columns, entry 4 sits in
    // column 1, row 1.
    const double legendTop = kHeight + 4;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const double lx = kLeft + static_cast<double>(i % columns_) * columnWidth_;
        const double ly = legendTop + kLegendRow * static_cast<double>(i / columns_) + kLegendRow / 2;
        setPen(cr_, entries_[i]->pen);
        if (entries_[i]->markers) {
            cairo_arc(cr_, lx + kSwatch / 2, ly, 4, 0, 2 * M_PI);
            cairo_fill(cr_);
        } else {
            cairo_move_to(cr_, lx, ly);
            cairo_line_to(cr_, lx + kSwatch, ly);
            cairo_stroke(cr_);
        }
        cairo_set_source_rgb(cr_, 0.1, 0.1, 0.1);
        text(cr_, lx + kSwatch + 8, ly, entries_[i]->label, 0, 0.5);
    }
    // The last pen's dash must not carry into later strokes.
    cairo_set_dash(cr_, nullptr, 0, 0);
    if (!plot_.note_.empty()) {
        cairo_set_source_rgb(cr_, 0.3, 0.3, 0.3);
        // The note takes the row after the legend rows, which the constructor counted in the
        // height.
        text(cr_, kLeft, legendTop + kLegendRow * static_cast<double>(rows_) + kLegendRow / 2, plot_.note_, 0, 0.5);
    }
}

// Title, subtitle and the axis labels.
void PlotPainter::drawTitles() {
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_set_font_size(cr_, 17);
    text(cr_, kWidth / 2.0, 12, plot_.title_, 0.5, 0);
    if (!plot_.subtitle_.empty()) {
        cairo_set_font_size(cr_, 13);
        cairo_set_source_rgb(cr_, 0.3, 0.3, 0.3);
        text(cr_, kWidth / 2.0, 36, plot_.subtitle_, 0.5, 0);
        cairo_set_source_rgb(cr_, 0, 0, 0);
    }
    cairo_set_font_size(cr_, 14);
    text(cr_, kLeft + kPlotW / 2, kHeight - 22, plot_.xLabel_, 0.5, 0);
    cairo_save(cr_);
    // The y label is drawn rotated a quarter turn counter-clockwise, centred 22 pixels from the
    // left edge; save and restore undo the transform.
    cairo_translate(cr_, 22, kTop + kPlotH / 2);
    cairo_rotate(cr_, -M_PI / 2);
    text(cr_, 0, 0, plot_.yLabel_, 0.5, 0.5);
    cairo_restore(cr_);
}

cairo_status_t PlotPainter::write(const Plot& plot, const char* path) {
    PlotPainter p(plot);
    cairo_t* cr = p.cr_;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    p.drawGrid();
    // Data, clipped to the frame. The cheaper antialiasing halves the time
    // for dozens of lines and looks the same at this width.
    cairo_save(cr);
    // Series may run past the axis range; the clip keeps them inside the frame.
    cairo_rectangle(cr, kLeft, kTop, kPlotW, kPlotH);
    cairo_clip(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
    for (const Plot::Series& s : plot.series_)
        p.drawSeries(s);
    cairo_restore(cr);
    p.drawLegend();
    p.drawTitles();
    // The drawing is done before the file is written.
    cairo_destroy(cr);
    // Nulled so the destructor does not destroy the context again; the surface stays alive for the
    // PNG and is freed by the destructor.
    p.cr_ = nullptr;
    return cairo_surface_write_to_png(p.surface_, path);
}

namespace {

// Returns null on success or cairo's message, and turns an allocation failure while drawing into
// "out of memory".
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
    // std::complex<double> has the same layout as fftw_complex. A plan is made per call, and
    // FFTW_ESTIMATE plans without trial runs on the buffers.
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, reinterpret_cast<fftw_complex*>(out), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
}

// A namespace-scope table, so the pointer handed out stays valid while the module is loaded.
const AnalysisModule kModule{kAnalysisModuleVersion, sizeof(Plot), writePng, releaseFontCaches, realFft};

}  // namespace

// extern "C" keeps the name unmangled so it can be looked up by FXHOST_ANALYSIS_ENTRY; default
// visibility exports it.
extern "C" __attribute__((visibility("default"))) const AnalysisModule* fxhostAnalysis() { return &kModule; }
