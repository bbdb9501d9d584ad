#include "json_capture.hpp"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <arpa/inet.h>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "legend.hpp"
#include "text.hpp"

namespace routeimport {
namespace {

using routesim::Address;
using routesim::NextHop;
using routesim::Prefix;
using routesim::Route;

// Thrown where a capture cannot be read; the layout's read turns it into
// a CaptureError, so that nothing of the capture is used.
struct Refusal {
    size_t line;
    std::string reason;
};

[[noreturn]] void refuse(size_t line, std::string reason) { throw Refusal{line, std::move(reason)}; }

// The capture's text as RapidJSON reads it. The text stays as it is: the
// reader's in-place mode hands each string to the stream as it unescapes
// it; a string without escapes is its own text, and one with escapes is
// written into a scratch buffer of the stream's own. In that mode, and
// descending recursively, the reader never uses its internal stack, which
// offsets a null pointer on its first push (undefined behaviour the
// sanitizers refuse).
class TextStream {
public:
    using Ch = char;

    explicit TextStream(std::string_view text)
        : begin_(text.data()), at_(text.data()), end_(text.data() + text.size()) {}

    Ch Peek() const { return at_ != end_ ? *at_ : '\0'; }
    Ch Take() { return at_ != end_ ? *at_++ : '\0'; }
    size_t Tell() const { return static_cast<size_t>(at_ - begin_); }

    // A string starts. The pointer the reader is given back is not used:
    // the handler reads the string from the stream.
    Ch* PutBegin() {
        start_ = run_end_ = at_;
        escaped_ = false;
        beyond_ascii_ = 0;
        return nullptr;
    }
    // A character unescaped, or the '\0' the reader ends a string with.
    void Put(Ch c) {
        if (c == '\0' && at_ == run_end_ + 1 && !escaped_) return; // a string its own text
        put_unescaped(c);
    }
    // The length the reader takes, its '\0' counted.
    size_t PutEnd(Ch*) const { return string().size() + 1; }
    void Flush() {}

    // A string's run up to a quote, a backslash or a control character,
    // at once; the reader takes the rest a character at a time.
    void take_plain_run() {
        const char* const run = at_;
        // Eight bytes at a time: the lowest byte marked in a word is the
        // run's end (a mark's borrow may mark bytes above it, never below).
        for (bool ended = false; !ended && end_ - at_ >= 8;) {
            const uint64_t word = eight_bytes(at_);
            const uint64_t marks = run_ends(word);
            const size_t plain = marks ? static_cast<size_t>(std::countr_zero(marks)) / 8 : 8;
            if (word & kHighBits & ((plain == 8 ? 0 : uint64_t{1} << (plain * 8)) - 1)) beyond_ascii_ = 0x80;
            at_ += plain;
            ended = marks != 0;
        }
        for (unsigned char c;
             at_ != end_ && (c = static_cast<unsigned char>(*at_)) >= 0x20 && c != '"' && c != '\\'; ++at_)
            beyond_ascii_ |= c;
        if (escaped_) scratch_.append(run, static_cast<size_t>(at_ - run));
        run_end_ = at_;
    }

    // The string read last, unescaped: a view of the text unless escaped.
    std::string_view string() const {
        return escaped_ ? std::string_view(scratch_.data(), scratch_.size() - 1)
                        : std::string_view(start_, static_cast<size_t>(run_end_ - start_));
    }
    bool escaped() const { return escaped_; }
    // Whether it holds a byte beyond ASCII.
    bool beyond_ascii() const { return beyond_ascii_ >= 0x80; }

private:
    void put_unescaped(Ch c) {
        if (!escaped_) scratch_.assign(start_, run_end_);
        escaped_ = true;
        if (c != '\0' || at_ != run_end_ + 1) beyond_ascii_ |= static_cast<unsigned char>(c);
        scratch_.push_back(c);
    }

    // Words are read as the bytes lie in memory, the first the lowest.
    static_assert(std::endian::native == std::endian::little);
    static constexpr uint64_t kOnes = 0x0101010101010101;
    static constexpr uint64_t kHighBits = 0x8080808080808080;

    static uint64_t eight_bytes(const char* at) {
        uint64_t word;
        std::memcpy(&word, at, sizeof word);
        return word;
    }
    // The high bit of each byte of word (in memory order, the lowest
    // first) that is a quote, a backslash or below 0x20, and maybe of bytes
    // after such a one.
    static uint64_t run_ends(uint64_t word) {
        const auto below = [&](uint64_t value, uint64_t n) {
            return (value - kOnes * n) & ~value & kHighBits;
        };
        return below(word ^ (kOnes * '"'), 1) | below(word ^ (kOnes * '\\'), 1) | below(word, 0x20);
    }

    const char* begin_;
    const char* at_;
    const char* end_;
    const char* start_ = nullptr;   // the string's first character
    const char* run_end_ = nullptr; // the end of its last plain run
    bool escaped_ = false;
    std::string scratch_;            // an escaped string, unescaped
    unsigned char beyond_ascii_ = 0; // the bytes of the string or-ed
};

} // namespace
} // namespace routeimport

// RapidJSON's hook for copying a string's plain run at once, which it
// specialises for its own streams only; without it, each character costs
// a call of the stream's.
template <>
template <>
inline void rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>>::ScanCopyUnescapedString(
    routeimport::TextStream& in, routeimport::TextStream&) {
    in.take_plain_run();
}

