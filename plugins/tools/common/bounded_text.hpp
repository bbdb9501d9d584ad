// Copies into the tools' fixed-size text fields. A text that does not fit
// is refused, never cut: a cut router ID, network or directory would name
// another one. Nothing is written then, and the caller says what became of
// the input.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tools {

template <size_t N>
[[nodiscard]] bool copy_text(char (&field)[N], std::string_view text) {
    if (text.size() >= N) return false;
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
    return true;
}

// The text without leading and trailing blanks (spaces, tabs, line ends).
inline std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace tools
