// JSON written as it is produced, at the end of one text, laid out as the
// host writes a model (two spaces a level, "name": value, one member a
// line), so that a model of a thousand routers is never held as a tree.
//
// Texts are escaped as JSON wants ('"', '\\' and the control characters:
// \b \f \n \r \t, others \u00XX), UTF-8 kept as it is; bytes that are no
// UTF-8 (a Latin-1 description) become U+FFFD, one for each maximal
// ill-formed part, so that the model is always text the host can read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace routeconfigs {

class JsonOut {
public:
    // Writes at the end of text, with room made for about expected bytes;
    // text holds exactly what was written once this is gone.
    explicit JsonOut(std::string& text, size_t expected = 0) : text_(text), used_(text.size()) {
        text_.resize(used_ + expected);
    }
    ~JsonOut() { text_.resize(used_); }
    JsonOut(const JsonOut&) = delete;
    JsonOut& operator=(const JsonOut&) = delete;

    // Values: an array's next element, or the value of the member named
    // last.
    void open_object() { open('{'); }
    void close_object() { close('}'); }
    void open_array() { open('['); }
    void close_array() { close(']'); }
    void text(std::string_view value);
    void number(int64_t value);
    void toggle(bool value);

    // The next member of the object open; its value follows.
    void key(std::string_view name);

    // A member with its value.
    void member(std::string_view name, std::string_view value) {
        key(name);
        text(value);
    }
    void member(std::string_view name, int64_t value) {
        key(name);
        number(value);
    }
    void member_toggle(std::string_view name, bool value) {
        key(name);
        toggle(value);
    }
    // A member only when the text is not empty.
    void member_if(std::string_view name, std::string_view value) {
        if (!value.empty()) member(name, value);
    }

private:
    void open(char bracket);
    void close(char bracket);
    // Before a value: the separator and indentation of a new element,
    // unless it is the value of the member just named.
    void before_value();
    // A line break (after a comma) and the indentation of the level open.
    void new_line(bool comma);
    // The quoted, escaped text, then after.
    void string(std::string_view text, std::string_view after);
    void escaped(std::string_view text);

    // Room for n more bytes at the write position. The text grows in
    // large steps and is cut to what was written at the end: appending to
    // a string piece by piece costs more than the pieces.
    char* room(size_t n);
    void put(std::string_view bytes);
    void put(char c) { *room(1) = c; ++used_; }

    std::string& text_;
    size_t used_; // the bytes of text_ written; the rest is room
    std::vector<size_t> counts_; // the elements written so far, per level open
    bool after_key_ = false;
};

} // namespace routeconfigs
