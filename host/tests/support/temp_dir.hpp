// A scratch directory for a test's files, made fresh for each and removed
// with everything in it at the end.
#pragma once

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes text to name and returns the file's path.
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

// A file's bytes, whole; "" when it cannot be read.
std::string read_file(const std::string& path);
