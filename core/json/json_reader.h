#pragma once
// Declaring a strict record reader over a parsed JSON document.
//
//   Result<Action, JsonError> read_action(const JsonValue& value) {
//       static constexpr std::string_view keys[] = {"id", "label", "url", "dismiss"};
//       JsonObjectReader r(value, "struct Action", keys, UnknownKeys::refuse);
//       Action a;
//       a.id = r.get("id", Need::required, read_string).value_or("");
//       a.url = r.get("url", Need::optional, read_string);
//       a.dismiss = r.get("dismiss", Need::defaulted, read_bool).value_or(false);
//       return r.finish(std::move(a));
//   }
//
// Getters may be called in any order: like a streaming reader, `finish`
// reports the problem met first in the text (unknown or repeated keys and
// wrong values, member by member), then the first missing required field in
// declaration order. Messages and positions follow serde_json; every error
// carries the path of the field that held it ("actions[1].url").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/result.h"
#include "core/json/json_error.h"
#include "core/json/json_parser.h"
#include "core/json/json_value.h"

namespace pivra {

template <class T>
using JsonResult = Result<T, JsonError>;

// Readers of single values; the expected-type words are serde's.
JsonResult<std::string> read_string(const JsonValue& value);     // "a string"
JsonResult<bool> read_bool(const JsonValue& value);              // "a boolean"
JsonResult<std::uint64_t> read_u64(const JsonValue& value);      // integers only; negatives are invalid values
JsonResult<std::uint32_t> read_u32(const JsonValue& value);
JsonResult<std::uint16_t> read_u16(const JsonValue& value);
JsonResult<std::int64_t> read_i64(const JsonValue& value);
JsonResult<double> read_f64(const JsonValue& value);             // any number
// A unit variant: a string equal to one of `names` (exact case), or an object
// {name: null}. Gives the name's index. Another value kind is refused with
// the syntax error "expected value", as serde_json does.
JsonResult<std::size_t> read_variant(const JsonValue& value, std::span<const std::string_view> names);

// Reader of an enumeration whose values are numbered like `names`.
template <class E>
auto enum_reader(std::span<const std::string_view> names) {
    return [names](const JsonValue& value) -> JsonResult<E> {
        auto index = read_variant(value, names);
        if (!index) return index.take_error();
        return static_cast<E>(*index);
    };
}

namespace json_detail {

// Without `skipped` the first element that fails fails the list; with it,
// that element is left out and its error kept there.
template <class F>
auto read_items(const JsonValue& value, F&& read_element, std::vector<JsonError>* skipped)
    -> JsonResult<std::vector<typename decltype(read_element(value))::value_type>> {
    using T = typename decltype(read_element(value))::value_type;
    if (value.kind != JsonKind::array) return invalid_type_error(value, "a sequence");
    std::vector<T> out;
    out.reserve(value.items.size());
    for (std::size_t i = 0; i < value.items.size(); ++i) {
        auto element = read_element(value.items[i]);
        if (!element) {
            JsonError error = element.take_error();
            prefix_path_index(error, i);
            if (skipped == nullptr) return error;
            skipped->push_back(std::move(error));
            continue;
        }
        out.push_back(std::move(*element));
    }
    return out;
}

} // namespace json_detail

// A JSON array read element by element; the first failing element fails the list.
template <class F>
auto read_list(const JsonValue& value, F&& read_element) {
    return json_detail::read_items(value, std::forward<F>(read_element), nullptr);
}

// The same, keeping the elements that read: each one that does not is left
// out and its error (the index first in its path) added to `skipped`. Only a
// value that is not an array fails. For stored lists, where one damaged
// entry must not cost the others.
template <class F>
auto read_good_items(const JsonValue& value, F&& read_element, std::vector<JsonError>& skipped) {
    return json_detail::read_items(value, std::forward<F>(read_element), &skipped);
}

template <class F>
auto good_items_reader(F read_element, std::vector<JsonError>& skipped) {
    return [read_element, &skipped](const JsonValue& value) { return read_good_items(value, read_element, skipped); };
}

// For a log line about the entries read_good_items left out of the list held
// by `key` (empty for a list at the top): "left out 1 damaged entry
// (devices[1].paired_at: invalid type: ... at line 3 column 20)", naming the first.
std::string skipped_entries_text(std::string_view key, const std::vector<JsonError>& skipped);

template <class F>
auto list_reader(F read_element) {
    return [read_element](const JsonValue& value) { return read_list(value, read_element); };
}

enum class UnknownKeys : std::uint8_t { refuse, skip };

enum class Need : std::uint8_t {
    required,   // absent: "missing field"; null goes to the value reader (and is refused there)
    optional,   // absent or null: nothing
    defaulted,  // absent: nothing (the caller's default); null goes to the value reader
};

class JsonObjectReader {
public:
    // `expecting` names the record in type errors ("struct Action"); `keys` are
    // its keys in declaration order and must outlive the reader, as must `value`.
    JsonObjectReader(const JsonValue& value, std::string_view expecting, std::span<const std::string_view> keys,
                     UnknownKeys unknown);

    // The value of a declared key (first occurrence), or nullptr when absent
    // (or null, with Need::optional). Records "missing field" for a required key.
    const JsonValue* field(std::string_view key, Need need);

    // Whether the key is present with a null value.
    bool is_null(std::string_view key) const;

    template <class F>
    auto get(std::string_view key, Need need, F&& read) -> std::optional<typename decltype(read(JsonValue{}))::value_type> {
        std::size_t member = 0;
        const JsonValue* value = locate(key, need, member);
        if (value == nullptr) return std::nullopt;
        auto result = read(*value);
        if (!result) {
            JsonError error = result.take_error();
            record(member, 1, std::move(prefix_path_key(error, key)));
            return std::nullopt;
        }
        return std::move(*result);
    }

    // Three states: absent (nullopt), null (an empty inner optional), or a value.
    template <class F>
    auto clearable(std::string_view key, F&& read)
        -> std::optional<std::optional<typename decltype(read(JsonValue{}))::value_type>> {
        using T = typename decltype(read(JsonValue{}))::value_type;
        if (is_null(key)) return std::optional<T>{};
        auto value = get(key, Need::optional, std::forward<F>(read));
        if (!value) return std::nullopt;
        return std::optional<T>{std::move(*value)};
    }

    // The first problem, or nothing.
    std::optional<JsonError> finish() const { return best_; }

    // The record when nothing went wrong, else the first problem.
    template <class T>
    JsonResult<T> finish(T record) const {
        if (best_) return *best_;
        return record;
    }

private:
    const JsonValue* locate(std::string_view key, Need need, std::size_t& member);
    std::size_t key_index(std::string_view key) const;
    void record(std::size_t member, std::size_t rank, JsonError error);

    const JsonValue& value_;
    std::span<const std::string_view> keys_;
    std::vector<std::ptrdiff_t> first_member_;  // per declared key; -1 when absent
    std::optional<JsonError> best_;
    std::size_t best_member_ = 0;
    std::size_t best_rank_ = 0;
};

// Parses `text` and reads it with `read` (a function of const JsonValue&).
template <class F>
auto read_json(std::string_view text, F&& read, const JsonParseOptions& options = {})
    -> decltype(read(JsonValue{})) {
    auto document = parse_json(text, options);
    if (!document) return document.take_error();
    return read(*document);
}

} // namespace pivra
