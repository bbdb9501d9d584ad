// Texts from outside the program (file names, model files, what a plug-in
// cut to a buffer) need not be UTF-8; the faces, which must send UTF-8,
// find out and mend with these.
#pragma once

#include <cstddef>
#include <streambuf>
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

// A stream buffer writing through to another, every text escaped as
// printable does but for line ends and tabs, which a face's own output is
// made of: for a face that prints many texts of the model. A line is
// escaped whole, so that a character split across two writes is seen as
// one.
class PrintableStreambuf : public std::streambuf {
public:
    explicit PrintableStreambuf(std::streambuf* out) : out_(out) {}
    ~PrintableStreambuf() override { sync(); }
    PrintableStreambuf(const PrintableStreambuf&) = delete;
    PrintableStreambuf& operator=(const PrintableStreambuf&) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    bool put(char c);
    bool write_pending();

    std::streambuf* out_;
    std::string pending_; // the text since the last line end or tab
};

} // namespace xeqhost
