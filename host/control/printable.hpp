// Texts from files (a model's names and values, a capture's lines, a
// routing file's names) as a terminal may show them. A terminal obeys the
// control characters in what it prints: an escape sequence in a model's
// name could move the cursor, recolour or rewrite the screen, or hide the
// text around it. Each control character, C0 and DEL, and the C1 range as
// UTF-8 writes it, is shown as an escape ("\x1b", "\u009b"); nothing else
// changes.
#pragma once

#include <cstdio>
#include <streambuf>
#include <string>
#include <string_view>

namespace xeq {

namespace detail {

inline bool c0_or_del(unsigned char c) { return c < 0x20 || c == 0x7F; }
// The second byte of a C1 control after 0xC2.
inline bool c1_second(unsigned char c) { return c >= 0x80 && c <= 0x9F; }

inline std::string escape_of(const char* format, unsigned char c) {
    char text[8];
    std::snprintf(text, sizeof text, format, c);
    return text;
}

} // namespace detail

// text with every control character escaped, line ends and tabs included:
// for a text that is one field of a line.
inline std::string printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (detail::c0_or_del(c)) {
            shown += detail::escape_of("\\x%02x", c);
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   detail::c1_second(static_cast<unsigned char>(text[i + 1]))) {
            shown += detail::escape_of("\\u%04x", static_cast<unsigned char>(text[++i]));
        } else {
            shown += text[i];
        }
    }
    return shown;
}

// A stream buffer writing through to another, each control character
// escaped as printable does but for line ends and tabs, which a face's own
// output is made of: for a face that prints many texts of the model.
class PrintableStreambuf : public std::streambuf {
public:
    explicit PrintableStreambuf(std::streambuf* out) : out_(out) {}
    ~PrintableStreambuf() override { sync(); }
    PrintableStreambuf(const PrintableStreambuf&) = delete;
    PrintableStreambuf& operator=(const PrintableStreambuf&) = delete;

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        return put(static_cast<unsigned char>(traits_type::to_char_type(c))) ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        for (std::streamsize i = 0; i < count; ++i)
            if (!put(static_cast<unsigned char>(text[i]))) return i;
        return count;
    }
    int sync() override {
        if (held_c2_ && !write("\xC2")) return -1;
        held_c2_ = false;
        return out_->pubsync();
    }

private:
    bool put(unsigned char c) {
        if (held_c2_) {
            held_c2_ = false;
            if (detail::c1_second(c)) return write(detail::escape_of("\\u%04x", c));
            if (!write("\xC2")) return false;
        }
        if (c == 0xC2) {
            held_c2_ = true;
            return true;
        }
        if (c != '\n' && c != '\t' && detail::c0_or_del(c)) return write(detail::escape_of("\\x%02x", c));
        return out_->sputc(static_cast<char>(c)) != traits_type::eof();
    }
    bool write(std::string_view text) {
        return out_->sputn(text.data(), static_cast<std::streamsize>(text.size())) ==
               static_cast<std::streamsize>(text.size());
    }

    std::streambuf* out_;
    bool held_c2_ = false; // a byte that may start a C1 control
};

} // namespace xeq
