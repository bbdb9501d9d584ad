/*
 * Scans text one well-formed UTF-8 sequence at a time, with utf8_sequence as the single judge that
 * is_utf8, utf8_mended and printable all rely on; each of them steps past a rejected byte alone
 * and tries again at the next. PrintableStreambuf gathers written characters until a line end or
 * tab, passes that gathered text through printable, and then writes the line end or tab itself as
 * it is.
 */
#include "utf8.hpp"

#include <cstdio>

namespace xeqhost {

// Leads 0x80 to 0xC1 and 0xF5 to 0xFF reach the final else and give 0; 0xF0 to 0xF4 keep the
// default length of 4. For example, E0 80 80, an overlong form of U+0000, fails because E0
// requires a second byte of at least A0.
size_t utf8_sequence(std::string_view text) {
    if (text.empty()) return 0;
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    // The second byte's range rules out overlong forms, surrogates and
    // code points above U+10FFFF.
    size_t length = 4;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead == 0xF0) {
        low = 0x90;
    } else if (lead == 0xF4) {
        high = 0x8F;
    } else if (lead < 0xF1 || lead > 0xF3) {
        return 0;
    }
    // Text that ends partway through a sequence gives 0, so a truncated character at the end
    // counts as bad.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

bool is_utf8(std::string_view text) {
    for (size_t n; !text.empty(); text.remove_prefix(n))
        if ((n = utf8_sequence(text)) == 0) return false;
    return true;
}

std::string utf8_mended(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const size_t n = utf8_sequence(text);
        if (n == 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(text.substr(0, n));
        // Only the bad byte is consumed, so "\xC3A" becomes U+FFFD followed by "A" rather than
        // losing the "A".
        text.remove_prefix(n == 0 ? 1 : n);
    }
    return out;
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const size_t n = utf8_sequence(text);
        const auto lead = static_cast<unsigned char>(text[0]);
        char escape[8] = "";
        if (n == 0 || (n == 1 && (lead < 0x20 || lead == 0x7F)))
            std::snprintf(escape, sizeof escape, "\\x%02X", lead);
        else if (n == 2 && lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0)
            std::snprintf(escape, sizeof escape, "\\u00%02X", static_cast<unsigned char>(text[1]));
        if (escape[0] != '\0')
            out += escape;
        else
            out.append(text.substr(0, n));
        text.remove_prefix(n == 0 ? 1 : n);
    }
    return out;
}

PrintableStreambuf::int_type PrintableStreambuf::overflow(int_type c) {
    // An EOF argument writes nothing and reports success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return put(traits_type::to_char_type(c)) ? c : traits_type::eof();
}

std::streamsize PrintableStreambuf::xsputn(const char* text, std::streamsize count) {
    for (std::streamsize i = 0; i < count; ++i)
        if (!put(text[i])) return i;
    return count;
}

// Pending text is flushed even in mid-line here, so a character split exactly at a sync is escaped
// as separate bytes.
int PrintableStreambuf::sync() { return write_pending() && out_->pubsync() != -1 ? 0 : -1; }

bool PrintableStreambuf::put(char c) {
    if (c != '\n' && c != '\t') {
        pending_ += c;
        return true;
    }
    // A line end or tab is written only after the text before it, and a failure in either write
    // makes put return false.
    return write_pending() && out_->sputc(c) != traits_type::eof();
}

bool PrintableStreambuf::write_pending() {
    // Pending text is cleared even if the write then fails, so it is never retried.
    const std::string shown = printable(pending_);
    pending_.clear();
    return out_->sputn(shown.data(), static_cast<std::streamsize>(shown.size())) ==
           static_cast<std::streamsize>(shown.size());
}

} // namespace xeqhost
