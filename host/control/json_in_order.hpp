// JSON read in linear time with every object's members in the order written.
// nlohmann's ordered_json places each member it reads by searching the
// members before it, so an object of n members costs n²/2 comparisons (a
// model object of 100,000 attributes, minutes). Here each member is
// appended; a name given twice is kept twice, and the reader that knows
// what the object means refuses it (with a hash set where an object may be
// large).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace xeq::json {

using Json = nlohmann::ordered_json;

// Appends a member without looking for another of its name.
inline Json& append_member(Json& object, std::string name, Json value) {
    auto& members = object.get_ref<Json::object_t&>();
    members.emplace_back(std::move(name), std::move(value));
    return members.back().second;
}

namespace detail {

class InOrderBuilder final : public nlohmann::json_sax<Json> {
public:
    explicit InOrderBuilder(Json& root) : root_(root) {}

    bool null() override { return add(nullptr); }
    bool boolean(bool v) override { return add(v); }
    bool number_integer(number_integer_t v) override { return add(v); }
    bool number_unsigned(number_unsigned_t v) override { return add(v); }
    bool number_float(number_float_t v, const string_t&) override { return add(v); }
    bool string(string_t& v) override { return add(std::move(v)); }
    bool binary(binary_t& v) override { return add(std::move(v)); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        key_ = std::move(name);
        return true;
    }
    // As Json::parse reports it: the parser's own exception, message and all.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        throw error;
    }

private:
    Json& place(Json value) {
        if (open_.empty()) return root_ = std::move(value);
        Json& parent = *open_.back();
        if (parent.is_array()) {
            auto& elements = parent.get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return elements.back();
        }
        return append_member(parent, std::move(key_), std::move(value));
    }
    bool add(Json value) {
        place(std::move(value));
        return true;
    }
    bool open(Json container) {
        open_.push_back(&place(std::move(container)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    Json& root_;
    // The containers being read, innermost last: a container gets no
    // sibling while it is open, so these stay where they are.
    std::vector<Json*> open_;
    std::string key_;
};

} // namespace detail

// The JSON text as Json::parse reads it (the same errors, thrown the same
// way), but for members given twice, which are both kept.
inline Json parse_in_order(std::string_view text) {
    Json root;
    detail::InOrderBuilder builder(root);
    Json::sax_parse(text, &builder);
    return root;
}

} // namespace xeq::json
