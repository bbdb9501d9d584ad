// Texts from outside the program (file names, model files, what a plug-in
// cut to a buffer) need not be UTF-8; the faces, which must send UTF-8,
// find out and mend with these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace xeqhost {

// The length of the well-formed UTF-8 sequence that text starts with, 0
// when it starts with none (or is empty).
size_t utf8_sequence(std::string_view text);

bool is_utf8(std::string_view text);

// text with each byte that starts no well-formed sequence replaced by
// U+FFFD, as decoders do.
std::string utf8_mended(std::string_view text);

} // namespace xeqhost
