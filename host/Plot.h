// Line plots into PNG files with cairo: log or linear x axis, grid,
// labelled axes, a title and a small legend.
#pragma once

#include <string>
#include <vector>

class Plot {
public:
    struct Series {
        std::vector<double> x, y;
        std::string label;
        double r, g, b;
        bool markers = false;  // dots instead of a line
    };

    Plot(std::string title, std::string xLabel, std::string yLabel) :
        title_(std::move(title)), xLabel_(std::move(xLabel)), yLabel_(std::move(yLabel)) {}

    void setX(double min, double max, bool logarithmic) { xMin_ = min, xMax_ = max, xLog_ = logarithmic; }
    void setY(double min, double max) { yMin_ = min, yMax_ = max; }
    void setSubtitle(std::string text) { subtitle_ = std::move(text); }
    void add(Series series) { series_.push_back(std::move(series)); }
    // Writes atomically: the PNG appears complete or not at all.
    void writePng(const std::string& path) const;
    // Drops the font caches cairo and fontconfig keep for the process, so a
    // leak checker sees only real leaks. Call once no plot is in use.
    static void releaseFontCaches();

private:
    std::string title_, xLabel_, yLabel_, subtitle_;
    double xMin_ = 0, xMax_ = 1, yMin_ = 0, yMax_ = 1;
    bool xLog_ = false;
    std::vector<Series> series_;
};
