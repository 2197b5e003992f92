/*
 * Turns parsed JSON values into typed results, or into errors that carry a line and column. The
 * single-value readers check the kind first and the range second. The object reader scans its
 * members once on construction and builds a table from declared key to member index, which later
 * lookups go through. Problems from the scan and from the lookups meet in one stored error,
 * replaced only by a problem that ranks earlier, so the order of lookups does not change the
 * outcome.
 */
#include "core/json/json_reader.h"

#include <cassert>
#include <limits>

#include <fmt/format.h>

namespace pivra {
namespace {

// Widens T's maximum to 64 bits for the comparison, so the cast that follows cannot lose digits.
// For u16, 65536 and -1 are invalid values, while 1.5 and even 2.0 are invalid types because their
// kind is floating.
template <class T>
JsonResult<T> read_unsigned(const JsonValue& value, std::string_view expected) {
    switch (value.kind) {
    case JsonKind::unsigned_integer:
        if (value.unsigned_integer > std::numeric_limits<T>::max()) return invalid_value_error(value, expected);
        return static_cast<T>(value.unsigned_integer);
    case JsonKind::signed_integer:
        return invalid_value_error(value, expected);
    default:
        return invalid_type_error(value, expected);
    }
}

// serde_json's "expected value", reported at the first byte of the value.
JsonError expected_value_at(const JsonValue& value) {
    // `begin` lies just before the first byte, hence the added 1: in {"name":"a","size":5} the 5
    // begins at column 19 and is reported at 20.
    return json_error(JsonErrorKind::syntax, "expected value", JsonPosition{value.begin.line, value.begin.column + 1});
}

// The result is signed so that -1 can mean "not found"; callers must test for it before casting to
// an index.
std::ptrdiff_t find_name(std::span<const std::string_view> names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

} // namespace

JsonResult<std::string> read_string(const JsonValue& value) {
    if (value.kind != JsonKind::string) return invalid_type_error(value, "a string");
    return value.string;
}

JsonResult<bool> read_bool(const JsonValue& value) {
    if (value.kind != JsonKind::boolean) return invalid_type_error(value, "a boolean");
    return value.boolean;
}

JsonResult<std::uint64_t> read_u64(const JsonValue& value) { return read_unsigned<std::uint64_t>(value, "u64"); }
JsonResult<std::uint32_t> read_u32(const JsonValue& value) { return read_unsigned<std::uint32_t>(value, "u32"); }
JsonResult<std::uint16_t> read_u16(const JsonValue& value) { return read_unsigned<std::uint16_t>(value, "u16"); }

// Non-negative integers arrive under the unsigned kind, so both integer kinds must be accepted.
// 9223372036854775808 is one past the i64 maximum and is refused before the cast.
JsonResult<std::int64_t> read_i64(const JsonValue& value) {
    switch (value.kind) {
    case JsonKind::signed_integer:
        return value.signed_integer;
    case JsonKind::unsigned_integer:
        if (value.unsigned_integer > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return invalid_value_error(value, "i64");
        }
        return static_cast<std::int64_t>(value.unsigned_integer);
    default:
        return invalid_type_error(value, "i64");
    }
}

JsonResult<double> read_f64(const JsonValue& value) {
    if (!value.is_number()) return invalid_type_error(value, "f64");
    return value.as_double();
}

// In the object form the checks run in text order: the name, then its null payload, then surplus
// members. With several faults, the one met first is therefore reported.
JsonResult<std::size_t> read_variant(const JsonValue& value, std::span<const std::string_view> names) {
    if (value.kind == JsonKind::string) {
        const auto index = find_name(names, value.string);
        if (index < 0) return unknown_variant_error(value.string, names, value.end);
        return static_cast<std::size_t>(index);
    }
    if (value.kind != JsonKind::object) return expected_value_at(value);
    // The externally tagged form of a unit variant: {"name": null}.
    if (value.members.empty()) return json_error(JsonErrorKind::syntax, "expected value", value.end);
    const JsonMember& member = value.members.front();
    const auto index = find_name(names, member.key);
    if (index < 0) return unknown_variant_error(member.key, names, member.key_end);
    if (!member.value.is_null()) return invalid_type_error(member.value, "unit");
    // A second member is a fault even if its key is a valid name; the position is the end of the
    // first member's value.
    if (value.members.size() > 1) return json_error(JsonErrorKind::syntax, "expected value", member.value.end);
    return static_cast<std::size_t>(index);
}

JsonObjectReader::JsonObjectReader(const JsonValue& value, std::string_view expecting,
                                   std::span<const std::string_view> keys, UnknownKeys unknown)
    : value_(value), keys_(keys), first_member_(keys.size(), -1) {
    if (value.kind != JsonKind::object) {
        // Position (0, 0) cannot be displaced, and later lookups return early for a non-object, so
        // this type error is what `finish` reports.
        record(0, 0, invalid_type_error(value, expecting));
        return;
    }
    for (std::size_t i = 0; i < value.members.size(); ++i) {
        const JsonMember& member = value.members[i];
        const auto k = find_name(keys, member.key);
        if (k < 0) {
            // Rank 0 marks a problem with the key itself, which comes before a problem with the
            // same member's value (rank 1 in `get`).
            if (unknown == UnknownKeys::refuse) record(i, 0, unknown_field_error(member.key, keys, member));
        } else if (first_member_[static_cast<std::size_t>(k)] >= 0) {
            // The table keeps pointing at the first occurrence. Repeats of undeclared keys never
            // get here, so they pass when unknown keys are skipped.
            record(i, 0, duplicate_field_error(member));
        } else {
            first_member_[static_cast<std::size_t>(k)] = static_cast<std::ptrdiff_t>(i);
        }
    }
}

std::size_t JsonObjectReader::key_index(std::string_view key) const {
    const auto k = find_name(keys_, key);
    assert(k >= 0 && "a record reader asked for a key it did not declare");
    return static_cast<std::size_t>(k);
}

// `member` is written only when the key is present, and then gives `get` the place in the text at
// which to record a failed value.
const JsonValue* JsonObjectReader::locate(std::string_view key, Need need, std::size_t& member) {
    if (value_.kind != JsonKind::object) return nullptr;
    const std::size_t k = key_index(key);
    const auto index = first_member_[k];
    if (index < 0) {
        // The member count is one past the last index, so a missing field yields to any problem
        // inside the object; the declaration index then orders missing fields among themselves. In
        // {"count":"x"} the bad count is at member 0 and the missing name at member 1, so count is
        // reported.
        if (need == Need::required) record(value_.members.size(), k, missing_field_error(key, value_));
        return nullptr;
    }
    member = static_cast<std::size_t>(index);
    const JsonValue& found = value_.members[member].value;
    if (need == Need::optional && found.is_null()) return nullptr;
    return &found;
}

const JsonValue* JsonObjectReader::field(std::string_view key, Need need) {
    std::size_t member = 0;
    return locate(key, need, member);
}

bool JsonObjectReader::is_null(std::string_view key) const {
    if (value_.kind != JsonKind::object) return false;
    const auto index = first_member_[key_index(key)];
    return index >= 0 && value_.members[static_cast<std::size_t>(index)].value.is_null();
}

// Compares (member, rank) pairs and keeps the smallest. On a tie the error already stored stays.
void JsonObjectReader::record(std::size_t member, std::size_t rank, JsonError error) {
    if (best_ && (member > best_member_ || (member == best_member_ && rank >= best_rank_))) return;
    best_ = std::move(error);
    best_member_ = member;
    best_rank_ = rank;
}

std::string skipped_entries_text(std::string_view key, const std::vector<JsonError>& skipped) {
    if (skipped.empty()) return {};
    // Works on a copy, so adding the key to the path leaves the caller's list unchanged.
    JsonError first = skipped.front();
    if (!key.empty()) prefix_path_key(first, key);
    return fmt::format("left out {} damaged {} ({}: {})", skipped.size(), skipped.size() == 1 ? "entry" : "entries",
                       first.path, first.text());
}

} // namespace pivra
