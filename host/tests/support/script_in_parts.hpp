// Scripts of user acts for the host program's session, given in parts.
#pragma once

#include <functional>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

// A script read in parts, with a step run before each part after the
// first: what happens outside the editor (a file rewritten, memory running
// out) while its windows stay open, as they do until the script ends.
class ScriptInParts : public std::streambuf {
public:
    ScriptInParts(std::vector<std::string> parts, std::function<void(size_t)> before)
        : parts_(std::move(parts)), before_(std::move(before)) {}

protected:
    int_type underflow() override {
        if (next_ == parts_.size()) return traits_type::eof();
        if (next_ > 0) before_(next_);
        std::string& part = parts_[next_++];
        setg(part.data(), part.data(), part.data() + part.size());
        return gptr() == egptr() ? underflow() : traits_type::to_int_type(*gptr());
    }

private:
    std::vector<std::string> parts_;
    std::function<void(size_t)> before_;
    size_t next_ = 0;
};
