/*
 * Guesses whether configuration text is FRR or IOS by scoring its lines. Each non-blank line,
 * stripped of surrounding spaces, is weighed against both tables of marks, and only the marks that
 * share its first letter are tried. Address lines add a point to one side by how they write the
 * mask, and "neighbor ... remote-as external/internal" adds 5 to FRR. No dialect is given unless
 * some line starts like a router configuration line. Scores accumulate across calls to add, so all
 * of a router's files are judged together.
 */
#include "dialect.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "reader.hpp"

namespace routeconfigs {
namespace {

// A line's start and how strongly it speaks for a dialect.
struct Mark {
    std::string_view start;
    int weight;
};

// Weight 10 goes to lines only that dialect writes; lower weights go to lines the other dialect
// may also contain.
constexpr Mark kFrrMarks[] = {
    {"frr version", 10},
    {"frr defaults", 10},
    {"ip forwarding", 3},
    {"log file", 2},
    {"log syslog", 2},
    {"log stdout", 2},
    {"log commands", 2},
    {"bgp as-path access-list", 3},
    {"bgp community-list", 3},
    {"agentx", 2},
    {"password zebra", 3},
    {"exit", 1},
    {"exit-vrf", 2},
    {"ip ospf area", 3},
    {"ospf router-id", 2},
    {"no bgp ebgp-requires-policy", 5},
    {"bgp ebgp-requires-policy", 5},
};

constexpr Mark kIosMarks[] = {
    {"version ", 3},
    {"Building configuration", 10},
    {"Current configuration", 10},
    {"service ", 2},
    {"ip community-list", 3},
    {"ip as-path access-list", 3},
    {"! device:", 10},
    {"! Command:", 5},
    {"ip routing", 2},
    {"boot", 1},
    {"end", 1},
    {"no auto-summary", 3},
    {"no synchronization", 3},
    {"template peer-", 3},
    {"exit-peer-", 3},
    {"address-family ipv4 vrf", 3},
    {"vrf definition", 3},
    {"ip vrf", 3},
    {"ip vrf forwarding", 3},
    {"vrf forwarding", 3},
};

// Lines a router configuration of either dialect is made of.
constexpr const char* kConfigurationStarts[] = {
    "hostname ",          "interface ",  "router ",     "ip route ", "route-map ",
    "ip prefix-list ",    "ip address ", "neighbor ",   "network ",  "ip community-list",
    "bgp community-list", "ip as-path",  "bgp as-path",
};

// A mark must end at a word boundary. "exit" matches "exit" and "exit x" but not "exit-vrf", so
// that line scores only its own mark. A start ending in ' ' or '-' already ends a word, so
// "template peer-" matches "template peer-session". "ip vrf forwarding X" matches both "ip vrf"
// and "ip vrf forwarding", for 3+3.
bool starts_with_word(std::string_view text, std::string_view start) {
    if (!text.starts_with(start)) return false;
    return text.size() == start.size() || start.back() == ' ' || start.back() == '-' ||
           text[start.size()] == ' ';
}

// The marks of a table by their first letter, each a bit: every line is
// weighed against every table, and comparing it only with the marks that
// begin as it does keeps recognising a small part of an import.
using MarkIndex = std::array<uint64_t, 256>;

template <size_t N>
constexpr MarkIndex index_of(const Mark (&marks)[N]) {
    // Each mark is one bit of a uint64_t, so a table can hold at most 64 marks.
    static_assert(N <= 64);
    MarkIndex index{};
    for (size_t i = 0; i < N; ++i)
        index[static_cast<unsigned char>(marks[i].start.front())] |= uint64_t{1} << i;
    return index;
}

constexpr MarkIndex kFrrIndex = index_of(kFrrMarks);
constexpr MarkIndex kIosIndex = index_of(kIosMarks);

template <size_t N>
int weigh(std::string_view text, const Mark (&marks)[N], const MarkIndex& index) {
    int score = 0;
    // The caller passes a non-empty line. bits &= bits - 1 clears the lowest set bit, and
    // countr_zero of what remains is the next mark's index in the table.
    for (uint64_t bits = index[static_cast<unsigned char>(text.front())]; bits != 0; bits &= bits - 1) {
        const Mark& mark = marks[std::countr_zero(bits)];
        if (starts_with_word(text, mark.start)) score += mark.weight;
    }
    return score;
}

bool dotted_word(std::string_view word) {
    return word.find('.') != std::string_view::npos && word.find('/') == std::string_view::npos &&
           !word.empty() && word.front() >= '0' && word.front() <= '9';
}

// Addresses written with a mask in the next word are IOS's; with a length,
// FRR's (EOS writes lengths too, but its marks outweigh them).
int address_forms(std::string_view text, int& frr) {
    const bool addressed = text.starts_with("ip address ") || text.starts_with("ip route ");
    if (!addressed) return 0;
    const size_t third = text.find(' ', 3) + 1;
    const size_t fourth = text.find(' ', third);
    if (fourth == std::string_view::npos) return 0;
    const std::string_view address = text.substr(third, fourth - third);
    if (address.find('/') != std::string_view::npos) {
        // FRR's point goes through the reference, because the return value is added to IOS's
        // score.
        ++frr;
        return 0;
    }
    const size_t fifth = text.find(' ', fourth + 1);
    return dotted_word(text.substr(fourth + 1, fifth == std::string_view::npos ? fifth : fifth - fourth - 1))
               ? 1
               : 0;
}

// The weight of the marks of both dialects in texts read one after the
// other.
class Scores {
public:
    void add(std::string_view text);
    std::optional<Dialect> dialect() const {
        if (!configuration_) return std::nullopt;
        // A tie goes to FRR, even at zero: a text with a "hostname" line and no marks is read as
        // FRR.
        return ios_ > frr_ ? Dialect::Ios : Dialect::Frr;
    }

private:
    int frr_ = 0, ios_ = 0;
    bool configuration_ = false;
};

void Scores::add(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        const size_t indent = line.find_first_not_of(' ');
        if (indent == std::string_view::npos) continue;
        const std::string_view trimmed = line.substr(indent);
        // Once any line has shown a configuration, the check stops, and the flag holds for files
        // added later.
        if (!configuration_)
            for (const char* begin : kConfigurationStarts)
                if (trimmed.starts_with(begin)) configuration_ = true;
        frr_ += weigh(trimmed, kFrrMarks, kFrrIndex);
        ios_ += weigh(trimmed, kIosMarks, kIosIndex) + address_forms(trimmed, frr_);
        if (trimmed.starts_with("neighbor ") &&
            (trimmed.ends_with(" remote-as external") || trimmed.ends_with(" remote-as internal")))
            frr_ += 5;
    }
}

} // namespace

std::optional<Dialect> recognise(std::string_view text) {
    Scores scores;
    scores.add(text);
    return scores.dialect();
}

// All of a router's files are pooled into one score, so a mark in one file decides for the others
// too.
std::optional<Dialect> recognise(const std::vector<ConfigFile>& files) {
    Scores scores;
    for (const ConfigFile& file : files) scores.add(file.text);
    return scores.dialect();
}

bool dialect_adds_addresses(Dialect dialect) { return dialect == Dialect::Frr; }
bool dialect_requires_ebgp_policy(Dialect dialect) { return dialect == Dialect::Frr; }
bool dialect_replaces_match(Dialect dialect) { return dialect == Dialect::Frr; }
int dialect_default_information_metric(Dialect dialect, bool always) {
    return dialect == Dialect::Frr && !always ? 10 : 1;
}

} // namespace routeconfigs