namespace routeimport {
namespace {

// Whether a string read that holds bytes beyond ASCII is UTF-8. The
// reader's own check costs a call a character of every string. A lone
// surrogate escaped ("\udc00"), which the reader writes as three bytes,
// is none either.
bool is_utf8(std::string_view text) {
    // The check takes every byte a sequence's first one announces: past
    // the text it is given '\0', which no sequence holds.
    struct Bytes {
        using Ch = char;
        const char* at;
        const char* end;
        Ch Take() { return at != end ? *at++ : '\0'; }
    } in{text.data(), text.data() + text.size()};
    struct NoOutput {
        void Put(char) {}
    } out;
    while (in.at != in.end)
        if (!rapidjson::UTF8<>::Validate(in, out)) return false;
    return true;
}

// Line numbers of offsets in a text, counted as the reading moves on.
class LineCounter {
public:
    LineCounter(std::string_view text, size_t first_line) : text_(text), line_(first_line) {}

    size_t at(size_t offset) {
        offset = std::min(offset, text_.size());
        const auto newlines = [&](size_t from, size_t to) {
            size_t count = 0;
            for (const char *at = text_.data() + from, *end = text_.data() + to;
                 (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)))); ++at)
                ++count;
            return count;
        };
        if (offset >= counted_)
            line_ += newlines(counted_, offset);
        else
            line_ -= newlines(offset, counted_);
        counted_ = offset;
        return line_;
    }

private:
    std::string_view text_;
    size_t counted_ = 0;
    size_t line_;
};

// Values built whole from the stream (a layout's units), nodes in text
// order, each container followed by what it holds. Their names and texts
// are views of the capture's text, but for those unescaped, which are kept
// here. Kept from unit to unit, so that building one allocates nothing once
// the first are built.
class JsonValues {
public:
    enum class Kind : unsigned char { Null, Boolean, Integer, Float, Text, Object, Array };

    // A name or a text: in the capture's text, or kept here.
    struct Span {
        size_t at = 0;
        size_t size = 0;
        bool kept = false;
    };

    explicit JsonValues(std::string_view text) : text_(text.data()) {}

    // A string read (escaped: unescaped, not in the text), as a span.
    Span span(std::string_view string, bool escaped) {
        if (!escaped) return {static_cast<size_t>(string.data() - text_), string.size(), false};
        const Span kept{kept_.size(), string.size(), true};
        kept_.append(string);
        return kept;
    }
    std::string_view view(Span span) const {
        return {(span.kept ? kept_.data() : text_) + span.at, span.size};
    }

    // Adds a value (a member called key of the object open around it), and
    // returns where it is; a container holds the values added until end.
    size_t add(Kind kind, Span key) {
        Node node;
        node.kind = kind;
        node.key = key;
        node.end = nodes_.size() + 1;
        nodes_.push_back(node);
        return nodes_.size() - 1;
    }
    void set_truth(size_t at, bool truth) { nodes_[at].truth = truth; }
    void set_integer(size_t at, long long integer) { nodes_[at].integer = integer; }
    void set_text(size_t at, Span text) { nodes_[at].text = text; }
    void end(size_t at) { nodes_[at].end = nodes_.size(); }

    void clear() {
        nodes_.clear();
        kept_.clear();
    }
    // Forgets every value before the one at root, which moves to the front.
    void drop_before(size_t root) {
        nodes_.erase(nodes_.begin(), nodes_.begin() + static_cast<std::ptrdiff_t>(root));
        // What the values left keep comes after what the others kept.
        size_t kept_from = kept_.size();
        for (const Node& node : nodes_)
            for (const Span& span : {node.key, node.text})
                if (span.kept) kept_from = std::min(kept_from, span.at);
        kept_.erase(0, kept_from);
        for (Node& node : nodes_) {
            for (Span* span : {&node.key, &node.text})
                if (span->kept) span->at -= kept_from;
            node.end -= root;
        }
    }

private:
    friend class JsonValue;

    struct Node {
        Kind kind = Kind::Null;
        bool truth = false;
        long long integer = 0;
        Span key, text;
        size_t end = 0; // past the last value it holds
    };

    const char* text_;
    std::vector<Node> nodes_;
    std::string kept_;
};

using Kind = JsonValues::Kind;

// One value of a unit.
class JsonValue {
public:
    JsonValue(const JsonValues& values, size_t at) : values_(&values), at_(at) {}

    // Where it is in its values.
    size_t at() const { return at_; }
    Kind kind() const { return node().kind; }
    bool is(Kind kind) const { return node().kind == kind; }
    bool truth() const { return node().truth; }
    long long integer() const { return node().integer; }
    std::string_view text() const { return values_->view(node().text); }

    // The elements of an array, the members of an object, in order.
    class Iterator {
    public:
        using value_type = JsonValue;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const JsonValues* values, size_t at) : values_(values), at_(at) {}
        JsonValue operator*() const { return {*values_, at_}; }
        Iterator& operator++() {
            at_ = values_->nodes_[at_].end;
            return *this;
        }
        Iterator operator++(int) {
            const Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        const JsonValues* values_ = nullptr;
        size_t at_ = 0;
    };
    Iterator begin() const { return {values_, at_ + 1}; }
    Iterator end() const { return {values_, node().end}; }
    bool empty() const { return node().end == at_ + 1; }

