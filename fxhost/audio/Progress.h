// The progress bar of a long render on stderr: percentage and time left,
// drawn at most ten times a second and only once a render has run half a
// second; gone again before the summary is printed.
#pragma once

#include <chrono>

class Progress {
public:
    // Shown when enabled and stderr is a terminal, or when forced (a log
    // file, a front end reading the pipe); total 0: length unknown.
    Progress(bool enabled, bool forced, long long total);
    ~Progress() { clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void setTotal(long long total) { total_ = total; }
    void update(long long done);
    // The render is complete: 100 % if the bar was ever shown (always when
    // forced), then the line is cleared.
    void finish();

private:
    void clear();
    void draw(long long done, std::chrono::steady_clock::time_point now);

    bool show_;
    bool forced_;
    long long total_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_{};
};
