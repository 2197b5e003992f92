#pragma once
// The query of GET /v1/usage: "days", a whole number from 0 to 4294967295,
// optional. The query is read as a form: split at "&", each piece at its
// first "=", "+" and percent escapes decoded; other names are ignored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace pivra {

struct UsageQuery {
  std::optional<std::uint32_t> days;
  bool operator==(const UsageQuery&) const = default;
};

// One form-encoded name or value: "+" is a blank, "%XX" the byte XX; an
// escape that is not two hexadecimal digits stays as it is.
std::string form_decode(std::string_view text);

// Fails with a short message ("days" twice, or not such a number).
Result<UsageQuery> read_usage_query(std::string_view query);

}  // namespace pivra