    // An object's member called name; of two so called, the later one, as
    // JSON readers take it. Nothing for a value that is no object.
    std::optional<JsonValue> member(std::string_view name) const {
        std::optional<JsonValue> found;
        if (!is(Kind::Object)) return found;
        for (size_t at = at_ + 1; at < node().end; at = values_->nodes_[at].end)
            if (named(at, name)) found = JsonValue(*values_, at);
        return found;
    }
    bool has(std::string_view name) const { return member(name).has_value(); }

private:
    const JsonValues::Node& node() const { return values_->nodes_[at_]; }
    // Whether the member at at is called name: the length and the first
    // letter tell most names apart before a comparison is called.
    bool named(size_t at, std::string_view name) const {
        const JsonValues::Span& key = values_->nodes_[at].key;
        if (key.size != name.size() || name.empty()) return false;
        const std::string_view text = values_->view(key);
        return text[0] == name[0] && std::memcmp(text.data(), name.data(), name.size()) == 0;
    }

    const JsonValues* values_;
    size_t at_;
};
static_assert(std::forward_iterator<JsonValue::Iterator>);

// A scalar as the stream gives it.
struct Scalar {
    Kind kind = Kind::Null;
    bool truth = false;
    long long integer = 0;
    std::string_view text;
};

// A scalar member of a container around the units, kept by name.
struct ContextScalar {
    std::string name;
    Kind kind;
    long long integer;
    std::string text;
};

// A container of the text outside the units being read, and where in it
// the parser is.
struct Frame {
    bool object = false;
    std::string key;  // objects: the member being read
    size_t index = 0; // arrays: the element being read
    // An object's scalar members read so far: what a unit inside learns of
    // the containers around it (a table's name, its address family).
    std::vector<ContextScalar> scalars;

    const ContextScalar* scalar(std::string_view name) const {
        for (const ContextScalar& scalar : scalars)
            if (scalar.name == name) return &scalar;
        return nullptr;
    }
};
using JsonPath = std::vector<Frame>;

// Whether the value of kind starting at path (its containers, outermost
// first) is a unit: a value built whole and handed to the layout. A layout
// also takes as units the values where its units' containers should be but
// that are no containers of theirs, to refuse them.
using UnitSelector = bool (*)(const JsonPath& path, Kind kind);

// What a layout reads: its units, and the names of the members it reads
// in them (at any depth) and of the scalars it reads around them. Every
// other member is passed over as the stream goes by it: a unit of a
// hundred thousand members costs what its few read ones cost, where
// building them all took time growing with the square of their count.
struct UnitShape {
    UnitSelector selects;
    std::span<const std::string_view> members;

    // Asked of every member name in a unit: the first letters tell most
    // names apart before a comparison is called.
    bool reads(std::string_view name) const {
        return std::any_of(members.begin(), members.end(), [&](std::string_view member) {
            return member.size() == name.size() && !name.empty() && member.front() == name.front() &&
                   member == name;
        });
    }
};
// A unit (in the values the stream builds it into), the containers around
// it, and the line where it starts. The layout clears the values when it
// is done with them.
using UnitSink = std::function<void(const JsonPath& path, JsonValue unit, size_t line)>;

// The reader's own words for a fault, as a phrase ("missing a comma or
// '}' after an object member").
std::string fault(rapidjson::ParseErrorCode code) {
    std::string words = rapidjson::GetParseError_En(code);
    if (!words.empty())
        words.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(words.front())));
    if (words.ends_with('.')) words.pop_back();
    return words;
}

// No routing table nests a dozen levels deep; the reader descends
// recursively, so a text nested without end is refused before it
// exhausts the stack.
constexpr size_t kDeepestNesting = 512;

// Reads a JSON text as events and builds only the units, one at a time;
// everything else is passed over but for the scalars the frames keep.
class UnitStream {
public:
    UnitStream(UnitShape shape, UnitSink sink, JsonValues& values, const TextStream& text, LineCounter& lines)
        : shape_(shape), sink_(std::move(sink)), values_(values), text_(text), lines_(lines) {}

