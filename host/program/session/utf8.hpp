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

// text as it may reach a terminal: control characters (C0, DEL and C1) and
// bytes that start no well-formed sequence written as escapes ("\x1B",
// "\u009B"), so that a text read from a file cannot move the cursor, clear
// the screen or start a line of its own. Every text of a model, capture or
// export file goes through it on its way to a terminal.
std::string printable(std::string_view text);

} // namespace xeqhost
