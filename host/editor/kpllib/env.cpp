// Environment preferences: named lists of texts, kept in the process and
// stored in a preferences file of "name: value" lines. A name with several
// values has one line per value, in order.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "kpllib.h"
#include "replace_file.hpp"

namespace {

using Values = std::vector<std::string>;
using Preferences = std::map<std::string, Values, std::less<>>;

Preferences& preferences() {
    static Preferences all;
    return all;
}

// Values that hold for this process only, never written to a file.
struct SessionValues {
    Values first, last;
};

std::map<std::string, SessionValues, std::less<>>& session_values() {
    static std::map<std::string, SessionValues, std::less<>> all;
    return all;
}

bool contains(const Values& values, std::string_view value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// What a reader sees of name: session values first, then the stored ones,
// then session values that come last.
Values visible_values(std::string_view name) {
    Values visible;
    const auto session = session_values().find(name);
    if (session != session_values().end()) visible = session->second.first;
    if (const auto stored = preferences().find(name); stored != preferences().end())
        visible.insert(visible.end(), stored->second.begin(), stored->second.end());
    if (session != session_values().end())
        visible.insert(visible.end(), session->second.last.begin(), session->second.last.end());
    return visible;
}

constexpr std::string_view kBlanks = " \t\r";

std::string_view trim(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Names and values that would not read back the same from the file are
// refused when set, so a save followed by a load never changes a preference.
bool storable_name(std::string_view name) {
    return !name.empty() && trim(name) == name && name.front() != '#' &&
           name.find(':') == std::string_view::npos && !has_line_break(name);
}

bool storable_value(std::string_view value) { return trim(value) == value && !has_line_break(value); }

char* copy_text(const std::string& text) {
    auto* copy = static_cast<char*>(kpl_mem_alloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Parses a whole preferences file; false (with a message naming the line)
// for a line that is neither blank, a comment nor "name: value".
bool parse_file(const char* path, std::istream& in, Preferences& parsed) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // A name or value holding one could not be asked for, nor saved as
        // it was read.
        if (line.find('\0') != std::string::npos) {
            std::fprintf(stderr, "%s:%d: a NUL byte\n", path, number);
            return false;
        }
        const std::string_view text = trim(line);
        if (text.empty() || text.front() == '#') continue;
        const size_t colon = text.find(':');
        const std::string_view name = colon == std::string_view::npos ? text : trim(text.substr(0, colon));
        if (colon == std::string_view::npos || !storable_name(name)) {
            std::fprintf(stderr, "%s:%d: expected \"name: value\"\n", path, number);
            return false;
        }
        parsed[std::string(name)].emplace_back(trim(text.substr(colon + 1)));
    }
    if (in.bad()) {
        std::fprintf(stderr, "%s: read error\n", path);
        return false;
    }
    return true;
}

} // namespace

extern "C" {

int kpl_env_attr_value_get(int scope, const char* name, QovT_Ll_Desc* values) {
    if (scope != 1 || name == nullptr || values == nullptr) return 0;
    if (!preferences().contains(std::string_view(name)) && !session_values().contains(std::string_view(name)))
        return 0;
    // Copy everything first so that a failure leaves the caller's list as it was.
    Values found;
    std::vector<char*> copies;
    try {
        found = visible_values(name);
        copies.reserve(found.size());
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (const std::string& value : found) {
        char* copy = copy_text(value);
        if (copy == nullptr) {
            for (char* made : copies) kpl_mem_free(made);
            return 0;
        }
        copies.push_back(copy);
    }
    for (size_t i = 0; i < copies.size(); ++i) {
        if (!kpl_list_insert(values, copies[i], KPLC_LISTPOS_TAIL)) {
            for (size_t j = i; j < copies.size(); ++j) kpl_mem_free(copies[j]);
            for (size_t j = 0; j < i; ++j) kpl_list_remove(values, KPLC_LISTPOS_TAIL);
            for (size_t j = 0; j < i; ++j) kpl_mem_free(copies[j]);
            return 0;
        }
    }
    return 1;
}

int kpl_env_attr_value_set(const char* name, const QovT_Ll_Desc* values) {
    if (name == nullptr || values == nullptr || !storable_name(name)) return 0;
    try {
        Values copies;
        const auto session = session_values().find(std::string_view(name));
        const auto found = preferences().find(std::string_view(name));
        const Values stored = found == preferences().end() ? Values() : found->second;
        for (int i = 0; i < kpl_list_size(values); ++i) {
            const auto* value = static_cast<const char*>(kpl_list_access(values, i));
            if (value == nullptr || !storable_value(value)) return 0;
            // A caller that read, changed and wrote back the list would
            // otherwise store the session's own values.
            const bool session_only =
                session != session_values().end() && !contains(stored, value) &&
                (contains(session->second.first, value) || contains(session->second.last, value));
            if (!session_only) copies.emplace_back(value);
        }
        preferences()[name] = std::move(copies);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int kpl_env_session_value_add(const char* name, const char* value, int first) {
    if (name == nullptr || value == nullptr || !storable_name(name) || !storable_value(value)) return 0;
    try {
        SessionValues& session = session_values()[name];
        (first ? session.first : session.last).emplace_back(value);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void kpl_env_session_value_remove(const char* name, const char* value) {
    if (name == nullptr || value == nullptr) return;
    const auto session = session_values().find(std::string_view(name));
    if (session == session_values().end()) return;
    for (Values* values : {&session->second.first, &session->second.last}) {
        const auto it = std::find(values->rbegin(), values->rend(), std::string_view(value));
        if (it != values->rend()) {
            values->erase(std::next(it).base());
            break;
        }
    }
    if (session->second.first.empty() && session->second.last.empty()) session_values().erase(session);
}

int kpl_env_load(const char* path) {
    if (path == nullptr) return 0;
    try {
        std::ifstream in(path);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read the preferences file: %s\n", path, std::strerror(errno));
            return 0;
        }
        Preferences parsed;
        if (!parse_file(path, in, parsed)) return 0;
        for (auto& [name, values] : parsed) preferences()[name] = std::move(values);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int kpl_env_save(const char* path) {
    if (path == nullptr) return 0;
    std::string text;
    try {
        for (const auto& [name, values] : preferences())
            for (const std::string& value : values) text += name + ": " + value + "\n";
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (const int error = hostfiles::replace_file(path, text); error != 0) {
        std::fprintf(stderr, "%s: cannot write the preferences file: %s\n", path, std::strerror(error));
        return 0;
    }
    return 1;
}

} // extern "C"