    // RapidJSON's handler.
    bool Null() { return value({}); }
    bool Bool(bool truth) { return value({Kind::Boolean, truth, 0, {}}); }
    bool Int(int number) { return value({Kind::Integer, false, number, {}}); }
    bool Uint(unsigned number) { return value({Kind::Integer, false, number, {}}); }
    bool Int64(int64_t number) { return value({Kind::Integer, false, number, {}}); }
    // Beyond the signed range it wraps, as the signed view of it does.
    bool Uint64(uint64_t number) { return value({Kind::Integer, false, static_cast<long long>(number), {}}); }
    bool Double(double) { return value({Kind::Float, false, 0, {}}); }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return true; } // numbers are not read as texts
    bool String(const char*, rapidjson::SizeType, bool) { return value({Kind::Text, false, 0, string()}); }
    bool StartObject() { return open(Kind::Object); }
    bool StartArray() { return open(Kind::Array); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    bool Key(const char*, rapidjson::SizeType, bool) {
        const std::string_view name = string();
        if (passing_ > 0) return true;
        if (open_.empty()) {
            path_.back().key = name;
        } else {
            pass_next_ = !shape_.reads(name);
            if (!pass_next_) pending_key_ = values_.span(name, text_.escaped());
        }
        return true;
    }

private:
    size_t line() { return lines_.at(text_.Tell()); }

    // The string just read.
    std::string_view string() {
        const std::string_view read = text_.string();
        if (text_.beyond_ascii() && !is_utf8(read))
            refuse(line(),
                   "not valid JSON: syntax error: " + fault(rapidjson::kParseErrorStringInvalidEncoding));
        return read;
    }

    bool value(const Scalar& scalar) {
        if (passed_over()) return true;
        if (!open_.empty()) {
            place(scalar);
        } else if (shape_.selects(path_, scalar.kind)) {
            const size_t unit = place(scalar);
            sink_(path_, JsonValue(values_, unit), line());
            next_element();
        } else {
            if (!path_.empty() && path_.back().object && shape_.reads(path_.back().key))
                path_.back().scalars.push_back(
                    {path_.back().key, scalar.kind, scalar.integer, std::string(scalar.text)});
            next_element();
        }
        return true;
    }

    bool open(Kind kind) {
        if (++depth_ > kDeepestNesting)
            refuse(line(),
                   "not valid JSON: nested deeper than " + std::to_string(kDeepestNesting) + " levels");
        if (passed_over()) {
            ++passing_;
        } else if (!open_.empty()) {
            open_.push_back(values_.add(kind, member_key()));
        } else if (shape_.selects(path_, kind)) {
            unit_line_ = line();
            open_.push_back(values_.add(kind, JsonValues::Span{}));
        } else {
            path_.push_back(Frame{kind == Kind::Object, {}, 0, {}});
        }
        return true;
    }

    bool close() {
        --depth_;
        if (passing_ > 0) {
            --passing_;
            return true;
        }
        if (!open_.empty()) {
            const size_t container = open_.back();
            values_.end(container);
            open_.pop_back();
            if (!open_.empty()) return true;
            sink_(path_, JsonValue(values_, container), unit_line_);
        } else {
            path_.pop_back();
        }
        next_element();
        return true;
    }

    // The name of the value starting in the unit: its key inside an
    // object, none inside an array.
    JsonValues::Span member_key() const {
        return !open_.empty() && JsonValue(values_, open_.back()).is(Kind::Object) ? pending_key_
                                                                                   : JsonValues::Span{};
    }

    size_t place(const Scalar& scalar) {
        const size_t at = values_.add(scalar.kind, member_key());
        values_.set_truth(at, scalar.truth);
        values_.set_integer(at, scalar.integer);
        if (scalar.kind == Kind::Text) values_.set_text(at, values_.span(scalar.text, text_.escaped()));
        return at;
    }

    void next_element() {
        if (!path_.empty() && !path_.back().object) ++path_.back().index;
    }

    // Whether the value starting now is passed over: one inside a member
    // passed over, or a member of a unit the layout does not read.
    bool passed_over() {
        if (passing_ > 0) return true;
        const bool pass = pass_next_;
        pass_next_ = false;
        return pass;
    }

    UnitShape shape_;
    UnitSink sink_;
    JsonValues& values_;
    const TextStream& text_;
    LineCounter& lines_;
    JsonPath path_;
    size_t unit_line_ = 0;
    std::vector<size_t> open_; // the unit's containers being built, innermost last
    JsonValues::Span pending_key_;
    bool pass_next_ = false; // the member whose name was just read is passed over
    size_t passing_ = 0;     // containers open inside a member passed over
    size_t depth_ = 0;
};

// Streams text, whose first line is line first_line of the capture, into
// values.
void stream_units(std::string_view text, size_t first_line, UnitShape shape, JsonValues& values,
                  UnitSink sink) {
    // UTF-8 is checked string by string (is_utf8).
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag;
    TextStream stream(text);
    LineCounter lines(text, first_line);
    UnitStream units(shape, std::move(sink), values, stream, lines);
    rapidjson::Reader reader;
    try {
        const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, units);
        if (result.IsError())
            refuse(lines.at(result.Offset()), "not valid JSON: syntax error: " + fault(result.Code()));
        // The reader takes a '\0' for the end of the text.
        if (stream.Tell() != text.size())
            refuse(lines.at(stream.Tell()),
                   "not valid JSON: syntax error: " + fault(rapidjson::kParseErrorDocumentRootNotSingular));
    } catch (Refusal& refusal) {
        // A text cut short after its last line end is refused on its last
        // line, not on one after it.
        const size_t lines_in_text = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) +
                                     (text.empty() || text.back() == '\n' ? 0 : 1);
        refusal.line = std::min(refusal.line, first_line - 1 + std::max<size_t>(lines_in_text, 1));
        throw;
    }
}

// Runs a layout's reader, turning a refusal into the capture's error.
template <typename Read>
CaptureResult guarded(Read read) {
    try {
        return read();
    } catch (const Refusal& refusal) {
        return CaptureError{refusal.line, refusal.reason};
    }
}

// Member access that refuses what a capture of the layout never holds.

