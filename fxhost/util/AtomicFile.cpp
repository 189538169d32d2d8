/*
 * Writes a file through a temporary sibling that crashGuard is told about, then either renames it
 * over the final name in commit() or deletes it in the destructor. Callers write to tempPath()
 * between construction and commit().
 */
#include "util/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plugin/CrashGuard.h"
#include "util/HostError.h"

AtomicFile::AtomicFile(std::string finalPath) : finalPath_(std::move(finalPath)) {
    size_t slash = finalPath_.rfind('/');
    std::string dir = slash == std::string::npos ? "" : finalPath_.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? finalPath_ : finalPath_.substr(slash + 1);
    if (base.empty())
        throw usageError(finalPath_, "names a folder, not a file");
    struct stat st {};
    if (::stat(finalPath_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw usageError(finalPath_, "is a folder, not a file");
    // For "out/a.wav" the pattern is "out/.a.wav.XXXXXX": the same folder keeps the rename in
    // commit() within one file system.
    std::string pattern = dir + "." + base + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp replaces the six X's in place, which is why it gets a writable copy with its
    // terminator.
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw HostError(finalPath_, std::string("cannot create: ") + std::strerror(errno));
    // mkstemp makes the file private; the result should look like any
    // other file the user creates.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    tempPath_ = name.data();
    crashGuard::addTempFile(tempPath_);
}

AtomicFile::~AtomicFile() {
    crashGuard::removeTempFile(tempPath_);
    if (!committed_)
        ::unlink(tempPath_.c_str());
}

void AtomicFile::commit() {
    if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
        throw HostError(finalPath_, std::string("cannot rename into place: ") + std::strerror(errno));
    // Set only after the rename succeeds, so a failed commit still lets the destructor delete the
    // temporary file.
    committed_ = true;
    crashGuard::removeTempFile(tempPath_);
}
