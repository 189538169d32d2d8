// A file that appears under its final name only when complete: written to a
// temporary file in the same folder, renamed on commit(), removed otherwise.
#pragma once

#include <string>

class AtomicFile {
public:
    explicit AtomicFile(std::string finalPath);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::string& tempPath() const { return tempPath_; }
    const std::string& finalPath() const { return finalPath_; }
    void commit();

private:
    std::string finalPath_;
    std::string tempPath_;
    bool committed_ = false;
};