// A whole number, written as a number or (as YANG encodes 64-bit values)
// as a decimal text.
std::optional<long long> whole_number(JsonValue object, std::string_view key, size_t line) {
    const std::optional<JsonValue> value = object.member(key);
    if (!value) return std::nullopt;
    if (value->is(Kind::Integer)) return value->integer();
    if (value->is(Kind::Text)) {
        const std::string_view text = value->text();
        long long number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error == std::errc() && end == text.data() + text.size()) return number;
    }
    refuse(line, "\"" + std::string(key) + "\" is not a whole number");
}

int int_member(JsonValue object, std::string_view key, int fallback, size_t line) {
    const std::optional<long long> number = whole_number(object, key, line);
    if (!number) return fallback;
    return static_cast<int>(
        std::clamp<long long>(*number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A text member; empty when there is none.
std::string_view text_member(JsonValue object, std::string_view key, size_t line) {
    const std::optional<JsonValue> value = object.member(key);
    if (!value) return {};
    if (!value->is(Kind::Text)) refuse(line, "\"" + std::string(key) + "\" is not a text");
    return value->text();
}

// A flag: true, or a presence leaf written [null].
bool flag(JsonValue object, std::string_view key) {
    const std::optional<JsonValue> value = object.member(key);
    return value && ((value->is(Kind::Boolean) && value->truth()) || value->is(Kind::Array));
}

// A list member; nothing when there is none.
std::optional<JsonValue> list_member(JsonValue object, std::string_view key, size_t line) {
    const std::optional<JsonValue> value = object.member(key);
    if (value && !value->is(Kind::Array)) refuse(line, "\"" + std::string(key) + "\" is not a list");
    return value;
}

bool no_elements(const std::optional<JsonValue>& list) { return !list || list->empty(); }

// The unit as an object, or the refusal naming what it should have been
// (what() words it only then: a capture holds millions of units).
template <typename What>
JsonValue object_unit(JsonValue unit, size_t line, What what) {
    if (!unit.is(Kind::Object)) refuse(line, std::string(what()) + " is not an object");
    return unit;
}

// The next hops a router uses: those in its forwarding table ("fib") when
// the capture marks them, else the active ones, else all.
const char* used_mark(JsonValue next_hops) {
    for (const char* mark : {"fib", "active"})
        if (std::any_of(next_hops.begin(), next_hops.end(), [&](JsonValue hop) { return hop.has(mark); }))
            return mark;
    return nullptr;
}

// An IPv6 address, with or without its zone ("fe80::1%eth0").
bool is_ipv6_address(std::string_view text) {
    in6_addr address;
    return inet_pton(AF_INET6, std::string(text.substr(0, text.find('%'))).c_str(), &address) == 1;
}

// A next hop's address from its address member; an empty or missing one
// (an interface, a discard) is 0.0.0.0. Nothing for an IPv6 address, which
// the file cannot hold; anything else is refused for what it is.
std::optional<Address> next_hop_address(JsonValue hop, std::string_view key, size_t line) {
    const std::string_view text = text_member(hop, key, line);
    if (text.empty()) return Address{0};
    if (const std::optional<Address> address = routesim::parse_address(text)) return address;
    if (is_ipv6_address(text)) return std::nullopt;
    refuse(
        line,
        unreadable(line, "\"" + std::string(key) + "\" is neither an IPv4 nor an IPv6 address", text).reason);
}

constexpr std::string_view kDefaultTable = "default";

// Address families as YANG names them.
constexpr std::string_view kIpv4 = "ipv4-unicast";
constexpr std::string_view kIpv6 = "ipv6-unicast";

// What a reader keeps of a capture: the routes of the table read, and
// every entry it passed over.
class CaptureSink {
public:
    CaptureSink(const char* format, const ReadOptions& options) : format_(format), choice_(options) {}

    // Whether an entry of vrf's table of family at line is read; one of
    // another table is reported. Another address family's table is named
    // after it and never read: the export file holds IPv4 alone.
    bool enter(std::string_view vrf, std::string_view family, size_t line) {
        const bool ipv4 = family == kIpv4;
        if (ipv4) {
            if (current_ != vrf) begin(vrf);
        } else {
            const std::string table = std::string(vrf) + " " + std::string(family);
            if (current_ != table) begin(table);
        }
        const bool reading = choice_.reading() && ipv4;
        if (!reading) skip(line, skip::kOtherTable);
        return reading;
    }
    // A table starts (or starts again).
    void begin(std::string_view table) {
        current_ = table;
        choice_.begin(*current_, table == kDefaultTable);
    }
    void skip(size_t line, const char* reason) { skipped_.push_back({line, reason}); }
    void add(routesim::Route route) { builder_.add(std::move(route)); }
    CaptureResult finish() && { return routeimport::finish(choice_, format_, builder_, std::move(skipped_)); }

private:
    const char* format_;
    TableChoice choice_;
    TableBuilder builder_;
    std::vector<SkippedLine> skipped_;
    std::optional<std::string> current_;
};

// Adds an entry's route with the next hops the router uses (hops: its
// list, where it has one), reporting the others. A route listing next
// hops of which none is used is not installed; one listing none at all (a
// capture may leave them out) is.
void add_route(Route route, const std::optional<JsonValue>& hops, std::string_view address_key, double age,
               size_t line, CaptureSink& sink) {
    if (no_elements(hops)) return sink.add(std::move(route));
    const char* mark = used_mark(*hops);
    bool used = false;
    for (JsonValue hop : *hops) {
        if (!hop.is(Kind::Object)) refuse(line, "a next hop is not an object");
        if (mark && !flag(hop, mark)) {
            sink.skip(line, skip::kNextHopNotUsed);
            continue;
        }
        used = true;
        const std::optional<Address> address = next_hop_address(hop, address_key, line);
        if (!address) {
            sink.skip(line, skip::kIpv6NextHop);
            continue;
        }
        routesim::add_next_hop(route, NextHop{*address, age});
    }
    if (!used) return sink.skip(line, skip::kNotInstalled);
    sink.add(std::move(route));
}

// A prefix member name: nothing for an IPv6 one, whose routes belong to
// another table; a refusal for anything else.
std::optional<Prefix> prefix_key(std::string_view key, size_t line) {
    if (const std::optional<Prefix> prefix = routesim::parse_prefix(key)) return prefix;
    if (key.find(':') != std::string_view::npos) return std::nullopt;
    refuse(line, "\"" + std::string(key) + "\" is not a prefix");
}

std::string_view family_of(const std::optional<Prefix>& prefix) { return prefix ? kIpv4 : kIpv6; }

// The route of an entry, next hops aside.
Route route_of(const Prefix& prefix, JsonValue entry, const char* protocol_key, const char* distance_key,
               size_t line) {
    Route route;
    route.prefix = prefix;
    route.protocol = protocol_named(text_member(entry, protocol_key, line));
    route.process = int_member(entry, "instance", -1, line);
    route.distance = int_member(entry, distance_key, 0, line);
    route.metric = int_member(entry, "metric", 0, line);
    return route;
}

// The route's age applies to each of its next hops; negative: none given.
double age_of(JsonValue entry, size_t line) {
    return parse_age(text_member(entry, "uptime", line)).value_or(-1.0);
}

// The first member name of the object starting at at (blanks before it
// allowed), as written (escapes kept), and where after it the text goes
// on; nothing when no object's member starts there.
struct MemberKey {
    std::string_view name;
    size_t end;
};

std::optional<MemberKey> first_member(std::string_view text, size_t at = 0) {
    const auto skip_blanks = [&](size_t from) {
        while (from < text.size() && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
        return from;
    };
    at = skip_blanks(at);
    if (at >= text.size() || text[at] != '{') return std::nullopt;
    at = skip_blanks(at + 1);
    if (at >= text.size() || text[at] != '"') return std::nullopt;
    const size_t end = text.find('"', at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return MemberKey{text.substr(at + 1, end - at - 1), end + 1};
}

std::optional<std::string_view> first_key(std::string_view text) {
    const std::optional<MemberKey> key = first_member(text);
    if (!key) return std::nullopt;
    return key->name;
}

// A capture's JSON and the prompt lines around it: a capture of a session
// shows the router's prompt and the command on lines before the JSON, and
// a prompt after it.
struct JsonBody {
    std::string_view text;
    size_t first_line = 1; // the capture's line text starts on
    std::vector<size_t> prompts;
};

// The capture without the prompt and blank lines before its JSON.
JsonBody without_leading_prompts(std::string_view text) {
    JsonBody body{text, 1, {}};
    for (;;) {
        const size_t end = body.text.find('\n');
        const std::string_view line = trim(body.text.substr(0, end));
        if (end == std::string_view::npos || (!line.empty() && !is_prompt(line))) return body;
        if (!line.empty()) body.prompts.push_back(body.first_line);
        body.text.remove_prefix(end + 1);
        ++body.first_line;
    }
}

JsonBody json_body(std::string_view text) {
    JsonBody body = without_leading_prompts(text);
    const size_t end = body.text.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos) return body;
    const size_t start = body.text.rfind('\n', end);
    if (start == std::string_view::npos || !is_prompt(trim(body.text.substr(start + 1, end - start))))
        return body;
    body.prompts.push_back(body.first_line + static_cast<size_t>(std::count(
                                                 body.text.begin(), body.text.begin() + start + 1, '\n')));
    body.text = body.text.substr(0, start + 1);
    return body;
}

// Streams a capture's JSON, reporting its prompt lines.
void stream_capture(std::string_view text, CaptureSink& sink, UnitShape shape, JsonValues& values,
                    UnitSink units) {
    const JsonBody body = json_body(text);
    for (size_t line : body.prompts) sink.skip(line, skip::kPrompt);
    stream_units(body.text, body.first_line, shape, values, std::move(units));
}

// A YANG member name without its module ("module:name").
std::string_view local_name(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Prefix to entries.

bool looks_like_prefix(std::string_view key) {
    return key.find('/') != std::string_view::npos && std::all_of(key.begin(), key.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) || std::strchr(".:/\\", c);
           });
}

// An empty object at at (blanks around it allowed).
bool empty_object(std::string_view text, size_t at = 0) {
    const size_t open = text.find_first_not_of(" \t\r\n", at);
    const size_t close = open == std::string_view::npos ? open : text.find_first_not_of(" \t\r\n", open + 1);
    return close != std::string_view::npos && text[open] == '{' && text[close] == '}';
}

// A table's prefixes and entries, or tables by name each holding its own
// (all the VRFs printed at once); an empty table prints as an empty object.
bool recognises_prefix_entries(std::string_view capture) {
    const std::string_view text = without_leading_prompts(capture).text;
    const std::optional<MemberKey> key = first_member(text);
    if (!key) return empty_object(text);
    if (looks_like_prefix(key->name)) return true;
    const size_t colon = text.find_first_not_of(" \t\r\n", key->end);
    if (colon == std::string_view::npos || text[colon] != ':') return false;
    const std::optional<MemberKey> inner = first_member(text, colon + 1);
    return inner ? looks_like_prefix(inner->name) : empty_object(text, colon + 1);
}

// Entries are the elements of a prefix's list, at the top or inside a
// table's object (a member whose name is no prefix); anything else where a
// list or a table should be is a unit too, and refused.
bool selects_prefix_entry(const JsonPath& path, Kind kind) {
    const bool list = kind == Kind::Array;
    if (path.size() == 1)
        return path[0].object && !list && !(kind == Kind::Object && !looks_like_prefix(path[0].key));
    if (path.size() == 2 && path[0].object && path[1].object) return !list;
    const size_t depth = path.size() == 3 && path[1].object ? 2 : 1;
    return path.size() == depth + 1 && path[0].object && !path[depth].object;
}

constexpr std::string_view kPrefixEntryMembers[] = {"vrfName",  "selected", "installed", "protocol",
                                                    "instance", "distance", "metric",    "uptime",
                                                    "nexthops", "fib",      "active",    "ip"};
constexpr UnitShape kPrefixEntries{selects_prefix_entry, kPrefixEntryMembers};

struct PrefixEntry {
    size_t root; // in the values the stream builds
    size_t line;
};

// A prefix's entries, and the table they are in where the capture names
// it around them.
struct PrefixGroup {
    std::string prefix;
    std::string table;
    std::vector<PrefixEntry> entries;
};

// One prefix's entries: the selected one is read, or, where no entry says
// whether it is selected, the installed one. An entry's "vrfName" names
// its table, else the table around it, else the default one.
void read_prefix_entries(const PrefixGroup& group, const JsonValues& values, CaptureSink& sink) {
    if (group.entries.empty()) return;
    const std::optional<Prefix> prefix = prefix_key(group.prefix, group.entries.front().line);
    const bool marked = std::any_of(group.entries.begin(), group.entries.end(), [&](const PrefixEntry& e) {
        return JsonValue(values, e.root).has("selected");
    });
    for (const auto& [root, line] : group.entries) {
        const JsonValue entry = object_unit(JsonValue(values, root), line,
                                            [&] { return "an entry of \"" + group.prefix + "\""; });
        const std::string_view vrf = text_member(entry, "vrfName", line);
        const std::string_view table = !vrf.empty()           ? vrf
                                       : !group.table.empty() ? std::string_view(group.table)
                                                              : kDefaultTable;
        if (!sink.enter(table, family_of(prefix), line)) continue;
        if (!flag(entry, marked ? "selected" : "installed")) {
            sink.skip(line, skip::kNotSelected);
            continue;
        }
        add_route(route_of(*prefix, entry, "protocol", "distance", line),
                  list_member(entry, "nexthops", line), "ip", age_of(entry, line), line, sink);
    }
}

CaptureResult read_prefix_entries_text(std::string_view text, const ReadOptions& options) {
    return guarded([&]() -> CaptureResult {
        CaptureSink sink(kJsonPrefixEntries.name, options);
        JsonValues values(text);
        PrefixGroup group;
        bool any = false;
        const auto unit_read = [&](const JsonPath& path, JsonValue unit, size_t line) {
            const Frame& holder = path.size() == 3 ? path[1] : path[0];
            if (path.size() == 1 || (path.size() == 2 && path[1].object))
                refuse(line, "the entries of \"" + path.back().key + "\" are not a list");
            const std::string_view table =
                path.size() == 3 ? std::string_view(path[0].key) : std::string_view();
            size_t root = unit.at();
            if (!any || holder.key != group.prefix || table != group.table) {
                // The entries of the prefix before are read, and their
                // values forgotten.
                read_prefix_entries(group, values, sink);
                values.drop_before(root);
                root = 0;
                group.prefix = holder.key;
                group.table = table;
                group.entries.clear();
                any = true;
            }
            group.entries.push_back({root, line});
        };
        stream_capture(text, sink, kPrefixEntries, values, unit_read);
        read_prefix_entries(group, values, sink);
        if (!any) sink.begin(kDefaultTable);
        return std::move(sink).finish();
    });
}

// "vrfs" and "routes".

bool recognises_vrf_routes(std::string_view text) {
    return first_key(without_leading_prompts(text).text) == "vrfs";
}

bool selects_vrf_route(const JsonPath& path, Kind) {
    return path.size() == 4 && path[0].key == "vrfs" && path[2].key == "routes" &&
           std::all_of(path.begin(), path.end(), [](const Frame& frame) { return frame.object; });
}

constexpr std::string_view kVrfRouteMembers[] = {"routeType", "preference", "instance",    "metric",
                                                 "uptime",    "vias",       "routeAction", "fib",
                                                 "active",    "nexthopAddr"};
constexpr UnitShape kVrfRoutes{selects_vrf_route, kVrfRouteMembers};

CaptureResult read_vrf_routes(std::string_view text, const ReadOptions& options) {
    return guarded([&]() -> CaptureResult {
        CaptureSink sink(kJsonVrfRoutes.name, options);
        JsonValues values(text);
        const auto route_read = [&](const JsonPath& path, JsonValue unit, size_t line) {
            const std::optional<Prefix> prefix = prefix_key(path[3].key, line);
            if (!sink.enter(path[1].key, family_of(prefix), line)) return;
            const JsonValue entry = object_unit(unit, line, [&] { return "route \"" + path[3].key + "\""; });
            Route route = route_of(*prefix, entry, "routeType", "preference", line);
            const std::optional<JsonValue> vias = list_member(entry, "vias", line);
            // A route that drops its traffic has no via; it is a discard.
            if (no_elements(vias) && text_member(entry, "routeAction", line) == "drop")
                routesim::add_next_hop(route, NextHop{0, -1.0});
            add_route(std::move(route), vias, "nexthopAddr", age_of(entry, line), line, sink);
        };
        stream_capture(text, sink, kVrfRoutes, values,
                       [&](const JsonPath& path, JsonValue unit, size_t line) {
                           route_read(path, unit, line);
                           values.clear();
                       });
        return std::move(sink).finish();
    });
}

// The YANG-modelled RIB.

bool recognises_yang_rib(std::string_view text) {
    const std::optional<std::string_view> key = first_key(without_leading_prompts(text).text);
    return key && local_name(*key) == "lib";
}

// The containers around a route, outermost first: an object's member by
// its name without module (nullptr: the one member of a vrf that holds its
// routing tables, whatever the module names it), or a list.
struct YangStep {
    bool object;
    const char* member;
};
constexpr YangStep kYangRoutePath[] = {{true, "lib"},    {true, "vrf"},   {false, nullptr},
                                       {true, nullptr},  {true, "ribs"},  {true, "rib"},
                                       {false, nullptr}, {true, "route"}, {false, nullptr}};

bool selects_yang_route(const JsonPath& path, Kind) {
    if (path.size() != std::size(kYangRoutePath)) return false;
    for (size_t i = 0; i < path.size(); ++i) {
        const YangStep& step = kYangRoutePath[i];
        if (path[i].object != step.object || (step.member && local_name(path[i].key) != step.member))
            return false;
    }
    return true;
}

// The route's members, and the scalars around the routes that name their
// vrf and address family.
constexpr std::string_view kYangRouteMembers[] = {
    "prefix", "route-entry", "selected", "nexthop-group", "nexthop", "protocol", "distance",     "instance",
    "metric", "uptime",      "fib",      "active",        "gateway", "name",     "afi-safi-name"};
constexpr UnitShape kYangRoutes{selects_yang_route, kYangRouteMembers};

// A scalar of a container around the routes, which the model writes before
// them.
std::string context_text(const Frame& frame, std::string_view name, size_t line) {
    const ContextScalar* value = frame.scalar(name);
    if (value && value->kind == Kind::Text) return value->text;
    if (value && value->kind == Kind::Integer) return std::to_string(value->integer);
    refuse(line, "\"" + std::string(name) + "\" is not given before the routes it holds");
}

void read_yang_route(JsonValue route_item, std::string_view vrf, std::string_view family, size_t line,
                     CaptureSink& sink) {
    const JsonValue item = object_unit(route_item, line, [] { return "a route"; });
    const std::string_view key = text_member(item, "prefix", line);
    const std::optional<Prefix> prefix = prefix_key(key, line);
    if (!sink.enter(vrf, prefix ? family : family_of(prefix), line)) return;
    const std::optional<JsonValue> entries = list_member(item, "route-entry", line);
    if (no_elements(entries)) return sink.skip(line, skip::kNoEntry);
    for (JsonValue unit : *entries) {
        const JsonValue entry =
            object_unit(unit, line, [&] { return "an entry of \"" + std::string(key) + "\""; });
        if (!flag(entry, "selected")) {
            sink.skip(line, skip::kNotSelected);
            continue;
        }
        const std::optional<JsonValue> group = entry.member("nexthop-group");
        const std::optional<JsonValue> hops =
            group
                ? list_member(object_unit(*group, line, [] { return "\"nexthop-group\""; }), "nexthop", line)
                : std::nullopt;
        add_route(route_of(*prefix, entry, "protocol", "distance", line), hops, "gateway",
                  age_of(entry, line), line, sink);
    }
}

CaptureResult read_yang_rib(std::string_view text, const ReadOptions& options) {
    return guarded([&]() -> CaptureResult {
        CaptureSink sink(kJsonYangRib.name, options);
        JsonValues values(text);
        stream_capture(text, sink, kYangRoutes, values,
                       [&](const JsonPath& path, JsonValue unit, size_t line) {
                           const std::string vrf = context_text(path[3], "name", line);
                           const std::string family(local_name(context_text(path[7], "afi-safi-name", line)));
                           read_yang_route(unit, vrf, family, line, sink);
                           values.clear();
                       });
        return std::move(sink).finish();
    });
}

} // namespace

const Layout kJsonPrefixEntries{"JSON prefix entries", recognises_prefix_entries, read_prefix_entries_text};
const Layout kJsonVrfRoutes{"JSON VRF routes", recognises_vrf_routes, read_vrf_routes};
const Layout kJsonYangRib{"JSON YANG RIB", recognises_yang_rib, read_yang_rib};

} // namespace routeimport
