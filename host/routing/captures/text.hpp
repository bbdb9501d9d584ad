// What the text layouts share: lines, words, addresses, ages, the reasons a
// line is passed over, and the table a reader fills.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture.hpp"

namespace routeimport {

// Why a line was passed over: one catalogue for every layout, so that
// reports of different captures count alike.
namespace skip {
inline constexpr const char* kPrompt = "prompt or command";
inline constexpr const char* kLegend = "legend";
inline constexpr const char* kGateway = "gateway of last resort";
inline constexpr const char* kTimeStamp = "time stamp";
inline constexpr const char* kNoRoutes = "no routes message";
inline constexpr const char* kOtherTable = "in another table";
inline constexpr const char* kNotSelected = "route not selected";
inline constexpr const char* kNextHopNotUsed = "next hop not used";
inline constexpr const char* kBackup = "backup path";
inline constexpr const char* kIpv6NextHop = "IPv6 next hop";
inline constexpr const char* kAttribute = "route attribute";
inline constexpr const char* kNotInstalled = "selected route without installed next hop";
inline constexpr const char* kNoEntry = "prefix without an entry";
// Lines of a text layout that the reader does not understand: skipped
// unless the reading is strict, when they refuse the capture.
inline constexpr const char* kNotARoute = "not a route";
inline constexpr const char* kNotANextHop = "not a next hop";
inline constexpr const char* kNotARouteOrNextHop = "not a route or a next hop";
inline constexpr const char* kNoRouteBefore = "a next hop with no route before it";
inline constexpr const char* kNoDestinationBefore = "a route with no destination before it";
} // namespace skip

// A protocol as a layout names it.
struct ProtocolName {
    std::string_view name;
    routesim::Protocol protocol;
};
// The protocol called name in names; none for a name not there.
routesim::Protocol protocol_called(std::span<const ProtocolName> names, std::string_view name);

std::string_view trim(std::string_view text);

// A refusal of line: what it is not, and its text (cut when long).
CaptureError unreadable(size_t line, std::string_view what, std::string_view text);

// A line the reader does not understand (why: one of the skip reasons
// above): added to skipped, or, when options are strict, the refusal of
// the capture at it.
std::optional<CaptureError> not_understood(const ReadOptions& options, std::vector<SkippedLine>& skipped,
                                           size_t line, const char* why, std::string_view text);

// The pieces of a text one after another, without copying: words (split at
// runs of blanks), or items (split at every separator, each trimmed).
class Pieces {
public:
    static Pieces words(std::string_view text) { return Pieces(text, 0); }
    static Pieces items(std::string_view text, char separator) { return Pieces(text, separator); }

    bool done() const { return done_; }
    // The next piece; empty when done.
    std::string_view next();

private:
    Pieces(std::string_view text, char separator);

    std::string_view text_;
    size_t at_ = 0;
    char separator_;
    bool done_ = false;
};

// Every piece at once, for short texts.
std::vector<std::string_view> split(std::string_view text, char separator);
std::vector<std::string_view> words(std::string_view text);

// The age of a route as routers print it: "1d05h", "3w4d", "2y49w",
// "04:43:54", "0.000000", "3w3d 03:24:58"; seconds. Nothing for anything
// else, a masked "XX:XX:XX" included.
std::optional<double> parse_age(std::string_view text);

// "[AD/metric]" (or "[AD/metric/...]"): the two numbers.
struct Preference {
    int distance = 0;
    int metric = 0;
};
std::optional<Preference> parse_preference(std::string_view text);

// A prompt ("router#", "router# show ip route", "router>"), or a bare
// "show ..." command.
bool is_prompt(std::string_view trimmed);
// "Mon Jan 29 19:00:32.892 UTC", as some routers print before the output.
bool is_time_stamp(std::string_view trimmed);
// "% No matching routes found", "Route not found", "% Network not in table".
bool is_no_routes_message(std::string_view trimmed);

// What a next hop's word names in the text layouts: an IPv4 address; an
// IPv6 one (a word holding ':'), which the export file cannot hold; or
// something without an address (an interface, a discard). A word that
// starts as an address does (a digit, and a dot further on) but is none
// ("10.0.0.256") is a damaged capture, not a name: nothing then.
struct NextHopTarget {
    enum class Kind { Ipv4, Ipv6, Name } kind = Kind::Name;
    routesim::Address address = 0; // Ipv4 only
};
std::optional<NextHopTarget> parse_next_hop_target(std::string_view word);
// The refusal of line for its next hop word, which is no address.
CaptureError not_an_address(size_t line, std::string_view word, std::string_view text);

// One path of a route as the show-ip-route layouts print it after the
// prefix: "[AD/m] via A.B.C.D, age, IF", "is directly connected, IF",
// "[AD/m], age, Null0", "unreachable (blackhole), ...", a trailing "(!)"
// for a backup path.
struct PrintedPath {
    std::optional<Preference> preference;
    routesim::Address address = 0; // 0 for an interface or a discard
    bool ipv6 = false;             // a next hop the export file cannot hold
    bool backup = false;
    std::optional<double> age;
    // The word after "via" when it looks like an address but is none: the
    // line is damaged, and the path must not be read as another.
    std::string_view not_an_address;
};
std::optional<PrintedPath> parse_path(std::string_view text);

// Whether a line of text starts with start, after blanks.
bool has_line_starting(std::string_view text, std::string_view start);

// The lines of a text one after another, without line ends and without
// copying; a last line without one counts.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool done() const { return at_ >= text_.size(); }
    std::string_view next();
    // The number of the line next gave last, from 1.
    size_t number() const { return number_; }

private:
    std::string_view text_;
    size_t at_ = 0;
    size_t number_ = 0;
};

// The table a reader fills: one route per prefix. When a prefix comes
// twice, the lower administrative distance wins; on a tie the first listed
// stays, and one of the same protocol adds its next hops to it (the twin
// "local" and "direct" entries routers list for their own addresses).
class TableBuilder {
public:
    void add(routesim::Route route);
    // The table in prefix order; the builder is left empty.
    std::vector<routesim::Route> take();

private:
    std::vector<routesim::Route> routes_; // as added
};

// Which of a capture's tables a reader keeps, and the tables it saw.
class TableChoice {
public:
    explicit TableChoice(const ReadOptions& options) : wanted_(options.table) {}
    // A table starts; default_table: it is the capture's default one;
    // instance: another name a user may give it (the routing instance of
    // "NAME.inet.0").
    void begin(const std::string& name, bool default_table, std::string_view instance = {});
    bool reading() const { return reading_; }
    // Whether the table asked for was seen.
    bool found() const { return found_; }
    const std::vector<std::string>& tables() const { return tables_; }
    const std::string& read() const { return read_; }
    // The refusal when it was not.
    CaptureError missing() const;

private:
    std::string wanted_;
    std::vector<std::string> tables_;
    std::string read_;
    bool reading_ = false;
    bool found_ = false;
};

// A reader's result: its routes, or the refusal when the table asked for
// was not in the capture.
CaptureResult finish(const TableChoice& choice, const char* format, TableBuilder& builder,
                     std::vector<SkippedLine> skipped);

} // namespace routeimport
