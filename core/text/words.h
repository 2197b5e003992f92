#pragma once
// Splitting text into words at white space.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pivra {

// The non-empty pieces between runs of White_Space, the first `limit` of
// them (a caller that needs a few words of a long text pays for those only).
// Bytes that are not UTF-8 belong to the word they stand in.
std::vector<std::string_view> split_at_white_space(std::string_view text, std::size_t limit = SIZE_MAX);

} // namespace pivra
