/*
 * Makes a uniquely named scratch directory under the system temporary directory and removes it
 * with all its contents on destruction; files are written and read whole in binary mode, so their
 * bytes pass unchanged.
 */
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

TempDir::TempDir() {
    // mkdtemp makes a name no other test, process or earlier run holds.
    std::string pattern = (std::filesystem::temp_directory_path() / "xeq-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place, so path_ is taken from pattern only
    // after the call.
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& text) const {
    std::ofstream(file(name), std::ios::binary) << text;
    return file(name);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
