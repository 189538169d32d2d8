// Line plots for PNG files: log or linear x axis, grid, labelled axes, a
// title, and a legend below the plot that grows with the number of lines.
// The analysis module draws them (analysis::writePng in Analysis.h), so
// fxhost itself needs no cairo.
#pragma once

#include <string>
#include <vector>

class Plot {
public:
    // Colour and dash pattern (0 solid, then ever sparser patterns, up to
    // kDashStyles - 1).
    struct Pen {
        double r, g, b;
        int dash = 0;
    };
    static constexpr size_t kDashStyles = 7;
    struct Series {
        std::vector<double> x, y;
        std::string label;
        Pen pen;
        bool markers = false;  // dots instead of a line
    };

    // Of points in pixel coordinates, each pixel column's lowest and highest
    // in their order. A long FFT puts thousands of points on each column of
    // its top octaves; these two colour the pixels all of them would, at a
    // fraction of the cost of drawing them.
    struct Point {
        double x, y;
    };
    static std::vector<Point> columnExtremes(const std::vector<Point>& points);

    // Pens that tell up to 70 lines apart: ten colours, then the same ten
    // dashed in six ways.
    static Pen linePen(size_t index);
    // For markers on top of the lines (harmonics): black, which no line
    // pen uses.
    static constexpr Pen kMarkerPen{0.0, 0.0, 0.0, 0};

    Plot(std::string title, std::string xLabel, std::string yLabel)
        : title_(std::move(title)), xLabel_(std::move(xLabel)), yLabel_(std::move(yLabel)) {}

    void setX(double min, double max, bool logarithmic) { xMin_ = min, xMax_ = max, xLog_ = logarithmic; }
    void setY(double min, double max) { yMin_ = min, yMax_ = max; }
    void setSubtitle(std::string text) { subtitle_ = std::move(text); }
    // A line of text under the legend.
    void setNote(std::string text) { note_ = std::move(text); }
    void add(Series series) { series_.push_back(std::move(series)); }

private:
    friend class PlotPainter;

    std::string title_, xLabel_, yLabel_, subtitle_, note_;
    double xMin_ = 0, xMax_ = 1, yMin_ = 0, yMax_ = 1;
    bool xLog_ = false;
    std::vector<Series> series_;
};
