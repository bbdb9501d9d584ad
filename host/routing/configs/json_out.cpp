#include "json_out.hpp"

#include <array>
#include <charconv>
#include <cstring>

namespace routeconfigs {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The bytes copied as they are without a second look: printable ASCII
// but the quote and the backslash. Most of a model is made of them.
constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

// The separator of elements, a line break and indentation: written in one
// piece, from the comma or from the line break.
constexpr std::string_view kSeparator = ",\n                                                                "
                                        "                                                                ";

// The length of the well-formed UTF-8 sequence at text[i] (RFC 3629), or 0;
// valid is set to the length of its longest well-formed start (at least 1),
// the part one replacement character stands for.
size_t utf8_sequence(std::string_view text, size_t i, size_t& valid) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // no overlong forms
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;  // no overlong forms
        if (lead == 0xF4) high = 0x8F; // nothing above U+10FFFF
    }
    valid = 1;
    if (length == 0) return 0;
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= text.size()) return 0;
        const unsigned char c = byte(i + k);
        if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
        valid = k + 1;
    }
    return length;
}

// The escape of a byte that JSON does not take as it is.
std::string_view escape_of(unsigned char c, char (&hex)[6]) {
    switch (c) {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        break;
    }
    constexpr char kHex[] = "0123456789abcdef";
    hex[0] = '\\';
    hex[1] = 'u';
    hex[2] = '0';
    hex[3] = '0';
    hex[4] = kHex[c >> 4];
    hex[5] = kHex[c & 0xF];
    return {hex, sizeof hex};
}

size_t plain_prefix(std::string_view text, size_t from) {
    while (from < text.size() && kPlain[static_cast<unsigned char>(text[from])]) ++from;
    return from;
}

} // namespace

void JsonOut::flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
}

void JsonOut::put_large(std::string_view bytes) {
    flush();
    if (bytes.size() >= buffer_.size()) {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return;
    }
    std::memcpy(buffer_.data(), bytes.data(), bytes.size());
    used_ = bytes.size();
}

bool JsonOut::plain(std::string_view text) { return plain_prefix(text, 0) == text.size(); }

void JsonOut::escaped(std::string_view text) {
    size_t plain = 0; // the start of the bytes not yet copied
    size_t i = 0;
    while (true) {
        i = plain_prefix(text, i);
        if (i == text.size()) break;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            size_t valid = 0;
            if (const size_t length = utf8_sequence(text, i, valid)) {
                i += length;
                continue;
            }
            put(text.substr(plain, i - plain));
            put(kReplacement);
            i += valid;
        } else {
            put(text.substr(plain, i - plain));
            char hex[6];
            put(escape_of(c, hex));
            ++i;
        }
        plain = i;
    }
    put(text.substr(plain));
}

void JsonOut::number(int64_t value) {
    before_value();
    char digits[24];
    put({digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)});
}

void JsonOut::new_line(bool comma) {
    const size_t indent = 2 * counts_.size();
    if (2 + indent <= kSeparator.size())
        return put(kSeparator.substr(comma ? 0 : 1, (comma ? 2 : 1) + indent));
    if (comma) put(',');
    put('\n');
    for (size_t i = 0; i < indent; ++i) put(' ');
}

} // namespace routeconfigs
