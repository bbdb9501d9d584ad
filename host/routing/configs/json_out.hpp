// JSON written as it is produced, into one text, laid out as the host
// writes a model (two spaces a level, "name": value, one member a line),
// so that a model of a thousand routers is never held as a tree first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace routeconfigs {

class JsonOut {
public:
    explicit JsonOut(std::string& text) : text_(text) {}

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

    std::string& text_;
    std::vector<size_t> counts_; // the elements written so far, per level open
    bool after_key_ = false;
};

// Text as a JSON string, quotes included: '"', '\\' and the control
// characters escaped (\b \f \n \r \t, others \u00XX), UTF-8 kept as it is;
// bytes that are no UTF-8 become U+FFFD, each maximal ill-formed part one.
void append_json_string(std::string& out, std::string_view text);

} // namespace routeconfigs
