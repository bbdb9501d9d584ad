// JSON written to a stream as it is produced, laid out as the host writes a
// model (two spaces a level, "name": value, one member a line), so that a
// model of a thousand routers is held neither as a tree nor as a text.
//
// Texts are escaped as JSON wants ('"', '\\' and the control characters:
// \b \f \n \r \t, others \u00XX), UTF-8 kept as it is; bytes that are no
// UTF-8 (a Latin-1 description) become U+FFFD, one for each maximal
// ill-formed part, so that the model is always text the host can read.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace routeconfigs {

class JsonOut {
public:
    // Everything written is in out once this is gone (or flushed): the
    // caller checks out's state then.
    explicit JsonOut(std::ostream& out) : out_(out) {}
    ~JsonOut() { flush(); }
    JsonOut(const JsonOut&) = delete;
    JsonOut& operator=(const JsonOut&) = delete;

    // Values: an array's next element, or the value of the member named
    // last.
    void open_object() { open('{'); }
    void close_object() { close('}'); }
    void open_array() { open('['); }
    void close_array() { close(']'); }
    void text(std::string_view value) {
        before_value();
        string(value, {});
    }
    void number(int64_t value);
    void toggle(bool value) {
        before_value();
        put(value ? std::string_view("true") : std::string_view("false"));
    }

    // The next member of the object open; its value follows.
    void key(std::string_view name) {
        before_value();
        string(name, ": ");
        after_key_ = true;
    }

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

    // What is buffered, to the stream.
    void flush();

private:
    // A model is millions of these small steps: they are inline, and
    // write into a buffer of fixed size that goes to the stream when full.
    void open(char bracket) {
        before_value();
        put(bracket);
        counts_.push_back(0);
    }
    void close(char bracket) {
        const bool empty = counts_.back() == 0;
        counts_.pop_back();
        if (!empty) new_line(false);
        put(bracket);
    }
    // Before a value: the separator and indentation of a new element,
    // unless it is the value of the member just named.
    void before_value() {
        if (after_key_) {
            after_key_ = false;
        } else if (!counts_.empty()) {
            new_line(counts_.back()++ > 0);
        }
    }
    // A line break (after a comma) and the indentation of the level open.
    void new_line(bool comma);
    // The quoted text, escaped where it must be, then after.
    void string(std::string_view text, std::string_view after) {
        put('"');
        if (plain(text))
            put(text);
        else
            escaped(text);
        put('"');
        put(after);
    }
    static bool plain(std::string_view text);
    void escaped(std::string_view text);

    void put(std::string_view bytes) {
        if (bytes.empty()) return; // an empty view may point nowhere, which memcpy must not be given
        if (buffer_.size() - used_ < bytes.size()) return put_large(bytes);
        std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }
    void put(char c) {
        if (used_ == buffer_.size()) flush();
        buffer_[used_++] = c;
    }
    // Bytes that do not fit in the room left.
    void put_large(std::string_view bytes);

    std::ostream& out_;
    std::array<char, 1 << 16> buffer_;
    size_t used_ = 0;            // the bytes of buffer_ not yet written to out_
    std::vector<size_t> counts_; // the elements written so far, per level open
    bool after_key_ = false;
};

} // namespace routeconfigs
